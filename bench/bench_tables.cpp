// Sorting a large results table by a numeric and by a text column.
#include "HlvnDataObject.h"
#include "twDataSource.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

// Times a table's sort by a number and by a text, over records made up from a seeded generator.
// source() builds the table once and hands the same object to both benchmarks, so each starts from
// the row order the other or an earlier run left behind. Each record answers just the keys the two
// sorts use.
class BenchRecord : public HlvnDataObject {
public:
    BenchRecord(QString url, float time) : url(std::move(url)), time(time) {}
    QString getFieldByName(const QString &key) const override
    {
        return key == QLatin1String("linkurl") ? url : QString();
    }
    float getFieldAsNumberByName(const QString &key) const override
    {
        return key == QLatin1String("responsetime") ? time : 0.0f;
    }
    QVariant valueForKey(const QString &key) const override
    {
        return key == QLatin1String("linkurl") ? QVariant(url) : QVariant();
    }

private:
    QString url;
    float time;
};

twDataSource &source(int n)
{
    static twDataSource s;
    // Refilled only when the size asked for differs, which keeps the building of 200,000 records
    // from being repeated for each benchmark.
    if (s.getCount() != n) {
        s.clear();
        // The fixed seed gives the same rows in every run, so timings can be compared.
        QRandomGenerator random(42);
        for (int i = 0; i < n; ++i) {
            const QString url = QStringLiteral("https://www.example.com/Section%1/page-%2.html?id=%3")
                                    .arg(random.bounded(500))
                                    .arg(random.bounded(100000))
                                    .arg(i);
            // Response times in milliseconds steps, so that ties occur as they do in a crawl.
            s.add(std::make_shared<BenchRecord>(url, static_cast<float>(random.bounded(5000)) / 1000.0f));
        }
    }
    return s;
}

void BM_SortNumeric(benchmark::State &state)
{
    twDataSource &s = source(static_cast<int>(state.range(0)));
    bool ascending = true;
    for (auto _ : state) {
        s.sortByColumn(QStringLiteral("responsetime"), ascending, 1);
        // Turning the direction round means that no pass in this loop asks for the order the pass
        // before it has just produced.
        ascending = !ascending;
        benchmark::DoNotOptimize(s.getnthSortedItem(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SortText(benchmark::State &state)
{
    twDataSource &s = source(static_cast<int>(state.range(0)));
    bool ascending = true;
    for (auto _ : state) {
        // Differs from the numeric sort in the key and in the last argument, which is 0 here and 1
        // there.
        s.sortByColumn(QStringLiteral("linkurl"), ascending, 0);
        ascending = !ascending;
        benchmark::DoNotOptimize(s.getnthSortedItem(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_SortNumeric)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortText)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
