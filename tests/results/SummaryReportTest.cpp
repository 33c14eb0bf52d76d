/*
 * Checks the summary report as HTML and as PDF, and the commands that ask where to save it. A test
 * fills the crawl, marks it as finished, calls the save and reads back what was written. HTML is
 * compared as text, and PDFs are opened with Poppler and examined for page size, text and chart
 * colour. The command tests set the panel's answer first and then look at the panels, alerts and
 * opened addresses that the fixtures noted.
 */
#include "CaseName.h"
#include "ReportFixture.h"
#include "StderrCapture.h"
#include "SummaryReport.h"

#include <poppler-qt6.h>

#include <QRegularExpression>

#include <memory>

namespace {

class SummaryReportTest : public ReportTest {
protected:
    ReportCrawl crawl;
    SummaryReport &summary() { return crawl.side.summaryReport(); }
};

const QString kStyle = QStringLiteral("<style>p{color:#333}</style>");
// The plain "&" has to come out unchanged: the custom header goes into the page as it stands,
// unlike crawled values, which are escaped. It also brings the opening body tag.
const QString kHeader = QStringLiteral("<body><div class=\"brand\">Acme & Co</div>");

// Builds the page expected for smallCrawl with the spelling box on: three records, two of them
// pages, one link bad. The call to arg belongs to the last literal alone, so a percent sign in the
// style or header would not be taken for a marker. The image names are passed in because they
// contain the minute of the save.
QString expectedSummary(const QString &pie, const QString &radar)
{
    return QStringLiteral("<html><head><title>Summary report for website</title><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=UTF-8\" /></head>\n") +
           kStyle + u'\n' + kHeader + u'\n' +
           QStringLiteral("<p>Scan of <a href = \"http://127.0.0.1/\">http://127.0.0.1/</a> started at 18 Dec 2026 "
                          "12:00:00</p>\n"
                          "<h1>Bad links</h1>\n<img src = %1 style = \"width:100px;height:100px;\">\n"
                          "<p>3 links checked on 2 page(s), 1 bad</p>\n"
                          "<h1>SEO checks</h1>\n<img src = %2 style = \"width:100px;height:100px;\"><br>\n"
                          "<p>2 pages without title<br>2 pages without description<br>2 pages with possible duplicates<br></p>"
                          "<h1>Spelling</h1>\n<p>2 page(s) included, 1 with spelling issues</p>\n"
                          "</body></html>")
               .arg(pie, radar);
}

TEST_F(SummaryReportTest, HtmlPageAndImagesReachTheDestination)
{
    defaults.set(QStringLiteral("CustomReportHTMLStyles"), kStyle);
    defaults.set(QStringLiteral("CustomReportHTMLHeader"), kHeader);
    crawl.controls.setValue(CrawlControl::checkSpelling, 1);
    crawl.smallCrawl();
    const QString destination = pathIn(QStringLiteral("out/summary.html"));
    QDir().mkpath(pathIn(QStringLiteral("out")));

    ASSERT_TRUE(summary().saveCustomSummaryReportTo(destination, SummaryReport::Html));

    // The page refers to the images by these dated names, so they are read from the temp folder
    // before the expected text can be built.
    const QString pie = tempFileStartingWith(QStringLiteral("linksPieChart-"));
    const QString radar = tempFileStartingWith(QStringLiteral("seoRadarChart-"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^linksPieChart-\\d{12}\\.png$")).match(pie).hasMatch()) << pie.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^seoRadarChart-\\d{12}\\.png$")).match(radar).hasMatch()) << radar.toStdString();
    EXPECT_EQ(readText(destination).toStdString(), expectedSummary(pie, radar).toStdString());
    for (const QString &image : {pie, radar}) {
        // The page names its images without a folder, so they must lie beside it to be shown.
        QFile copy(pathIn(QStringLiteral("out/") + image));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << image.toStdString();
        EXPECT_TRUE(copy.readAll().startsWith("\x89PNG"));
    }
}

struct EscapeCase {
    const char *name;
    QString url;
    QString timestamp;
    QString introduction;
};

// The parameter comes in through WithParamInterface because the fixture already derives from the
// Test class; TestWithParam would bring in a second one.
class SummaryEscapeTest : public SummaryReportTest, public ::testing::WithParamInterface<EscapeCase> {};

