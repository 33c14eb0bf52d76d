#include "CrawlRunSupport.h"
#include "HttpOutcome.h"
#include "HttpTransport.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

// Real crawls against servers that refresh, hang, drip, send broken bodies or bad status lines: every
// crawl ends, with one status text per record, and never has more requests out than it has slots.

namespace {

const std::string kTimedOut = HttpOutcome::timedOutText().toStdString();

// A page that sends its head and then nothing more.
LoopbackResponse hungAfterHead()
{
    LoopbackResponse hung = LoopbackResponse::html(QByteArray(1000, 'h'));
    hung.dripBytes = 1;
    hung.dripIntervalMs = 600000;
    return hung;
}

QByteArray linksTo(const QStringList &paths)
{
    QByteArray html = "<html><head><title>Links</title></head><body>";
    for (const QString &path : paths)
        html += "<a href=\"" + path.toUtf8() + "\">x</a> ";
    return html + "</body></html>";
}

QByteArray metaRefreshTo(const QString &path)
{
    return "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + path.toUtf8() +
           "\"><title>Moved</title></head><body>moved</body></html>";
}

// The tab view of a crawl, noting how many fetches were still out when the crawl said it was done.
class EndWatch : public RecordingTabView {
public:
    explicit EndWatch(VaraZadorirHub &hub)
        : m_hub(hub)
    {
    }
    int runningAtEnd = -1;
    void showResultsChoice(VaraZadorirHub *hub) override
    {
        runningAtEnd = m_hub.getTransport()->runningCount();
        RecordingTabView::showResultsChoice(hub);
    }

private:
    VaraZadorirHub &m_hub;
};

class HostileEndingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        rig.hub.setMainTabView(&watch);
        rig.controls.setValue(CrawlControl::timeoutField, QStringLiteral("1"));
    }
    QString at(const QString &path) const { return server.url(path).toString(); }

    // Crawls from path until the crawl says it is done (false when it is not within ms), noting the
    // most requests out at any moment.
    bool crawl(const QString &path, int ms)
    {
        rig.config.address = at(path);
        rig.hub.clear();
        rig.hub.go();
        const bool ended = rig.pumpUntil(
            [this] {
                mostRunning = std::max(mostRunning, rig.hub.getTransport()->runningCount());
                return watch.finished > 0;
            },
            ms);
        rig.pump(20);
        return ended;
    }
    // The record first linked as path (a refresh moves its effective URL elsewhere).
    VaraZadorirUrl::Ptr recordOf(const QString &path) const
    {
        for (int n = 0; n < rig.hub.getCount(); ++n)
            if (rig.hub.getnthRecord(n)->getLinkUrl() == at(path))
                return rig.hub.getnthRecord(n);
        return nullptr;
    }
    std::string statusOf(const QString &path) const
    {
        const auto record = recordOf(path);
        return record ? record->getStatus().toStdString() : "(no record)";
    }

    LoopbackServer server;
    CrawlRig<> rig;
    EndWatch watch{rig.hub};
    int mostRunning = 0;
};

