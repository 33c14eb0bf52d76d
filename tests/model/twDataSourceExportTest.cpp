/*
 * Checks the CSV and HTML that a data source writes from a flat table, from its whole collection
 * and from an outline. Small sources feed the real models with rows, colours and tree items, and
 * the exports are compared with golden files or literal strings. A table export goes through the
 * model's view of the rows, while a whole-source export walks the collection and also writes
 * hidden columns. Outline exports follow the rows displayed at that moment, so expanding or
 * collapsing a page changes both the text and the progress steps. The last test covers the outline
 * model itself, whose displayed row numbers those exports depend on.
 */
#include "ProgressWindow.h"
#include "TableTestRecord.h"
#include "twDataSource.h"
#include "twOutlineModel.h"
#include "twTableModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Item = twDataSource::Item;

// On failure the message is returned as the text, so the golden comparison fails and shows which
// file is absent. The file is opened without text mode, so line ends reach the comparison
// unchanged.
QString readFixture(const QString &name)
{
    QFile file(QStringLiteral(HS_FIXTURES "/tables/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing fixture ") + name;
    return QString::fromUtf8(file.readAll());
}

// Colours rows the way a results table does: by the row number it is asked for.
class ColouredSource : public twDataSource {
public:
    QHash<int, QColor> colours;
    int rows = -1;  // -1: the base's row count
    std::optional<QColor> tableViewLabelColorForRow(const QAbstractItemModel *, int row) const override
    {
        if (colours.contains(row))
            return colours.value(row);
        return std::nullopt;
    }
    // A value of 0 or more replaces the real count, which lets a test report fewer rows than the
    // collection holds.
    int numberOfRowsInTableView(const QAbstractItemModel *table) const override
    {
        return rows >= 0 ? rows : twDataSource::numberOfRowsInTableView(table);
    }
};

std::shared_ptr<TableTestRecord> row(const QString &url, const QString &status, const QString &title,
                                     bool visible = true)
{
    auto r = std::make_shared<TableTestRecord>(QHash<QString, QString>{
        {"linkurl", url}, {"status", status}, {"linkpagetitle", title}, {"timestamp", "12:00"}});
    r->setVisible(visible);
    return r;
}

// Five records, one of them filtered out; a long URL, markup and quotes in the values, and a value that
// carries "http://" after a script scheme.
struct Fixture {
    // The table takes the address of the source, so the source must be declared first: members are
    // built in this order and destroyed in reverse.
    ColouredSource source;
    twTableModel table{&source};
    Fixture()
    {
        table.addColumn("linkurl", "Link URL");
        table.addColumn("timestamp", "Time", true);
        table.addColumn("status", "Status");
        table.addColumn("linkpagetitle", "Title \"quoted\"");
        source.setTableView(&table);
        source.add(row("http://example.com/a", "200 no error", "Tom & \"Jerry\" <b>bold</b>"));
        // This URL has 51 characters, one more than truncateURLByAddingElipsisInMiddle leaves
        // whole; the one ending in "a" below has exactly 50.
        source.add(row("https://example.com/0123456789012345678901234567890", "404 not found", "x"));
        source.add(row("http://hidden.example/", "200 no error", "hidden", false));
        source.add(row("javascript:alert(1)//http://evil.example/", "", "\"><script>alert(1)</script>"));
        source.add(row("http://example.com/012345678901234567890123456789a", "301 moved", ""));
        // Black with zero alpha is a valid colour and differs from the std::nullopt given for rows
        // without an entry.
        source.colours.insert(0, QColor(0, 0, 0, 0));
        source.colours.insert(1, QColor::fromRgbF(1.0, 0.0, 0.0));
        // These fractions fall between 8-bit levels (0.5 * 255 is 127.5), so the written numbers
        // depend on rounding.
        source.colours.insert(2, QColor::fromRgbF(0.5, 0.25, 0.1));
    }
};

// Turns each call into one line of text, so a test can compare the calls and their order in one
// step. The log belongs to the test and must outlive every window made with it.
class RecordingProgress : public ProgressWindow {
public:
    explicit RecordingProgress(QStringList *log) : log(log) {}
    void setTitle(const QString &t) override { log->append("title " + t); }
    void setLabelText(const QString &t) override { log->append("label " + t); }
    void setMaxValue(double v) override { log->append("max " + QString::number(v)); }
    void setValue(double v) override { log->append("value " + QString::number(v)); }
    void incrementBy(double v) override { log->append("inc " + QString::number(v)); }
    void show(QObject *) override { log->append("show"); }
    void hide(QObject *) override { log->append("hide"); }
    QStringList *log;
};

// An outline of pages with their occurrences as children.
class OutlineSource : public twDataSource {
public:
    QList<QPair<QString, QStringList>> pages;
    int outlineViewNumberOfChildrenOfItem(const QAbstractItemModel *, const QVariant &item) const override
    {
        if (!item.isValid())
            return static_cast<int>(pages.size());
        const QStringList path = item.toStringList();
        // Occurrences have no children, so the tree ends at the second level.
        return path.size() == 1 ? static_cast<int>(pages.at(path.first().toInt()).second.size()) : 0;
    }
    QVariant outlineViewChildOfItem(const QAbstractItemModel *, int index, const QVariant &item) const override
    {
        if (!item.isValid())
            return QStringList{QString::number(index)};
        return QStringList{item.toStringList().first(), QString::number(index)};
    }
    bool outlineViewIsItemExpandable(const QAbstractItemModel *, const QVariant &item) const override
    {
        // Depends on depth and not on the number of children, so a page without occurrences still
        // counts as expandable.
        return item.toStringList().size() == 1;
    }
    QString outlineViewObjectValueForTableColumn(const QAbstractItemModel *, const QString &column,
                                                 const QVariant &item) const override
    {
        const QStringList path = item.toStringList();
        const auto &page = pages.at(path.first().toInt());
        if (column == "url")
            return path.size() == 1 ? page.first : page.second.at(path.at(1).toInt());
        // Any column other than "url" shows the number of occurrences for a page and stays empty
        // for an occurrence.
        return path.size() == 1 ? QString::number(page.second.size()) : QString();
    }
    std::optional<QColor> tableViewLabelColorForRow(const QAbstractItemModel *, int row) const override
    {
        if (row == 0)
            return QColor(0, 255, 0);
        return std::nullopt;
    }
};

}  // namespace

