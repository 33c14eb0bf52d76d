/*
 * Checks what happens when a scheduled scan ends. SetUp makes a small crawl whose hub is set to
 * the scheduled finish code; a test then fills a FinishActionSettings, hands it to the actions
 * object, and fires it, usually through the hub's takeAction(). The returned phrases name the
 * actions that worked, and the tests hold them against the traces left behind: files in the out
 * folder, recorded sitemap calls, opened URLs, alerts, tab view calls and what the fake mail
 * program received. Settings have to be in place before the action is fired, as the actions work
 * from what was last set.
 */
#include "CaseName.h"
#include "FakeSendmail.h"
#include "ReportFixture.h"
#include "ScheduledScanActions.h"
#include "StderrCapture.h"
#include "v7MainTabView.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Writes down the two tab view calls in the order they arrive, so a test can compare both their
// number and their sequence.
struct NoticeTabView : v7MainTabView {
    QStringList calls;
    void showResultsChoice(VaraZadorirHub *) override { calls << QStringLiteral("showResultsChoice"); }
    void crawlHasFinished(QObject *) override { calls << QStringLiteral("crawlHasFinished"); }
};

class FinishActionsTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        crawl.hub.setMainTabView(&tabView);
        // The tests pass this same code to takeAction(). It is also stored here because the
        // follow-up after validation takes no code of its own; OtherFinishCodesRunNoAction changes
        // the stored one to show that.
        crawl.hub.setActionWhenFinished(VaraZadorirHub::FinishScheduledScan);
        crawl.smallCrawl();
        // A fatal failure in SetUp keeps the test body from running, so a folder that could not be
        // made is not mistaken for actions that wrote nothing.
        ASSERT_TRUE(QDir().mkpath(outDir()));
    }

    QString outDir() const { return pathIn(QStringLiteral("out")); }
    ScheduledScanActions &actions() { return crawl.side.finishActions(); }

    // Every action on, each with its field filled.
    FinishActionSettings everything() const
    {
        FinishActionSettings s;
        s.onFinishOpen = true;
        // The file itself is not created here; the check is on the URL that was handed over for
        // opening.
        s.onFinishOpenFile = pathIn(QStringLiteral("open-me.txt"));
        s.onFinishSaveSummary = true;
        s.onFinishSaveDirectory = outDir();
        s.onFinishSendEmail = true;
        s.onFinishEmailAddress = QStringLiteral("ops@example.test\n");
        s.onFinishSaveSitemap = true;
        s.onFinishSitemapFilepath = pathIn(QStringLiteral("sitemap.xml"));
        s.onFinishFTPSitemap = true;
        s.onFinishSitemapFTPServer = QStringLiteral("ftp.example.test");
        s.onFinishSaveBadLinks = true;
        s.onFinishSaveSEO = true;
        s.onFinishAlert = true;
        return s;
    }
    // The file of the out folder whose name ends with the suffix.
    QString outFile(const QString &suffix) const
    {
        const QStringList names = QDir(outDir()).entryList({QLatin1Char('*') + suffix}, QDir::Files);
        // None and more than one both give an empty path, so a duplicate fails a caller that needs
        // the file just as a missing one does.
        return names.size() == 1 ? QDir(outDir()).filePath(names.first()) : QString();
    }

    ReportCrawl crawl;
    NoticeTabView tabView;
};

