// Writing and reading a keyed archive of 100,000 page dictionaries (about 25 keys each), the size of a
// large saved crawl.
#include "KeyedArchive.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// Everything is computed from i, so each run archives the same data. The remainders make some
// texts repeat across pages while others, such as the URL, stay unique, and the values mix lists,
// strings, booleans, integers and doubles.
QVariantMap page(int i)
{
    // Page 100 gives section-3/article-100.html, since 100 % 97 is 3.
    const QString url = QStringLiteral("https://www.example.com/section-%1/article-%2.html").arg(i % 97).arg(i);
    QVariantMap p;
    p["onPageName"] = QVariantList{QStringLiteral("Section %1 index").arg(i % 97)};
    p["onPageUrl"] = QVariantList{QStringLiteral("https://www.example.com/section-%1/").arg(i % 97)};
    p["onPageLinkText"] = QVariantList{QStringLiteral("Article %1").arg(i)};
    p["nofollow"] = QVariantList{false};
    p["linkText"] = QStringLiteral("Article %1").arg(i);
    p["linkPageTitle"] = QStringLiteral("Article %1 – a page about topic %2 | Example").arg(i).arg(i % 311);
    p["linkUrl"] = url;
    // The same test sets isInBadCollection below; change both together, or a 404 page would not be
    // marked bad.
    p["status"] = (i % 50 == 0) ? QStringLiteral("404 Not Found") : QStringLiteral("200 OK");
    p["redir"] = QString();
    p["redirectCount"] = 0;
    p["actualLinkUrl"] = url;
    p["metaDescription"] = QStringLiteral("Everything about topic %1, explained in plain words for page %2.").arg(i % 311).arg(i);
    p["canonical"] = url;
    p["headings"] = QVariantList{QStringLiteral("Article %1").arg(i), QStringLiteral("\tBackground"), QStringLiteral("\tDetails")};
    p["keywords"] = QStringLiteral("topic %1, example").arg(i % 311);
    // Both numbers are padded to two digits, and the day stays within 1 to 28: i = 5 gives
    // 2024-05-06 10:05:00.
    p["timestamp"] = QStringLiteral("2024-05-%1 10:%2:00").arg(1 + i % 28, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
    p["fileSizeBytes"] = 20000 + i % 9000;
    // Integer division, so the value runs from 19 to 28.
    p["fileSize"] = (20000 + i % 9000) / 1024;
    p["fileSizeCompressed"] = 6;
    p["distanceFromHome"] = 1 + i % 6;
    p["wordCount"] = 300 + i % 1200;
    p["responseTimeInterval"] = 0.05 + (i % 100) / 1000.0;
    p["loadTimeInterval"] = 0.2 + (i % 300) / 1000.0;
    p["isHTML"] = true;
    p["isInternal"] = true;
    p["isInBadCollection"] = i % 50 == 0;
    return p;
}

const QVariantMap &siteData()
{
    // Built on the first call and then shared by both benchmarks, which call this before their
    // timed loops, so building the tree is not measured.
    static const QVariantMap root = [] {
        QVariantList pages;
        // The variable reads as 0 when it is unset or not a number, so those cases, like zero and
        // negative values, fall back to 100000.
        const int count = qEnvironmentVariableIntValue("HS_BENCH_PAGES") > 0 ? qEnvironmentVariableIntValue("HS_BENCH_PAGES") : 100000;
        pages.reserve(count);
        for (int i = 0; i < count; ++i)
            pages.append(page(i));
        return QVariantMap{{"varazadorirUrls", pages}, {"selectedSiteName", "Example"}};
    }();
    return root;
}

void BM_WriteArchive(benchmark::State &state)
{
    const QVariantMap &root = siteData();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto bytes = KeyedArchive::archive(root);
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(size);
    }
    state.counters["MB"] = double(size) / (1024.0 * 1024.0);
}

void BM_ReadArchive(benchmark::State &state)
{
    // Archived once ahead of the loop, so that only the reading is timed.
    const QByteArray bytes = *KeyedArchive::archive(siteData());
    for (auto _ : state) {
        auto tree = KeyedArchive::unarchive(bytes);
        if (!tree)
            state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(tree);
    }
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
}

} // namespace

// The count is fixed because one pass over the full tree is long; the library would otherwise
// choose it.
BENCHMARK(BM_WriteArchive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadArchive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
