// Saving and opening a project of 100,000 pages (50,000 per site) with a match per old page.
#include "BenchSites.h"
#include "HS_AppDelegate.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times saving and opening a project, and separately the conversion between page records and
// dictionaries. Each benchmark first builds a ProjectBench, which takes an application object
// through two finished crawls and adds a match for each entry, so that setup stays outside the
// timed loop. main either runs the benchmarks or, for other options starting with two dashes,
// writes project files through the same objects.
struct ProjectBench {
    BenchCrawl oldCrawl, newCrawl;
    // Declared after the crawls and so destroyed before them, since setCrawl is given their
    // addresses.
    HS_AppDelegate app;
    QTemporaryDir dir;

    explicit ProjectBench(int pagesPerSite)
    {
        oldCrawl.root = QStringLiteral("http://old-example.com");
        newCrawl.root = QStringLiteral("https://www.new-example.com");
        benchSites(pagesPerSite, oldCrawl.pages, newCrawl.pages);
        // Both crawls are connected before handleControl is called for their site, and each
        // finish() follows the handleControl of its own site.
        app.setCrawl(HS_AppDelegate::Site::Old, &oldCrawl);
        app.setCrawl(HS_AppDelegate::Site::New, &newCrawl);
        app.awakeFromNib();
        app.applicationDidFinishLaunching();
        app.handleControl(HS_AppDelegate::Site::Old);
        oldCrawl.finish();
        app.handleControl(HS_AppDelegate::Site::New);
        newCrawl.finish();
        // Pairs by position: entry i gets new page i, so there must be at least as many new pages
        // as matches.
        for (qsizetype i = 0; i < app.matches().size(); ++i)
            app.addToLcurl(newCrawl.pages.at(i), *app.matches().at(i), 9.0f);
    }
};

void BM_ProjectSave(benchmark::State &state)
{
    // The argument counts the pages of both sites together: 100000 / 2 = 50000 for each.
    ProjectBench bench(int(state.range(0)) / 2);
    const QString path = bench.dir.filePath(QStringLiteral("bench.vph"));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.app.saveProjectTo(path));
}
BENCHMARK(BM_ProjectSave)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProjectOpen(benchmark::State &state)
{
    ProjectBench bench(int(state.range(0)) / 2);
    const QString path = bench.dir.filePath(QStringLiteral("bench.vph"));
    // Saved once before the loop, so only the opening is timed. A second application object, with
    // no crawls set, does the reading.
    bench.app.saveProjectTo(path);
    HS_AppDelegate reader;
    reader.applicationDidFinishLaunching();
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.openFile(path));
    state.counters["matches"] = double(reader.matches().size());
}
BENCHMARK(BM_ProjectOpen)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two halves of a save: page dictionaries from the records, then the archive of them.
void BM_PageDictionaries(benchmark::State &state)
{
    ProjectBench bench(int(state.range(0)) / 2);
    // Joining the two page lists happens inside the loop and is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(HS_AppDelegate::arrayForExportFromCollection(bench.oldCrawl.pages + bench.newCrawl.pages));
}
BENCHMARK(BM_PageDictionaries)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecordsFromDictionaries(benchmark::State &state)
{
    ProjectBench bench(int(state.range(0)) / 2);
    // Made ahead of the loop, so that only the way back to records is timed.
    const QVariantList saved = HS_AppDelegate::arrayForExportFromCollection(bench.oldCrawl.pages + bench.newCrawl.pages);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.app.createCollectionFromSavedData(saved));
}
BENCHMARK(BM_RecordsFromDictionaries)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Files to compare between builds: `--write FILE` saves the benchmark's project; `--resave IN OUT`
// opens IN and saves what it opened.
int writeFiles(const QStringList &args)
{
    // Reads args.at(1) unchecked; main calls this only when there is a first argument. The exit
    // code is 0 on success, 1 when a file operation fails and 2 for an unknown option or a wrong
    // number of arguments.
    if (args.at(1) == QLatin1String("--write") && args.size() == 3) {
        ProjectBench bench(50000);
        return bench.app.saveProjectTo(args.at(2)) ? 0 : 1;
    }
    if (args.at(1) == QLatin1String("--resave") && args.size() == 4) {
        HS_AppDelegate reader;
        reader.applicationDidFinishLaunching();
        return reader.openFile(args.at(2)) && reader.saveProjectTo(args.at(3)) ? 0 : 1;
    }
    return 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserDefaults::standard().useVolatileStore();
    // Options such as --benchmark_filter go on to the library; any other first argument with two
    // dashes goes to writeFiles.
    if (argc > 1 && QByteArray(argv[1]).startsWith("--") && !QByteArray(argv[1]).startsWith("--benchmark"))
        return writeFiles(app.arguments());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
