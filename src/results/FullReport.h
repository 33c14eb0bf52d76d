#pragma once

#include "Result.h"

#include <QString>
#include <QStringList>

#include <optional>

class SummaryReport;
class VaraZadorirHub;

// The full report of a finished crawl: the in-window page (W/temp/"full_report.html": style, the
// introduction, the links line, the report data source's link table and, with SEO checks on, the SEO
// section), and the report folder (the summary report, the bad links and the SEO tables as CSV files).
// Values of the crawl are escaped by the parts that insert them.
//
// Main thread; the alerts and panels go through UserInteraction. A CSV producer that answers nothing
// leaves its file out; a file that cannot be written is logged and the rest are still written.
class FullReport {
public:
    // More records than this, with every link shown, make the report ask first.
    static constexpr int kLargeReportRecords = 5000;

    FullReport(VaraZadorirHub &hub, SummaryReport &summary);

    // Writes the in-window page and answers its path for the window to show; none when the crawl has
    // not finished, the user cancelled the large report, or the page could not be written.
    std::optional<QString> generateFullReport();
    // The in-window page without its SEO section.
    QString inWindowPage() const;

    // The folder route: asks for a place (format 1: summary as PDF, else HTML), makes the dated
    // folder, writes the files and tells the user.
    void saveFullReportMenuItem(int format);
    void saveFullPDFReportMenuItem() { saveFullReportMenuItem(1); }
    void saveFullHTMLReportMenuItem() { saveFullReportMenuItem(0); }
    // The files of a report folder in the order they are written; "keyword-stuffed.csv" only with
    // keyword counting on.
    QStringList reportFileNames(int format) const;
    // Writes the report files into an existing folder; answers the names written.
    QStringList writeReportFolder(const QString &folder, int format);

private:
    bool confirmLargeReport() const;
    // The text of one CSV file of the folder; none leaves the file out.
    std::optional<QString> csvFor(const QString &name) const;

    VaraZadorirHub &hub;
    SummaryReport &summary;
};
