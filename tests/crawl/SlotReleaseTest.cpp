#include "CrawlRunSupport.h"

#include <gtest/gtest.h>

namespace {

// A fetched page gives its request slot back as soon as its body is in, while its links are still
// being parsed: the next record goes out at once, the links are still added in the order the pages
// came, and the crawl ends only once every page is applied.
struct SlotRig {
    SlotRig()
    {
        server.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &) {
            return LoopbackResponse::html("<html><head><title>Leaf</title></head><body>leaf</body></html>");
        });
        rig.controls.setValue(CrawlControl::numberOfThreads, 1);
        rig.hub.setDomains({QStringLiteral("127.0.0.1")});
    }

    QString at(const char *path) const { return server.url(QString::fromLatin1(path)).toString(); }

    VaraZadorirUrl::Ptr record(const QString &url)
    {
        VaraZadorirUrl::Ptr r = VaraZadorirUrl::initWithOwner(&rig.hub);
        r->setIsInternal(true);
        r->setLinkUrl(url, false);
        rig.hub.add(r);
        return r;
    }

    // A page of the crawl list whose body has come in, linking to a.html and b.html.
    VaraZadorirUrl::Ptr fetchedPage(const QString &url)
    {
        VaraZadorirUrl::Ptr page = record(url);
        page->setIsHTML(true);
        page->setStatus(QStringLiteral("200 no error"));
        page->connectionDidReceiveData(
            nullptr, R"(<html><head><title>Hub</title></head><body><a href="a.html">a</a> <a href="b.html">b</a></body></html>)");
        return page;
    }

    QStringList listUrls() const
    {
        QStringList urls;
        for (int n = 0; n < rig.hub.getCount(); ++n)
            urls << rig.hub.getnthRecord(n)->getLinkUrlForTesting();
        return urls;
    }

    LoopbackServer server;
    CrawlRig<> rig;
};

TEST(SlotReleaseTest, TheNextFetchStartsWhileThePageIsParsedAndTheCrawlWaitsForItsLinks)
{
    struct Case {
        const char *name;
        bool queuedRecord;  // an unfetched record waits in the list behind the page
    };
    const Case cases[] = {{"a record waits", true}, {"nothing else to fetch", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SlotRig f;
        CrawlRig<> &rig = f.rig;
        const auto at = [&f](const char *path) { return f.at(path); };
        const auto page = f.fetchedPage(at("/hub.html"));
        const auto queued = c.queuedRecord ? f.record(at("/queued.html")) : nullptr;
        rig.hub.extractLinks(page);
        // No event loop turn: the page's links cannot have been applied yet.
        rig.hub.threadHasFinished(page);
        EXPECT_EQ(rig.hub.getCount(), c.queuedRecord ? 2 : 1);
        EXPECT_EQ(rig.hub.getNumberOfThreadsDetached(), c.queuedRecord ? 1 : 0);
        EXPECT_FALSE(rig.hub.isCrawlFinished()) << "ended with a page's links still to add";
        EXPECT_EQ(rig.tab.finished, 0);

        ASSERT_TRUE(rig.pumpUntil([&rig] { return rig.hub.isCrawlFinished(); }));
        QStringList expected{at("/hub.html")};
        if (c.queuedRecord)
            expected << at("/queued.html");
        expected << at("/a.html") << at("/b.html");
        EXPECT_EQ(f.listUrls(), expected);
        for (int n = 0; n < rig.hub.getCount(); ++n)
            EXPECT_FALSE(rig.hub.getnthRecord(n)->getStatus().isEmpty()) << f.listUrls().value(n).toStdString();
        EXPECT_EQ(rig.hub.getNumberOfThreadsDetached(), 0);
        EXPECT_EQ(page->getLinkPageTitle(), QStringLiteral("Hub"));
    }
}

} // namespace

namespace {

// Many pages still waiting for their links to be applied: a page's slot is then kept until its own
// links are in, so that the pages held stay bounded when the main thread falls behind.
TEST(SlotReleaseTest, PagesFarAheadOfTheApplyKeepTheirSlots)
{
    SlotRig f;
    CrawlRig<> &rig = f.rig;
    std::vector<VaraZadorirUrl::Ptr> pages;
    for (int n = 0; n < 200; ++n)
        pages.push_back(f.fetchedPage(f.at(QStringLiteral("/page%1.html").arg(n).toLatin1().constData())));
    const auto queued = f.record(f.at("/queued.html"));
    for (const auto &page : pages)
        rig.hub.extractLinks(page);
    rig.hub.threadHasFinished(pages.back());
    EXPECT_EQ(rig.hub.getNumberOfThreadsDetached(), 0) << "the queued record went out";

    // Once applied, the crawl goes on and ends as usual.
    for (const auto &page : pages)
        rig.hub.threadHasFinished(page);
    ASSERT_TRUE(rig.pumpUntil([&rig] { return rig.hub.isCrawlFinished(); }));
    EXPECT_FALSE(queued->getStatus().isEmpty());
    EXPECT_EQ(rig.hub.getNumberOfThreadsDetached(), 0);
}

} // namespace

namespace {

// A page of thousands of links is walked over several turns of the event loop: slots left idle
// take the records its first turns add, before the walk has reached the end of the page.
TEST(SlotReleaseTest, ALongWalksFirstRecordsGoOutBeforeItEnds)
{
    SlotRig f;
    CrawlRig<> &rig = f.rig;
    rig.controls.setValue(CrawlControl::numberOfThreads, 2);
    // More turns of the walk than the parts of the page can set off at once, so that the walk
    // spans several passes of the event loop.
    constexpr int kLinks = 50000;
    QByteArray big = "<html><head><title>Big</title></head><body>\n";
    for (int n = 0; n < kLinks; ++n)
        big += QStringLiteral("<a href=\"t%1.html\">L%2</a>\n").arg(n < kLinks - 1 ? n % 5 : 99).arg(n).toUtf8();
    big += "</body></html>";
    const auto page = f.record(f.at("/big.html"));
    page->setIsHTML(true);
    page->setStatus(QStringLiteral("200 no error"));
    page->connectionDidReceiveData(nullptr, big);
    rig.hub.extractLinks(page);
    rig.hub.threadHasFinished(page);
    const QString last = f.at("/t99.html");
    const qint32 cursorBefore = rig.hub.getNextUrlToCrawlIndex();

    // One pass of the event loop at a time, so that each turn of the walk can be looked between.
    bool sentBeforeTheEnd = false;
    QElapsedTimer timer;
    timer.start();
    while (!rig.hub.getVaraZadorirUrlWithUrl(last) && timer.elapsed() < 10000) {
        sentBeforeTheEnd = sentBeforeTheEnd || rig.hub.getNextUrlToCrawlIndex() > cursorBefore;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_TRUE(rig.hub.getVaraZadorirUrlWithUrl(last));
    EXPECT_TRUE(sentBeforeTheEnd);

    ASSERT_TRUE(rig.pumpUntil([&rig] { return rig.hub.isCrawlFinished(); }));
    QStringList expected{f.at("/big.html")};
    for (int t = 0; t < 5; ++t)
        expected << f.at(QStringLiteral("/t%1.html").arg(t).toLatin1().constData());
    expected << last;
    EXPECT_EQ(f.listUrls(), expected);
    for (const QString &url : expected.mid(1))
        EXPECT_EQ(f.server.requestsFor(QUrl(url).path()).size(), 1) << url.toStdString();
}

} // namespace