// Pages that refresh to others that hang after their head: each refresh hop keeps the slot of its
// record, the hung fetches end at the time-out, and the crawl ends only after the last of them.
TEST_F(HostileEndingsTest, RefreshChainsKeepTheirSlotsAndTheCrawlWaitsForEveryFetch)
{
    struct Case {
        const char *name;
        bool headerRefresh; // "Refresh: 1; url=..." instead of a meta refresh
        bool startRefreshes; // the start page itself is a meta refresh to the page of links
    };
    const Case cases[] = {
        {"meta refreshes", false, false},
        {"meta refresh at the start", false, true},
        {"Refresh headers with a delay", true, false},
    };
    constexpr int kChains = 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRoutes();
        server.clearLog();
        QStringList chains;
        for (int n = 0; n < kChains; ++n)
            chains << QStringLiteral("/chain%1/a.html").arg(n);
        server.route(QStringLiteral("/"), LoopbackResponse::html(c.startRefreshes ? metaRefreshTo("/home.html")
                                                                                 : linksTo(chains)));
        server.route(QStringLiteral("/home.html"), LoopbackResponse::html(linksTo(chains)));
        const bool header = c.headerRefresh;
        server.routePrefix(QStringLiteral("/chain"), [header](const LoopbackRequest &request) {
            const QString dir = request.path.section(u'/', 0, 1);
            if (request.path.endsWith(u"/hung.html"))
                return hungAfterHead();
            const QString next = dir + (request.path.endsWith(u"/a.html") && !header ? u"/b.html"_qs : u"/hung.html"_qs);
            if (header)
                return LoopbackResponse::html("<html><body>soon</body></html>").header("Refresh", "1; url=" + next.toUtf8());
            return LoopbackResponse::html(metaRefreshTo(next));
        });
        rig.controls.setValue(CrawlControl::numberOfThreads, 2);
        mostRunning = 0;
        watch.finished = 0;

        ASSERT_TRUE(crawl(QStringLiteral("/"), 12000));
        EXPECT_LE(mostRunning, 2);
        EXPECT_EQ(watch.runningAtEnd, 0);
        EXPECT_EQ(rig.hub.getNumberOfThreadsDetached(), 0);
        for (const QString &chain : chains) {
            SCOPED_TRACE(chain.toStdString());
            EXPECT_EQ(statusOf(chain), kTimedOut);
            const auto record = recordOf(chain);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->getRedir(), at(chain.section(u'/', 0, 1) + QStringLiteral("/hung.html")));
            EXPECT_EQ(server.requestsFor(chain.section(u'/', 0, 1) + QStringLiteral("/hung.html")).size(), 1);
        }
    }
}

// A server that drips its page a byte at a time is cut off at the time-out, in the synchronous read
// of the start page as in the crawl's own fetch.
TEST_F(HostileEndingsTest, ADrippingServerEndsAtTheTimeOut)
{
    LoopbackResponse drip = LoopbackResponse::html(linksTo({QStringLiteral("/never.html")}) + QByteArray(5000, ' '));
    drip.dripBytes = 1;
    drip.dripIntervalMs = 100;
    server.route(QStringLiteral("/"), drip);
    rig.controls.setValue(CrawlControl::timeoutField, QStringLiteral("2"));

    // The start page is read twice (encoding probe, then the crawl), each ending after 2 s.
    ASSERT_TRUE(crawl(QStringLiteral("/"), 7000));
    EXPECT_EQ(statusOf(QStringLiteral("/")), kTimedOut);
    EXPECT_FALSE(recordOf(QStringLiteral("/never.html")));
    EXPECT_EQ(watch.runningAtEnd, 0);
}

