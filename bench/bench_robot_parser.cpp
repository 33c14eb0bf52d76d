// Throughput of the robot view's parser on a real documentation tree: each page is made into a parser
// from its bytes (title, base, description, keywords, canonical, headings, robots words), its links
// and images are walked with their texts, and its robot text is extracted. Usage:
//   bench_robot_parser [--pages=/usr/share/doc/python3.11/html] [benchmark flags]
// Pages per second are printed after the run; bench_parser's BM_HlvnParser measures the page parser
// on the same pages.
#include "BenchPages.h"
#include "KXParser.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

BenchPages g_set;
const std::vector<QByteArray> &g_pages = g_set.pages;
const qint64 &g_bytes = g_set.bytes;

qint64 scanAll(bool text)
{
    qint64 links = 0;
    for (const QByteArray &page : g_pages) {
        auto p = KXParser::initWithData(page, QString(), true, false, true, true, HsEncoding::UTF8);
        p->reset();
        while (p->getNextHref(true, false)) {
            benchmark::DoNotOptimize(p->getLinkText());
            ++links;
        }
        if (text)
            benchmark::DoNotOptimize(p->getTextContent().size());
    }
    return links;
}

void report(benchmark::State &state, qint64 links)
{
    state.SetBytesProcessed(state.iterations() * g_bytes);
    state.SetItemsProcessed(state.iterations() * qint64(g_pages.size()));
    state.counters["links"] = double(links) / double(state.iterations());
    state.counters["pages_per_s"] =
        benchmark::Counter(double(state.iterations()) * double(g_pages.size()), benchmark::Counter::kIsRate);
}

// Head facts, links and texts, and the robot text: the whole scan.
void BM_KXParserScanAndText(benchmark::State &state)
{
    qint64 links = 0;
    for (auto _ : state)
        links += scanAll(true);
    report(state, links);
}

// The same without the robot text, to see what the extraction costs.
void BM_KXParserScan(benchmark::State &state)
{
    qint64 links = 0;
    for (auto _ : state)
        links += scanAll(false);
    report(state, links);
}

BENCHMARK(BM_KXParserScanAndText)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_KXParserScan)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char **argv)
{
    g_set.takeFolderArgument(argc, argv);
    QCoreApplication app(argc, argv);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.useVolatileStore();
    defaults.setObject(true, QStringLiteral("KXShowLinksInline"));

    if (!g_set.loadAndTell())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
