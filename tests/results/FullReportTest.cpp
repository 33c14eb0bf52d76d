/*
 * Checks the full report in its two forms: one HTML page written to the temp folder, and a dated
 * folder holding a summary, CSV files and charts. A test adds records to the crawl, finishes it,
 * sets the controls and calls FullReport, then reads back the files, the alerts and the calls
 * recorded by the report source. The crawl must be finished first, otherwise the report stops with
 * an alert. The last tests cover the counts and the data-available queries on the same hub.
 */
#include "CaseName.h"
#include "FullReport.h"
#include "HubReportQueries.h"
#include "ReportFixture.h"
#include "SummaryReport.h"

#include <QRegularExpression>

namespace {

class FullReportTest : public ReportTest {
protected:
    ReportCrawl crawl;
    FullReport &full() { return crawl.side.fullReport(); }

    // The one folder made under the work folder for a full report.
    QString reportFolder() const
    {
        const QStringList folders = QDir(work.path()).entryList({QStringLiteral("Corvexa full report *")}, QDir::Dirs);
        // Empty for none and for several, so a caller has to check the result before building
        // paths from it.
        return folders.size() == 1 ? pathIn(folders.first()) : QString();
    }
};

// The exact page for smallCrawl(), spaces included, so a change in the generated markup has to be
// made here too. Every second row has the "alt" class; its class value is quoted because it holds
// two names, while a single name stands bare. The two good links have an empty "On page" cell, and
// the bad one names the page it was found on.
const QString kPage = QStringLiteral(
    "<style> table{padding:2px;margin:2px;border:none; font-family:monospace;text-align:left} th{background:#eee;} "
    "td{height:1em;white-space:nowrap;max-width:400px;overflow:hidden;} td.alt{background:#f0f0ff;} "
    "p{font-family:arial,sans-serif;}</style>\n"
    "<p>Crawl of <a href = \"http://127.0.0.1/\">http://127.0.0.1/</a> started at 18 Dec 2026 12:00:00</p>\n"
    "<h1>Links</h1>\n<p>3 links checked on 2 page(s), 1 bad</p>"
    "<table><tr><th class = linkurl>URL</th><th class = status>Status</th><th class = linkpagetitle>Title</th>"
    "<th class = onpageurl>On page</th></tr>"
    "<tr><td class = linkurl ><a href = \"http://127.0.0.1/\" >http://127.0.0.1/</a></td><td class = status >200 OK</td>"
    "<td class = linkpagetitle ></td><td class = onpageurl ></td></tr>"
    "<tr><td class = \"linkurl alt\" ><a href = \"http://127.0.0.1/about\" >http://127.0.0.1/about</a></td>"
    "<td class = \"status alt\" >200 OK</td><td class = \"linkpagetitle alt\" ></td><td class = \"onpageurl alt\" ></td></tr>"
    "<tr><td class = linkurl ><a href = \"http://127.0.0.1/gone\" >http://127.0.0.1/gone</a></td>"
    "<td class = status >404 Not Found</td><td class = linkpagetitle ></td>"
    "<td class = onpageurl ><a href = \"http://127.0.0.1/\" >http://127.0.0.1/</a></td></tr></table><br />\n");
// Follows directly after the link table when the SEO box is on.
const QString kSeoSection = QStringLiteral("<h1>SEO</h1>\n<p>seo table</p>\n");

TEST_F(FullReportTest, InWindowPageHoldsStyleLinkTableAndSeoSection)
{
    crawl.smallCrawl();
    // The pass with SEO comes first. The second pass writes to the same path and must leave the
    // shorter page alone, which shows that the file is replaced and not appended to.
    for (const int seo : {1, 0}) {
        crawl.controls.setValue(CrawlControl::SEOEnabledCheckBox, seo);
        const std::optional<QString> path = full().generateFullReport();
        ASSERT_TRUE(path);
        EXPECT_EQ(*path, pathIn(QStringLiteral("temp/full_report.html")));
        EXPECT_EQ(readText(*path).toStdString(), (kPage + (seo ? kSeoSection : QString())).toStdString());
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(FullReportTest, LinkTableEscapesHostileTitlesAndAddresses)
{
    // The quote and bracket in the address would end the href attribute, and the title would close
    // its table cell, if either were written as it stands.
    crawl.addRecord(QStringLiteral("http://127.0.0.1/\"><img src=x onerror=y()>"), QStringLiteral("200 OK"), true)
        ->setLinkPageTitle(QStringLiteral("</td><script>steal()</script>"));
    crawl.addRecord(QStringLiteral("javascript:steal()"), QStringLiteral("200 OK"), false);
    crawl.finish();
    const std::optional<QString> path = full().generateFullReport();
    ASSERT_TRUE(path);
    const QString page = readText(*path);
    EXPECT_FALSE(page.contains(QStringLiteral("<script")));
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    // Finding the escaped title shows that it was written out, not merely dropped, which the two
    // checks above would also accept.
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;/td&gt;&lt;script&gt;steal()&lt;/script&gt;")));
    // The address may still appear as text; it must not become the target of a link.
    EXPECT_FALSE(page.contains(QStringLiteral("href = \"javascript:")));
}

TEST_F(FullReportTest, UnfinishedCrawlGetsCantContinue)
{
    // finish() is left out here, and that alone is what makes the report refuse.
    crawl.addRecord(QStringLiteral("http://127.0.0.1/"), QStringLiteral("200 OK"), true);
    EXPECT_FALSE(full().generateFullReport());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Can't continue"));
    EXPECT_TRUE(alerts[0].message.startsWith(QStringLiteral("The crawl doesn't appear to have finished")));
    EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
    // The refusal comes before anything is written, so no partial page is left behind.
    EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("temp/full_report.html"))));
}

