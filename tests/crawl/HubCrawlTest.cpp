#include "CrawlRunSupport.h"
#include "HttpOutcome.h"

#include <QDir>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <atomic>
#include <gtest/gtest.h>

namespace {

QString sitePath(const char *name)
{
    return QStringLiteral(HS_FIXTURES "/sites/") + QLatin1String(name);
}

const QString ok = QStringLiteral("200 no error");

class HubCrawlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        server.serveFolder(QStringLiteral("/"), sitePath("basic"));
    }
    QString at(const QString &path) const { return server.url(path).toString(); }

    LoopbackServer server;
};

TEST_F(HubCrawlTest, CrawlsTheInternalPagesWithTheirFacts)
{
    CrawlRig<> rig;
    // One request at a time: the pages arrive in discovery order.
    rig.controls.setValue(CrawlControl::numberOfThreads, 1);
    ASSERT_TRUE(rig.crawl(at("/")));
    EXPECT_EQ(rig.tab.finished, 1);
    EXPECT_EQ(rig.controls.text(CrawlControl::goButton), QStringLiteral("Go"));
    EXPECT_TRUE(rig.hub.isCrawlFinished());

    struct Page {
        const char *path;
        const char *title;
        const char *description;
        int depth;
        bool canonicalMatches;
    };
    const Page expected[] = {
        {"/", "Home", "Welcome home", 0, true},
        {"/about.html", "About", "About us", 1, true},
        {"/blog/", "Blog", "All posts", 1, true},
        {"/blog/post.html", "Post", "A post", 1, true},
        {"/dup.html", "About", "About us", 1, false},
        {"/blog/deep.html", "Deep", "", 2, true},
        {"/blog/deeper.html", "Post", "", 3, true},
    };
    const auto pages = rig.hub.getInternalPagesCollection();
    ASSERT_EQ(pages.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].path);
        const auto page = std::dynamic_pointer_cast<VaraZadorirUrl>(pages.at(int(i)));
        EXPECT_EQ(page->getActualLinkUrl(), at(QString::fromLatin1(expected[i].path)));
        EXPECT_EQ(page->getStatus(), ok);
        EXPECT_EQ(page->getLinkPageTitle(), QString::fromLatin1(expected[i].title));
        EXPECT_EQ(page->getMetaDescription(), QString::fromLatin1(expected[i].description));
        EXPECT_EQ(page->getDistanceFromHome(), expected[i].depth);
        EXPECT_EQ(page->canonicalMatchesUrl(), expected[i].canonicalMatches);
    }

    // The crawl list also holds the broken link; "#" and mail links leave no record.
    EXPECT_EQ(rig.hub.getLinksCollection().size(), 8);
    const auto missing = rig.record(at("/missing.html"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->getStatus(), QStringLiteral("404 not found"));
    EXPECT_TRUE(missing->isInBadCollection());
    EXPECT_EQ(rig.hub.getBadCollectionCount(), 1);
    EXPECT_EQ(rig.hub.getNumberDone(), 8u);
    EXPECT_EQ(rig.controls.text(CrawlControl::tfLinksChecked), QStringLiteral("8 of 8"));

    // Every page was requested once (the start page also by the encoding probe).
    for (const Page &p : expected)
        EXPECT_EQ(server.requestsFor(QString::fromLatin1(p.path)).size(), p.depth == 0 ? 2 : 1) << p.path;

    // Progress reached the tab view, ending at the full count.
    EXPECT_EQ(rig.tab.lastMax, 8);
    EXPECT_EQ(rig.tab.lastValue, 8);
    EXPECT_GE(rig.tab.linksCheckedCalls, 8);

    // Two pages titled "Post" are duplicates; the copy of "About" names its original as canonical.
    const auto &titles = rig.store.getDuplicateTitles();
    EXPECT_EQ(titles.value(QStringLiteral("Post")).size(), 2);
    EXPECT_EQ(titles.value(QStringLiteral("About")).size(), 1);
    EXPECT_EQ(rig.store.getCount(), 7);
    EXPECT_EQ(rig.store.getIssueCounters().nodesc, 2);
}

