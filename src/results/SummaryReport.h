#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

class VaraZadorirHub;

// The one-page summary of a finished crawl: links checked and bad with the links pie chart, the SEO
// issue lines with the SEO radar chart, and the spelling section. It is written as the work page
// W/temp/"full_report.html" with its two images beside it, then copied with the images to the
// destination (HTML) or printed to it (PDF, through ReportPdf, complete on return). The user's stored
// style and header ("CustomReportHTMLStyles", "CustomReportHTMLHeader") go in as HTML; every value of
// the crawl is escaped.
//
// Main thread. File-system failures are logged at "verbosity" 1 and the remaining steps still run;
// the answer is a failure when the report did not reach its destination.
class SummaryReport {
public:
    enum Format { Html = 0, Pdf = 1 };

    explicit SummaryReport(VaraZadorirHub &hub);

    // Writes the summary for the destination in the format (1 PDF, any other HTML).
    Result<void> saveCustomSummaryReportTo(const QString &destination, int format);
    // Appends UTF-8 text to the file, creating it when missing.
    static Result<void> append(const QString &text, const QString &path);
    // The current local time as "yyyyMMddHHmm".
    static QString uniqueStringUsingDateAndTime();
    // The work page both reports write.
    static QString workPagePath();

    // The page's opening (head, stored style and header, introduction, links section) and the rest
    // (SEO section, summary lines, spelling section, closing), given the images' file names.
    QString pageOpening(const QString &pieImageName) const;
    QString pageRest(const QString &radarImageName) const;
    // The page store's summary lines as one paragraph: lines that say "not checked" left out, the
    // others each followed by "<br>".
    static QString summaryParagraph(const QString &shortSummary);

    // The menu routes: a save panel for a PDF or an HTML file; the report sheet's route by its tag
    // (1 PDF to a chosen file, else HTML into a new dated folder), each ending in the "saved" alert.
    void saveSummaryPDFReportMenuItem();
    void saveSummaryHTMLReportMenuItem();
    void saveSummaryReportMenuItem(int tag);
    // Asks for a folder with the panel titled so; answers the path of a folder named by the prefix and
    // the time inside it (not yet made), none when the panel was cancelled.
    static std::optional<QString> chooseDatedFolder(const QString &panelTitle, const QString &prefix);

private:
    QByteArray piePng() const;
    QByteArray radarPng() const;
    QString spellingSection() const;
    // Writes the page and its images into W/temp; false when the page could not be written.
    bool writeWorkFiles(const QString &pagePath, const QString &piePath, const QString &radarPath) const;
    Result<void> copyToDestination(const QString &pagePath, const QString &destination,
                                   const QStringList &images) const;
    void saveThroughPanel(int format, const QString &extension);
    void saveSheetPdf();
    void saveSheetHtml();
    static void savedAlert(const QString &text, const QString &openPath);

    VaraZadorirHub &hub;
};
