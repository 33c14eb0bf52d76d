// Saving and loading the data of a crawl of 200,000 links (a fifth of them pages with their facts),
// each found on three pages.
#include "CrawlControlValues.h"
#include "CrawlDataReader.h"
#include "CrawlDataWriter.h"
#include "HlvnDataObject.h"
#include "HubResultsSide.h"
#include "SEOManager.h"
#include "VaraZadorirHub.h"
#include "VaraZadorirUrl.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Makes the same links on each call. Every fiftieth is a 404, and as 50 is a multiple of 5, each
// of those also gets the page facts below.
QList<std::shared_ptr<HlvnDataObject>> benchLinks(int count)
{
    QList<std::shared_ptr<HlvnDataObject>> links;
    links.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto link = VaraZadorirUrl::initWithOwner(nullptr);
        link->setLinkUrl(QStringLiteral("https://www.example.com/section-%1/page-%2").arg(i % 97).arg(i), false);
        link->setStatus(i % 50 ? QStringLiteral("200 OK") : QStringLiteral("404 Not Found"));
        link->setIsInBadCollection(i % 50 == 0);
        link->setLinkText(QStringLiteral("Page %1").arg(i));
        for (int on = 0; on < 3; ++on) {
            // Seven consecutive links share their three pages: links 14 to 20 are all found on
            // pages 2, 3 and 4, in sections 0, 1 and 2. The four add calls belong together,
            // because an occurrence is read back by one index across the four lists.
            link->addOnPageUrl(QStringLiteral("https://www.example.com/section-%1/page-%2").arg(on).arg(i / 7 + on));
            link->addOnPageName(QStringLiteral("Page %1").arg(i / 7 + on));
            link->addOnPageLinkText(QStringLiteral("Page %1").arg(i));
            link->addNofollow(false);
        }
        if (i % 5 == 0) {
            link->setLinkPageTitle(QStringLiteral("Page %1 | Example").arg(i));
            link->setMetaDescription(QStringLiteral("All about page %1 of the example site.").arg(i));
            link->setHeadings(QStringList{QStringLiteral("Page %1").arg(i), QStringLiteral("\tDetails")});
            link->setFileSize(20000 + i);
            link->setWordCount(400 + i % 300);
            // Only multiples of 5 get here, so the value is either 0.1 or 0.15.
            link->setResponseTimeInterval(0.1 + (i % 10) / 100.0);
        }
        links.append(link);
    }
    return links;
}

void BM_CrawlDataSave(benchmark::State &state)
{
    CrawlDataWriter::Source source;
    // The links are made before the loop, so their construction is not part of the save time.
    source.collection = benchLinks(int(state.range(0)));
    qint64 size = 0;
    for (auto _ : state) {
        const auto bytes = CrawlDataWriter::getDataWithAllLinks(source, true);
        // The result has two layers that can each be empty; in either case the size is reported as
        // 0.
        size = bytes && bytes->has_value() ? (*bytes)->size() : 0;
    }
    state.counters["MB"] = double(size) / 1e6;
}
BENCHMARK(BM_CrawlDataSave)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CrawlDataLoad(benchmark::State &state)
{
    CrawlDataWriter::Source source;
    source.collection = benchLinks(int(state.range(0)));
    // Both layers are unwrapped here, so this benchmark depends on the save having produced data.
    const QByteArray bytes = **CrawlDataWriter::getDataWithAllLinks(source, true);
    // Only the bytes are needed from here on, so the source lets go of its records before timing
    // starts.
    source.collection.clear();
    for (auto _ : state) {
        // Each iteration uses a fresh reader, opened before it is asked to load, so no state
        // carries over from the last pass.
        CrawlDataReader reader;
        if (!reader.open(bytes))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(reader.loadDataFromDictionary(nullptr));
    }
}
BENCHMARK(BM_CrawlDataLoad)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first half of a load: the whole file checked, nothing made.
void BM_CrawlDataOpen(benchmark::State &state)
{
    CrawlDataWriter::Source source;
    source.collection = benchLinks(int(state.range(0)));
    const QByteArray bytes = **CrawlDataWriter::getDataWithAllLinks(source, true);
    source.collection.clear();
    for (auto _ : state) {
        CrawlDataReader reader;
        benchmark::DoNotOptimize(reader.open(bytes));
    }
}
BENCHMARK(BM_CrawlDataOpen)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A crawl controller's records written to a file and loaded back into a second controller, with the
// page store, lookup table and links per page rebuilt (no after-load steps).
void BM_CrawlDataFileRoundTrip(benchmark::State &state)
{
    CrawlControlValues controls;
    // The limit lies well above the 100,000 links added below; raise it if the argument ever grows
    // past it.
    controls.setValue(CrawlControl::linksLimitField, QStringLiteral("1000000"));
    SEOManager savedStore, loadedStore;
    // The stores and controls are declared ahead of the hubs that are given their addresses.
    // Locals are destroyed in reverse order, so the hubs go first and their pointers stay valid
    // until then.
    VaraZadorirHub saved, loaded;
    for (VaraZadorirHub *hub : {&saved, &loaded})
        hub->setControls(&controls);
    saved.setSeoManager(&savedStore);
    loaded.setSeoManager(&loadedStore);
    for (const auto &link : benchLinks(int(state.range(0))))
        saved.add(link);
    HubResultsSide saving(saved), loading(loaded);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("crawl.corvexa"));
    double saveMs = 0, loadMs = 0;
    for (auto _ : state) {
        // The library times an iteration as a whole; these clock readings split it into its save
        // and load parts.
        const auto start = std::chrono::steady_clock::now();
        if (!saving.writeDatabase(path, true))
            state.SkipWithError("save failed");
        const auto written = std::chrono::steady_clock::now();
        // From the second iteration on, the file exists and this hub has been loaded before, so
        // the averages include whatever replacing the earlier data costs.
        if (!loading.readDatabaseFromLocation(path))
            state.SkipWithError("load failed");
        saveMs += std::chrono::duration<double, std::milli>(written - start).count();
        loadMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - written).count();
    }
    // Read after the last load, this should equal the benchmark's argument when all links came
    // back.
    state.counters["links"] = double(loaded.getCount());
    state.counters["save_ms"] = saveMs / double(state.iterations());
    state.counters["load_ms"] = loadMs / double(state.iterations());
}
BENCHMARK(BM_CrawlDataFileRoundTrip)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A hand-written main is used so that the Qt application object exists before any benchmark runs.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
