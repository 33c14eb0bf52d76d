/*
 * Applies the window state's issue tag and search term by writing visibility flags on the records,
 * then settles the order of the tables. SEOfilter flags pages and images first and sorts last,
 * since the occurrence order rests on the term counts made while flagging. Pages and images carry
 * their result in different flags. The column methods are separate from this: they look up an
 * entry in one fixed list and edit the column lists in the window state.
 */
#include "SEOFilter.h"

#include "SEOTables.h"

#include <algorithm>

void SEOFilter::SEOfilter()
{
    store.dropVisibleRows();
    filterPages(state.issueTag);
    filterImages();
    // The early return matters: the resort calls below would bring back the table's own sort in
    // place of the order by occurrences.
    if (!state.searchTerm.isEmpty()) {
        orderByOccurrences();
        return;
    }
    SEOTables tables(store, state);
    tables.resort(SEOTable::SEOTableView);
    tables.resort(SEOTable::imagesTableView);
}

void SEOFilter::spellingfilter()
{
    store.clearSpellingCollection();
    // The store may have no window; then the list is only cleared. Clearing comes first so that
    // the reload does not show the old list.
    if (SEOManagerWindow *window = store.getWindow())
        window->reloadTable(SEOTable::spellingTableView);
}

void SEOFilter::filterPages(int tag)
{
    // An empty term lets a page through on the issue test alone, without any counting. Otherwise a
    // page in which the term is not found is hidden.
    const QString &term = state.searchTerm;
    for (const SEOManager::Item &item : store.getCollection()) {
        const SEOManager::Record page = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        if (!page)
            continue;
        // The term is counted only on pages that pass the issue test.
        const bool shown = store.shouldDisplayBasedOnFilterButton(page, tag)
                           && (term.isEmpty() || page->countSEOTerm(term));
        // Written for each page whether true or false, so a page hidden by an earlier filter comes
        // back once it passes again.
        page->setVisible2(shown);
    }
}

void SEOFilter::filterImages()
{
    // The collection is optional, and it must be tested before it is dereferenced in the loop.
    if (!store.getImagesCollection())
        return;
    const QString &term = state.searchTerm;
    for (const SEOManager::Record &image : *store.getImagesCollection()) {
        if (!image)
            continue;
        // Unlike the page test, the image test is given no tag.
        const bool shown = store.shouldDisplayImageBasedOnFilterButton(image)
                           && (term.isEmpty() || image->countSEOTerm(term));
        // Images use the visible flag where pages use visible2. Code that reads the result must
        // ask for the matching one.
        image->setVisible(shown);
    }
}

void SEOFilter::orderByOccurrences()
{
    // sortByColumn is not told which table it sorts, so the SEO table's sort goes into the store's
    // current sort first and the result is copied back afterwards. Without the copy back, the SEO
    // table would keep its former sort. The current sort is not restored at the end.
    store.setSortArray(store.getSEOSortArray());
    // The column key must keep this exact spelling, as it is looked up as text. The false asks for
    // the highest count first.
    store.sortByColumn(QStringLiteral("totalocurrences"), false, 1);
    store.setSEOSortArray(store.getSortArray());
    store.reloadAllData();
}

const QList<SEOOptionalColumn> &SEOFilter::optionalColumns()
{
    // Built once, on the first call, and kept until the program ends, so references to its entries
    // stay valid. The sitemap entry must remain the last one, because the sitemap methods fetch it
    // with last().
    static const QList<SEOOptionalColumn> columns{
        {QStringLiteral("Canonical"), QStringLiteral("canonical"), 200, SEOTable::SEOTableView},
        {QStringLiteral("Response time"), QStringLiteral("responsetime"), 87, SEOTable::SEOTableView},
        {QStringLiteral("Image count"), QStringLiteral("imageqty"), 78, SEOTable::SEOTableView},
        {QStringLiteral("Image weight"), QStringLiteral("imageweight"), 78, SEOTable::SEOTableView},
        {QStringLiteral("Link count"), QStringLiteral("linkcount"), 78, SEOTable::SEOTableView},
        {QStringLiteral("Word count"), QStringLiteral("wordcount"), 78, SEOTable::SEOTableView},
        {QStringLiteral("Content"), QStringLiteral("filesize"), 78, SEOTable::SEOTableView},
        {QStringLiteral("Internal backlinks"), QStringLiteral("onpagecount"), 78, SEOTable::SEOTableView},
        {QStringLiteral("Last modified"), QStringLiteral("lastmodified"), 100, SEOTable::SEOTableView},
        {QStringLiteral("Robots"), QStringLiteral("robots"), 140, SEOTable::SEOTableView},
        {QStringLiteral("Last modified"), QStringLiteral("lastmodified"), 200, SEOTable::sitemapTableView},
    };
    return columns;
}

std::optional<SEOOptionalColumn> SEOFilter::seoColumn(const QString &title)
{
    // "Last modified" is in the list twice with the same key. The table test makes this search
    // find the SEO entry of width 100, not the sitemap entry of width 200.
    for (const SEOOptionalColumn &column : optionalColumns()) {
        if (column.table == SEOTable::SEOTableView && column.title == title)
            return column;
    }
    return std::nullopt;
}

bool SEOFilter::addColumn(SEOTableState &table, const SEOOptionalColumn &column)
{
    // Compares keys, not titles, and ignores the hidden flag: a column that is present but hidden
    // counts as there and is not added again.
    const auto has = std::any_of(table.columns.cbegin(), table.columns.cend(),
                                 [&](const twColumn &c) { return c.identifier == column.identifier; });
    if (has)
        return false;
    table.columns.append(twColumn{column.identifier, column.title, false});
    return true;
}

bool SEOFilter::removeColumn(SEOTableState &table, const QString &identifier)
{
    // removeIf returns how many entries it took out, so the answer is false when the key was not
    // in the table.
    return table.columns.removeIf([&](const twColumn &c) { return c.identifier == identifier; }) > 0;
}

bool SEOFilter::addColumnWithTitle(const QString &title)
{
    const std::optional<SEOOptionalColumn> column = seoColumn(title);
    // An unknown title gives an empty optional, and the && stops before it is dereferenced.
    return column && addColumn(state.seoTable, *column);
}

bool SEOFilter::removeColumnWithTitle(const QString &title)
{
    const std::optional<SEOOptionalColumn> column = seoColumn(title);
    return column && removeColumn(state.seoTable, column->identifier);
}

bool SEOFilter::addColumnToSitemapWithTitle(const QString &)
{
    return addColumn(state.sitemapTable, optionalColumns().last());
}

bool SEOFilter::removeColumnToSitemapWithTitle(const QString &title)
{
    const SEOOptionalColumn &column = optionalColumns().last();
    // The title is tested first, so a different title leaves the column list untouched.
    return title == column.title && removeColumn(state.sitemapTable, column.identifier);
}
