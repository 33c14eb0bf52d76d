/*
 * Builds the summary report as an HTML page with two chart images in the work folder, then copies
 * all three to the destination or prints the page to a PDF. The menu and sheet functions choose a
 * path and lead to saveCustomSummaryReportTo(), which refuses to run before the crawl has
 * finished. The page is written in two parts, and the images come last because reading the SEO
 * summary refills the radar chart. The page names its images without a folder, so page and images
 * must lie side by side.
 */
#include "SummaryReport.h"

#include "AtomicFile.h"
#include "CrawlControls.h"
#include "Log.h"
#include "PieChart.h"
#include "RadarChart.h"
#include "ReportPdf.h"
#include "ReportText.h"
#include "SEOManager.h"
#include "SEOReportSource.h"
#include "TWPieChartView.h"
#include "UrlOpener.h"
#include "UserDefaults.h"
#include "UserInteraction.h"
#include "VaraZadorirHub.h"
#include "WorkFolder.h"
#include "twDataSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// A fixed name, so each report replaces the work page of the one before.
const QString kPageName = QStringLiteral("full_report.html");

// Only state 1 counts as on; any other state, or a hub without controls, counts as off.
bool controlOn(const VaraZadorirHub &hub, CrawlControl control)
{
    return hub.getControls() && hub.getControls()->state(control) == 1;
}

void logCopyFailure(const QString &from, const QString &to)
{
    hsLog(1, QStringLiteral("unsuccessful copying %1 to %2").arg(from, to));
}

} // namespace

SummaryReport::SummaryReport(VaraZadorirHub &hub) : hub(hub) {}

QString SummaryReport::uniqueStringUsingDateAndTime()
{
    return ReportText::timeStamp();
}

// Empty when there is no work folder, so that no path at the file system's root is answered.
QString SummaryReport::workPagePath()
{
    const QString temp = WorkFolder::temp();
    return temp.isEmpty() ? QString() : temp + QLatin1Char('/') + kPageName;
}

// Adds the text as UTF-8, the encoding the page declares. A write that takes fewer bytes than
// given is a failure too.
Result<void> SummaryReport::append(const QString &text, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return Failure{QStringLiteral("Could not open %1: %2").arg(path, file.errorString())};
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return Failure{QStringLiteral("Could not write to %1: %2").arg(path, file.errorString())};
    return {};
}

// Leaves body and html open; pageRest() writes the closing tags, so the page is complete only
// after both.
QString SummaryReport::pageOpening(const QString &pieImageName) const
{
    UserDefaults &defaults = UserDefaults::standard();
    QString page = QStringLiteral("<html><head><title>Summary report for website</title><meta http-equiv=\"Content-Type\" "
                                  "content=\"text/html; charset=UTF-8\" /></head>\n");
    // The user's own HTML, as they stored it.
    page += defaults.stringForKey(QStringLiteral("CustomReportHTMLStyles")) + QLatin1Char('\n');
    page += defaults.stringForKey(QStringLiteral("CustomReportHTMLHeader")) + QLatin1Char('\n');
    page += ReportText::introduction(hub, QStringLiteral("Scan")) + QLatin1Char('\n');
    // Keep the style attribute in this form: ReportPdf looks for it and turns it into width="100"
    // height="100", since the PDF's text layout sizes images by attributes only.
    page += QStringLiteral("<h1>Bad links</h1>\n<img src = %1 style = \"width:100px;height:100px;\">\n<p>%2</p>\n")
                .arg(pieImageName, ReportText::linksLine(hub));
    return page;
}

// Lines that contain "not checked" are left out: "A", "B not checked", "C" become "<p>A<br>C</p>".
// Lines are escaped one by one before joining, so the breaks between them stay markup. An empty
// summary gives an empty paragraph.
QString SummaryReport::summaryParagraph(const QString &shortSummary)
{
    QStringList kept;
    for (const QString &line : shortSummary.split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("not checked")))
            kept.append(twDataSource::escapeHTML(line));
    }
    return QStringLiteral("<p>%1</p>").arg(kept.join(QLatin1String("<br>")));
}

// Grammar matters only when spelling is on as well; with grammar alone the section is empty.
QString SummaryReport::spellingSection() const
{
    SEOManager *store = hub.getSeoManager();
    SEOReportSource *source = store ? store->getReportSource() : nullptr;
    if (!source || !controlOn(hub, CrawlControl::checkSpelling))
        return QString();
    return controlOn(hub, CrawlControl::checkGrammar) ? source->getBadSpellingAndGrammarShortSummary()
                                                      : source->getBadSpellingShortSummary();
}

