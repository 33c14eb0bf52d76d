#pragma once

#include <QString>

#include <optional>

// What the crawl's reports take from the SEO side of a page store: report sections (HTML) and the CSV
// texts of the full report. The SEO library implements it and hands it to the page store; a page
// store without one has no such sections, and reports leave those parts out.
//
// Main thread only, like the page store it reads.
class SEOReportSource {
public:
    virtual ~SEOReportSource();

    // "<h1>SEO</h1>..." with the page count, the issue summary and the SEO table.
    virtual QString getSEOReport() = 0;
    // The short spelling section, with and without the grammar counts.
    virtual QString getBadSpellingShortSummary() = 0;
    virtual QString getBadSpellingAndGrammarShortSummary() = 0;
    // The store's pages that pass one issue filter tag as CSV; none when no page passes.
    virtual std::optional<QString> exportSEOAsCSVFilteredFor(int tag) = 0;
    // The SEO table's rows as CSV, written to the path.
    virtual bool exportSEOAsCSVAndSaveTo(const QString &path) = 0;
    // Images whose alt text is missing or short, as CSV; none when there are none.
    virtual std::optional<QString> getImagesWithoutAltText() = 0;
    // Every misspelt word with the pages it occurs on, as CSV; none when there are no words.
    virtual std::optional<QString> getmisspelledWordReportAllExanded() = 0;
};