// Answers that are not well-formed HTTP end their records with an error text, and their bodies are
// never read as pages.
TEST_F(HostileEndingsTest, BrokenBodiesAndStatusLinesAreFailures)
{
    LoopbackResponse badGzip = LoopbackResponse::html("not gzip at all <a href=\"/leak-gzip.html\">x</a>");
    badGzip.header("Content-Encoding", "gzip");
    struct Case {
        QString path;
        LoopbackResponse answer;
        QString status;
    };
    const auto withStatus = [](int code) {
        return LoopbackResponse::html("<html><body><a href=\"/leak-" + QByteArray::number(code) + ".html\">x</a></body></html>", code);
    };
    const QList<Case> cases = {
        {"/gzip.html", badGzip, QString()},
        {"/minus.html", withStatus(-200), QStringLiteral("The server answered with an invalid status code (-200).")},
        {"/zero.html", withStatus(0), QStringLiteral("The server answered with an invalid status code (0).")},
        {"/high.html", withStatus(999), QStringLiteral("The server answered with an invalid status code (999).")},
        {"/fine.html", LoopbackResponse::html("<html><body>fine</body></html>"), QStringLiteral("200 no error")},
    };
    QStringList paths;
    for (const Case &c : cases) {
        server.route(c.path, c.answer);
        paths << c.path;
    }
    server.route(QStringLiteral("/"), LoopbackResponse::html(linksTo(paths)));

    ASSERT_TRUE(crawl(QStringLiteral("/"), 8000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::string status = statusOf(c.path);
        if (c.status.isEmpty()) {
            // The transport's own words for the failure: no status code.
            EXPECT_FALSE(status.empty());
            EXPECT_FALSE(QChar(status.front()).isDigit()) << status;
        } else {
            EXPECT_EQ(status, c.status.toStdString());
        }
    }
    for (const QString &leak : {u"/leak-gzip.html"_qs, u"/leak--200.html"_qs, u"/leak-0.html"_qs, u"/leak-999.html"_qs})
        EXPECT_FALSE(recordOf(leak)) << leak.toStdString();
}

// robots.txt is read up to 500 KiB: a rule beyond holds nothing, a rule cut by the limit is dropped
// (cut, "Disallow: /" would shut the whole site), and the rest of a huge file is never read.
TEST_F(HostileEndingsTest, AHugeRobotsTxtIsReadOnlyToItsLimit)
{
    constexpr qsizetype kLimit = 500 * 1024;
    QByteArray robots = "User-agent: *\nDisallow: /private\n";
    const QByteArray cutRule = "Disallow: /";
    while (robots.size() < kLimit - cutRule.size() - 100)
        robots += "# filler filler filler filler filler filler filler filler\n";
    robots += QByteArray(kLimit - cutRule.size() - robots.size() - 1, '#') + '\n';
    robots += cutRule + "only-this-one\n";
    robots += "Disallow: /late\n";
    while (robots.size() < 5 * 1024 * 1024)
        robots += "# more filler more filler more filler more filler more filler\n";
    server.route(QStringLiteral("/robots.txt"), LoopbackResponse::text(robots, "text/plain"));
    const QStringList pages = {u"/private/a.html"_qs, u"/late/b.html"_qs, u"/open.html"_qs};
    server.route(QStringLiteral("/"), LoopbackResponse::html(linksTo(pages)));
    server.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &) {
        return LoopbackResponse::html("<html><body>page</body></html>");
    });
    rig.controls.setValue(CrawlControl::blacklistByRobotsTxtCheckBox, 1);

    ScopedDefaults defaults{{"verbosity", 1}};
    StderrCapture capture;
    const bool ended = crawl(QStringLiteral("/"), 8000);
    const QString log = capture.text();
    ASSERT_TRUE(ended);
    EXPECT_EQ(statusOf(QStringLiteral("/private/a.html")), "Disallowed by robots.txt");
    EXPECT_EQ(statusOf(QStringLiteral("/late/b.html")), "200 no error");
    EXPECT_EQ(statusOf(QStringLiteral("/open.html")), "200 no error");
    EXPECT_TRUE(log.contains(QStringLiteral("cut after %1 bytes").arg(kLimit))) << log.toStdString();
}

// A page larger than the body limit is cut there, and the log says so.
TEST_F(HostileEndingsTest, ABodyCutAtTheLimitIsLogged)
{
    server.route(QStringLiteral("/"), LoopbackResponse::html(linksTo({QStringLiteral("/huge.html")})));
    // Without a length and a little over the limit, so that it reads as endless up to the cut but the
    // server stops soon after: an endless stream keeps the network thread busy past the test's end.
    LoopbackResponse huge = LoopbackResponse::html(QByteArray(33 * 1024 * 1024, 'a'));
    huge.omitContentLength = true;
    huge.closeAfter = true;
    server.route(QStringLiteral("/huge.html"), huge);
    rig.controls.setValue(CrawlControl::timeoutField, QStringLiteral("10"));

    ScopedDefaults defaults{{"verbosity", 1}};
    StderrCapture capture;
    const bool ended = crawl(QStringLiteral("/"), 10000);
    const QString log = capture.text();
    ASSERT_TRUE(ended);
    EXPECT_EQ(statusOf(QStringLiteral("/huge.html")), "200 no error");
    EXPECT_TRUE(log.contains(QStringLiteral("%1 cut after %2 bytes").arg(at(QStringLiteral("/huge.html"))).arg(32 * 1024 * 1024)))
        << log.right(2000).toStdString();
}

} // namespace
