#pragma once

#include "SEOManager.h"
#include "SEOReportSource.h"
#include "SEOWindowState.h"

#include <QString>
#include <functional>
#include <optional>

class MisspeltWordOutline;

// The SEO and spelling sections of the crawl's reports and the CSV texts of its full report, built
// afresh from the page store and the SEO window's state at each call. A section is a run of block
// elements (heading, a paragraph of counts, for some a report table) that the report appends as it
// stands. The page counts are the numbers the window's count fields show (a field that does not start
// with a number, such as "Not checked", counts 0).
//
// Main thread only, after the crawl has finished, like the store it reads.
class SEOReports : public SEOReportSource {
public:
    SEOReports(SEOManager &store, const SEOWindowState &state, MisspeltWordOutline &words)
        : store(store), state(state), words(words)
    {
    }

    QString getSEOReport() override;
    QString getBadSpellingShortSummary() override;
    QString getBadSpellingAndGrammarShortSummary() override;
    std::optional<QString> exportSEOAsCSVFilteredFor(int tag) override;
    bool exportSEOAsCSVAndSaveTo(const QString &path) override;
    std::optional<QString> getImagesWithoutAltText() override;
    std::optional<QString> getmisspelledWordReportAllExanded() override;

    // Short forms ("page(s) checked", no table) when no page lacks a title or description, else the
    // pages without one listed.
    QString getBadSEOReport();
    QString getSpellingReport();
    // Short form when no page has spelling issues, else those pages listed.
    QString getBadSpellingReport();
    QString getSpellingAndGrammarReport();
    // Short form when no page has spelling or grammar issues, else those pages listed.
    QString getBadSpellingAndGrammarReport();
    // The pages of the whole store whose title (description) is empty, whatever their filter flags.
    double getSitemapWithoutTitle() const;
    double getSitemapWithoutDescription() const;

    // The integer a count field's text starts with (after blanks, with an optional sign), else 0.
    static int leadingInteger(const QString &text);

private:
    using Keep = std::function<bool(const VaraZadorirUrl &)>;

    int pagesIncluded() const { return leadingInteger(state.pagesIncludedInSEO); }
    int pagesWithSpelling() const { return leadingInteger(state.pagesWithSpellingErrors); }
    int pagesWithGrammar() const { return leadingInteger(state.pagesWithGrammarErrors); }
    QString joinedSummary();
    QString spellingCounts() const;
    QString spellingAndGrammarCounts() const;
    // A report table of the table's rows that pass the results filter and the test.
    QString table(SEOTable table, const QList<twColumn> &columns, const Keep &keep);
    QString listing(const QList<twColumn> &columns, const SEOManager::RecordList &pages, bool validator,
                    const Keep &keep) const;
    double countPages(const std::function<bool(const VaraZadorirUrl &)> &test) const;

    SEOManager &store;
    const SEOWindowState &state;
    MisspeltWordOutline &words;
};