TEST_F(HubCrawlTest, LinkAndDepthLimits)
{
    struct Case {
        const char *name;
        const char *links;
        const char *levels;
        int slotCount;
        int crawlList;
        QStringList titles;
    };
    const Case cases[] = {
        // Depth 1 pages are stored but their links are not followed.
        {"levels 1", "1000", "1", 7, 6, {"Home", "About", "Blog", "Post", "About"}},
        {"levels 2", "1000", "2", 7, 7, {"Home", "About", "Blog", "Post", "About", "Deep"}},
        // The list never grows beyond the limit.
        {"links 3", "3", "10", 7, 3, {"Home", "About", "Blog"}},
        // No slot still lets one request out at a time.
        {"no slotCount", "1000", "10", 0, 8, {"Home", "About", "Blog", "Post", "About", "Deep", "Post"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CrawlRig<> rig;
        rig.controls.setValue(CrawlControl::linksLimitField, QString::fromLatin1(c.links));
        rig.controls.setValue(CrawlControl::levelsLimitField, QString::fromLatin1(c.levels));
        rig.controls.setValue(CrawlControl::numberOfThreads, c.slotCount);
        ASSERT_TRUE(rig.crawl(at("/")));
        EXPECT_EQ(rig.hub.getLinksCollection().size(), c.crawlList);
        QStringList titles = rig.pageTitles();
        QStringList want = c.titles;
        titles.sort();
        want.sort();
        EXPECT_EQ(titles, want);
        EXPECT_EQ(rig.tab.finished, 1);
    }
}

TEST_F(HubCrawlTest, RobotsTxtRules)
{
    struct Case {
        const char *name;
        const char *robots;
        QStringList disallowed;  // paths marked and never requested
    };
    const Case cases[] = {
        {"blog", "User-agent: *\nDisallow: /blog\n", {"/blog/", "/blog/post.html"}},
        {"whole site", "User-agent: *\r\nDisallow: /\r\n",
         {"/about.html", "/blog/", "/blog/post.html", "/dup.html", "/missing.html"}},
        {"other robot only", "User-agent: Googlebot-Image\nDisallow: /\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/robots.txt"), LoopbackResponse::text(c.robots, "text/plain"));
        server.clearLog();
        CrawlRig<> rig;
        rig.controls.setValue(CrawlControl::blacklistByRobotsTxtCheckBox, 1);
        ASSERT_TRUE(rig.crawl(at("/")));
        for (const QString &path : c.disallowed) {
            const auto record = rig.record(at(path));
            ASSERT_TRUE(record) << path.toStdString();
            EXPECT_EQ(record->getStatus(), hsHalvorn(QStringLiteral("Disallowed by robots.txt"))) << path.toStdString();
            EXPECT_TRUE(server.requestsFor(path).isEmpty()) << path.toStdString();
        }
        EXPECT_EQ(server.requestsFor(QStringLiteral("/robots.txt")).size(), 1);
        if (c.disallowed.isEmpty()) {
            EXPECT_EQ(rig.hub.getInternalPagesCollection().size(), 7);
        }
    }
}

TEST_F(HubCrawlTest, PauseAndContinueFetchNoPageTwice)
{
    // Slow pages, so that a pause always finds requests out.
    std::atomic<int> slowMs{80};
    QByteArray index = "<html><head><title>Start</title></head><body>";
    for (int i = 1; i <= 6; ++i)
        index += "<a href=\"/p" + QByteArray::number(i) + "\">p</a>";
    index += "</body></html>";
    server.route(QStringLiteral("/"), LoopbackResponse::html(index));
    server.routePrefix(QStringLiteral("/p"), [&slowMs](const LoopbackRequest &request) {
        QThread::msleep(slowMs.load());
        return LoopbackResponse::html("<html><head><title>" + request.path.toUtf8() + "</title></head><body>" +
                                      "<a href=\"/\">home</a></body></html>");
    });

    struct Case {
        const char *name;
        int pausedMs;  // how long the crawl stays paused
    };
    // Answers of the abandoned requests arrive during the pause, or after Continue.
    const Case cases[] = {{"answers during the pause", 300}, {"answers after continue", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearLog();
        CrawlRig<> rig;
        rig.controls.setValue(CrawlControl::numberOfThreads, 2);
        rig.config.address = at("/");
        rig.hub.clear();
        rig.hub.go();
        ASSERT_TRUE(rig.pumpUntil([&] { return server.requestsFor(QStringLiteral("/p2")).size() == 1; }));
        rig.hub.go();  // "Pause"
        EXPECT_EQ(rig.tab.paused, 1);
        EXPECT_EQ(rig.controls.text(CrawlControl::goButton), hsHalvorn(QStringLiteral("Continue")));
        EXPECT_TRUE(rig.hub.isPaused());
        // Out at the pause by the crawl's own account: sent and not answered. A request sent just
        // before the pause may not have reached the server yet, so the server's log cannot tell.
        QSet<QString> outAtPause;
        for (const auto &item : rig.hub.getLinksCollection()) {
            const auto r = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
            if (r->getStatus().isEmpty() && r->getTimeSinceSent() >= 0)
                outAtPause.insert(QUrl(r->getLinkUrl()).path());
        }
        EXPECT_FALSE(outAtPause.isEmpty());
        rig.pump(c.pausedMs);
        rig.hub.go();  // "Continue"
        EXPECT_EQ(rig.tab.continued, 1);
        ASSERT_TRUE(rig.pumpUntil([&] { return rig.tab.finished > 0; }));
        rig.pump(400);

        // Each page once in the page list, each with its answer.
        QStringList titles = rig.pageTitles();
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"/p1", "/p2", "/p3", "/p4", "/p5", "/p6", "Start"}));
        for (int i = 1; i <= 6; ++i) {
            const QString path = QStringLiteral("/p%1").arg(i);
            EXPECT_EQ(rig.record(at(path))->getStatus(), ok) << path.toStdString();
            // Only the requests abandoned by the pause were made again (one cancelled before it was
            // written reached the server once).
            const qsizetype requests = server.requestsFor(path).size();
            if (outAtPause.contains(path)) {
                EXPECT_GE(requests, 1) << path.toStdString();
                EXPECT_LE(requests, 2) << path.toStdString();
            } else {
                EXPECT_EQ(requests, 1) << path.toStdString();
            }
        }
        EXPECT_EQ(rig.tab.finished, 1);
    }
}

