#pragma once

#include "SEOManager.h"
#include "SEOWindowState.h"

// The rows and cells of the SEO window's tables over a page store, as the tables, the exports and the
// report sections read them, and the re-sort that follows a header click. Every call reads the store
// and the window state afresh; nothing is kept here.
//
// Main thread only, like the store.
class SEOTables {
public:
    using Record = SEOManager::Record;
    using RecordList = SEOManager::RecordList;

    SEOTables(SEOManager &store, const SEOWindowState &state) : store(store), state(state) {}

    // The records a table lists, in row order: the SEO table its pages with visible2 set in its own sort
    // order; the images table every image, or with a search term or the images issue tag only the
    // visible ones (none without an image list); the sitemap table the sitemap set; the spelling table
    // the spelling set, or nothing while both spelling and grammar checks are off.
    RecordList rows(SEOTable table);
    // The text a table shows for a record and column key: with a search term the SEO table prefixes
    // its counted columns with "(count) ", and the images table shows the alt text without its marker.
    QString cellValue(SEOTable table, const Record &record, const QString &column) const;
    // After a click on a header: the SEO table and the image list take the table's sort, the sitemap
    // and spelling sets are rebuilt in theirs. The SEO table without sort descriptors returns to crawl
    // order; another table without them keeps its order (and leaves the SEO table's alone). Every
    // table is reloaded.
    void resort(SEOTable table);

private:
    RecordList seoRows();
    RecordList imageRows() const;
    QString seoCell(const Record &page, const QString &column) const;
    QString imageCell(const Record &image, const QString &column) const;
    void sortSEOTable(const SEOSortDescriptor &by);

    SEOManager &store;
    const SEOWindowState &state;
};
