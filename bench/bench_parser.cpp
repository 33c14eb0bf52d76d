// Throughput of the page parser on a real documentation tree, next to a full HTML5 tree builder
// (gumbo) over the same pages in the same run. Usage:
//   bench_parser [--pages=/usr/share/doc/python3.11/html] [benchmark flags]
// The ratio of the two byte rates is printed after the run, and the parser's resident-memory growth
// over repeated passes is reported as a counter (it must not grow with the pages parsed).
#include "BenchPages.h"
#include "HlvnParser.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// Runs two parsers over the same pages held in memory and compares their byte rates. main fills
// g_set before any benchmark starts, and both benchmark bodies read it through the references
// below, so the page set must stay unchanged during the run. Each body reports the bytes it
// processed, from which the library works out bytes_per_second. RatioReporter stores that rate
// under the function's name, and main divides the two rates once the run has ended.
BenchPages g_set;
const std::vector<QByteArray> &g_pages = g_set.pages;
const qint64 &g_bytes = g_set.bytes;

// The second field of statm is the resident set in memory pages, so 500 pages of 4096 bytes give
// 500 * 4 = 2000 KiB. The result is 0 when the file can't be opened or read as two numbers.
long residentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

qint64 parseAllWithOurs()
{
    qint64 links = 0;
    for (const QByteArray &page : g_pages) {
        auto p = HlvnParser::initWithData(page, true, false, true, HsEncoding::UTF8, false);
        if (!p)
            continue;
        // getLinkText takes no argument, so it has to follow the getNextHref call whose link it
        // describes.
        while (p->getNextHref()) {
            p->getLinkText();
            ++links;
        }
        // Using the size keeps the text extraction in the measured work.
        benchmark::DoNotOptimize(p->getTextContent().size());
    }
    return links;
}

// Recurses through element nodes only; any other node type ends its branch with 0. The caller
// therefore starts at out->root, an element, and not at the document node.
qint64 countGumboLinks(const GumboNode *node)
{
    if (node->type != GUMBO_NODE_ELEMENT)
        return 0;
    qint64 n = 0;
    if (node->v.element.tag == GUMBO_TAG_A && gumbo_get_attribute(&node->v.element.attributes, "href"))
        ++n;
    const GumboVector &children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        n += countGumboLinks(static_cast<const GumboNode *>(children.data[i]));
    return n;
}

void BM_HlvnParser(benchmark::State &state)
{
    parseAllWithOurs();  // warm-up: allocator pools and settings caches
    // Read after the warm-up pass, so memory taken once on first use doesn't count as growth.
    const long before = residentKb();
    qint64 links = 0;
    for (auto _ : state)
        links += parseAllWithOurs();
    state.SetBytesProcessed(state.iterations() * g_bytes);
    state.SetItemsProcessed(state.iterations() * qint64(g_pages.size()));
    // The sum covers all iterations: 3 passes over 1000 links give 3000 / 3 = 1000, a figure that
    // can be held against Gumbo's.
    state.counters["links"] = double(links) / double(state.iterations());
    state.counters["rss_growth_kb"] = double(residentKb() - before);
}

void BM_Gumbo(benchmark::State &state)
{
    qint64 links = 0;
    for (auto _ : state) {
        for (const QByteArray &page : g_pages) {
            GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, page.constData(), size_t(page.size()));
            links += countGumboLinks(out->root);
            // The tree must be freed with the options it was made with, as they carry the
            // allocator, and only after its links are counted.
            gumbo_destroy_output(&kGumboDefaultOptions, out);
        }
    }
    state.SetBytesProcessed(state.iterations() * g_bytes);
    state.SetItemsProcessed(state.iterations() * qint64(g_pages.size()));
    state.counters["links"] = double(links) / double(state.iterations());
}

BENCHMARK(BM_HlvnParser)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Gumbo)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Keeps each benchmark's byte rate to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (it != r.counters.end())
                rates[r.run_name.function_name] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char **argv)
{
    g_set.takeFolderArgument(argc, argv);
    QCoreApplication app(argc, argv);
    UserDefaults &defaults = UserDefaults::standard();
    defaults.useVolatileStore();
    defaults.setObject(true, QStringLiteral("linkedFiles"));
    defaults.setObject(4, QStringLiteral("headingLevelMax"));

    if (!g_set.loadAndTell())
        return 1;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] yields 0 for a benchmark that didn't run, for instance one left out by a filter,
    // and the test below then skips the summary.
    const double ours = reporter.rates["BM_HlvnParser"];
    const double gumbo = reporter.rates["BM_Gumbo"];
    if (ours > 0 && gumbo > 0) {
        // Byte rate over total bytes is passes per second: 50 MB/s over 10 MB in 500 pages is 5
        // passes, or 2500 pages/s.
        std::printf("parser: %.0f pages/s, %.1f MB/s\n", ours / double(g_bytes) * double(g_pages.size()), ours / 1e6);
        std::printf("gumbo:  %.0f pages/s, %.1f MB/s\n", gumbo / double(g_bytes) * double(g_pages.size()),
                    gumbo / 1e6);
        std::printf("ratio:  %.1fx\n", ours / gumbo);
    }
    return 0;
}