// Calls the store's getShortSummary(), which refills the radar chart, so radarPng() has to run
// after this.
QString SummaryReport::pageRest(const QString &radarImageName) const
{
    SEOManager *store = hub.getSeoManager();
    QString rest = QStringLiteral("<h1>SEO checks</h1>\n<img src = %1 style = \"width:100px;height:100px;\"><br>\n")
                       .arg(radarImageName);
    rest += summaryParagraph(store ? store->getShortSummary() : QString());
    rest += spellingSection();
    rest += QLatin1String("</body></html>");
    return rest;
}

// Copies the slices of the links pie view into a chart of its own and draws that, so the view is
// only read. Without a view the chart has no slices, but an image is still made for the page to
// refer to.
QByteArray SummaryReport::piePng() const
{
    PieChart chart;
    if (const TWPieChartView *view = hub.getLinksPieChartView()) {
        for (const TWPieChartView::Slice &slice : view->getSlices())
            chart.addItemWithPercent(slice.percent, slice.colour);
    }
    return chart.getPNGImage();
}

QByteArray SummaryReport::radarPng() const
{
    const SEOManager *store = hub.getSeoManager();
    const QByteArray png = store ? store->getseoRadarChartPNGImage() : QByteArray();
    // Without an SEO window there is no chart; a blank image keeps the page whole.
    return png.isEmpty() ? RadarChart().getPNGImage() : png;
}

// The answer speaks for the page alone: an image that cannot be written is logged and the report
// goes on.
bool SummaryReport::writeWorkFiles(const QString &pagePath, const QString &piePath, const QString &radarPath) const
{
    // The page gets the bare file name, which resolves both in the work folder and beside the
    // copied page.
    const QString radarName = QFileInfo(radarPath).fileName();
    bool pageWritten = true;
    if (const Result<void> written = AtomicFile::write(pagePath, pageOpening(QFileInfo(piePath).fileName()).toUtf8());
        !written) {
        hsLog(1, QStringLiteral("unsuccessful writing to %1").arg(pagePath));
        pageWritten = false;
    }
    if (const Result<void> appended = append(pageRest(radarName), pagePath); !appended) {
        hsLog(1, appended.error());
        pageWritten = false;
    }
    // After the summary lines: reading them refills the radar chart.
    for (const auto &[path, png] : {std::pair{piePath, piePng()}, std::pair{radarPath, radarPng()}}) {
        if (const Result<void> written = AtomicFile::write(path, png); !written)
            hsLog(1, written.error());
    }
    return pageWritten;
}

// Goes on after a failed copy, so whatever can be copied arrives, and answers one failure for the
// whole at the end.
Result<void> SummaryReport::copyToDestination(const QString &pagePath, const QString &destination,
                                              const QStringList &images) const
{
    bool complete = true;
    // QFile::copy does not overwrite, so an earlier report has to go first.
    if (QFile::exists(destination))
        QFile::remove(destination);
    if (!QFile::copy(pagePath, destination)) {
        logCopyFailure(pagePath, destination);
        complete = false;
    }
    hsLog(2, QStringLiteral("actualfileLocation at this point is %1").arg(destination));
    // The images go into the page's own folder, where its bare image names point.
    const QDir folder = QFileInfo(destination).absoluteDir();
    for (const QString &image : images) {
        const QString target = folder.filePath(QFileInfo(image).fileName());
        // An image of that name already there stays.
        if (QFile::exists(target))
            continue;
        if (!QFile::copy(image, target)) {
            logCopyFailure(image, target);
            complete = false;
        }
    }
    if (!complete)
        return Failure{QStringLiteral("The summary report could not be copied to %1.").arg(destination)};
    return {};
}

