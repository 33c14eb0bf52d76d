#include "SmartMatchEngine.h"

#include "MatchScore.h"
#include "SiteRelativeUrl.h"
#include "StringScore.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>
#include <vector>

namespace {

enum Pair { UrlPair = 0, TitlePair = 1, DescriptionPair = 2 };
constexpr int kWeights[3] = {10, 9, 9};

// Texts of a pair that decide nothing are skipped, so neither side is ever empty below.
struct Texts {
    QString raw[3];
    QString prepared[3];
};

struct Tables {
    QHash<QString, qsizetype> urls;          // site-relative URL -> last new page with it
    QHash<QString, qsizetype> titles;        // title -> first new page with it
    QHash<QString, qsizetype> descriptions;  // description -> first new page with it
    QHash<QString, int> oldTitleCounts;
    QHash<QString, int> oldDescriptionCounts;

    std::vector<Texts> newTexts;             // every new page, filter or not
    // For each pair, the new pages whose text has a given length (only non-empty texts).
    QHash<qsizetype, std::vector<qsizetype>> byLength[3];
};

Tables buildTables(const SmartMatchEngine::Input &input)
{
    Tables t;
    QHash<QString, int> newTitleCounts;
    QHash<QString, int> newDescriptionCounts;
    const qsizetype n = input.newPages.size();
    t.newTexts.resize(static_cast<size_t>(n));
    QList<QString> relativeUrls(n);
    // The site-relative URLs and prepared texts are the costly part: made in parallel.
    std::vector<qsizetype> positions(static_cast<size_t>(n));
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    QString *relative = relativeUrls.data();
    QtConcurrent::blockingMap(positions, [&](qsizetype i) {
        const SmartMatchEngine::NewPage &page = input.newPages.at(i);
        relative[i] = SiteRelativeUrl::url(page.actualUrl, input.newRoot);
        Texts &texts = t.newTexts[static_cast<size_t>(i)];
        texts.raw[UrlPair] = MatchScore::stringByDeletingPathExtension(relative[i]);
        texts.raw[TitlePair] = page.title;
        texts.raw[DescriptionPair] = page.description;
        for (int p = 0; p < 3; ++p)
            texts.prepared[p] = StringScore::decomposedStringWithInvalidCharacterSet(texts.raw[p]);
    });

    for (qsizetype i = 0; i < n; ++i) {
        const SmartMatchEngine::NewPage &page = input.newPages.at(i);
        const Texts &texts = t.newTexts[static_cast<size_t>(i)];
        for (int p = 0; p < 3; ++p) {
            if (!texts.raw[p].isEmpty())
                t.byLength[p][texts.raw[p].size()].push_back(i);
        }
        if (!page.passesCanonicalFilter)
            continue;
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
        ++t.oldTitleCounts[page.title];
        ++t.oldDescriptionCounts[page.description];
    }
    return t;
}

// The best fuzzy confidence over the new pages: the highest value, the earliest page among equals.
void bestFuzzyMatch(const Tables &t, const Texts &old, bool equalLengthsOnly, qsizetype &bestIndex,
                    float &bestValue)
{
    bestIndex = -1;
    bestValue = 0.0f;
    auto consider = [&](int p, qsizetype i) {
        const Texts &candidate = t.newTexts[static_cast<size_t>(i)];
        const float value = MatchScore::weightedPairValue(old.raw[p], candidate.raw[p], kWeights[p],
                                                          &candidate.prepared[p], &old.prepared[p]);
        if (value > 0.0f && (value > bestValue || (value == bestValue && i < bestIndex))) {
            bestValue = value;
            bestIndex = i;
        }
    };
    for (int p = 0; p < 3; ++p) {
        if (old.raw[p].isEmpty())
            continue;
        if (equalLengthsOnly) {
            const auto bucket = t.byLength[p].constFind(old.raw[p].size());
            if (bucket == t.byLength[p].constEnd())
                continue;
            for (qsizetype i : bucket.value())
                consider(p, i);
        } else {
            const qsizetype n = static_cast<qsizetype>(t.newTexts.size());
            for (qsizetype i = 0; i < n; ++i) {
                if (!t.newTexts[static_cast<size_t>(i)].raw[p].isEmpty())
                    consider(p, i);
            }
        }
    }
}

} // namespace

QList<SmartMatchEngine::Outcome> SmartMatchEngine::run(const Input &input, const Progress &progress)
{
    const Tables tables = buildTables(input);
    // A confidence above the threshold can only come from a pair of equal length when the threshold
    // is at least the ceiling of unequal ones; the same best page is then found among those pairs.
    const bool equalLengthsOnly = input.matchPrecision >= kUnequalLengthCeiling;

    const qsizetype count = input.records.size();
    std::vector<Outcome> outcomes(static_cast<size_t>(count));
    std::vector<qsizetype> positions(static_cast<size_t>(count));
    std::iota(positions.begin(), positions.end(), qsizetype(0));

    QtConcurrent::blockingMap(positions, [&](qsizetype k) {
        const Record &record = input.records.at(k);
        if (progress)
            progress(record.index);
        Outcome &outcome = outcomes[static_cast<size_t>(k)];
        outcome.index = record.index;
        outcome.fromrelative = record.fromrelative ? *record.fromrelative
                                                   : SiteRelativeUrl::url(record.fromActualUrl, input.oldRoot);
        outcome.fromtitle = record.fromtitle ? *record.fromtitle : record.fromTitle;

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
            Texts old;
            old.raw[UrlPair] = MatchScore::stringByDeletingPathExtension(outcome.fromrelative);
            old.raw[TitlePair] = outcome.fromtitle;
            old.raw[DescriptionPair] = record.fromDescription;
            for (int p = 0; p < 3; ++p)
                old.prepared[p] = StringScore::decomposedStringWithInvalidCharacterSet(old.raw[p]);
            qsizetype bestIndex = -1;
            float bestValue = 0.0f;
            bestFuzzyMatch(tables, old, equalLengthsOnly, bestIndex, bestValue);
            if (bestIndex >= 0 && bestValue > input.matchPrecision) {
                outcome.newPageIndex = bestIndex;
                outcome.confidence = bestValue;
                outcome.test = Test::Fuzzy;
            }
        }
    });
    return QList<Outcome>(outcomes.begin(), outcomes.end());
}