TEST_F(HubCrawlTest, StopEndsWithoutReportingAndSendsNothingMore)
{
    server.routePrefix(QStringLiteral("/slow"), [](const LoopbackRequest &) {
        QThread::msleep(100);
        return LoopbackResponse::html("<html><head><title>slow</title></head><body></body></html>");
    });
    QByteArray index = "<html><body>";
    for (int i = 0; i < 10; ++i)
        index += "<a href=\"/slow" + QByteArray::number(i) + "\">s</a>";
    server.route(QStringLiteral("/"), LoopbackResponse::html(index + "</body></html>"));
    CrawlRig<> rig;
    rig.controls.setValue(CrawlControl::numberOfThreads, 1);
    rig.config.address = at("/");
    rig.hub.clear();
    rig.hub.go();
    ASSERT_TRUE(rig.pumpUntil([&] { return server.requestsFor(QStringLiteral("/slow0")).size() == 1; }));
    rig.hub.fullStop();
    const int requests = server.requests().size();
    rig.pump(400);
    EXPECT_EQ(server.requests().size(), requests);
    EXPECT_EQ(rig.tab.finished, 0);
    EXPECT_EQ(rig.tab.paused, 0);
    EXPECT_EQ(rig.controls.text(CrawlControl::goButton), hsHalvorn(QStringLiteral("Continue")));
}

TEST_F(HubCrawlTest, RedirectingStartUrl)
{
    server.route(QStringLiteral("/start"), LoopbackResponse::redirect(302, "/"));
    CrawlRig<> rig;
    ASSERT_TRUE(rig.crawl(at("/start")));
    const auto first = rig.hub.getnthRecord(0);
    EXPECT_EQ(first->getRedir(), at("/"));
    EXPECT_EQ(first->getActualLinkUrl(), at("/"));
    // The home page's own links to it ("." and "..") make a record of its own, fetched once more.
    EXPECT_EQ(rig.hub.getLinksCollection().size(), 9);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/")).size(), 3);  // the encoding probe, the redirect, the link
    EXPECT_EQ(rig.hub.getInternalPagesCollection().size(), 8);
}

