#pragma once

#include "SEOManager.h"
#include "SEOWindowState.h"

#include <QList>
#include <QString>
#include <optional>

// One optional column the user can add to the SEO table or the sitemap table, made from its title.
struct SEOOptionalColumn {
    QString title;
    QString identifier;  // the column key
    int width = 0;
    SEOTable table = SEOTable::SEOTableView;
};

// The SEO window's narrowing of its tables: the issue filter and search term over the pages and
// images of a page store, and the optional columns of the SEO and sitemap tables. The controls come
// from the window state; the records' visibility flags and the SEO table's sort order are the result.
//
// Main thread only, like the store.
class SEOFilter {
public:
    SEOFilter(SEOManager &store, SEOWindowState &state) : store(store), state(state) {}

    // Shows (visible2) the pages that pass the selected issue tag and contain the search term, and
    // (visible) the images that pass the image test and contain it. With a term the SEO table is
    // ordered by the term's total occurrences, most first; without one each table's own sort returns.
    void SEOfilter();
    // The spelling filter changed: the spelling list is built again with the selected tag.
    void spellingfilter();

    // The eleven optional columns: ten of the SEO table, then the sitemap table's "Last modified".
    static const QList<SEOOptionalColumn> &optionalColumns();
    // A title of the SEO table's optional columns that the table does not show yet is appended as its
    // last column (true); any other title changes nothing.
    bool addColumnWithTitle(const QString &title);
    bool removeColumnWithTitle(const QString &title);
    // The sitemap table's "Last modified" column, whatever the title given.
    bool addColumnToSitemapWithTitle(const QString &title);
    // Only "Last modified" removes it.
    bool removeColumnToSitemapWithTitle(const QString &title);

private:
    void filterPages(int tag);
    void filterImages();
    void orderByOccurrences();
    static std::optional<SEOOptionalColumn> seoColumn(const QString &title);
    static bool addColumn(SEOTableState &table, const SEOOptionalColumn &column);
    static bool removeColumn(SEOTableState &table, const QString &identifier);

    SEOManager &store;
    SEOWindowState &state;
};
