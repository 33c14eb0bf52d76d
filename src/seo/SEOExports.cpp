/*
 * Turns the window's tables into CSV or HTML text by choosing rows, columns and a cell reader and
 * handing them to SEOExportText, or by writing sitemap lines itself. Rows come from a short-lived
 * SEOTables over the shared store and state, or straight from the store's collections. Cell text
 * has two sources, the table's cellValue or the record's own field through fieldOf, so two exports
 * of one table can differ in their texts. Most functions return the text and leave saving to the
 * caller.
 */
#include "SEOExports.h"

#include "AtomicFile.h"
#include "ExportFile.h"
#include "Log.h"
#include "SEOExportText.h"
#include "SEOTables.h"
#include "twDataSource.h"

#include <algorithm>

namespace {

using Record = SEOExports::Record;
using RecordList = SEOExports::RecordList;

// The record is used without a null check, so a list exported with this reader must hold no null
// entries.
QString fieldOf(const Record &record, const QString &column)
{
    return record->getFieldByName(column);
}

// Keeps the order of the pages and drops null entries before the flag is read.
RecordList withResultsFlag(const RecordList &pages)
{
    RecordList kept;
    std::copy_if(pages.cbegin(), pages.cend(), std::back_inserter(kept),
                 [](const Record &page) { return page && page->getVisible(); });
    return kept;
}

}  // namespace

QString SEOExports::exportSEOAsCSV()
{
    // Any tab value other than "1" leads to the SEO table.
    const SEOTable table = state.seoTab == QLatin1String("1") ? SEOTable::imagesTableView : SEOTable::SEOTableView;
    SEOTables tables(store, state);
    // The lambda holds the local tables by reference. That works because csv calls it before
    // returning and does not keep it.
    return SEOExportText::csv(SEOExportText::shownColumns(state.table(table).columns), tables.rows(table),
                              [&tables, table](const Record &r, const QString &c) { return tables.cellValue(table, r, c); });
}

QString SEOExports::exportSEOAsHTML()
{
    // The same choice as in exportSEOAsCSV, so both formats cover the same table.
    const SEOTable table = state.seoTab == QLatin1String("1") ? SEOTable::imagesTableView : SEOTable::SEOTableView;
    return tableAsHTMLPage(table, SEOExportText::shownColumns(state.table(table).columns));
}

QString SEOExports::tableAsHTMLPage(SEOTable table, const QList<twColumn> &columns)
{
    SEOTables tables(store, state);
    // The store itself is the data source that writes the cells. The validator argument is left at
    // its default, so these pages get no validator links.
    const QString body = SEOExportText::reportTable(
        store, columns, tables.rows(table),
        [&tables, table](const Record &r, const QString &c) { return tables.cellValue(table, r, c); });
    return twDataSource::htmlExportPage(twDataSource::htmlExportTableStyle() + body);
}

std::optional<QString> SEOExports::exportSEOAsCSVFilteredFor(int tag)
{
    RecordList pages;
    for (const SEOManager::Item &item : store.getCollection()) {
        // An item of another kind gives null from the cast and is passed over.
        const Record page = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        if (page && store.shouldDisplayBasedOnFilterButton(page, tag))
            pages.append(page);
    }
    // No match answers nullopt instead of a CSV with only a header, so the caller can tell that
    // there is nothing to save.
    if (pages.isEmpty())
        return std::nullopt;
    return SEOExportText::csv(state.seoTable.columns, pages, fieldOf);
}

Result<void> SEOExports::exportSEOAsCSVAndSaveTo(const QString &path)
{
    SEOTables tables(store, state);
    // Takes the SEO table even while the images tab is in front, and reads the records' fields
    // where exportSEOAsCSV uses cellValue.
    const QString text =
        SEOExportText::csv(SEOExportText::shownColumns(state.seoTable.columns), tables.rows(SEOTable::SEOTableView),
                           fieldOf);
    Result<void> written = AtomicFile::write(path, text.toUtf8());
    // Only the error has a text here. The other two places are filled with empty strings so that
    // no "%2" or "%3" is left in the log.
    if (!written)
        hsLog(1, QStringLiteral("Error writing SEO: %1\nSuggest: %2\nReason: %3")
                     .arg(written.error(), QString(), QString()));
    return written;
}

