/*
 * Pairs old pages with new ones in two parallel passes. buildTables first works out the relative
 * URLs and prepared texts of the new pages on worker threads, then fills its hash tables in one
 * plain loop. run takes the records through those tables, by then const and shared without a lock,
 * and turns to the fuzzy search when the three exact lookups fail. The tables and the search both
 * speak in positions of Input::newPages, so that list must keep its order for as long as the
 * outcomes are read.
 */
#include "SmartMatchEngine.h"

#include "FuzzyMatchSearch.h"
#include "MatchScore.h"
#include "SiteRelativeUrl.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>
#include <optional>
#include <vector>

namespace {

struct Tables {
    QHash<QString, qsizetype> urls;          // site-relative URL -> last new page with it
    QHash<QString, qsizetype> titles;        // title -> first new page with it
    QHash<QString, qsizetype> descriptions;  // description -> first new page with it
    QHash<QString, int> oldTitleCounts;
    QHash<QString, int> oldDescriptionCounts;

    // Optional because the search is built from texts that exist only after the parallel pass.
    // buildTables fills it before returning, so run dereferences it unchecked.
    std::optional<FuzzyMatchSearch> fuzzy;   // every new page, filter or not
};

// Used for new pages and records alike, so that both sides are prepared the same way and stay
// comparable.
FuzzyMatchSearch::PageTexts fuzzyTexts(const QString &url, const QString &title, const QString &description)
{
    return {FuzzyMatchSearch::prepare(url), FuzzyMatchSearch::prepare(title),
            FuzzyMatchSearch::prepare(description)};
}

Tables buildTables(const SmartMatchEngine::Input &input)
{
    Tables t;
    QHash<QString, int> newTitleCounts;
    QHash<QString, int> newDescriptionCounts;
    const qsizetype n = input.newPages.size();
    std::vector<FuzzyMatchSearch::PageTexts> newTexts(static_cast<size_t>(n));
    QList<QString> relativeUrls(n);
    // The site-relative URLs and prepared texts are the costly part: made in parallel.
    std::vector<qsizetype> positions(static_cast<size_t>(n));
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    // Taken before the threads start: non-const access to a QList can detach it, which must not
    // happen from several threads at once. Each worker writes only slot i of the two pre-sized
    // arrays, so no lock is needed.
    QString *relative = relativeUrls.data();
    QtConcurrent::blockingMap(positions, [&](qsizetype i) {
        const SmartMatchEngine::NewPage &page = input.newPages.at(i);
        relative[i] = SiteRelativeUrl::url(page.actualUrl, input.newRoot);
        newTexts[static_cast<size_t>(i)] = fuzzyTexts(MatchScore::stringByDeletingPathExtension(relative[i]),
                                                      page.title, page.description);
    });
    t.fuzzy.emplace(std::move(newTexts));

    for (qsizetype i = 0; i < n; ++i) {
        const SmartMatchEngine::NewPage &page = input.newPages.at(i);
        if (!page.passesCanonicalFilter)
            continue;
        // insert overwrites, so a URL shared by pages 3 and 7 leads to 7, while the titles and
        // descriptions below keep their first page. URLs have no limit on sharing.
        t.urls.insert(relativeUrls.at(i), i);
        if (!t.titles.contains(page.title))
            t.titles.insert(page.title, i);
        else
            ++newTitleCounts[page.title];
        if (!t.descriptions.contains(page.description))
            t.descriptions.insert(page.description, i);
        else
            ++newDescriptionCounts[page.description];
    }
    // A count above holds the pages after the first: more than two pages in all is more than 1 here.
    for (auto it = newTitleCounts.cbegin(); it != newTitleCounts.cend(); ++it) {
        // A title on pages 2, 5 and 9 is stored with 2 and counted twice more; 2 + 1 exceeds 2, so
        // it is dropped as ambiguous. On pages 2 and 5 alone the count is 1 and the title still
        // leads to page 2.
        if (it.value() + 1 > 2)
            t.titles.remove(it.key());
    }
    for (auto it = newDescriptionCounts.cbegin(); it != newDescriptionCounts.cend(); ++it) {
        if (it.value() + 1 > 2)
            t.descriptions.remove(it.key());
    }
    for (const SmartMatchEngine::OldPage &page : input.oldPages) {
        if (!page.passesCanonicalFilter)
            continue;
        // Pages outside the filter are not counted, so a record's own text may be absent here; run
        // reads that as 0, which is within the limit.
        ++t.oldTitleCounts[page.title];
        ++t.oldDescriptionCounts[page.description];
    }
    return t;
}

} // namespace

QList<SmartMatchEngine::Outcome> SmartMatchEngine::run(const Input &input, const Progress &progress)
{
    const Tables tables = buildTables(input);
    const qsizetype count = input.records.size();
    std::vector<Outcome> outcomes(static_cast<size_t>(count));
    std::vector<qsizetype> positions(static_cast<size_t>(count));
    std::iota(positions.begin(), positions.end(), qsizetype(0));

    QtConcurrent::blockingMap(positions, [&](qsizetype k) {
        const Record &record = input.records.at(k);
        if (progress)
            progress(record.index);
        // Slot k belongs to this call alone, which keeps the writes free of locks and the outcomes
        // in input order whatever order the threads finish in.
        Outcome &outcome = outcomes[static_cast<size_t>(k)];
        outcome.index = record.index;
        outcome.fromrelative = record.fromrelative ? *record.fromrelative
                                                   : SiteRelativeUrl::url(record.fromActualUrl, input.oldRoot);
        outcome.fromtitle = record.fromtitle ? *record.fromtitle : record.fromTitle;

        // A title shared by more than two old pages does not end the search: the chain goes on to
        // the description and then to the fuzzy test.
        if (const auto url = tables.urls.constFind(outcome.fromrelative); url != tables.urls.constEnd()) {
            outcome.newPageIndex = url.value();
            outcome.confidence = 10.0f;
            outcome.test = Test::Url;
        } else if (const auto title = tables.titles.constFind(outcome.fromtitle);
                   tables.oldTitleCounts.value(outcome.fromtitle, 0) <= 2 && title != tables.titles.constEnd()) {
            outcome.newPageIndex = title.value();
            outcome.confidence = 9.0f;
            outcome.test = Test::Title;
        } else if (const auto description = tables.descriptions.constFind(record.fromDescription);
                   tables.oldDescriptionCounts.value(record.fromDescription, 0) <= 2
                   && description != tables.descriptions.constEnd()) {
            outcome.newPageIndex = description.value();
            outcome.confidence = 9.0f;
            outcome.test = Test::Description;
        } else {
            const FuzzyMatchSearch::Best best = tables.fuzzy->best(
                fuzzyTexts(MatchScore::stringByDeletingPathExtension(outcome.fromrelative), outcome.fromtitle,
                           record.fromDescription),
                input.matchPrecision);
            // A negative page leaves the outcome at its defaults, position -1 and confidence 0.0.
            if (best.page >= 0) {
                outcome.newPageIndex = best.page;
                outcome.confidence = best.confidence;
                outcome.test = Test::Fuzzy;
            }
        }
    });
    return QList<Outcome>(outcomes.begin(), outcomes.end());
}
