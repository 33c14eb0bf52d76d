// Table exports of twDataSource: CSV and HTML of a table, of an outline and of the whole source.
#include "twDataSource.h"

#include "Localization.h"
#include "Log.h"
#include "ProgressWindow.h"
#include "UserDefaults.h"
#include "twOutlineModel.h"
#include "twTableModel.h"

#include <QSaveFile>
#include <QUrl>

namespace {

// After this call a missing value and an empty one look the same, so the exports that log missing
// fields test for null before they use it.
QString valueOrEmpty(const QString &value)
{
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// Used when a validator cell is written, so a changed setting applies from the next such cell on.
// The caller appends the check path directly, so the setting is expected to end without a slash.
QString validatorAddress()
{
    const QString address = UserDefaults::standard().stringForKey(QStringLiteral("markupValidatorAddress"));
    return address.isEmpty() ? QStringLiteral("https://validator.w3.org") : address;
}

}  // namespace

// Goes through the text once, character by character, so the ampersand of a replacement is never
// escaped again. Text that is already escaped would be escaped a second time, so pass it raw.
// Single quotes stay as they are; attribute values built from the result need double quotes around
// them.
QString twDataSource::escapeHTML(const QString &text)
{
    QString out;
    // Leaves an eighth of spare room for replacements, 90 characters for a text of 80; the string
    // still grows if that is too little.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Every field is quoted, whether it needs it or not, so commas and line breaks inside a value do
// not split the row. A quote inside the value is doubled.
QString twDataSource::csvField(const QString &text)
{
    QString field = text;
    field.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

// The body goes in unchanged and must already be HTML. The declared charset matches the UTF-8 that
// writeTextFile produces.
QString twDataSource::htmlExportPage(const QString &body)
{
    return QStringLiteral("<html><head><title>Data Export from Corvexa</title><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=UTF-8\" /></head><body>")
           + body + QStringLiteral("</body></html>");
}

// The alt class styled here is the one htmlCell puts on shaded cells, so the two names have to
// change together.
QString twDataSource::htmlExportTableStyle()
{
    return QStringLiteral("<style> table{padding:2px;margin:2px;border:none; font-family:monospace;text-align:left} "
                          "th{background:#eee;} td{height:1em;white-space:nowrap;overflow:hidden;} "
                          "td.alt{background:#f0f0ff;} p{font-family:arial,sans-serif;}</style>");
}

// The comparison is case-sensitive, so an address with an upper-case scheme is exported as plain
// text.
bool twDataSource::isLinkValue(const QString &text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

// Keeps the first 23 and the last 27 characters around the dots. A text of 60 characters becomes
// 53, losing the 10 at positions 23 to 32.
QString twDataSource::truncateURLByAddingElipsisInMiddle(const QString &text) const
{
    const qsizetype n = text.size();
    if (n <= 50)
        return text;
    // Both parts are passed in one arg call. With two chained calls, a percent escape inside the
    // first part of a URL could be taken for a placeholder.
    return QStringLiteral("%1...%2").arg(text.left(23), text.mid(n - 27));
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a failure on the
// way leaves an existing file at that path untouched.
bool twDataSource::writeTextFile(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        hsLog(1, QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write counts as a failure too; cancelling makes sure the partial text never replaces
    // the target.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        hsLog(1, QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    // Success is known only here, because the target file is replaced by this step and it can
    // still fail.
    if (!file.commit()) {
        hsLog(1, QStringLiteral("could not write %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// The class value is quoted only when the shading class joins it, so a column identifier must be a
// single word without spaces.
QString twDataSource::htmlCell(const QString &value, const QString &identifier, bool shaded,
                               const std::optional<QColor> &colour, bool validator, bool indent) const
{
    QString cell = QStringLiteral("<td ");
    if (shaded)
        cell += QStringLiteral("class = \"%1 %2\" ").arg(identifier, QStringLiteral("alt"));
    else
        cell += QStringLiteral("class = %1 ").arg(identifier);
    // A fully transparent colour is no colour: writing its components would paint the row black.
    if (colour && colour->alpha() != 0) {
        // Components run from 0 to 1 and the cast drops the fraction, so 0.5 gives 127.
        cell += QStringLiteral("style = \"background:rgb(%1,%2,%3)\"")
                    .arg(static_cast<int>(colour->redF() * 255.0))
                    .arg(static_cast<int>(colour->greenF() * 255.0))
                    .arg(static_cast<int>(colour->blueF() * 255.0));
    }
    cell += QLatin1Char('>');
    if (indent)
        cell += QLatin1String("&nbsp;&nbsp;");
    if (!isLinkValue(value)) {
        cell += escapeHTML(value);
    } else if (validator) {
        // The page address is a query value of the check address: encoded, so that its own "&", "#"
        // and "?" stay part of it.
        const QString target = validatorAddress() + QStringLiteral("/check?uri=")
                               + QString::fromLatin1(QUrl::toPercentEncoding(value));
        // The target is encoded twice for two readers: percent encoding for the query, then HTML
        // escaping for the attribute. The link text shows the whole address here, not a shortened
        // one.
        cell += QStringLiteral("<a href = \"%1\" >%2</a>").arg(escapeHTML(target), escapeHTML(value));
    } else {
        // The text is shortened before it is escaped; the other way round, the cut could fall
        // inside an escaped character.
        cell += QStringLiteral("<a href = \"%1\" >%2</a>")
                    .arg(escapeHTML(value), escapeHTML(truncateURLByAddingElipsisInMiddle(value)));
    }
    cell += QLatin1String("</td>");
    return cell;
}

// Row count and items come from virtual calls, so a subclass's own view of its rows is what gets
// exported. Without a table the result is a null string; with a table but no rows it is just the
// title line.
QString twDataSource::getDataAsCSVUsingTableView(const twTableModel *table) const
{
    if (!table)
        return QString();
    const int n = numberOfRowsInTableView(table);
    QStringList fields;
    for (const twColumn &column : table->columns()) {
        if (!column.hidden)
            fields.append(csvField(column.title));
    }
    QString out = fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (int r = 0; r < n; ++r) {
        const Item item = getnthVisibleItem(r);
        // A row count that includes hidden items runs past the last visible one. With 5 items of
        // which 2 are hidden, rows 3 and 4 find nothing and are logged and left out.
        if (!item) {
            hsLog(1, QStringLiteral("nil item"));
            continue;
        }
        fields.clear();
        for (const twColumn &column : table->columns()) {
            if (column.hidden)
                continue;
            const QString value = item->getFieldByName(column.identifier);
            if (value.isNull())
                hsLog(1, QStringLiteral("nil data for field %1").arg(column.identifier));
            fields.append(csvField(valueOrEmpty(value)));
        }
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

QString twDataSource::getDataAsHTMLusingTableView(const twTableModel *table) const
{
    if (!table)
        return QString();
    const int n = numberOfRowsInTableView(table);
    // In this table, links lead to the validator's check page instead of the page itself.
    const bool validator = table->getTWIdentifier() == QLatin1String("validator");
    QString out = QStringLiteral("<table><tr>");
    for (const twColumn &column : table->columns()) {
        if (!column.hidden)
            out += QStringLiteral("<th class = %1>%2</th>").arg(column.identifier, column.title);
    }
    out += QLatin1String("</tr>");
    int written = 0;
    for (int r = 0; r < n; ++r) {
        const Item item = getnthVisibleItem(r);
        // Visibility is tested again because a subclass may replace getnthVisibleItem with a
        // version of its own.
        if (!item || !item->getVisible())
            continue;
        // Shading follows the number of rows written, so the stripes still alternate after a
        // skipped row. The label colour below is asked for by table row instead.
        const bool shaded = (written % 2) == 1;
        ++written;
        const std::optional<QColor> colour = tableViewLabelColorForRow(table, r);
        out += QLatin1String("<tr>");
        for (const twColumn &column : table->columns()) {
            if (!column.hidden)
                out += htmlCell(valueOrEmpty(item->getFieldByName(column.identifier)), column.identifier, shaded,
                                colour, validator, false);
        }
        out += QLatin1String("</tr>");
    }
    out += QLatin1String("</table><br />");
    return out;
}

namespace {

// Shows "Exporting" while an outline is written and moves the bar by whole percentages.
class OutlineExportProgress {
public:
    OutlineExportProgress() : window(ProgressWindow::make())
    {
        window->setMaxValue(100);
        window->setValue(0);
        window->setLabelText(hsHalvorn(QStringLiteral("Exporting")));
        window->show();
    }
    // Hiding the window in the destructor covers every way out of an export, so the exports need
    // no closing step.
    ~OutlineExportProgress() { window->hide(); }

    void rowDone(int row, int rows)
    {
        if (rows <= 0)
            return;
        // Widened before multiplying, since row times 100 overflows a 32-bit int beyond about 21
        // million rows. With 300 rows, rows 0 to 2 give 0 and row 3 gives 1, so the bar is touched
        // only once every three rows.
        const int percent = static_cast<int>(static_cast<qint64>(row) * 100 / rows);
        if (percent != shown) {
            shown = percent;
            window->setValue(percent);
        }
    }

private:
    std::unique_ptr<ProgressWindow> window;
    // Starts at the value the constructor gives the bar, so the first rows cause no needless
    // update.
    int shown = 0;
};

}  // namespace

// The cells come from the outline's own data source, which need not be this object; if it has
// none, the rows are still written with empty cells.
QString twDataSource::getDataAsCSVusingOutlineView(const twOutlineModel *outline) const
{
    if (!outline)
        return QString();
    OutlineExportProgress progress;
    const twDataSource *cells = outline->dataSource();
    const int n = outline->numberOfDisplayedRows();
    const QList<twColumn> &columns = outline->columns();
    QStringList fields;
    for (const twColumn &column : columns) {
        if (!column.hidden)
            fields.append(csvField(column.title));
    }
    QString out = fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (int r = 0; r < n; ++r) {
        const QVariant item = outline->itemAtRow(r);
        const bool leaf = !outline->isItemExpandable(item);
        fields.clear();
        for (int c = 0; c < columns.size(); ++c) {
            const twColumn &column = columns.at(c);
            if (column.hidden)
                continue;
            QString value = cells ? valueOrEmpty(cells->outlineViewObjectValueForTableColumn(outline, column.identifier,
                                                                                              item))
                                  : QString(QLatin1String(""));
            // A row that cannot be expanded is indented by a tab inside the quotes of its outline
            // column. The column index counts hidden columns too, so they are skipped inside the
            // loop and not filtered out beforehand.
            if (leaf && c == outline->outlineColumn())
                value.prepend(QLatin1Char('\t'));
            fields.append(csvField(value));
        }
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
        progress.rowDone(r, n);
    }
    return out;
}

// Follows the CSV version row by row, but adds label colours and links, which never go to the
// validator, and indents leaves with non-breaking spaces.
QString twDataSource::getDataAsHTMLusingOutlineView(const twOutlineModel *outline) const
{
    if (!outline)
        return QString();
    OutlineExportProgress progress;
    const twDataSource *cells = outline->dataSource();
    const int n = outline->numberOfDisplayedRows();
    const QList<twColumn> &columns = outline->columns();
    QString out = QStringLiteral("<table><tr>");
    for (const twColumn &column : columns) {
        if (!column.hidden)
            out += QStringLiteral("<th class = %1>%2</th>").arg(column.identifier, column.title);
    }
    out += QLatin1String("</tr>");
    for (int r = 0; r < n; ++r) {
        const QVariant item = outline->itemAtRow(r);
        const bool leaf = !outline->isItemExpandable(item);
        // No row is skipped here, so the row number itself can drive the stripes.
        const bool shaded = (r % 2) == 1;
        const std::optional<QColor> colour = cells ? cells->tableViewLabelColorForRow(outline, r) : std::nullopt;
        out += QLatin1String("<tr>");
        for (int c = 0; c < columns.size(); ++c) {
            const twColumn &column = columns.at(c);
            if (column.hidden)
                continue;
            const QString value =
                cells ? valueOrEmpty(cells->outlineViewObjectValueForTableColumn(outline, column.identifier, item))
                      : QString(QLatin1String(""));
            out += htmlCell(value, column.identifier, shaded, colour, false, leaf && c == outline->outlineColumn());
        }
        out += QLatin1String("</tr>");
        progress.rowDone(r, n);
    }
    out += QLatin1String("</table><br />");
    return out;
}

// Takes the columns from the attached table, hidden ones included, and the items in order of
// adding, whatever the current sort. Without a table there are no columns, and the output is one
// empty line for the titles and one for each visible item.
QString twDataSource::getDataAsCSV() const
{
    QList<twColumn> columns;
    if (tableView)
        columns = tableView->columns();
    QStringList fields;
    for (const twColumn &column : columns)
        fields.append(csvField(column.title));
    QString out = fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    // Every visible item of the collection: the row count is a number of visible rows and says
    // nothing about how far down the collection the last visible item lies.
    for (const Item &item : collection) {
        if (!item || !item->getVisible())
            continue;
        fields.clear();
        for (const twColumn &column : columns) {
            const QString value = item->getFieldByName(column.identifier);
            if (value.isNull())
                hsLog(1, QStringLiteral("nil data for field %1").arg(column.identifier));
            fields.append(csvField(valueOrEmpty(value)));
        }
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

// A plainer page than the table version: styles are written into the tags, values are escaped text
// without links or label colours, and hidden columns are included.
QString twDataSource::getDataAsHTML() const
{
    QList<twColumn> columns;
    if (tableView)
        columns = tableView->columns();
    QString out = QStringLiteral("<table cellpadding=2 cellspacing=2 border=0><tr>");
    for (const twColumn &column : columns)
        out += QStringLiteral("<th style = background:#cccccc>") + column.title + QStringLiteral("</th>");
    out += QLatin1String("</tr>");
    int written = 0;
    for (const Item &item : collection) {
        if (!item || !item->getVisible())
            continue;
        // Counts only the rows written, so hidden items do not disturb the alternating background.
        const bool shaded = (written % 2) == 1;
        ++written;
        out += QLatin1String("<tr>");
        for (const twColumn &column : columns) {
            out += QLatin1String("<td ");
            if (shaded)
                out += QLatin1String("style = background:#f0f0ff");
            out += QLatin1Char('>') + escapeHTML(valueOrEmpty(item->getFieldByName(column.identifier))) +
                   QLatin1String("</td>");
        }
        out += QLatin1String("</tr>");
    }
    out += QLatin1String("</table><br />");
    return out;
}