TEST(twDataSourceExport, TableExportsMatchGoldenTexts)
{
    Fixture f;
    // Converted to std::string so that gtest prints readable text when the comparison fails.
    EXPECT_EQ(f.source.getDataAsCSVUsingTableView(&f.table).toStdString(), readFixture("table.csv").toStdString());
    EXPECT_EQ(f.source.getDataAsHTMLusingTableView(&f.table).toStdString(), readFixture("table.html").toStdString());
}

TEST(twDataSourceExport, WholeSourceExportsMatchGoldenTexts)
{
    Fixture f;
    EXPECT_EQ(f.source.getDataAsCSV().toStdString(), readFixture("source.csv").toStdString());
    EXPECT_EQ(f.source.getDataAsHTML().toStdString(), readFixture("source.html").toStdString());
}

TEST(twDataSourceExport, CrawledValuesNeverBecomeScriptLinksOrMarkup)
{
    Fixture f;
    // Both HTML paths are checked, because one reads through the table model and the other
    // straight from the collection.
    for (const QString &html : {f.source.getDataAsHTMLusingTableView(&f.table), f.source.getDataAsHTML()}) {
        EXPECT_FALSE(html.contains("href = \"javascript")) << html.toStdString();
        EXPECT_FALSE(html.contains("<script")) << html.toStdString();
        EXPECT_FALSE(html.contains("<b>")) << html.toStdString();
    }
    EXPECT_FALSE(twDataSource::isLinkValue("javascript:x//http://a/"));
    // The scheme must be the very first characters; even a leading space stops the value from
    // becoming a link.
    EXPECT_FALSE(twDataSource::isLinkValue(" http://a/"));
    EXPECT_TRUE(twDataSource::isLinkValue("https://a/"));
}

