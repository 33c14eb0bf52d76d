/*
 * Builds the full report in two forms. generateFullReport() writes one HTML page to the work path,
 * with the SEO report appended when that control is on, and returns the path for display.
 * saveFullReportMenuItem() makes a new folder and has writeReportFolder() fill it, going through
 * the names from reportFileNames() and sending each to the summary, the link report or csvFor().
 * File names are the link between these steps, so a name must be known both where it is listed and
 * where it is produced.
 */
#include "FullReport.h"

#include "AtomicFile.h"
#include "CrawlControls.h"
#include "HlvnReportDataSource.h"
#include "Localization.h"
#include "Log.h"
#include "ReportText.h"
#include "SEOManager.h"
#include "SEOReportSource.h"
#include "SummaryReport.h"
#include "UrlOpener.h"
#include "UserInteraction.h"
#include "VaraZadorirHub.h"
#include "WorkFolder.h"

#include <QDir>
#include <QUrl>

namespace {

const QString kStyle = QStringLiteral(
    "<style> table{padding:2px;margin:2px;border:none; font-family:monospace;text-align:left} th{background:#eee;} "
    "td{height:1em;white-space:nowrap;max-width:400px;overflow:hidden;} td.alt{background:#f0f0ff;} "
    "p{font-family:arial,sans-serif;}</style>");

// The SEO tables of the report folder: file name and issue filter tag, in the order they are written.
struct FilteredTable {
    const char *name;
    int tag;
};
const FilteredTable kFilteredTables[] = {
    {"SEO-full.csv", SEOManager::FilterAllPages},
    {"pages-possible-duplicates.csv", SEOManager::FilterPossibleDuplicate},
    {"duplicate-titles.csv", SEOManager::FilterDuplicateTitle},
    {"duplicate-descriptions.csv", SEOManager::FilterDuplicateDescription},
    {"many-links.csv", SEOManager::FilterTooManyLinks},
    {"short-long-description.csv", SEOManager::FilterDescriptionLength},
    {"long-title.csv", SEOManager::FilterLongTitle},
    {"keyword-stuffed.csv", SEOManager::FilterKeywordStuffing},
    {"thin-content.csv", SEOManager::FilterThinContent},
    {"deep-content.csv", SEOManager::FilterDeepPage},
};
// Must equal the matching name in kFilteredTables, since reportFileNames() finds the keyword table
// by this text.
const QString kKeywordFile = QStringLiteral("keyword-stuffed.csv");
const QString kBadLinksFile = QStringLiteral("bad-links.csv");
const QString kImagesFile = QStringLiteral("images-without-alt.csv");
const QString kSpellingFile = QStringLiteral("spelling-by-word.csv");

// Only state 1 counts as on; any other state, or a hub without controls, counts as off.
bool controlOn(const VaraZadorirHub &hub, CrawlControl control)
{
    return hub.getControls() && hub.getControls()->state(control) == 1;
}

SEOReportSource *reportSourceOf(const VaraZadorirHub &hub)
{
    SEOManager *store = hub.getSeoManager();
    return store ? store->getReportSource() : nullptr;
}

// Any format other than Pdf falls back to the HTML name.
QString summaryFileName(int format)
{
    return format == SummaryReport::Pdf ? QStringLiteral("summary.pdf") : QStringLiteral("summary.html");
}

} // namespace

FullReport::FullReport(VaraZadorirHub &hub, SummaryReport &summary) : hub(hub), summary(summary) {}

// Joins the style, the introduction, the links line and the link table. Without a report manager
// the page simply ends after the links line.
QString FullReport::inWindowPage() const
{
    QString page = kStyle + QLatin1Char('\n');
    page += ReportText::introduction(hub, QStringLiteral("Crawl")) + QLatin1Char('\n');
    page += QStringLiteral("<h1>Links</h1>\n<p>%1</p>").arg(ReportText::linksLine(hub));
    if (HlvnReportDataSource *report = hub.getReportManager())
        page += report->getDataAsHTMLusingTableView(report->getTableView(&hub));
    page += QLatin1Char('\n');
    return page;
}

// Asks only when good links may be included and the count is above kLargeReportRecords; a count
// equal to the limit passes without a question.
bool FullReport::confirmLargeReport() const
{
    if (controlOn(hub, CrawlControl::showHideGoodLinksCheckBox) || hub.getCount() <= kLargeReportRecords)
        return true;
    const int answer = UserInteraction::alert(
        QStringLiteral("Large report"),
        QStringLiteral("With the present settings, the report will contain a very large number of links, many of "
                       "which may be OK. If you continue, there may be problems generating or displaying the report. "
                       "Consider cancelling and showing bad links only before generating this report."),
        {hsHalvorn(QStringLiteral("Cancel")), hsHalvorn(QStringLiteral("Continue"))});
    // The answer is the index of the pressed button: 0 is Cancel and 1 is Continue.
    return answer == 1;
}