// Crawled values cannot open an element or leave their attribute; only web addresses become links.
TEST_P(SummaryEscapeTest, CrawledValuesAreEscaped)
{
    const EscapeCase &c = GetParam();
    // The introduction takes both its address and its start time from the first record, so one
    // record is enough to try either.
    crawl.addRecord(c.url, QStringLiteral("200 OK"), true)->setTimestamp(c.timestamp);
    crawl.finish();
    const QString destination = pathIn(QStringLiteral("summary.html"));
    ASSERT_TRUE(summary().saveCustomSummaryReportTo(destination, SummaryReport::Html));
    const QString page = readText(destination);
    EXPECT_TRUE(page.contains(c.introduction)) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("<script"))) << page.toStdString();
}

// In the first case a raw quote would end the href attribute and let the script element follow. It
// is therefore expected as "&quot;" twice, in the attribute and in the visible text.
INSTANTIATE_TEST_SUITE_P(
    Hostile, SummaryEscapeTest,
    ::testing::Values(
        EscapeCase{"quote and script in the address", QStringLiteral("http://127.0.0.1/a\"><script>x()</script>"),
                   QStringLiteral("today"),
                   QStringLiteral("<p>Scan of <a href = \"http://127.0.0.1/a&quot;&gt;&lt;script&gt;x()&lt;/script&gt;\">"
                                  "http://127.0.0.1/a&quot;&gt;&lt;script&gt;x()&lt;/script&gt;</a> started at today</p>")},
        EscapeCase{"markup in the time stamp", QStringLiteral("http://127.0.0.1/"),
                   QStringLiteral("<script>x()</script> & more"),
                   QStringLiteral("started at &lt;script&gt;x()&lt;/script&gt; &amp; more</p>")},
        EscapeCase{"script address is no link", QStringLiteral("javascript:alert(1)"), QStringLiteral("now"),
                   QStringLiteral("<p>Scan of javascript:alert(1) started at now</p>")}),
    ByCaseName());

// Traced for the first case: of three lines the middle one contains "not checked" and is dropped,
// and the other two each get their "<br>". If no line is left, the paragraph stays but is empty.
TEST(SummaryParagraph, NotCheckedLinesAreDroppedAndEachKeptLineEndsInABreak)
{
    const struct {
        QString summary;
        QString paragraph;
    } cases[] = {
        {QStringLiteral("3 pages without title\nkeyword density not checked\n2 pages with thin content\n"),
         QStringLiteral("<p>3 pages without title<br>2 pages with thin content<br></p>")},
        {QString(), QStringLiteral("<p></p>")},
        {QStringLiteral("images not checked\n"), QStringLiteral("<p></p>")},
        {QStringLiteral("1 page <b>odd</b>\n"), QStringLiteral("<p>1 page &lt;b&gt;odd&lt;/b&gt;<br></p>")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SummaryReport::summaryParagraph(c.summary).toStdString(), c.paragraph.toStdString());
}

TEST_F(SummaryReportTest, SpellingSectionFollowsTheCheckBoxes)
{
    const struct {
        int spelling;
        int grammar;
        // An empty text is contained in every page, so the first row tests only that the heading
        // is absent.
        QString present;
        // The first row leaves out the closing tag so that it matches both forms of the heading.
        // The last row includes it, so that "Spelling &amp; grammar" does not count as the plain
        // one.
        QString absent;
    } cases[] = {
        {0, 1, QString(), QStringLiteral("<h1>Spelling")},
        {1, 0, QStringLiteral("<h1>Spelling</h1>"), QStringLiteral("grammar issues")},
        {1, 1, QStringLiteral("<h1>Spelling &amp; grammar</h1>"), QStringLiteral("<h1>Spelling</h1>")},
    };
    crawl.smallCrawl();
    for (const auto &c : cases) {
        crawl.controls.setValue(CrawlControl::checkSpelling, c.spelling);
        crawl.controls.setValue(CrawlControl::checkGrammar, c.grammar);
        // Calls the page builder directly, so no file is written. The boxes are changed after the
        // crawl has finished, so they must be read anew on each call.
        const QString page = summary().pageRest(QStringLiteral("radar.png"));
        EXPECT_TRUE(page.contains(c.present)) << c.spelling << c.grammar;
        EXPECT_FALSE(page.contains(c.absent)) << c.spelling << c.grammar;
        EXPECT_TRUE(page.endsWith(QStringLiteral("</body></html>")));
    }
}

TEST_F(SummaryReportTest, NothingIsWrittenBeforeTheCrawlHasFinished)
{
    // The record is added without calling finish, so the finished flag is still off.
    crawl.addRecord(QStringLiteral("http://127.0.0.1/"), QStringLiteral("200 OK"), true);
    const QString destination = pathIn(QStringLiteral("summary.html"));
    StderrCapture log;
    EXPECT_FALSE(summary().saveCustomSummaryReportTo(destination, SummaryReport::Html));
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("didn't create summary report because method called before crawl had finished")));
    EXPECT_FALSE(QFile::exists(destination));
    // The page in the temp folder must be missing too, which means that the refusal has to come
    // before any writing.
    EXPECT_FALSE(QFile::exists(pathIn(QStringLiteral("temp/full_report.html"))));
}