TEST_F(FinishActionsTest, EveryActionRunsInOrderAndIsNamed)
{
    FakeSendmail sendmail;
    actions().setSettings(everything());
    const QStringList done = crawl.hub.takeAction(VaraZadorirHub::FinishScheduledScan);

    // The order of the phrases is the order of the work. The sitemap is saved before it is
    // uploaded, and the SEO and bad links files come before the mail because its text gives their
    // paths. Opening a file and showing the alert add no phrase, so they are checked separately
    // below.
    EXPECT_EQ(done, (QStringList{QStringLiteral("Sitemap saved"), QStringLiteral("Sitemap ftp'd"),
                                 QStringLiteral("SEO results saved"), QStringLiteral("Bad links saved"),
                                 QStringLiteral("Email sent"), QStringLiteral("Summary report saved")}));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(pathIn(QStringLiteral("open-me.txt")))});
    const QString sitemap = pathIn(QStringLiteral("sitemap.xml"));
    // The upload is given the path that was saved just before it.
    EXPECT_EQ(crawl.sitemap.calls, (QStringList{QStringLiteral("save ") + sitemap, QStringLiteral("ftp %1 1").arg(sitemap)}));
    const QRegularExpression stamped(QStringLiteral("/127-0-0-1--\\d{12}-(SEO\\.csv|Bad-Links\\.csv|summary\\.html)$"));
    const QString seo = outFile(QStringLiteral("-SEO.csv"));
    const QString bad = outFile(QStringLiteral("-Bad-Links.csv"));
    for (const QString &path : {seo, bad, outFile(QStringLiteral("-summary.html"))})
        EXPECT_TRUE(stamped.match(path).hasMatch()) << path.toStdString();

    // With sendmail, "-oi" keeps a line holding a lone dot from ending the message, and "--" ends
    // the options, so what follows is read as an address even if it begins with a hyphen.
    EXPECT_EQ(sendmail.arguments(),
              (QStringList{QStringLiteral("-oi"), QStringLiteral("--"), QStringLiteral("ops@example.test")}));
    EXPECT_TRUE(sendmail.headerLines().contains("Subject: Corvexa finished scanning http://127.0.0.1/"));
    const QString body = QString::fromUtf8(sendmail.body());
    EXPECT_TRUE(body.startsWith(QStringLiteral("2 page(s) scanned\n"))) << body.toStdString();
    // The bad links path comes first in the text although the SEO file was saved first. Both paths
    // go into one arg() call, which fills the two places at once, so a percent sign in the first
    // path cannot be taken for a place marker.
    EXPECT_TRUE(body.endsWith(QStringLiteral("3 links checked, 1 bad\n\n\nBad links file is saved to %1\n\nSEO file is "
                                             "saved to %2\n").arg(bad, seo)))
        << body.toStdString();
    // This one is an ASSERT because the lines after it index into the list.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Finished Scan"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Corvexa finished scanning http://127.0.0.1/"));
    EXPECT_EQ(tabView.calls, (QStringList{QStringLiteral("crawlHasFinished"), QStringLiteral("showResultsChoice")}));
}

// Nothing typed for the crawl or found in it adds a header, a recipient or a path outside the folder.
TEST_F(FinishActionsTest, HostileStartAddressStaysInItsPlace)
{
    FakeSendmail sendmail;
    // The line breaks would start a new header if they reached the subject unchanged, and the dots
    // and slashes would lead to another folder if they were used as they are in a file name.
    crawl.hub.setUrlField(QStringLiteral("http://127.0.0.1/\r\nBcc: x@evil.test\n/../../etc"));
    FinishActionSettings s = everything();
    // Without the summary the out folder should end up with exactly two files, the SEO and the bad
    // links CSV, which the count below relies on.
    s.onFinishSaveSummary = false;
    actions().setSettings(s);
    const QStringList done = crawl.hub.takeAction(VaraZadorirHub::FinishScheduledScan);

    EXPECT_TRUE(done.contains(QStringLiteral("Email sent")));
    // The same three arguments as for a plain address; a further recipient would make a fourth.
    EXPECT_EQ(sendmail.arguments().size(), 3);
    // Counting the headers catches an added one of whatever name, while the loop looks for the one
    // that was typed.
    EXPECT_EQ(sendmail.headerLines().size(), 5);
    for (const QByteArray &line : sendmail.headerLines())
        EXPECT_FALSE(line.startsWith("Bcc")) << line.toStdString();
    EXPECT_EQ(QDir(outDir()).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QDir(pathIn(QStringLiteral("etc"))).exists());
}

