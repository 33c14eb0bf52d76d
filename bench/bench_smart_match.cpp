// Smart Match of 20,000 old pages against 20,000 new pages, a third of them left to the fuzzy test.
#include "BenchSites.h"
#include "HS_AppDelegate.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

void BM_SmartMatch(benchmark::State &state)
{
    const int count = int(state.range(0));
    BenchCrawl oldCrawl, newCrawl;
    oldCrawl.root = QStringLiteral("http://old-example.com");
    newCrawl.root = QStringLiteral("https://www.new-example.com");
    benchSites(count, oldCrawl.pages, newCrawl.pages);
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
    state.counters["fuzzyLeft"] = double(count - matched);
}
BENCHMARK(BM_SmartMatch)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
