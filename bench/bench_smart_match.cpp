// Smart Match of old pages against as many new pages, at a given "matchPrecision" threshold.
// BM_SmartMatch: a third of the old pages are left to the fuzzy test, most of them with a new page of
// the same length. BM_SmartMatchMoved: most old pages reach the fuzzy test and their successors have
// other lengths (renamed slugs, moved folders, changed titles); some have no good match at all.
#include "BenchSites.h"
#include "HS_AppDelegate.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

// count new pages and as many old pages: a fifth keep their path; the others moved to a renamed
// folder or slug, under a reworded title and description; one old page in six has no successor.
void movedSites(int count, QList<std::shared_ptr<VaraZadorirUrl>> &oldPages,
                QList<std::shared_ptr<VaraZadorirUrl>> &newPages)
{
    static const QStringList words = {
        "about", "contact", "news", "products", "shop", "blog", "team", "services", "careers", "press",
        "help", "faq", "pricing", "garden", "tools", "kitchen", "store", "events", "offers", "guide",
        "summer", "winter", "outdoor", "indoor", "lighting", "furniture", "chairs", "tables", "beds",
        "storage", "bathroom", "textiles", "rugs", "curtains", "decor", "plants", "pots", "paint"};
    // Words of pages that left the site: nothing on the new site is made of them.
    static const QStringList gone = {"archive", "legacy", "forum", "wiki", "intranet", "jobs", "museum",
                                     "vouchers", "branches", "history", "awards", "sponsors"};
    QRandomGenerator random(777);
    auto word = [&] { return words.at(random.bounded(words.size())); };
    auto goneWord = [&] { return gone.at(random.bounded(gone.size())); };
    for (int i = 0; i < count; ++i) {
        const QString section = word();
        const QString slug = QStringLiteral("%1-%2-%3").arg(word(), word(), word());
        const QString title = QStringLiteral("%1 %2 %3 | %4").arg(word(), word(), word(), section);
        const QString description =
            QStringLiteral("Discover our %1 %2 range: %3 and %4 at fair prices.").arg(word(), word(), word(), word());
        newPages.append(benchPage(QStringLiteral("https://www.new-example.com/%1/%2").arg(section, slug),
                                  title, description));
        QString oldUrl;
        QString oldTitle;
        QString oldDescription;
        switch (i % 6) {
        case 0:  // kept its path
            oldUrl = QStringLiteral("http://old-example.com/%1/%2").arg(section, slug);
            oldTitle = QStringLiteral("Old ") + title;
            break;
        case 1:  // moved to another folder
            oldUrl = QStringLiteral("http://old-example.com/%1/%2/%3.html").arg(word(), section, slug);
            oldTitle = QStringLiteral("%1 - %2").arg(title, word());
            oldDescription = QStringLiteral("Our %1 range.").arg(word());
            break;
        case 2:  // slug renamed: one word changed
            oldUrl = QStringLiteral("http://old-example.com/%1/%2-%3.php").arg(section, slug.section('-', 0, 1), word());
            oldTitle = QStringLiteral("%1 %2").arg(word(), title.section(' ', 1));
            break;
        case 3:  // folder renamed and slug shortened
            oldUrl = QStringLiteral("http://old-example.com/%1s/%2").arg(word(), slug.section('-', 1));
            oldTitle = QStringLiteral("%1 | %2").arg(title.section(' ', 0, 1), word());
            oldDescription = description + QStringLiteral(" Order now.");
            break;
        case 4:  // title changed, URL lengthened
            oldUrl = QStringLiteral("http://old-example.com/%1/%2-%3-%4").arg(section, slug, word(), word());
            oldTitle = QStringLiteral("All %1 %2").arg(word(), word());
            break;
        default:  // no successor
            oldUrl = QStringLiteral("http://old-example.com/%1/%2-%3").arg(goneWord(), goneWord(), goneWord());
            oldTitle = QStringLiteral("%1 %2 %3").arg(goneWord(), goneWord(), goneWord());
            oldDescription = QStringLiteral("The %1 of our %2.").arg(goneWord(), goneWord());
        }
        oldPages.append(benchPage(oldUrl + (i % 6 ? QStringLiteral("?id=%1").arg(i) : QString()),
                                  oldTitle, oldDescription));
    }
}

using SitesMaker = void (*)(int, QList<std::shared_ptr<VaraZadorirUrl>> &, QList<std::shared_ptr<VaraZadorirUrl>> &);

// Arguments: the number of pages of each site, and the threshold.
void runSmartMatch(benchmark::State &state, SitesMaker makeSites)
{
    const int count = int(state.range(0));
    UserDefaults::standard().setFloat(float(state.range(1)), QStringLiteral("matchPrecision"));
    BenchCrawl oldCrawl, newCrawl;
    oldCrawl.root = QStringLiteral("http://old-example.com");
    newCrawl.root = QStringLiteral("https://www.new-example.com");
    makeSites(count, oldCrawl.pages, newCrawl.pages);
    HS_AppDelegate app;
    app.setCrawl(HS_AppDelegate::Site::Old, &oldCrawl);
    app.setCrawl(HS_AppDelegate::Site::New, &newCrawl);
    app.awakeFromNib();
    app.applicationDidFinishLaunching();
    app.handleControl(HS_AppDelegate::Site::Old);
    oldCrawl.finish();
    app.handleControl(HS_AppDelegate::Site::New);
    newCrawl.finish();

    qsizetype matched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.clearMatches();
        state.ResumeTiming();
        app.smartMatchMenuItem();
        app.waitForSmartMatch();
        matched = app.smartMatchUndoBuffer().size();
    }
    state.counters["matched"] = double(matched);
    state.counters["unmatched"] = double(count - matched);
}

void BM_SmartMatch(benchmark::State &state) { runSmartMatch(state, benchSites); }
void BM_SmartMatchMoved(benchmark::State &state) { runSmartMatch(state, movedSites); }

BENCHMARK(BM_SmartMatch)
    ->ArgNames({"pages", "threshold"})
    ->ArgsProduct({{2000, 20000}, {0, 3, 5, 7, 9}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SmartMatchMoved)
    ->ArgNames({"pages", "threshold"})
    ->ArgsProduct({{2000, 20000}, {0, 3, 5, 7, 9}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults::standard().useVolatileStore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
