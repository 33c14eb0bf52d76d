// Normalising and registering URL records the way a crawl does: every new link becomes a record whose
// owner keeps a lookup table keyed by the normalised URL. Reports URLs per second and heap bytes per
// record (record, its URL text and its lookup entry), for records without page facts.
#include "VaraZadorirUrl.h"
#include "VaraZadorirUrlOwner.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vector>

namespace {

constexpr int kUrls = 1'000'000;

class LookupOwner : public VaraZadorirUrlOwner {
public:
    QHash<QString, Record> lookup;
    bool shouldIgnoreSessid() override { return true; }
    QString getSessidParam() override { return QStringLiteral("sid="); }
    bool shouldIgnoreSlash() override { return true; }
    void addToLookup(const Record &record, const QString &key) override { lookup.insert(key, record); }
};

// Realistic links: sections, articles, trailing slashes, queries, fragments and session ids.
QString makeUrl(int i)
{
    static const char *const sections[] = {"blog", "products", "support/articles", "news/2023", "docs/guide"};
    QString url = QStringLiteral("https://www.example-site.com/%1/item-%2")
                      .arg(QLatin1StringView(sections[i % 5]))
                      .arg(i);
    switch (i % 6) {
    case 0: url += QStringLiteral("/"); break;
    case 1: url += QStringLiteral(".html#section-2"); break;
    case 2: url += QStringLiteral("?page=%1&sort=asc").arg(i % 17); break;
    case 3: url += QStringLiteral("?sid=%1&ref=nav").arg(i * 7919); break;
    case 4: url += QStringLiteral(".php"); break;
    default: url += QStringLiteral("/index.html"); break;
    }
    return url;
}

void BM_NormaliseAndRegister(benchmark::State &state)
{
    QStringList urls;
    urls.reserve(kUrls);
    for (int i = 0; i < kUrls; ++i)
        urls.append(makeUrl(i));
    for (auto _ : state) {
        state.PauseTiming();
        auto owner = std::make_unique<LookupOwner>();
        owner->lookup.reserve(kUrls);
        std::vector<VaraZadorirUrl::Ptr> crawlList;
        crawlList.reserve(kUrls);
        state.ResumeTiming();
        for (const QString &url : urls) {
            auto record = VaraZadorirUrl::initWithOwner(owner.get());
            record->setIsInternal(true);
            record->setLinkUrl(url, true);
            crawlList.push_back(std::move(record));
        }
        benchmark::DoNotOptimize(crawlList.data());
        state.PauseTiming();
        crawlList.clear();
        owner.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kUrls);
}
BENCHMARK(BM_NormaliseAndRegister)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BytesPerRecord(benchmark::State &state)
{
    for (auto _ : state) {
        auto owner = std::make_unique<LookupOwner>();
        std::vector<VaraZadorirUrl::Ptr> crawlList;
        crawlList.reserve(kUrls);
        owner->lookup.reserve(kUrls);
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < kUrls; ++i) {
            auto record = VaraZadorirUrl::initWithOwner(owner.get());
            record->setIsInternal(true);
            // The text is made here so that its bytes count: the record is then its only holder.
            record->setLinkUrl(makeUrl(i), true);
            crawlList.push_back(std::move(record));
        }
        const size_t after = mallinfo2().uordblks;
        state.counters["bytes_per_record"] = static_cast<double>(after - before) / kUrls;
        state.counters["sizeof_record"] = sizeof(VaraZadorirUrl);
    }
}
BENCHMARK(BM_BytesPerRecord)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