TEST(twDataSourceExport, WholeSourceExportWritesVisibleItemsBeyondTheVisibleRowCount)
{
    // A subclass reports its visible rows; the visible items lie further down the collection.
    ColouredSource source;
    twTableModel table(&source);
    table.addColumn("linkurl", "URL", true);  // hidden columns are still written here
    source.setTableView(&table);
    source.add(row("http://a/1", "", "", false));
    source.add(row("http://a/2", "", "", false));
    source.add(row("http://a/3", "", ""));
    source.add(row("http://a/4", "", ""));
    // The visible items sit at positions 2 and 3. A loop that stopped at the reported two rows
    // would see only the hidden ones and write nothing below the header.
    source.rows = 2;
    EXPECT_EQ(source.getDataAsCSV(), "\"URL\"\n\"http://a/3\"\n\"http://a/4\"\n");
    EXPECT_TRUE(source.getDataAsHTML().contains("http://a/4"));
}

TEST(twDataSourceExport, ShortensLinksLongerThanFiftyCharacters)
{
    twDataSource source;
    const QString fifty = QString(50, 'a');
    // Keeps the first 23 and last 27 characters around three dots. From 51 characters only the "3"
    // at index 23 is dropped, so the result has 53 and is longer than its input. Any longer input
    // also gives 53, as the 400-character case shows.
    const QString fiftyOne = QStringLiteral("0123456789012345678901234567890123456789012345678XY");
    ASSERT_EQ(fiftyOne.size(), 51);
    struct Case {
        QString in, out;
    };
    for (const Case &c : std::vector<Case>{{"", ""},
                                           {fifty, fifty},
                                           {fiftyOne, "01234567890123456789012...4567890123456789012345678XY"}}) {
        EXPECT_EQ(source.truncateURLByAddingElipsisInMiddle(c.in), c.out);
    }
    EXPECT_EQ(source.truncateURLByAddingElipsisInMiddle(QString(400, 'z')).size(), 53);
}

TEST(twDataSourceExport, OutlineExportsIndentLeafRowsAndReportProgress)
{
    QStringList log;
    // The factory captures the local log by reference, so it is reset at the end of the test,
    // before the log goes away.
    ProgressWindow::setFactory([&log]() { return std::make_unique<RecordingProgress>(&log); });
    OutlineSource source;
    source.pages = {{"http://site/a", {"http://site/x", "http://site/y"}}, {"http://site/b", {"http://site/z"}}};
    twOutlineModel outline(&source);
    outline.addColumn("url", "URL");
    outline.addColumn("count", "Count");
    outline.addColumn("hiddenone", "Hidden", true);
    // With the first page open the displayed rows are page a, its two occurrences and page b,
    // which makes four.
    outline.setExpanded(outline.index(0, 0), true);
    ASSERT_EQ(outline.numberOfDisplayedRows(), 4);

    // The tab that indents an occurrence is inside the quotes, and the hidden column is left out,
    // unlike in a whole-source export.
    EXPECT_EQ(source.getDataAsCSVusingOutlineView(&outline),
              "\"URL\",\"Count\"\n\"http://site/a\",\"2\"\n\"\thttp://site/x\",\"\"\n\"\thttp://site/y\",\"\"\n"
              "\"http://site/b\",\"1\"\n");
    // Progress moves by 100 divided by the row count: four rows give 25, 50 and 75. The value 100
    // is not reported; the window is hidden instead.
    const QStringList expectedProgress = {"max 100", "value 0", "label Exporting", "show",
                                          "value 25", "value 50", "value 75", "hide"};
    EXPECT_EQ(log, expectedProgress);

    log.clear();
    outline.setExpanded(outline.index(0, 0), false);
    // Now page a, page b and one occurrence are displayed. Row 0 carries its colour, row 1 gets
    // the "alt" class, and the occurrence in row 2 is indented by two non-breaking spaces.
    outline.setExpanded(outline.index(1, 0), true);
    EXPECT_EQ(source.getDataAsHTMLusingOutlineView(&outline),
              "<table><tr><th class = url>URL</th><th class = count>Count</th></tr>"
              "<tr><td class = url style = \"background:rgb(0,255,0)\"><a href = \"http://site/a\" >http://site/a</a></td>"
              "<td class = count style = \"background:rgb(0,255,0)\">2</td></tr>"
              "<tr><td class = \"url alt\" ><a href = \"http://site/b\" >http://site/b</a></td>"
              "<td class = \"count alt\" >1</td></tr>"
              "<tr><td class = url >&nbsp;&nbsp;<a href = \"http://site/z\" >http://site/z</a></td>"
              "<td class = count ></td></tr></table><br />");
    // Three rows give whole steps: 100 / 3 is cut to 33 and 200 / 3 to 66.
    EXPECT_EQ(log, (QStringList{"max 100", "value 0", "label Exporting", "show", "value 33", "value 66", "hide"}));
    ProgressWindow::setFactory(nullptr);
}