// A link to the target of another page's redirect is a page of its own: fetched, with its own status.
TEST_F(HubCrawlTest, LinkToARedirectTargetIsFetchedAsItsOwnPage)
{
    LoopbackServer site;
    ASSERT_TRUE(site.isListening());
    site.route(QStringLiteral("/"), LoopbackResponse::html("<html><head><title>Home</title></head><body>"
                                                           "<a href=\"/old\">old</a> <a href=\"/links\">links</a>"
                                                           "</body></html>"));
    site.route(QStringLiteral("/old"), LoopbackResponse::redirect(301, "/new"));
    site.route(QStringLiteral("/links"), LoopbackResponse::html("<html><head><title>Links</title></head><body>"
                                                                "<a href=\"/new\">new</a></body></html>"));
    site.route(QStringLiteral("/new"), LoopbackResponse::html("<html><head><title>New</title></head><body>"
                                                              "<a href=\"/\">home</a></body></html>"));
    const auto on = [&](const char *path) { return site.url(QString::fromLatin1(path)).toString(); };

    CrawlRig<> rig;
    // One request at a time: /old is followed to /new before the link to /new is found.
    rig.controls.setValue(CrawlControl::numberOfThreads, 1);
    ASSERT_TRUE(rig.crawl(on("/")));
    // The records by the address they were found under.
    QHash<QString, VaraZadorirUrl::Ptr> byLink;
    for (const auto &item : rig.hub.getLinksCollection()) {
        const auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
        EXPECT_FALSE(byLink.contains(record->getLinkUrl())) << record->getLinkUrl().toStdString();
        byLink.insert(record->getLinkUrl(), record);
    }
    const auto old = byLink.value(on("/old"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->getRedir(), on("/new"));
    const auto target = byLink.value(on("/new"));
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->getRedir().isEmpty());
    EXPECT_EQ(target->getStatus(), ok);
    EXPECT_EQ(target->getLinkPageTitle(), QStringLiteral("New"));
    EXPECT_EQ(target->getOnPageUrlArray(), QStringList{on("/links")});
    // Once at the end of the redirect, once for its own record.
    EXPECT_EQ(site.requestsFor(QStringLiteral("/new")).size(), 2);
    EXPECT_TRUE(rig.hub.getInternalPagesCollection().contains(target));
}