// One size of crawl and what should come of it. answer is used only if the question is put, asked
// says whether it should be, and written whether a path is returned.
struct LargeCase {
    const char *name;
    int records;
    bool badOnly;
    int answer;  // 0 "Cancel", 1 "Continue"
    bool asked;
    bool written;
};

class LargeReportTest : public FullReportTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargeReportTest, AsksAboveTheLimitWithAllLinksShown)
{
    const LargeCase &c = GetParam();
    for (int i = 0; i < c.records; ++i)
        crawl.addRecord(QStringLiteral("http://127.0.0.1/p%1").arg(i), QStringLiteral("200 OK"), false);
    crawl.finish();
    // With good links hidden the table stays short however many records there are, so the same
    // 5001 records then bring no question.
    crawl.controls.setValue(CrawlControl::showHideGoodLinksCheckBox, c.badOnly ? 1 : 0);
    // The handler answers with the case's own button, and still stores the request because the
    // checks below count and read it.
    UserInteraction::setAlertHandler([&](const AlertRequest &request) {
        alerts.append(request);
        return c.answer;
    });

    EXPECT_EQ(full().generateFullReport().has_value(), c.written);
    ASSERT_EQ(alerts.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(alerts[0].title, QStringLiteral("Large report"));
        EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Continue")}));
    }
}

// The limit lies between 5000, which is written without a question, and 5001, which is not. The
// cases without a question carry the answer 0, Cancel, so a question put by mistake would also
// cost them their report.
INSTANTIATE_TEST_SUITE_P(Threshold, LargeReportTest,
                         ::testing::Values(LargeCase{"5000 all shown", 5000, false, 0, false, true},
                                           LargeCase{"5001 all shown cancelled", 5001, false, 0, true, false},
                                           LargeCase{"5001 all shown continued", 5001, false, 1, true, true},
                                           LargeCase{"5001 bad links only", 5001, true, 0, false, true}),
                         ByCaseName());

TEST_F(FullReportTest, ReportFolderHoldsEveryFileInOrder)
{
    const QStringList csvNames = {
        QStringLiteral("bad-links.csv"), QStringLiteral("SEO-full.csv"),
        QStringLiteral("pages-possible-duplicates.csv"), QStringLiteral("duplicate-titles.csv"),
        QStringLiteral("duplicate-descriptions.csv"), QStringLiteral("many-links.csv"),
        QStringLiteral("short-long-description.csv"), QStringLiteral("long-title.csv"),
        QStringLiteral("keyword-stuffed.csv"), QStringLiteral("thin-content.csv"), QStringLiteral("deep-content.csv"),
        QStringLiteral("images-without-alt.csv"), QStringLiteral("spelling-by-word.csv")};
    crawl.smallCrawl();
    // keyword-stuffed.csv is part of the folder only while keywords are counted.
    crawl.controls.setValue(CrawlControl::countKeywords, 1);
    // The chosen directory is the parent; the dated report folder is made inside it.
    panelAnswer = work.path();
    full().saveFullHTMLReportMenuItem();

    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].title, QStringLiteral("Choose location for full report"));
    EXPECT_EQ(panels[0].prompt, QStringLiteral("Choose directory"));
    const QString folder = reportFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Corvexa full report \\d{12}$")).match(folder).hasMatch());
    // Format 0 names the summary summary.html, and the list gives the files in the order they are
    // written.
    EXPECT_EQ(full().reportFileNames(0), QStringList{QStringLiteral("summary.html")} + csvNames);
    for (const QString &name : full().reportFileNames(0))
        EXPECT_TRUE(QFile::exists(folder + u'/' + name)) << name.toStdString();
    // The two images are extra files that the name list does not mention.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 2);
    // The numbers follow the order of the files, not their own. bad-links.csv asks the source for
    // nothing, so the twelve calls match the twelve names after it: SEO-full.csv is filter 0, and
    // many-links.csv, the fifth of them, is filter 4, as its content confirms below.
    EXPECT_EQ(crawl.source.calls,
              (QStringList{QStringLiteral("filter 0"), QStringLiteral("filter 2"), QStringLiteral("filter 6"),
                           QStringLiteral("filter 9"), QStringLiteral("filter 4"), QStringLiteral("filter 5"),
                           QStringLiteral("filter 8"), QStringLiteral("filter 10"), QStringLiteral("filter 11"),
                           QStringLiteral("filter 13"), QStringLiteral("images"), QStringLiteral("spelling")}));
    EXPECT_EQ(readText(folder + QStringLiteral("/bad-links.csv")).toStdString(),
              "\"URL\",\"Status\",\"Link text\",\"On page\"\n"
              "\"http://127.0.0.1/gone\",\"404 Not Found\",\"Gone\",\"http://127.0.0.1/\"\n");
    EXPECT_EQ(readText(folder + QStringLiteral("/many-links.csv")), QStringLiteral("filter,4\n"));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Full report saved"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Full report saved to ") + folder);
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Take me there"), QStringLiteral("OK")}));
    // The alert was answered with its first button, "Take me there", so the folder is opened.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