TEST(twDataSourceExport, FilesAreWrittenWholeInUtf8WithoutBom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    ASSERT_TRUE(twDataSource::writeTextFile(path, QStringLiteral("\"é\"\n")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing raw bytes shows that "é" takes two bytes, that no mark precedes the text and that
    // the newline is not translated.
    EXPECT_EQ(file.readAll(), QByteArray("\"\xc3\xa9\"\n"));
    // Missing folders are not created; the call reports failure.
    EXPECT_FALSE(twDataSource::writeTextFile(dir.filePath("no/such/folder/out.csv"), "x"));
}

TEST(twOutlineModel, ServesTheTreeAndTracksDisplayedRows)
{
    OutlineSource source;
    source.pages = {{"http://site/a", {"http://site/x", "http://site/y"}}, {"http://site/b", {}}};
    twOutlineModel outline(&source);
    outline.addColumn("url", "URL");
    ASSERT_EQ(outline.rowCount(), 2);
    const QModelIndex a = outline.index(0, 0);
    EXPECT_TRUE(outline.hasChildren(a));
    ASSERT_EQ(outline.rowCount(a), 2);
    const QModelIndex y = outline.index(1, 0, a);
    EXPECT_EQ(outline.data(y).toString(), "http://site/y");
    EXPECT_EQ(outline.parent(y), a);
    EXPECT_FALSE(outline.parent(a).isValid());
    EXPECT_FALSE(outline.hasChildren(y));
    EXPECT_FALSE(outline.index(5, 0).isValid());

    EXPECT_EQ(outline.numberOfDisplayedRows(), 2);  // collapsed: children are not displayed
    outline.setExpanded(a, true);
    EXPECT_EQ(outline.numberOfDisplayedRows(), 4);
    EXPECT_TRUE(outline.isLeafRow(1));
    // Row 3 is page b, which has no occurrences here. It is still not a leaf row, since that
    // depends on its level in the tree.
    EXPECT_FALSE(outline.isLeafRow(3));
    EXPECT_EQ(outline.itemAtRow(3).toStringList(), QStringList{"1"});
    EXPECT_FALSE(outline.itemAtRow(4).isValid());
    EXPECT_TRUE(outline.data(a, Qt::BackgroundRole).isValid());  // displayed row 0 is coloured
    // Colours go by displayed row, not by the index within the parent: y is displayed in row 2,
    // which has none.
    EXPECT_FALSE(outline.data(y, Qt::BackgroundRole).isValid());

    // The source changes behind the model's back, so reload must run before the model is asked
    // again. The indexes taken earlier are not used after it.
    source.pages.removeLast();
    outline.reload();
    EXPECT_EQ(outline.rowCount(), 1);
    EXPECT_EQ(outline.numberOfDisplayedRows(), 1);  // expansion is forgotten with the old rows
}