// Good links deleted at the end and none bad: no first record, and still a whole page.
TEST_F(SummaryReportTest, EmptyCrawlGivesAPageNamingTheTypedAddress)
{
    crawl.finish();
    const QString destination = pathIn(QStringLiteral("summary.html"));
    ASSERT_TRUE(summary().saveCustomSummaryReportTo(destination, SummaryReport::Html));
    const QString page = readText(destination);
    // With no record there is no time stamp, so "started at" is left out, and the address is the
    // one typed into the URL field.
    EXPECT_TRUE(page.contains(QStringLiteral("<p>Scan of <a href = \"http://127.0.0.1/\">http://127.0.0.1/</a></p>\n")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<p>0 links checked on 0 page(s), 0 bad</p>")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("</body></html>")));
}

TEST_F(SummaryReportTest, HtmlReplacesTheOldPageButKeepsImagesOfTheSameName)
{
    crawl.smallCrawl();
    const QString destination = pathIn(QStringLiteral("summary.html"));
    ASSERT_TRUE(twDataSource::writeTextFile(destination, QStringLiteral("old page")));
    ASSERT_TRUE(summary().saveCustomSummaryReportTo(destination, SummaryReport::Html));
    // Look this up before the second save: if the minute turns, two names match and the helper
    // answers an empty one.
    const QString pie = tempFileStartingWith(QStringLiteral("linksPieChart-"));
    // Other content under the image's name shows whether the second save overwrites it.
    ASSERT_TRUE(twDataSource::writeTextFile(pathIn(pie), QStringLiteral("older image")));

    ASSERT_TRUE(summary().saveCustomSummaryReportTo(destination, SummaryReport::Html));
    EXPECT_TRUE(readText(destination).startsWith(QStringLiteral("<html>")));
    // A second summary in the same minute names its image alike, and the one beside the page stays;
    // in a later minute the new image has a name of its own.
    EXPECT_EQ(readText(pathIn(pie)), QStringLiteral("older image"));
}

// The PDF is read back by an independent reader: its pages, their size and the text on them.
TEST_F(SummaryReportTest, PdfHasA4PagesHoldingTheReportText)
{
    crawl.controls.setValue(CrawlControl::checkSpelling, 1);
    crawl.smallCrawl();
    // A long list of summary lines needs more than one page.
    defaults.set(QStringLiteral("CustomReportHTMLHeader"), QStringLiteral("<p>line</p>").repeated(120));
    const QString pdf = pathIn(QStringLiteral("summary.pdf"));
    ASSERT_TRUE(summary().saveCustomSummaryReportTo(pdf, SummaryReport::Pdf));

    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
    ASSERT_TRUE(document);
    ASSERT_GE(document->numPages(), 2);
    QString text;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        ASSERT_TRUE(page);
        // A4 is 210 by 297 mm. At 72 points to the inch that makes about 595.3 by 841.9 points, so
        // a tolerance of 1 covers the rounding.
        EXPECT_NEAR(page->pageSizeF().width(), 595.0, 1.0);
        EXPECT_NEAR(page->pageSizeF().height(), 842.0, 1.0);
        // A null rectangle asks Poppler for the text of the whole page.
        text += page->text(QRectF()) + u'\n';
    }
    // The pie chart image beside the page was found: its red slice is printed.
    bool red = false;
    for (int i = 0; i < document->numPages() && !red; ++i) {
        // At 72 dots per inch one pixel is one point, which keeps the image small while the slice
        // still covers many pixels.
        const QImage image = document->page(i)->renderToImage(72.0, 72.0);
        for (int y = 0; y < image.height() && !red; ++y) {
            for (int x = 0; x < image.width() && !red; ++x) {
                const QColor colour = image.pixelColor(x, y);
                // The limits leave room for slightly altered colours. White fails on green and
                // blue, black text on red.
                red = colour.red() > 200 && colour.green() < 60 && colour.blue() < 60;
            }
        }
    }
    EXPECT_TRUE(red);
    // simplified() turns line breaks and runs of spaces into single spaces, so a phrase that the
    // layout has wrapped is still found.
    for (const char *expected : {"Scan of http://127.0.0.1/ started at 18 Dec 2026", "Bad links",
                                 "3 links checked on 2 page(s), 1 bad", "SEO checks", "2 pages without title",
                                 "1 with spelling issues"})
        EXPECT_TRUE(text.simplified().contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(SummaryReportTest, PdfToAnUnwritablePlaceFailsAndSaysSo)
{
    crawl.smallCrawl();
    StderrCapture log;
    // The folder "missing" was never made, so the PDF file cannot be created there.
    EXPECT_FALSE(summary().saveCustomSummaryReportTo(pathIn(QStringLiteral("missing/summary.pdf")), SummaryReport::Pdf));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Summary report PDF print operation not successful")));
}

TEST_F(SummaryReportTest, ReportSheetWritesThePdfWhereAskedAndOffersToOpenIt)
{
    crawl.smallCrawl();
    panelAnswer = pathIn(QStringLiteral("chosen.pdf"));
    // The argument 1 asks for the PDF; 0 asks for HTML and brings up a folder panel instead of a
    // save panel.
    summary().saveSummaryReportMenuItem(1);

    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].kind, FilePanelRequest::Kind::Save);
    EXPECT_EQ(panels[0].title, QStringLiteral("Choose location and filename for summary report"));
    EXPECT_EQ(panels[0].prompt, QStringLiteral("Save"));
    EXPECT_EQ(panels[0].extensions, QStringList{QStringLiteral("pdf")});
    // Poppler gives a null pointer for a file it cannot open as a PDF, so any document at all
    // proves that a readable one was written.
    EXPECT_TRUE(Poppler::Document::load(panelAnswer));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Summary report saved"));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Summary report saved as ") + panelAnswer);
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Open"), QStringLiteral("OK")}));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(panelAnswer)});  // the test answers "Open"
}