// A search crawl keeps the pages that hold its term (or, reversed, those that do not): in the whole
// page source, where a comment counts too, or in the page's text alone.
TEST_F(HubCrawlTest, SearchCrawlStoresThePagesHoldingTheTerm)
{
    LoopbackServer site;
    ASSERT_TRUE(site.isListening());
    const auto page = [](const QByteArray &body) {
        return LoopbackResponse::html("<html><head><title>t</title></head><body>" + body +
                                      "<a href=\"/\">home</a></body></html>");
    };
    site.route(QStringLiteral("/"), page("<a href=\"/source\">s</a> <a href=\"/text\">t</a> <a href=\"/none\">n</a>"));
    site.route(QStringLiteral("/source"), page("<!-- needle -->"));
    site.route(QStringLiteral("/text"), page("<p>a Needle here</p>"));
    site.route(QStringLiteral("/none"), page("<p>hay</p>"));

    const struct {
        const char *name;
        int where;  // the selected tag of the source choice: 0 the whole source, 1 the text
        bool reverse;
        QStringList stored;
    } cases[] = {
        {"source", 0, false, {u"/source"_qs, u"/text"_qs}},
        {"source, reversed", 0, true, {u"/"_qs, u"/none"_qs}},
        {"text", 1, false, {u"/text"_qs}},
        {"text, reversed", 1, true, {u"/"_qs, u"/source"_qs, u"/none"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CrawlRig<> rig;
        rig.controls.setValue(CrawlControl::numberOfThreads, 1);
        rig.controls.setValue(CrawlControl::filterSitemapByTerm, QStringLiteral("needle"));
        rig.controls.setValue(CrawlControl::searchEntireSource, c.where);
        rig.controls.setValue(CrawlControl::reverseSearch, c.reverse ? 1 : 0);
        rig.hub.setActionWhenFinished(VaraZadorirHub::FinishSearch);
        ASSERT_TRUE(rig.crawl(site.url(QStringLiteral("/")).toString()));
        QStringList stored;
        for (const auto &item : rig.hub.getInternalPagesCollection()) {
            const auto record = std::dynamic_pointer_cast<VaraZadorirUrl>(item);
            stored << QUrl(record->getActualLinkUrl()).path();
            EXPECT_EQ(record->getSearchTerms(), c.reverse ? std::nullopt : std::optional(QStringList{u"needle"_qs}));
        }
        EXPECT_EQ(stored.join(u' ').toStdString(), c.stored.join(u' ').toStdString());
    }
}

// A controller whose request for one URL is lost: it is stamped as sent but never calls back.
class LosingHub : public VaraZadorirHub {
public:
    QString lost;
    void sendAsyncServerResponse(const Record &record) override
    {
        if (record->getLinkUrl() == lost) {
            record->setSentRequest();
            return;
        }
        VaraZadorirHub::sendAsyncServerResponse(record);
    }
};

TEST_F(HubCrawlTest, CrawlWhoseLastRequestNeverAnswersStillEnds)
{
    CrawlRig<LosingHub> rig;
    rig.controls.setValue(CrawlControl::timeoutField, QStringLiteral("0.2"));
    rig.controls.setValue(CrawlControl::numberOfThreads, 1);
    rig.hub.lost = at("/blog/deeper.html");
    ASSERT_TRUE(rig.crawl(at("/"), 5000));
    EXPECT_EQ(rig.tab.finished, 1);
    const auto lost = rig.record(at("/blog/deeper.html"));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->getStatus(), HttpOutcome::timedOutText());
    EXPECT_TRUE(lost->isInBadCollection());
    EXPECT_EQ(rig.hub.getNumberOfThreadsDetached(), 0);
}

TEST_F(HubCrawlTest, InsecureListOnAnHttpsSite)
{
    LoopbackServer secure(LoopbackServer::Tls::SelfSigned);
    LoopbackServer plain;
    ASSERT_TRUE(secure.isListening());
    const QByteArray http = plain.url(QStringLiteral("/")).toString().toUtf8();
    secure.route(QStringLiteral("/"),
                 LoopbackResponse::html("<html><head><title>Secure</title></head><body>"
                                        "<img src=\"" + http + "a.png\"><img src=\"" + http + "b.png\">"
                                        "<a href=\"" + http + "page.html\">plain</a>"
                                        "<a href=\"/safe.html\">safe</a></body></html>"));
    secure.route(QStringLiteral("/safe.html"),
                 LoopbackResponse::html("<html><head><title>Safe</title></head><body>"
                                        "<img src=\"" + http + "a.png\"></body></html>"));
    plain.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &) { return LoopbackResponse::html("<p>x</p>"); });

    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificates(QSslCertificate::fromPath(LoopbackServer::certificatePath()));
    QSslConfiguration::setDefaultConfiguration(trusting);
    ScopedDefaults defaults{{"httpIsExternal", true}};

    CrawlRig<> rig;
    rig.controls.setValue(CrawlControl::imgButton, 1);
    rig.controls.setValue(CrawlControl::trustInvalidCert, 1);
    rig.controls.setValue(CrawlControl::numberOfThreads, 1);
    const bool ended = rig.crawl(secure.url(QStringLiteral("/")).toString());
    QSslConfiguration::setDefaultConfiguration(saved);
    ASSERT_TRUE(ended);

    const QString page = secure.url(QStringLiteral("/")).toString();
    const QList<QVariantMap> &list = rig.hub.getInsecureList();
    ASSERT_EQ(list.size(), 2);
    // Mixed content: both images of the page in one entry; the image met again on another page is
    // listed for the first page only.
    EXPECT_EQ(list.at(0).value("type").toInt(), 1);
    EXPECT_EQ(list.at(0).value("url").toString(), page);
    EXPECT_EQ(list.at(0).value("array").toStringList(),
              (QStringList{QString::fromUtf8(http + "a.png"), QString::fromUtf8(http + "b.png")}));
    // Plain http links to the site's own host, images among them, in document order.
    EXPECT_EQ(list.at(1).value("type").toInt(), 0);
    EXPECT_EQ(list.at(1).value("array").toStringList(),
              (QStringList{QString::fromUtf8(http + "a.png"), QString::fromUtf8(http + "b.png"),
                           QString::fromUtf8(http + "page.html")}));
    EXPECT_TRUE(rig.hub.getHttpLinkFoundOnHttpsSite());
    EXPECT_EQ(rig.record(page)->getStatus(), ok);
    EXPECT_TRUE(rig.record(page)->getHasMixedContent());
    EXPECT_EQ(rig.tab.finished, 1);
}

TEST_F(HubCrawlTest, LocalFolderCrawl)
{
    CrawlRig<> rig;
    rig.controls.setValue(CrawlControl::numberOfThreads, 1);
    ASSERT_TRUE(rig.crawl(sitePath("basic")));
    const QString root = QStringLiteral("file://") + sitePath("basic") + u'/';
    EXPECT_EQ(rig.hub.getnthRecord(0)->getLinkUrl(), root);
    QStringList titles = rig.pageTitles();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"About", "About", "Blog", "Deep", "Home", "Post", "Post"}));
    const auto post = rig.record(root + QStringLiteral("blog/post.html"));
    ASSERT_TRUE(post);
    EXPECT_EQ(post->getStatus(), hsHalvorn(QStringLiteral("200 no error (not http)")));
    const auto missing = rig.record(root + QStringLiteral("missing.html"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isInBadCollection());
}

} // namespace
