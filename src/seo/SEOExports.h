#pragma once

#include "Result.h"
#include "SEOManager.h"
#include "SEOWindowState.h"

#include <QString>
#include <optional>

// The CSV and HTML texts of the SEO window's tables (SEO, images, sitemap, spelling) and the sitemap's
// HTML lists, and the files they are saved to. Cell values are what a table shows (SEOTables); page
// fields are the records' own texts for the column keys. Save panels and progress belong to the
// window, which saves the text it is given here.
//
// Main thread only, like the store. A failed write is logged and answered, never shown.
class SEOExports {
public:
    using Record = SEOManager::Record;
    using RecordList = SEOManager::RecordList;
    // What the spelling export menu items export: the misspelt-word outline (tab "1"), the spelling
    // table (tab "0"), or nothing.
    enum class SpellingExport { Words, Pages, Nothing };

    SEOExports(SEOManager &store, const SEOWindowState &state) : store(store), state(state) {}

    // The images table while the images tab ("1") is in front, else the SEO table: every row, the
    // shown columns, the cell values.
    QString exportSEOAsCSV();
    QString exportSEOAsHTML();
    // The store's pages that pass the issue tag, in store order, with every column of the SEO table
    // (hidden ones too); none when no page passes. The window's own tag is left as it is.
    std::optional<QString> exportSEOAsCSVFilteredFor(int tag);
    // The SEO table's rows and shown columns as page fields, written to the path.
    Result<void> exportSEOAsCSVAndSaveTo(const QString &path);
    // The images whose link text is shorter than 10 characters (no alt text), every column of the
    // images table; none when there is no such image.
    std::optional<QString> getImagesWithoutAltText();

    // The sitemap table's rows whose results-filter flag is set, shown columns, page fields.
    QString exportSitemapAsCSV();
    // One link line per page of the sitemap set: by crawl depth, from the starting page down.
    QString exportSitemapAsHTML();
    // The sitemap set ordered by address, each line indented by its directory depth.
    QString exportSitemapAsHeirarcicalHTML();

    // The spelling table's rows with every column: page fields as CSV, cell values as an HTML page.
    QString exportSpellingAsCSV();
    QString exportSpellingAsHTML();
    SpellingExport spellingExportForSelectedTab() const;

    // Writes an export's text whole, UTF-8 without byte-order mark; logs "Unsuccessful exporting data
    // to <path>" when it cannot.
    static Result<void> saveExport(const QString &path, const QString &text);

private:
    QString tableAsHTMLPage(SEOTable table, const QList<twColumn> &columns);
    QString sitemapLine(const Record &page) const;

    SEOManager &store;
    const SEOWindowState &state;
};