std::optional<QString> SEOExports::getImagesWithoutAltText()
{
    // No image collection and a collection without a match give the caller the same answer,
    // nullopt.
    const std::optional<RecordList> &images = store.getImagesCollection();
    if (!images)
        return std::nullopt;
    RecordList bare;
    // An empty link text has length 0 and is listed; a text of exactly the minimum length is not.
    std::copy_if(images->cbegin(), images->cend(), std::back_inserter(bare), [](const Record &image) {
        return image && image->getLinkText().length() < SEOManager::minimumAltTextLength;
    });
    if (bare.isEmpty())
        return std::nullopt;
    return SEOExportText::csv(state.imagesTable.columns, bare, fieldOf);
}

QString SEOExports::exportSitemapAsCSV()
{
    SEOTables tables(store, state);
    // The flag tested is the one getVisible reads, not the visible2 flag that SEOFilter sets on
    // pages.
    return SEOExportText::csv(SEOExportText::shownColumns(state.sitemapTable.columns),
                              withResultsFlag(tables.rows(SEOTable::sitemapTableView)), fieldOf);
}

QString SEOExports::sitemapLine(const Record &page) const
{
    // The address stays raw for the link test below and is escaped only when written. The title is
    // escaped at once because both forms of the line use it.
    const QString url = page->getActualLinkUrl();
    const QString title = twDataSource::escapeHTML(page->getLinkPageTitle());
    // Only web addresses become links: a crawled address must never open anything else.
    if (!twDataSource::isLinkValue(url))
        return title + QStringLiteral("<br />\n");
    // Both values go in with one arg call. With two chained calls, a "%2F" in the address would be
    // taken for the second place and filled with the title.
    return QStringLiteral("<a href = \"%1\">%2</a><br />\n").arg(twDataSource::escapeHTML(url), title);
}

QString SEOExports::exportSitemapAsHTML()
{
    RecordList pages = SEOTables(store, state).rows(SEOTable::sitemapTableView);
    // Sorts a local list, so the table keeps its order. Pages at the same distance stay in table
    // order because the sort is stable.
    std::stable_sort(pages.begin(), pages.end(), [](const Record &a, const Record &b) {
        return a->getDistanceFromHome() < b->getDistanceFromHome();
    });
    QString body;
    for (const Record &page : pages)
        body += sitemapLine(page);
    return twDataSource::htmlExportPage(body);
}

QString SEOExports::exportSitemapAsHeirarcicalHTML()
{
    // A copy of the store's own set, so neither the sitemap table's sort nor this one affects the
    // other. Addresses that differ only in case keep the store's order.
    RecordList pages = store.getSitemapCollection();
    std::stable_sort(pages.begin(), pages.end(), [](const Record &a, const Record &b) {
        return a->getActualurl().compare(b->getActualurl(), Qt::CaseInsensitive) < 0;
    });
    QString body;
    for (const Record &page : pages) {
        // Depth 2 gives eight hard spaces and a bullet, depth 0 gives neither. Hard spaces are
        // needed because a browser collapses ordinary ones.
        const qint64 depth = page->getDirectoryDepth();
        for (qint64 i = 0; i < depth; ++i)
            body += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;");
        if (depth > 0)
            body += QLatin1String("&bull;&nbsp;");
        body += sitemapLine(page);
    }
    return twDataSource::htmlExportPage(body);
}

QString SEOExports::exportSpellingAsCSV()
{
    return SEOExportText::csv(state.spellingTable.columns, SEOTables(store, state).rows(SEOTable::spellingTableView),
                              fieldOf);
}

QString SEOExports::exportSpellingAsHTML()
{
    return tableAsHTMLPage(SEOTable::spellingTableView, state.spellingTable.columns);
}

SEOExports::SpellingExport SEOExports::spellingExportForSelectedTab() const
{
    // Both tab values are matched exactly, so an unexpected one exports nothing, unlike the SEO
    // export, which falls back to a table.
    if (state.spellingTab == QLatin1String("1"))
        return SpellingExport::Words;
    if (state.spellingTab == QLatin1String("0"))
        return SpellingExport::Pages;
    return SpellingExport::Nothing;
}

Result<void> SEOExports::saveExport(const QString &path, const QString &text)
{
    return ExportFile::write(path, text);
}
