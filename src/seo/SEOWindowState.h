#pragma once

#include "SEOManagerWindow.h"
#include "twColumn.h"

#include <QList>
#include <QString>

// One table of the SEO window as its logic sees it: the columns in order (the window layout's, plus the
// optional ones the user added), their sort descriptors, and the identifier the exports ask of it
// ("validator" makes its links go to the markup validator).
struct SEOTableState {
    QList<twColumn> columns;
    QList<SEOSortDescriptor> sortDescriptors;
    QString identifier;
};

// The SEO window's controls as one plain value: the window fills it as the user works, the page store
// and the SEO logic read it and nothing else. Check boxes are on or off, pop-ups hold the tag of the
// selected item, tab views the identifier of the selected tab. The count fields hold the texts the page
// store last showed in them.
struct SEOWindowState {
    int issueTag = 0;           // the issue filter pop-up
    int spellingTag = 0;        // the spelling filter pop-up
    QString searchTerm;         // the search box, as typed
    bool countKeywords = false;
    bool checkImages = false;
    bool robotsCheckbox = false;
    bool checkSpelling = false;
    bool checkGrammar = false;
    QString seoTab = QStringLiteral("2");       // "2" pages, "1" images
    QString spellingTab = QStringLiteral("0");  // "0" pages, "1" misspelt words

    SEOTableState seoTable;
    SEOTableState imagesTable;
    SEOTableState sitemapTable;
    SEOTableState spellingTable;
    SEOTableState misspelledWordOutline;

    QString pagesIncludedInSEO;
    QString pagesWithSpellingErrors;
    QString pagesWithGrammarErrors;

    SEOTableState &table(SEOTable which);
    const SEOTableState &table(SEOTable which) const;
};
