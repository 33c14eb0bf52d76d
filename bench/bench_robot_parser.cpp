// Throughput of the robot view's parser on a real documentation tree: each page is made into a parser
// from its bytes (title, base, description, keywords, canonical, headings, robots words), its links
// and images are walked with their texts, and its robot text is extracted. Usage:
//   bench_robot_parser [--pages=/usr/share/doc/python3.11/html] [benchmark flags]
// Pages per second are printed after the run; bench_parser's BM_HlvnParser measures the page parser
// on the same pages.
#include "KXParser.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QString g_folder = QStringLiteral("/usr/share/doc/python3.11/html");
std::vector<QByteArray> g_pages;
qint64 g_bytes = 0;

void loadPages()
{
    QDirIterator it(g_folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) {
            g_pages.push_back(f.readAll());
            g_bytes += g_pages.back().size();
        }
    }
}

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
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pages=", 8) == 0) {
            g_folder = QString::fromLocal8Bit(argv[i] + 8);
            for (int j = i; j < argc - 1; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    QCoreApplication app(argc, argv);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.useVolatileStore();
    defaults.setObject(true, QStringLiteral("KXShowLinksInline"));

    loadPages();
    if (g_pages.empty()) {
        std::fprintf(stderr, "no HTML pages under %s\n", qPrintable(g_folder));
        return 1;
    }
    std::printf("%zu pages, %.1f MB\n", g_pages.size(), double(g_bytes) / 1e6);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
