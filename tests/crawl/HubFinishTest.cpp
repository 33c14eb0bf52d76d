#include "CrawlTestSupport.h"
#include "ScopedDefaults.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHubResults.h"
#include "WorkFolder.h"
#include "v7MainTabView.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Names are appended as the calls arrive, so comparing the list checks order and repeats as well
// as presence.
struct RecordingTabView : v7MainTabView {
    QStringList calls;
    void showResultsChoice(VaraZadorirHub *) override { calls << QStringLiteral("showResultsChoice"); }
    void showResultsRogue(QObject *) override { calls << QStringLiteral("showResultsRogue"); }
    void showResultsSitemap(QObject *) override { calls << QStringLiteral("showResultsSitemap"); }
    void crawlHasFinished(QObject *) override { calls << QStringLiteral("crawlHasFinished"); }
};

struct RecordingResults : VaraZadorirHubResults {
    QStringList calls;
    void filterRogueHttp(QObject *) override { calls << QStringLiteral("filterRogueHttp"); }
    void reloadInsecureList() override { calls << QStringLiteral("reloadInsecureList"); }
    QStringList takeScheduledScanActions() override
    {
        // The text returned here is what takeAction(11) has to hand back to its caller.
        calls << QStringLiteral("takeScheduledScanActions");
        return {QStringLiteral("Email sent")};
    }
};

class HubFinishTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.hub.setMainTabView(&tabView);
        f.hub.setResultsSide(&results);
        UserInteraction::setAlertHandler([this](const AlertRequest &request) {
            alerts << request.title;
            return answer;
        });
        // The hub records that help was offered; each test starts without that record.
        defaults.remove("needNoHelp");
    }
    // The handler captures the fixture, which is destroyed after each test, so it must not stay
    // installed.
    void TearDown() override { UserInteraction::setAlertHandler(nullptr); }

    ScopedDefaults defaults;
    HubFixture f;
    RecordingTabView tabView;
    RecordingResults results;
    QStringList alerts;
    // Read when an alert is raised, so a test can change the reply between two calls.
    int answer = 0;
};

TEST_F(HubFinishTest, FinishActionsTellTheTabView)
{
    // An empty list means the code must leave the tab view alone; code 11 must give both notices,
    // in this order.
    const std::pair<qint32, QStringList> cases[] = {
        {0, {QStringLiteral("showResultsChoice")}},
        {14, {QStringLiteral("showResultsRogue")}},
        {17, {QStringLiteral("showResultsSitemap")}},
        {6, {}},
        {11, {QStringLiteral("crawlHasFinished"), QStringLiteral("showResultsChoice")}},
        {15, {}},
        {99, {}},
    };
    for (const auto &[code, expected] : cases) {
        SCOPED_TRACE(code);
        tabView.calls.clear();
        f.hub.takeAction(code);
        EXPECT_EQ(tabView.calls, expected);
    }
    VaraZadorirHub alone;  // no tab view wired: nothing happens
    alone.takeAction(0);
    EXPECT_TRUE(alone.takeAction(11).isEmpty());
}

TEST_F(HubFinishTest, ScheduledScanRunsTheResultsSideBetweenTheTabViewNotices)
{
    results.calls.clear();
    EXPECT_EQ(f.hub.takeAction(11), QStringList{QStringLiteral("Email sent")});
    EXPECT_EQ(results.calls, QStringList{QStringLiteral("takeScheduledScanActions")});
    EXPECT_EQ(tabView.calls, (QStringList{QStringLiteral("crawlHasFinished"), QStringLiteral("showResultsChoice")}));
    // Other calls on the results side are allowed for these codes; only the scheduled actions must
    // stay out.
    for (const qint32 code : {0, 6, 14, 15, 17}) {
        results.calls.clear();
        EXPECT_TRUE(f.hub.takeAction(code).isEmpty()) << code;
        EXPECT_FALSE(results.calls.contains(QStringLiteral("takeScheduledScanActions"))) << code;
    }
}

TEST_F(HubFinishTest, RogueHttpAlertOnlyWhenAskedFor)
{
    f.hub.alertToRogueHttp();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(f.hub.getActionWhenFinished(), 0);

    defaults.set("alertRogueHttp", QStringLiteral("YES"));
    answer = 1;  // "No"
    f.hub.alertToRogueHttp();
    // The list is never cleared, so a single title also shows that the call made before the
    // setting was stored added none.
    EXPECT_EQ(alerts, QStringList{QStringLiteral("links found to http site")});
    EXPECT_EQ(f.hub.getActionWhenFinished(), 0);
    EXPECT_TRUE(results.calls.isEmpty());

    answer = 0;  // "Yes"
    f.hub.alertToRogueHttp();
    // Only the "Yes" reply changes the finish action and has the results side filter, once.
    EXPECT_EQ(f.hub.getActionWhenFinished(), VaraZadorirHub::FinishShowInsecure);
    EXPECT_EQ(results.calls, QStringList{QStringLiteral("filterRogueHttp")});
}

TEST_F(HubFinishTest, HelpIsOfferedOnce)
{
    f.hub.offerHelp();
    EXPECT_EQ(f.controls.helpOffers, 1);
    EXPECT_TRUE(UserDefaults::standard().boolForKey(QStringLiteral("needNoHelp")));
}

// Names are flat: the leading slash goes, inner ones become %2F, and a query is kept, so
// /dir/page.php?id=2 gives dir%2Fpage.php?id=2. An empty path gives index.html, and the one-byte
// body leaves no file.
TEST_F(HubFinishTest, ArchivedPagesAreNamedAfterTheirPath)
{
    f.hub.clearArchiveFolder();
    const struct {
        const char *url;
        QByteArray body;
        const char *file;  // nullptr: nothing written
    } cases[] = {
        {"http://example.com/a/b.html", "<html>b</html>", "a%2Fb.html"},
        {"http://example.com/", "<html>home</html>", "index.html"},
        {"http://example.com/dir/page.php?id=2", "<p>2</p>", "dir%2Fpage.php?id=2"},
        {"http://example.com/one.html", "x", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const auto page = f.addRecord(QString::fromUtf8(c.url));
        page->connectionDidReceiveData(nullptr, c.body);
        f.hub.archivePage(page);
    }
    const QDir archive(WorkFolder::archive());
    // Sorting by name makes the comparison independent of the order in which the file system lists
    // entries.
    QStringList written = archive.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(written, (QStringList{QStringLiteral("a%2Fb.html"), QStringLiteral("dir%2Fpage.php?id=2"),
                                    QStringLiteral("index.html")}));
    QFile file(archive.filePath(QStringLiteral("a%2Fb.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<html>b</html>"));

    // A new crawl deletes the archive of the previous one.
    f.hub.clearArchiveFolder();
    EXPECT_FALSE(QDir(WorkFolder::root() + QStringLiteral("/archive")).exists());
}

TEST_F(HubFinishTest, TempFolderOperations)
{
    const QString temp = WorkFolder::temp();
    QFile leftover(temp + QStringLiteral("/old.txt"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    // Closed before the removal, since some platforms refuse to delete an open file.
    leftover.close();
    f.hub.emptyTempFolder();
    // Emptying keeps the folder itself, while clearing below removes it too. Existence is checked
    // separately because a missing folder has no entries either.
    EXPECT_TRUE(QDir(temp).exists());
    EXPECT_TRUE(QDir(temp).isEmpty());
    f.hub.clearTempFolder();
    EXPECT_FALSE(QDir(temp).exists());
    EXPECT_GT(VaraZadorirHub::getFreeDiskspacePrivate(), 0u);
}

} // namespace