// Returns none when the crawl is unfinished, the user cancels, there is no work path or the page
// cannot be written, so a returned path means that the page itself was saved.
std::optional<QString> FullReport::generateFullReport()
{
    if (!hub.isCrawlFinished()) {
        UserInteraction::alert(
            QStringLiteral("Can't continue"),
            QStringLiteral("The crawl doesn't appear to have finished and so the full report can't be generated. To "
                           "continue with the report, either wait for the crawl to finish, or press Pause to stop any "
                           "remaining activity, then try again."),
            {hsHalvorn(QStringLiteral("OK"))});
        return std::nullopt;
    }
    if (!confirmLargeReport())
        return std::nullopt;
    const QString path = SummaryReport::workPagePath();
    if (path.isEmpty())
        return std::nullopt;
    if (const Result<void> written = AtomicFile::write(path, inWindowPage().toUtf8()); !written) {
        hsLog(1, written.error());
        return std::nullopt;
    }
    SEOReportSource *source = reportSourceOf(hub);
    if (source && controlOn(hub, CrawlControl::SEOEnabledCheckBox)) {
        // Has to follow the write above, as it adds to that page. A failure here is only logged,
        // and the path is still returned for the page without its SEO part.
        if (const Result<void> appended = SummaryReport::append(source->getSEOReport(), path); !appended)
            hsLog(1, appended.error());
    }
    return path;
}

// Gives the names in the order the files are written. The keyword table is listed only when
// keywords were set to be counted.
QStringList FullReport::reportFileNames(int format) const
{
    QStringList names = {summaryFileName(format), kBadLinksFile};
    for (const FilteredTable &table : kFilteredTables) {
        const QString name = QString::fromLatin1(table.name);
        if (name != kKeywordFile || controlOn(hub, CrawlControl::countKeywords))
            names.append(name);
    }
    names << kImagesFile << kSpellingFile;
    return names;
}

// Produces the text for one listed name. None means that there is no SEO source or the name is not
// a table of this kind; an empty text is still a result and gives a file.
std::optional<QString> FullReport::csvFor(const QString &name) const
{
    SEOReportSource *source = reportSourceOf(hub);
    if (!source)
        return std::nullopt;
    if (name == kImagesFile)
        return source->getImagesWithoutAltText();
    if (name == kSpellingFile)
        return source->getmisspelledWordReportAllExanded();
    for (const FilteredTable &table : kFilteredTables) {
        if (name == QLatin1String(table.name))
            return source->exportSEOAsCSVFilteredFor(table.tag);
    }
    return std::nullopt;
}

// Returns the names actually written. One failed file does not stop the rest. The folder must
// already exist, as nothing here creates it.
QStringList FullReport::writeReportFolder(const QString &folder, int format)
{
    const QDir dir(folder);
    QStringList written;
    for (const QString &name : reportFileNames(format)) {
        const QString path = dir.filePath(name);
        bool done = false;
        // Compared using the same format that built the list; with another one the summary would
        // fall through to csvFor(), which does not know it.
        if (name == summaryFileName(format)) {
            done = summary.saveCustomSummaryReportTo(path, format).ok();
        } else if (name == kBadLinksFile) {
            HlvnReportDataSource *report = hub.getReportManager();
            done = report && report->exportBadLinksAsFlatCSVAndSaveTo(path);
        } else if (const std::optional<QString> csv = csvFor(name)) {
            const Result<void> saved = AtomicFile::write(path, csv->toUtf8());
            if (!saved)
                hsLog(1, saved.error());
            done = saved.ok();
        }
        if (done)
            written.append(name);
    }
    return written;
}

void FullReport::saveFullReportMenuItem(int format)
{
    const std::optional<QString> folder =
        SummaryReport::chooseDatedFolder(QStringLiteral("Choose location for full report"), QStringLiteral("Corvexa full report "));
    if (!folder)
        return;
    // mkdir() also fails when the folder already exists, so an earlier report is never mixed with
    // this one. It makes only the last folder of the path, so the chosen location itself must
    // exist.
    if (!QDir().mkdir(*folder)) {
        UserInteraction::alert(QStringLiteral("Unable to make full report"),
                               QStringLiteral("Unable to create directory %1").arg(*folder), {QStringLiteral("OK")});
        return;
    }
    writeReportFolder(*folder, format);
    const int answer = UserInteraction::alert(QStringLiteral("Full report saved"),
                                              QStringLiteral("Full report saved to %1").arg(*folder),
                                              {QStringLiteral("Take me there"), QStringLiteral("OK")});
    // Index 0 is "Take me there"; any other answer just closes the message.
    if (answer == 0)
        UrlOpener::open(QUrl::fromLocalFile(*folder));
}
