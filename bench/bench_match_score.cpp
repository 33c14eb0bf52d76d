// Cost of the fuzzy confidence that Smart Match computes for every unmatched old page against
// every new page, and of preparing the new pages' comparison texts once per run.
#include "MatchRecord.h"
#include "MatchScore.h"
#include "SiteRelativeUrl.h"
#include "StringScore.h"
#include "VaraZadorirUrl.h"

#include <benchmark/benchmark.h>

namespace {

std::shared_ptr<VaraZadorirUrl> page(const QString &url, const QString &title, const QString &description)
{
    auto p = VaraZadorirUrl::initWithOwner(nullptr);
    p->setLinkUrl(url, false);
    p->setLinkPageTitle(title);
    p->setMetaDescription(description);
    return p;
}

// The category is i % 37, so item 1234 falls in category 13, not in the 17 that the texts searched
// for below mention. The fuzzy benchmark therefore has no perfect answer, and with 1000 pages item
// 1234 is not in the list at all.
QList<std::shared_ptr<VaraZadorirUrl>> newPages(int count)
{
    QList<std::shared_ptr<VaraZadorirUrl>> pages;
    for (int i = 0; i < count; ++i)
        pages.append(page(QStringLiteral("https://new.example.com/products/category-%1/item-%2.html").arg(i % 37).arg(i),
                          QStringLiteral("Product item %1 in category %2 | Example shop").arg(i).arg(i % 37),
                          QStringLiteral("Buy product item %1 from our category %2 range with free delivery.").arg(i).arg(i % 37)));
    return pages;
}

void BM_ScoreAgainst(benchmark::State &state)
{
    const QString searched = QStringLiteral("Product item 1234 in category 17 | Example shop");
    // All its characters occur in the searched text in the same order, with gaps between them.
    const QString abbreviation = QStringLiteral("Product 1234 category");
    for (auto _ : state)
        benchmark::DoNotOptimize(StringScore::scoreAgainst(searched, abbreviation));
}
BENCHMARK(BM_ScoreAgainst);

void BM_SetUpNormalizedStrings(benchmark::State &state)
{
    // Declared before the MatchScore that is given its address, so it outlives it.
    SiteRelativeUrl display([] { return QString(); }, [] { return QStringLiteral("https://new.example.com"); });
    const auto pages = newPages(int(state.range(0)));
    MatchScore score(&display);
    for (auto _ : state)
        score.setUpNormalizedStrings(pages);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetUpNormalizedStrings)->Arg(1000)->Arg(10000);

// One old page against every new page: what Smart Match's fuzzy test costs per record.
void BM_BestFuzzyMatch(benchmark::State &state)
{
    SiteRelativeUrl display([] { return QStringLiteral("https://old.example.com"); },
                            [] { return QStringLiteral("https://new.example.com"); });
    const auto pages = newPages(int(state.range(0)));
    MatchScore score(&display);
    // The new pages' texts are prepared once, ahead of the loop, so the loop measures only the
    // comparisons. Moving this inside would mix in the cost that the previous benchmark reports.
    score.setUpNormalizedStrings(pages);
    MatchRecord match;
    match.from = page(QStringLiteral("https://old.example.com/shop/cat17/item-1234.php"),
                      QStringLiteral("Item 1234 - category 17 - Example shop"),
                      QStringLiteral("Product item 1234 from category 17."));
    for (auto _ : state) {
        // Keeping the best score mirrors a search for one winner, and gives the loop a result that
        // the compiler must not discard.
        float best = 0.0f;
        for (const auto &candidate : pages)
            best = std::max(best, score.getConfidenceForMatch(match, candidate));
        benchmark::DoNotOptimize(best);
    }
    // An item is one comparison, so ten iterations over 1000 pages count as 10,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// If the cost per comparison is constant, the time grows tenfold between the two sizes while the
// items per second stay level.
BENCHMARK(BM_BestFuzzyMatch)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
