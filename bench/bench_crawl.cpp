// Headless crawl driver: runs the real crawl controller on a start URL and prints what it found.
// Usage: bench_crawl <start-url> [concurrent-requests=7] [--memory] [--dump FILE]
// With --dump it writes every record the crawl holds to FILE, in URL order, with the facts the results
// show (times left out, occurrences sorted), so that two builds' crawls of the same site can be compared
// byte for byte. The level at which a record was found depends on the order pages are applied in: it is
// the same from run to run only with one request at a time and no page large enough to be parsed out
// of turn.
// With --memory it also measures what the crawl's records hold, by dropping them after the crawl; that
// measurement waits for the heap to settle, so the timed comparison runs without it.
// Only the site's own links are recorded (links to other hosts are left out), so that a crawl of a
// local copy of a site never leaves the machine.

#include "CrawlControlValues.h"
#include "HlvnConfigManager.h"
#include "SEOManager.h"
#include "UserDefaults.h"
#include "VaraZadorirHub.h"
#include "WorkFolder.h"
#include "v7MainTabView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>

namespace {

class Start : public HlvnConfigManager {
public:
    QString url;
    QString getStartingUrlForCurrentSite(QObject *) override { return url; }
};

class Tab : public v7MainTabView {
public:
    void showResultsChoice(VaraZadorirHub *) override { QCoreApplication::quit(); }
};

long currentRssKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Heap bytes in use, summed over every malloc arena: steadier than the resident size, which moves
// with how the worker threads' arenas happen to be trimmed.
long long heapInUseBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

QString oneLine(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
}

// One block per record: its own facts, then the pages it was found on (page, link text, nofollow).
void dumpRecords(const VaraZadorirHub &hub, const QString &path)
{
    QList<VaraZadorirUrl::Ptr> records;
    for (const auto &item : hub.getLinksCollection())
        records.append(std::static_pointer_cast<VaraZadorirUrl>(item));
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return a->getLinkUrl() < b->getLinkUrl(); });
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return;
    }
    QTextStream out(&file);
    static const char *const fields[] = {"status", "redir", "redirectcount", "linkpagetitle", "metadescription",
                                         "metarefresh", "canonical", "keywords", "headings", "h2", "robots",
                                         "filesize", "filesizecompressed", "distancefromhome", "wordcount",
                                         "linktext", "linkcount", "internallinkcount", "externallinkcount",
                                         "onpagecount", "imageqty", "imageweight", "lastmodified"};
    for (const auto &r : records) {
        out << "url " << oneLine(r->getLinkUrl()) << '\n';
        for (const char *field : fields)
            out << "  " << field << ' ' << oneLine(r->getFieldByName(QString::fromLatin1(field))) << '\n';
        out << "  bytes " << r->getFileSizeInBytes() << " depth " << r->getDirectoryDepth() << " internal "
            << r->isInternal() << " html " << r->getIsHTML() << " image " << r->getIsImage() << " pdf "
            << r->getIsPDF() << " start " << r->isStartingPoint() << " bad " << r->isInBadCollection()
            << " blacklisted " << r->isBlacklisted() << " nofollowhead " << r->getHeadContainsNoFollow()
            << " noindexhead " << r->getHeadContainsNoIndex() << " mixed " << r->getHasMixedContent()
            << " colour " << r->getColour() << '\n';
        // Pages are applied in the order they arrive, which concurrent requests vary from run to run:
        // a record's occurrences are written sorted.
        const QStringList pages = r->getOnPageUrlArray();
        const QStringList names = r->getOnPageNameArray();
        const QStringList texts = r->getOnPageLinkTextArray();
        const QList<bool> nofollow = r->getNofollowArray();
        QStringList occurrences;
        for (qsizetype i = 0; i < pages.size(); ++i)
            occurrences << QStringLiteral("  on %1 | %2 | %3 | %4\n")
                               .arg(oneLine(pages[i]), oneLine(names.value(i)), oneLine(texts.value(i)))
                               .arg(nofollow.value(i) ? 1 : 0);
        occurrences.sort();
        for (const QString &line : occurrences)
            out << line;
        const QList<VaraZadorirUrl::Ptr> linked = hub.linksOnPage(r->getLinkUrl());
        for (const auto &link : linked)
            out << "  links " << oneLine(link ? link->getLinkUrl() : QString()) << '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString dumpPath;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") != 0)
            continue;
        dumpPath = QString::fromLocal8Bit(argv[i + 1]);
        for (int j = i; j + 2 < argc; ++j)
            argv[j] = argv[j + 2];
        argc -= 2;
        break;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_crawl <start-url> [concurrent-requests] [--memory] [--dump FILE]\n");
        return 2;
    }
    UserDefaults::standard().useVolatileStore();
    UserDefaults::standard().setObject(true, QStringLiteral("needNoHelp"));
    UserDefaults::standard().setObject(0, QStringLiteral("verbosity"));
    QTemporaryDir work;
    WorkFolder::setRootForTesting(work.path());

    CrawlControlValues controls;
    controls.setValue(CrawlControl::linksLimitField, QStringLiteral("6000000"));
    controls.setValue(CrawlControl::levelsLimitField, QStringLiteral("1000"));
    controls.setValue(CrawlControl::numberOfThreads, argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 7);
    const bool measureMemory = argc > 3 && std::strcmp(argv[3], "--memory") == 0;
    controls.setValue(CrawlControl::timeoutField, QStringLiteral("30"));
    controls.setValue(CrawlControl::delayField, QStringLiteral("0"));
    controls.setValue(CrawlControl::sitemapOnly, 1);
    controls.setValue(CrawlControl::defaultLocalFileName, QStringLiteral("index.html"));
    Start start;
    start.url = QString::fromLocal8Bit(argv[1]);
    Tab tab;
    SEOManager store;
    VaraZadorirHub hub;
    hub.setControls(&controls);
    hub.setConfigManager(&start);
    hub.setMainTabView(&tab);
    hub.setSeoManager(&store);
    store.setMainTabView(&tab);
    hub.awakeFromNib();

    const long before = currentRssKb();
    QElapsedTimer timer;
    timer.start();
    hub.clear();
    hub.go();
    if (!hub.isCrawlFinished())
        app.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    QCoreApplication::processEvents();

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // The main thread's own processor time: where the crawl's ordering work happens.
    struct rusage mainThread {};
    getrusage(RUSAGE_THREAD, &mainThread);
    const double mainCpu = mainThread.ru_utime.tv_sec + mainThread.ru_stime.tv_sec +
                           (mainThread.ru_utime.tv_usec + mainThread.ru_stime.tv_usec) / 1e6;
    const int pages = store.getCount();
    const int links = static_cast<int>(hub.getLinksCollection().size());
    const int bad = hub.getBadCollectionCount();
    qint64 occurrences = 0;
    for (const auto &item : hub.getLinksCollection())
        occurrences += std::static_pointer_cast<VaraZadorirUrl>(item)->getOnpagecount();

    std::printf("pages %d\nlinks %d\nbad %d\nwall_s %.3f\npages_per_s %.1f\npeak_rss_kb %ld\nmain_thread_cpu_s %.3f\n"
                "occurrences %lld\n",
                pages, links, bad, seconds, seconds > 0 ? pages / seconds : 0.0, usage.ru_maxrss, mainCpu,
                static_cast<long long>(occurrences));
    if (!dumpPath.isEmpty())
        dumpRecords(hub, dumpPath);
    if (!measureMemory)
        return 0;

    // The memory the crawl's records and tables hold: what a start without an address (which drops
    // them and begins nothing) gives back.
    // Applied pages are freed on worker threads after the crawl ends: the heap is read once they
    // are gone (it stops falling), or they would count as the records'.
    long long heapFull = heapInUseBytes();
    for (int settle = 0; settle < 100; ++settle) {
        QThread::msleep(20);
        QCoreApplication::processEvents();
        const long long now = heapInUseBytes();
        if (now >= heapFull) {
            heapFull = now;
            break;
        }
        heapFull = now;
    }
    malloc_trim(0);
    const long full = currentRssKb();
    start.url.clear();
    hub.go(std::nullopt);
    malloc_trim(0);
    const long empty = currentRssKb();
    const long long heapEmpty = heapInUseBytes();

    std::printf("rss_growth_kb %ld\nrecords_kb %ld\nbytes_per_link %.0f\nbytes_per_occurrence %.0f\n", full - before,
                full - empty, links > 0 ? (full - empty) * 1024.0 / links : 0.0,
                occurrences > 0 ? (full - empty) * 1024.0 / double(occurrences) : 0.0);
    const long long heapRecords = heapFull - heapEmpty;
    std::printf("heap_records_kb %lld\nheap_bytes_per_link %.0f\nheap_bytes_per_occurrence %.0f\n", heapRecords / 1024,
                links > 0 ? double(heapRecords) / links : 0.0,
                occurrences > 0 ? double(heapRecords) / double(occurrences) : 0.0);
    return 0;
}