// One way for the mail to fail. exitCode matters only when the program is started, and programRuns
// tells a mail that was refused beforehand from one that the program itself turned down.
struct MailFailure {
    const char *name;
    int exitCode;
    bool programThere;
    QString address;
    bool programRuns;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MailFailureTest : public FinishActionsTest, public ::testing::WithParamInterface<MailFailure> {};

TEST_P(MailFailureTest, FailedMailIsLoggedAndNotNamed)
{
    const MailFailure &c = GetParam();
    FakeSendmail sendmail(c.exitCode);
    QTemporaryDir empty;
    // The program is looked up by name in an empty folder and so is not found, whatever is
    // installed on the machine.
    if (!c.programThere)
        actions().setMailer(SystemMail(QStringLiteral("sendmail"), QStringList{empty.path()}));
    FinishActionSettings s;
    s.onFinishSendEmail = true;
    s.onFinishEmailAddress = c.address;
    // The bad links are saved as well, so the expected list is not empty: it shows that the run
    // went through and just the mail phrase is left out.
    s.onFinishSaveBadLinks = true;
    s.onFinishSaveDirectory = outDir();
    actions().setSettings(s);

    // The capture has to exist before the action runs, or the log line is written where the test
    // cannot read it.
    StderrCapture log;
    EXPECT_EQ(crawl.hub.takeAction(VaraZadorirHub::FinishScheduledScan), QStringList{QStringLiteral("Bad links saved")});
    EXPECT_TRUE(log.text().contains(QStringLiteral("error running mail script - ")));
    EXPECT_EQ(sendmail.ran(), c.programRuns);
}

// In the last two cases the program is not started, so their exit code of 0 is never seen. The
// third address has its newline in the middle, followed by a second recipient, and the whole mail
// is dropped instead of being sent to the first address.
INSTANTIATE_TEST_SUITE_P(
    Mail, MailFailureTest,
    ::testing::Values(MailFailure{"program exits with 1", 1, true, QStringLiteral("ops@example.test"), true},
                      MailFailure{"program missing", 0, false, QStringLiteral("ops@example.test"), false},
                      MailFailure{"address adds a recipient", 0, true, QStringLiteral("ops@example.test\nCc: x@evil.test"), false}),
    ByCaseName());

// A box counts when the field it depends on is filled; a filled field without its box does not.
// Bad links and SEO count even without a folder, and the alert does not count by itself. An upload
// needs its server but no sitemap path: the box plus "h" is enough for true.
TEST_F(FinishActionsTest, ActionsSetCountsOnlyActionsWithWhatTheyNeed)
{
    const struct {
        const char *name;
        std::function<void(FinishActionSettings &)> set;
        bool expected;
    } cases[] = {
        {"nothing", [](FinishActionSettings &) {}, false},
        {"alert alone", [](FinishActionSettings &s) { s.onFinishAlert = true; }, false},
        {"bad links without a folder", [](FinishActionSettings &s) { s.onFinishSaveBadLinks = true; }, true},
        {"SEO without a folder", [](FinishActionSettings &s) { s.onFinishSaveSEO = true; }, true},
        {"open without a file", [](FinishActionSettings &s) { s.onFinishOpen = true; }, false},
        {"open a file", [](FinishActionSettings &s) { s.onFinishOpen = true; s.onFinishOpenFile = QStringLiteral("f"); }, true},
        {"summary without a folder", [](FinishActionSettings &s) { s.onFinishSaveSummary = true; }, false},
        {"summary into a folder",
         [](FinishActionSettings &s) { s.onFinishSaveSummary = true; s.onFinishSaveDirectory = QStringLiteral("d"); }, true},
        {"mail without an address", [](FinishActionSettings &s) { s.onFinishSendEmail = true; }, false},
        {"mail", [](FinishActionSettings &s) { s.onFinishSendEmail = true; s.onFinishEmailAddress = QStringLiteral("a@b.test"); }, true},
        {"sitemap to a path",
         [](FinishActionSettings &s) { s.onFinishSaveSitemap = true; s.onFinishSitemapFilepath = QStringLiteral("p"); }, true},
        {"upload without a server", [](FinishActionSettings &s) { s.onFinishFTPSitemap = true; }, false},
        {"upload", [](FinishActionSettings &s) { s.onFinishFTPSitemap = true; s.onFinishSitemapFTPServer = QStringLiteral("h"); }, true},
        {"fields without boxes",
         [](FinishActionSettings &s) { s.onFinishOpenFile = s.onFinishSaveDirectory = s.onFinishEmailAddress = QStringLiteral("x"); },
         false},
    };
    for (const auto &c : cases) {
        // Fresh settings on each pass, so a box ticked by one case does not carry over into the
        // next.
        FinishActionSettings s;
        c.set(s);
        actions().setSettings(s);
        EXPECT_EQ(actions().actionsSet(), c.expected) << c.name;
    }
}

TEST_F(FinishActionsTest, OtherFinishCodesRunNoAction)
{
    FakeSendmail sendmail;
    actions().setSettings(everything());
    for (const qint32 code : {0, 6, 14, 15, 17})
        EXPECT_TRUE(crawl.hub.takeAction(code).isEmpty()) << code;
    // The follow-up after validation is a second way into the actions. With the scheduled code
    // from SetUp still stored it would be allowed to run, so the stored code is changed before the
    // call.
    crawl.hub.setActionWhenFinished(VaraZadorirHub::FinishShowResults);
    actions().takeActionsFollowingValidationFinish();

    // The empty lists above are not enough, since opening a file and alerting run without being
    // named. Every kind of trace is therefore looked at.
    EXPECT_FALSE(sendmail.ran());
    EXPECT_TRUE(QDir(outDir()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(crawl.sitemap.calls.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(FinishActionsTest, WithoutTheSeoSideOnlyTheBadLinksAreSaved)
{
    // The SEO results and the sitemap depend on these two. The bad links file needs neither and is
    // still written.
    crawl.store.setReportSource(nullptr);
    crawl.store.setSitemapService(nullptr);
    FinishActionSettings s = everything();
    s.onFinishSendEmail = false;
    s.onFinishSaveSummary = false;
    actions().setSettings(s);
    StderrCapture log;
    EXPECT_EQ(crawl.hub.takeAction(VaraZadorirHub::FinishScheduledScan), QStringList{QStringLiteral("Bad links saved")});
    const QString text = log.text();
    // Each action that cannot run leaves its own line in the log, as the returned list just omits
    // it.
    for (const char *what : {"Sitemap saving not available", "Sitemap upload not available", "SEO results not available"})
        EXPECT_TRUE(text.contains(QLatin1String(what))) << what;
}

TEST_F(FinishActionsTest, SummaryFileNameFollowsTheTypedAddress)
{
    const struct {
        QString typed;
        int format;
        QString pattern;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1/shop"), 0, QStringLiteral("^127-0-0-1-shop-\\d{12}-summary\\.html$")},
        {QStringLiteral("https://127.0.0.1/a b"), 1, QStringLiteral("^https---127-0-0-1-a-b-\\d{12}-summary\\.pdf$")},
        {QStringLiteral("http:/"), 0, QStringLiteral("^http---\\d{12}-summary\\.html$")},
    };
    FinishActionSettings s;
    s.onFinishSaveSummary = true;
    s.onFinishSaveDirectory = outDir();
    for (const auto &c : cases) {
        // This removes the folder itself, so it is made again. A summary left from the previous
        // case would raise the count below to two.
        QDir(outDir()).removeRecursively();
        QDir().mkpath(outDir());
        crawl.hub.setUrlField(c.typed);
        s.summaryFormat = c.format;
        actions().setSettings(s);
        EXPECT_EQ(actions().takeScheduledScanActions(), QStringList{QStringLiteral("Summary report saved")});
        const QStringList names = QDir(outDir()).entryList({QStringLiteral("*summary*")}, QDir::Files);
        ASSERT_EQ(names.size(), 1) << c.typed.toStdString();
        EXPECT_TRUE(QRegularExpression(c.pattern).match(names.first()).hasMatch()) << names.first().toStdString();
    }
}

// While pages are validated the summary and the alert wait, then come once.
TEST_F(FinishActionsTest, SummaryAndAlertWaitForValidation)
{
    FinishActionSettings s;
    s.onFinishSaveSummary = true;
    s.onFinishSaveDirectory = outDir();
    s.onFinishAlert = true;
    actions().setSettings(s);
    // With this set before the finish, takeAction() holds back the summary and the alert and names
    // nothing.
    crawl.store.setValidationKickedOff(true);

    EXPECT_TRUE(crawl.hub.takeAction(VaraZadorirHub::FinishScheduledScan).isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(outFile(QStringLiteral("-summary.html")).isEmpty());

    // Drops whatever the finish itself recorded, so the last check sees just the calls made after
    // validation.
    tabView.calls.clear();
    actions().validationIsFinished();
    EXPECT_TRUE(alerts.isEmpty());  // queued, not run at once
    // validationIsFinished() only queues the work; running the event loop is what carries it out.
    QCoreApplication::processEvents();
    EXPECT_FALSE(outFile(QStringLiteral("-summary.html")).isEmpty());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Finished Scan"));
    EXPECT_EQ(tabView.calls, QStringList{QStringLiteral("showResultsChoice")});

    // Once the crawl is marked unfinished, another end of validation must not bring a second
    // alert.
    crawl.hub.setCrawlFinished(false);
    actions().validationIsFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.size(), 1);
}

} // namespace