TEST_F(FullReportTest, FolderLeavesOutWhatIsNotThere)
{
    crawl.smallCrawl();
    // The first case turns keyword counting off and checks just that its file is missing, which is
    // what the empty expected list stands for. In the second the source answers nothing, so only
    // the summary and the bad links remain, as these do not come from it. Format 1 makes the
    // summary a PDF.
    const struct {
        bool keywords;
        bool producersAnswer;
        QStringList expected;
    } cases[] = {
        {false, true, {}},
        {true, false, {QStringLiteral("summary.pdf"), QStringLiteral("bad-links.csv")}},
    };
    for (const auto &c : cases) {
        crawl.controls.setValue(CrawlControl::countKeywords, c.keywords ? 1 : 0);
        crawl.source.answerNothing = !c.producersAnswer;
        // Each case gets its own folder, out-0 or out-1, so the file count below is not mixed with
        // that of the other.
        const QString folder = pathIn(QStringLiteral("out-%1").arg(c.keywords));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList written = full().writeReportFolder(folder, 1);
        EXPECT_EQ(written.contains(QStringLiteral("keyword-stuffed.csv")), c.keywords && c.producersAnswer);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(written, c.expected);
        }
        // Each name returned stands for one file. With a PDF summary there are no separate images,
        // unlike in the HTML folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), written.size());
    }
}

TEST_F(FullReportTest, SecondFolderInTheSameMinuteCannotBeMade)
{
    crawl.smallCrawl();
    panelAnswer = work.path();
    const QString name = QStringLiteral("Corvexa full report ") + SummaryReport::uniqueStringUsingDateAndTime();
    // The time in the name goes down to the minute, so a folder made now takes the name that the
    // report will want within the same minute.
    ASSERT_TRUE(QDir(work.path()).mkdir(name));
    full().saveFullPDFReportMenuItem();
    // Unless the minute turned in between, the folder is taken.
    if (QDir(work.path()).entryList({QStringLiteral("Corvexa full report *")}, QDir::Dirs).size() == 1) {
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].title, QStringLiteral("Unable to make full report"));
        EXPECT_EQ(alerts[0].message, QStringLiteral("Unable to create directory ") + pathIn(name));
        EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
        // The folder that was already there must stay as it was, with no report files put into it.
        EXPECT_TRUE(QDir(pathIn(name)).isEmpty());
    }
}

TEST_F(FullReportTest, ShortSummaryAndCounts)
{
    // Records 0 to 39 are pages, which gives 40, and 113 to 119 are marked bad, which gives 7. The
    // link count takes in the pages as well, so it is 120 and not 80.
    for (int i = 0; i < 120; ++i) {
        const VaraZadorirUrl::Ptr record =
            crawl.addRecord(QStringLiteral("http://127.0.0.1/p%1").arg(i), QStringLiteral("200 OK"), i < 40);
        record->setIsInBadCollection(i >= 113);
    }
    crawl.finish();
    const QString summary = HubReportQueries::getShortSummary(crawl.hub);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("40 page(s) scanned\n"))) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral("\n120 links checked, 7 bad\n"))) << summary.toStdString();
    EXPECT_EQ(HubReportQueries::getCount(crawl.hub), 120);
    EXPECT_EQ(HubReportQueries::getPagesCount(crawl.hub), 40);
    EXPECT_EQ(HubReportQueries::getBadCollectionCount(crawl.hub), 7);
}

TEST_F(FullReportTest, DataAvailableOnlyForTheSiteHeld)
{
    crawl.smallCrawl();
    // Spelling is asked about below as well, so the store is given one word tied to the first
    // record.
    crawl.store.addWords({QStringLiteral("teh")}, crawl.hub.getnthRecord(0));
    for (const auto &[site, expected] : {std::pair{QStringLiteral("site-1"), true}, std::pair{QStringLiteral("site-2"), false}}) {
        EXPECT_EQ(HubReportQueries::dataAvailableForLinks(crawl.hub, site), expected);
        EXPECT_EQ(HubReportQueries::dataAvailableForSEO(crawl.hub, site), expected);
        EXPECT_EQ(HubReportQueries::dataAvailableForSpelling(crawl.hub, site), expected);
    }
    crawl.hub.clear();
    // The id is set again after clearing, so the false answer comes from the lack of records and
    // not from an id that no longer matches.
    crawl.hub.setDataBelongsToID(QStringLiteral("site-1"));
    EXPECT_FALSE(HubReportQueries::dataAvailableForLinks(crawl.hub, QStringLiteral("site-1")));
}

} // namespace
