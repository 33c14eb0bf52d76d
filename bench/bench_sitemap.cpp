// XML sitemaps of a crawl of 200,000 pages with images: the texts alone (four files of 50,000 entries)
// and the whole export, written as numbered files and an index. Every element is on: last
// modification from Last-Modified headers in the three HTTP forms, change frequency, priority, and
// three images per page, one of them the site's logo found on every page. The entries are long, so
// the files close at the length limit (ten files).
#include "SEOManager.h"
#include "SitemapExport.h"
#include "SitemapWriter.h"
#include "UserDefaults.h"
#include "VaraZadorirUrl.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString lastModified(int i)
{
    static const char *const forms[] = {"%1, %2 %3 20%4 %5:17:42 GMT", "%1day, %2-%3-%4 %5:17:42 GMT",
                                        "%1 %3 %2 %5:17:42 20%4"};
    static const char *const days[] = {"Mon", "Sun", "Fri"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QString::fromLatin1(forms[i % 3])
        .arg(QLatin1String(days[i % 3]))
        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[i % 12]))
        .arg(10 + i % 15)
        .arg(i % 24, 2, 10, QLatin1Char('0'));
}

struct SitemapBench {
    SEOManager store;
    SitemapWriter::RecordList images;
    SitemapSettings settings;

    explicit SitemapBench(int pages)
    {
        static const char *const sections[] = {"blog", "products", "support/articles", "news/2023", "docs/guide"};
        VaraZadorirUrl::Ptr logo = VaraZadorirUrl::initWithOwner(nullptr);
        logo->setLinkUrl(QStringLiteral("https://www.example-site.com/img/logo.png"), false);
        logo->setLinkText(QStringLiteral("[alt]: Example & Co"));
        images.append(logo);
        for (int i = 0; i < pages; ++i) {
            VaraZadorirUrl::Ptr page = VaraZadorirUrl::initWithOwner(nullptr);
            page->setLinkUrl(QStringLiteral("https://www.example-site.com/%1/item-%2?sort=asc&page=%3")
                                 .arg(QLatin1String(sections[i % 5]))
                                 .arg(i)
                                 .arg(i % 17),
                             false);
            page->setDistanceFromHome(i % 6);
            page->setTargetLastModified(lastModified(i));
            if (i % 4 == 0)
                page->setChangeFrequency(QStringLiteral("monthly"));
            store.add(page);
            const QString url = page->getActualLinkUrl();
            logo->addOnPageUrl(url);
            for (int k = 0; k < 2; ++k) {
                VaraZadorirUrl::Ptr image = VaraZadorirUrl::initWithOwner(nullptr);
                image->setLinkUrl(QStringLiteral("https://www.example-site.com/img/%1-%2 large.jpg").arg(i).arg(k), false);
                image->setLinkText(k == 0 ? QStringLiteral("[alt]: photo <%1>").arg(i) : QStringLiteral("[linked file]"));
                image->addOnPageUrl(url);
                images.append(image);
            }
        }
        store.setImagesCollection(images);
        settings.includeLastmod = true;
        settings.includeImages = true;
        settings.uniqueImages = true;
        settings.choices = {4, QStringLiteral("weekly"), QStringLiteral("0.5")};
    }
};

void BM_SitemapTexts(benchmark::State &state)
{
    SitemapBench bench(int(state.range(0)));
    const SitemapWriter::RecordList &pages = bench.store.getSitemapCollection();
    for (auto _ : state) {
        SitemapWriter writer(bench.settings, nullptr);
        benchmark::DoNotOptimize(writer.getXMLSitemap(pages, bench.images));
    }
}
BENCHMARK(BM_SitemapTexts)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SitemapSave(benchmark::State &state)
{
    SitemapBench bench(int(state.range(0)));
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setBool(true, QStringLiteral("includeLastmod"));
    defaults.setBool(true, QStringLiteral("includeimagesinsitemap"));
    defaults.setBool(true, QStringLiteral("uniqueimagesinsitemap"));
    SitemapExport sitemap(bench.store, nullptr);
    sitemap.getChoices() = bench.settings.choices;
    // SITEMAP_BENCH_KEEP names a folder to keep the files in (to compare the bytes of two builds).
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("SITEMAP_BENCH_KEEP");
    const QString target = (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/sitemap.xml");
    for (auto _ : state) {
        // The page store's sitemap list is rebuilt, as after a crawl.
        bench.store.clearSitemapCollection();
        benchmark::DoNotOptimize(sitemap.exportXMLSitemapAndSaveTo(target).ok());
    }
}
BENCHMARK(BM_SitemapSave)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
