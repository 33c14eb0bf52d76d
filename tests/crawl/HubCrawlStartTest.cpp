/*
 * Checks what happens before a crawl gets going: how a typed address becomes a URL, which
 * robots.txt rules are taken, what directory the crawl is held to, and which starts fail; the last
 * test covers the live pie chart. The address and robots.txt rules are plain tables run through
 * static functions of the hub. The scope test starts real crawls against a loopback server and
 * looks at the hub, the controls and the tab view straight after go(). Alerts and beeps are caught
 * by handlers that each test installs first and empties again at its end.
 */
#include "CrawlRunSupport.h"
#include "CrawlTestSupport.h"
#include "ScopedDefaults.h"
#include "TWPieChartView.h"
#include "UserInteraction.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(HubCrawlStartTest, StartAddressSchemeRules)
{
    const struct {
        const char *in;
        // A QString, because the tilde case builds its expected value from the home folder at run
        // time.
        QString out;
    } cases[] = {
        {"example.com", "http://example.com"},
        {"abc", "http://abc"},
        {"ftp://files.example.com/", "ftp://files.example.com/"},
        {"https://x.y", "https://x.y"},
        {"/srv/My Site/index.html", "file:///srv/My%20Site/index.html"},
        {"/tmp", "file:///tmp"},
        {"~/site", QStringLiteral("file://") + QDir::homePath() + QStringLiteral("/site")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VaraZadorirHub::startAddressWithScheme(QString::fromLatin1(c.in)), c.out) << c.in;
}

// The first group that applies decides alone: with "*" before Googlebot only "/a" is returned, and
// with the two swapped only "/g". A Disallow without a value adds nothing to the list.
TEST(HubCrawlStartTest, RobotsTxtGroups)
{
    const struct {
        const char *name;
        const char *text;
        QStringList disallowed;
    } cases[] = {
        {"star then google", "User-agent: *\nDisallow: /a\n\nUser-agent: Googlebot\nDisallow: /g\n", {"/a"}},
        {"google then star", "User-agent: Googlebot\nDisallow: /g\n\nUser-agent: *\nDisallow: /a\n", {"/g"}},
        {"image robot never applies", "User-agent: Googlebot-Image\nDisallow: /i\n", {}},
        {"value up to a second colon", "User-agent: *\nDisallow: /x:y\n", {"/x"}},
        {"empty values and allow lines", "User-agent: *\nDisallow:\nAllow: /b\nDisallow: /c\n", {"/c"}},
        {"carriage returns only", "User-agent: *\rDisallow: /\r", {"/"}},
        {"other robots", "User-agent: otherbot\nDisallow: /o\n", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VaraZadorirHub::parseRobotsTxt(QString::fromLatin1(c.text)), c.disallowed) << c.name;
}

TEST(HubCrawlStartTest, DirectoryScopeOfTheStartUrl)
{
    LoopbackServer server;
    ASSERT_TRUE(server.isListening());
    server.routePrefix(QStringLiteral("/"), [](const LoopbackRequest &) { return LoopbackResponse::html("<p>x</p>"); });
    QString h = server.url(QStringLiteral("/")).toString();
    // Without its last slash the base can be joined to the case paths, which all begin with one.
    h.chop(1);  // "http://127.0.0.1:<port>"
    int alerts = 0;
    int answer = 0;
    // The handler reads the answer by reference, so a single handler serves every case. Alerts
    // with other titles get the same answer but are not counted.
    UserInteraction::setAlertHandler([&](const AlertRequest &request) {
        if (request.title == u"Ambiguous starting url")
            ++alerts;
        return answer;
    });
    const struct {
        const char *path;
        int answer;  // to the ambiguous-start question
        bool wordpress;
        const char *startingDir;  // "" for the start URL itself
        const char *limit;
        int alerts;
    } cases[] = {
        {"/", 0, false, "", "", 0},
        {"/index.html", 0, false, "", "", 0},
        {"/blog/page.html", 0, false, "/blog", "/blog", 0},
        {"/blog/post", 0, false, "/blog", "/blog", 1},
        {"/blog/post", 1, false, "/blog/post", "/blog/post", 1},
        {"/post", 0, true, "", "", 0},
        {"/guide/a.html?x=1", 0, false, "/guide", "/guide", 0},
    };
    // "/blog/post" has no extension and could be a page or a folder, so the hub asks: answer 0
    // takes it as a page in "/blog", answer 1 as the folder "/blog/post". With wordpressUrls on,
    // "/post" raises no question.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        CrawlRig<> rig;
        rig.controls.setValue(CrawlControl::wordpressUrls, c.wordpress ? 1 : 0);
        alerts = 0;
        answer = c.answer;
        rig.config.address = h + QString::fromLatin1(c.path);
        rig.hub.clear();
        rig.hub.go();
        const QString dir = QString::fromLatin1(c.startingDir);
        // Here the starting directory is the host without the file name or a closing slash, while
        // a start at "/" keeps the whole start URL.
        if (dir.isEmpty() && QString::fromLatin1(c.path) == u"/index.html")
            EXPECT_EQ(rig.hub.getStartingDir(), h);
        else if (dir.isEmpty())
            EXPECT_EQ(rig.hub.getStartingDir(), rig.hub.getUrlField().value_or(QString()));
        else
            EXPECT_EQ(rig.hub.getStartingDir(), h + dir);
        EXPECT_EQ(rig.tab.limit, QString::fromLatin1(c.limit));
        EXPECT_EQ(alerts, c.alerts);
        // Nothing has pumped the rig since go(), so the crawl is still at its first request: the
        // button offers a pause and one fetch is out.
        EXPECT_EQ(rig.controls.text(CrawlControl::goButton), hsHalvorn(QStringLiteral("Pause")));
        EXPECT_EQ(rig.hub.getNumberOfThreadsDetached(), 1);
    }
    // The handler refers to locals of this test, so it has to go before they do.
    UserInteraction::setAlertHandler({});
}

TEST(HubCrawlStartTest, StartsThatCannotBegin)
{
    int beeps = 0;
    UserInteraction::setBeepHandler([&] { ++beeps; });
    {
        // No configuration adapter: a beep and nothing else.
        CrawlControlValues controls;
        // Declared after the controls it points to, so it is destroyed before them.
        VaraZadorirHub hub;
        hub.setControls(&controls);
        hub.go(std::nullopt);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(hub.getLinksCollection().size(), 0);
    }
    {
        // An unreadable local file.
        CrawlRig<> rig;
        rig.config.address = QStringLiteral("/nonexistent/folder/page.html");
        rig.hub.go(std::nullopt);
        // The tab view is told once that the start failed, and no record is left behind.
        EXPECT_EQ(rig.tab.didntGetOffGround, 1);
        EXPECT_EQ(rig.hub.getLinksCollection().size(), 0);
    }
    UserInteraction::setBeepHandler({});
}

TEST(HubCrawlStartTest, LivePieChartFollowsWholePercentages)
{
    ScopedDefaults defaults{
        {"showPiecharts", true}, {"v7BadColour", QColor(Qt::red)}, {"v7DubiousColour", QColor(Qt::yellow)}};
    HubFixture f;
    TWPieChartView chart;
    f.hub.setScanningPieChartView(&chart);
    // A redirect is both bad and dubious.
    const char *statuses[] = {"404 not found", "500 internal server error", "301 moved permanently",
                              "200 no error", "200 no error", "200 no error", "200 no error"};
    QList<VaraZadorirUrl::Ptr> records;
    for (int i = 0; i < 7; ++i)
        records << f.addRecord(QStringLiteral("http://h/%1").arg(i), QString::fromLatin1(statuses[i]));
    // The qualified call bypasses virtual dispatch, so the base class's own counting runs even
    // where the fixture's hub overrides it.
    for (const auto &r : records)
        f.hub.VaraZadorirHub::incNumberDone(r);
    EXPECT_EQ(f.hub.getBadCollectionCount(), 3);
    EXPECT_EQ(f.hub.getDubiousCollectionCount(), 1);
    const QList<float> slices = chart.getCurrentPercentages();
    ASSERT_EQ(slices.size(), 3);
    // Of 7 records 3 are bad (3/7 = 42.86 %) and 1 is dubious (1/7 = 14.29 %). The last slice is
    // what remains of 100, again 42.86 %, although four records are fine, because the redirect is
    // taken off twice.
    EXPECT_NEAR(slices.at(0), 42.857143, 1e-4);
    EXPECT_NEAR(slices.at(1), 14.285714, 1e-4);
    EXPECT_NEAR(slices.at(2), 42.857143, 1e-4);
    // A record reported twice still counts; numberDone stays at the list's size.
    const int redraws = chart.getDisplayRequests();
    // The 404 counted again lifts the bad share from 3/7 to 4/7, about 43 to 57 %, enough of a
    // change for a redraw.
    f.hub.VaraZadorirHub::incNumberDone(records.at(0));
    EXPECT_EQ(f.hub.getNumberDone(), 7u);
    EXPECT_EQ(f.hub.getBadCollectionCount(), 4);
    EXPECT_GT(chart.getDisplayRequests(), redraws);
    // Off: the chart is emptied.
    defaults.set("showPiecharts", false);
    f.hub.VaraZadorirHub::incNumberDone(records.at(6));
    EXPECT_TRUE(chart.getCurrentPercentages().isEmpty());
}

} // namespace
