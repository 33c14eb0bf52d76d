// The link relativizer over a real documentation tree (the Python 3.11 HTML documentation when it is
// installed): every page rewritten at its own depth, as the browsable copy of an archive does it.
// Reports pages and bytes per second.
#include "LinkRelativizer.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

const QString kTree = QStringLiteral("/usr/share/doc/python3.11/html");

struct Page {
    QByteArray bytes;
    int depth = 0;
};

// Read once, on the first call, so that disk access stays out of the timed loop. Files that cannot
// be opened are skipped.
const std::vector<Page> &pages()
{
    static const std::vector<Page> loaded = [] {
        std::vector<Page> out;
        for (QDirIterator it(kTree, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            QFile file(path);
            // The depth is the number of slashes in the path below the tree: index.html gives 0
            // and library/os.html gives 1.
            if (file.open(QIODevice::ReadOnly))
                out.push_back({file.readAll(), int(QDir(kTree).relativeFilePath(path).count(u'/'))});
        }
        return out;
    }();
    return loaded;
}

void BM_RelativizeDocumentation(benchmark::State &state)
{
    const std::vector<Page> &all = pages();
    if (all.empty()) {
        state.SkipWithError("no pages under /usr/share/doc/python3.11/html");
        return;
    }
    const std::optional<QString> domain = QStringLiteral("docs.python.org");
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const Page &page : all) {
            const auto r = LinkRelativizer::initWithData(page.bytes, domain, page.depth, QStringLiteral("sid="));
            benchmark::DoNotOptimize(r);
            // This sum already covers all iterations, so it is reported as it stands, whereas the
            // page count below has to be multiplied by the iterations.
            bytes += page.bytes.size();
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(all.size()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RelativizeDocumentation)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The volatile store is chosen before verbosity is set, so that the setting goes there.
    UserDefaults::standard().useVolatileStore();
    UserDefaults::standard().setObject(0, QStringLiteral("verbosity"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