// Any format other than Pdf is saved as HTML. Work files are made anew for each call, so the
// report shows the hub's state at that moment.
Result<void> SummaryReport::saveCustomSummaryReportTo(const QString &destination, int format)
{
    if (!hub.isCrawlFinished()) {
        hsLog(1, QStringLiteral("didn't create summary report because method called before crawl had finished"));
        return Failure{QStringLiteral("The crawl has not finished.")};
    }
    const QString temp = WorkFolder::temp();
    if (temp.isEmpty())
        return Failure{QStringLiteral("The work folder could not be made.")};
    const QString pagePath = temp + QLatin1Char('/') + kPageName;
    // The path is made once and used both for the file and for the name in the page; making it
    // again could cross into the next minute and give another name.
    const QString piePath = temp + QStringLiteral("/linksPieChart-%1.png").arg(ReportText::timeStamp());
    const QString radarPath = temp + QStringLiteral("/seoRadarChart-%1.png").arg(ReportText::timeStamp());
    if (!writeWorkFiles(pagePath, piePath, radarPath))
        return Failure{QStringLiteral("The summary page could not be written.")};
    if (format != Pdf)
        return copyToDestination(pagePath, destination, {piePath, radarPath});
    // The print reads the images from the work folder, so nothing but the PDF is put at the
    // destination.
    const Result<void> printed = ReportPdf::print(pagePath, destination);
    if (!printed) {
        hsLog(1, QStringLiteral("Summary report PDF print operation not successful"));
        hsLog(1, printed.error());
    }
    return printed;
}

// The answer is the index of the button, so "Open" must stay first in the list. For the HTML
// report the path opened is the folder, for a PDF the file.
void SummaryReport::savedAlert(const QString &text, const QString &openPath)
{
    const int answer = UserInteraction::alert(QStringLiteral("Summary report saved"), text,
                                              {QStringLiteral("Open"), QStringLiteral("OK")});
    if (answer == 0)
        UrlOpener::open(QUrl::fromLocalFile(openPath));
}

// An empty path means no file was chosen, and nothing is written.
void SummaryReport::saveThroughPanel(int format, const QString &extension)
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Save;
    request.extensions = {extension};
    const QString path = UserInteraction::filePanel(request);
    if (!path.isEmpty())
        (void)saveCustomSummaryReportTo(path, format);
}

void SummaryReport::saveSummaryPDFReportMenuItem()
{
    saveThroughPanel(Pdf, QStringLiteral("pdf"));
}

void SummaryReport::saveSummaryHTMLReportMenuItem()
{
    saveThroughPanel(Html, QStringLiteral("html"));
}

void SummaryReport::saveSheetPdf()
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::Save;
    request.title = QStringLiteral("Choose location and filename for summary report");
    request.prompt = QStringLiteral("Save");
    request.extensions = {QStringLiteral("pdf")};
    const QString path = UserInteraction::filePanel(request);
    if (path.isEmpty())
        return;
    // A path that ends in a slash, such as "/reports/", has no file name and is refused with a
    // beep.
    if (QFileInfo(path).fileName().isEmpty()) {
        UserInteraction::beep();
        return;
    }
    // Failures are logged; the alert follows the start of the report as it always has.
    (void)saveCustomSummaryReportTo(path, Pdf);
    savedAlert(QStringLiteral("Summary report saved as %1").arg(path), path);
}

// Only works out the path; making the folder is left to the caller. No value means that no parent
// folder was chosen.
std::optional<QString> SummaryReport::chooseDatedFolder(const QString &panelTitle, const QString &prefix)
{
    FilePanelRequest request;
    request.kind = FilePanelRequest::Kind::ChooseFolder;
    request.title = panelTitle;
    request.prompt = QStringLiteral("Choose directory");
    const QString parent = UserInteraction::filePanel(request);
    if (parent.isEmpty())
        return std::nullopt;
    return QDir(parent).filePath(prefix + uniqueStringUsingDateAndTime());
}

// The HTML report is a page and two images, so it gets a folder of its own. The folder's name
// carries the time to the minute: a second report in the same place within that minute finds it
// there and ends without saving or an alert.
void SummaryReport::saveSheetHtml()
{
    const std::optional<QString> folder =
        chooseDatedFolder(QStringLiteral("Choose location for summary report"), QStringLiteral("Corvexa summary report "));
    // Made only where the chosen folder is (no parents), and not over an existing one.
    if (!folder || !QDir().mkdir(*folder))
        return;
    (void)saveCustomSummaryReportTo(QDir(*folder).filePath(QStringLiteral("summary.html")), Html);
    savedAlert(QStringLiteral("Summary report saved to %1").arg(*folder), *folder);
}

// The tag is a format value; anything but Pdf leads to the HTML sheet.
void SummaryReport::saveSummaryReportMenuItem(int tag)
{
    if (tag == Pdf)
        saveSheetPdf();
    else
        saveSheetHtml();
}
