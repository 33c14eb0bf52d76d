/*
 * Turns the store's records into table rows and cell texts, and applies a table's sort descriptors
 * after a header click. The SEO table keeps its own sort order in the store beside the general
 * one: reading its rows loads that order first, and re-sorting it must write the result back. With
 * a search term, cells that have a count show it in front of their text.
 */
#include "SEOTables.h"

namespace {

// The SEO table's columns that show the search term's count in front of their text.
int termCount(const VaraZadorirUrl &page, const QString &column, bool countKeywords)
{
    if (column == QLatin1String("actualurl")) return page.getOcurrencesInUrl();
    if (column == QLatin1String("linkpagetitle")) return page.getOcurrencesInTitle();
    if (column == QLatin1String("metadescription")) return page.getOcurrencesInDescription();
    if (column == QLatin1String("keywords")) return page.getOcurrencesInKeywords();
    if (column == QLatin1String("headings")) return page.getOcurrencesInHeadings();
    if (column == QLatin1String("h1")) return page.getOcurrencesInH1();
    if (column == QLatin1String("h2")) return page.getOcurrencesInH2();
    if (column == QLatin1String("h3")) return page.getOcurrencesInH3();
    if (column == QLatin1String("h4")) return page.getOcurrencesInH4();
    // The file size column has a count only while keyword counting is on; otherwise it falls
    // through to -1 and shows its plain text.
    if (column == QLatin1String("filesize") && countKeywords) return page.getOcurrencesInArchive();
    // -1 means the column has no count. It differs from 0, which is a real count and shows as "(0)
    // text".
    return -1;
}

QString counted(int count, const QString &text)
{
    // Both values go into one arg call, so a "%1" inside the page's own text is not replaced:
    // count 3 and "50%1" give "(3) 50%1".
    return QStringLiteral("(%1) %2").arg(QString::number(count), text);
}

}  // namespace

SEOTables::RecordList SEOTables::rows(SEOTable table)
{
    switch (table) {
    case SEOTable::SEOTableView: return seoRows();
    case SEOTable::imagesTableView: return imageRows();
    case SEOTable::sitemapTableView: return store.getSitemapCollection();
    case SEOTable::spellingTableView:
        if (!state.checkSpelling && !state.checkGrammar)
            return {};
        return store.getSpellingCollection();
    case SEOTable::misspelledWordOutlineView: break;
    }
    return {};
}

SEOTables::RecordList SEOTables::seoRows()
{
    // The store serves several tables from one sort order: the SEO table reads through its own.
    store.setSortArray(store.getSEOSortArray());
    RecordList pages;
    // The number of visible rows is not asked for: the loop runs until the store returns null for
    // an index. A record of another type would end the list too.
    for (int i = 0;; ++i) {
        const Record page = std::dynamic_pointer_cast<VaraZadorirUrl>(store.getnthVisibleItem(i));
        if (!page)
            break;
        pages.append(page);
    }
    return pages;
}

SEOTables::RecordList SEOTables::imageRows() const
{
    const std::optional<RecordList> &images = store.getImagesCollection();
    if (!images)
        return {};
    // Without a search term or the missing-alt filter, the visible flags are not consulted and the
    // whole list is returned as it stands.
    if (state.searchTerm.isEmpty() && state.issueTag != SEOManager::FilterImagesWithoutAlt)
        return *images;
    RecordList visible;
    for (const Record &image : *images) {
        if (image && image->getVisible())
            visible.append(image);
    }
    return visible;
}

QString SEOTables::cellValue(SEOTable table, const Record &record, const QString &column) const
{
    // seoCell and imageCell dereference the record without a test, so null has to be stopped here.
    if (!record)
        return QString();
    if (table == SEOTable::SEOTableView)
        return seoCell(record, column);
    if (table == SEOTable::imagesTableView)
        return imageCell(record, column);
    return record->getFieldByName(column);
}

QString SEOTables::seoCell(const Record &page, const QString &column) const
{
    const QString text = page->getFieldByName(column);
    if (state.searchTerm.isEmpty())
        return text;
    const int count = termCount(*page, column, state.countKeywords);
    return count < 0 ? text : counted(count, text);
}

QString SEOTables::imageCell(const Record &image, const QString &column) const
{
    if (column != QLatin1String("linktext"))
        return image->getFieldByName(column);
    QString alt = image->getLinkText();
    // The longer marker must go first: "[img alt]:Logo" becomes "Logo", while removing "[img alt]"
    // first would leave ":Logo".
    alt.remove(QStringLiteral("[img alt]:"));
    alt.remove(QStringLiteral("[img alt]"));
    return state.searchTerm.isEmpty() ? alt : counted(image->getOcurrencesInLinkText(), alt);
}

void SEOTables::resort(SEOTable table)
{
    store.dropVisibleRows();
    const QList<SEOSortDescriptor> &descriptors = state.table(table).sortDescriptors;
    if (table == SEOTable::SEOTableView && descriptors.isEmpty()) {
        // Both orders are cleared, since seoRows copies the SEO order over the general one at its
        // next read and would bring an old sort back.
        store.setSortArray(std::nullopt);
        store.setSEOSortArray(std::nullopt);
    } else if (table == SEOTable::SEOTableView) {
        // Only the first descriptor sorts the SEO table, whereas the image list below is sorted by
        // the full list of descriptors.
        sortSEOTable(descriptors.first());
    } else if (table == SEOTable::sitemapTableView) {
        store.clearSitemapCollection();
    } else if (table == SEOTable::imagesTableView && store.getImagesCollection() && !descriptors.isEmpty()) {
        // The store hands out its list as const, so a copy is sorted and then set back in its
        // place.
        RecordList images = *store.getImagesCollection();
        SEOManager::sortRecords(images, descriptors);
        store.setImagesCollection(images);
    }
    // The spelling set sorts itself by its table's descriptors each time it is read.
    store.reloadAllData();
}

void SEOTables::sortSEOTable(const SEOSortDescriptor &by)
{
    // The SEO order is loaded into the general slot, sorted there and copied back. Without the
    // last step the next seoRows call would load the previous order again.
    store.setSortArray(store.getSEOSortArray());
    store.sortByColumn(by.key, by.ascending, HlvnDataObject::isNumber(by.key) ? 1 : 0);
    store.setSEOSortArray(store.getSortArray());
}
