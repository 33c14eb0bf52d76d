/*
 * Finds the state of one table by its identifier; the misspelt-word outline is also the answer for
 * a value that matches no case, so there is always an object to refer to.
 */
#include "SEOWindowState.h"

SEOTableState &SEOWindowState::table(SEOTable which)
{
    // The object is non-const in this overload, so casting away the const that the shared lookup
    // added is well defined.
    return const_cast<SEOTableState &>(std::as_const(*this).table(which));
}

const SEOTableState &SEOWindowState::table(SEOTable which) const
{
    switch (which) {
    case SEOTable::SEOTableView: return seoTable;
    case SEOTable::imagesTableView: return imagesTable;
    case SEOTable::sitemapTableView: return sitemapTable;
    case SEOTable::spellingTableView: return spellingTable;
    case SEOTable::misspelledWordOutlineView: break;
    }
    return misspelledWordOutline;
}