TEST_F(SummaryReportTest, ReportSheetWritesHtmlIntoANewDatedFolder)
{
    crawl.smallCrawl();
    // For HTML the answer is a parent folder, in which the command makes its own dated one.
    panelAnswer = work.path();
    summary().saveSummaryReportMenuItem(0);

    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].kind, FilePanelRequest::Kind::ChooseFolder);
    EXPECT_EQ(panels[0].title, QStringLiteral("Choose location for summary report"));
    EXPECT_EQ(panels[0].prompt, QStringLiteral("Choose directory"));
    const QStringList folders = QDir(work.path()).entryList({QStringLiteral("Corvexa summary report *")}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Corvexa summary report \\d{12}$")).match(folders[0]).hasMatch());
    const QString folder = pathIn(folders[0]);
    EXPECT_TRUE(readText(folder + QStringLiteral("/summary.html")).startsWith(QStringLiteral("<html>")));
    // The pie chart and the radar chart.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 2);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Summary report saved to ") + folder);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
}

TEST_F(SummaryReportTest, MenuItemsSaveWhereThePanelSays)
{
    crawl.smallCrawl();
    const struct {
        // The call below needs its outer brackets, because a function call binds tighter than
        // ".*".
        void (SummaryReport::*item)();
        QString extension;
        // The first bytes of each format show that the file holds what its extension says.
        QByteArray start;
    } cases[] = {
        {&SummaryReport::saveSummaryPDFReportMenuItem, QStringLiteral("pdf"), "%PDF"},
        {&SummaryReport::saveSummaryHTMLReportMenuItem, QStringLiteral("html"), "<html>"},
    };
    for (const auto &c : cases) {
        panels.clear();
        panelAnswer = pathIn(QStringLiteral("menu.") + c.extension);
        (summary().*c.item)();
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(panels[0].kind, FilePanelRequest::Kind::Save);
        EXPECT_EQ(panels[0].extensions, QStringList{c.extension});
        QFile file(panelAnswer);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(c.start)) << c.extension.toStdString();
    }
    // Unlike the report sheet, these two commands finish without a message.
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(SummaryReportTest, ReportSheetCancelledOrWithoutANameWritesNothing)
{
    crawl.smallCrawl();
    int beeps = 0;
    UserInteraction::setBeepHandler([&beeps] { ++beeps; });
    // The null answer is a cancelled panel. The other is a path that ends in a slash and so has no
    // file name.
    for (const QString &answer : {QString(), work.path() + QLatin1Char('/')}) {
        panelAnswer = answer;
        summary().saveSummaryReportMenuItem(1);
    }
    // The handler refers to the local counter, so it has to be removed before the test returns.
    UserInteraction::setBeepHandler(nullptr);
    // The two answers together give a single beep, so only one of them is signalled.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(QDir(work.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
}

} // namespace
