#pragma once

#include "Result.h"

#include <QString>

// Prints a report page (an HTML file written by the reports) to a PDF file without a window: A4
// (595 by 842 points), portrait, 10 point margins, the text wrapped to the page width and as many
// pages as it needs. Images are read from the page's own folder, as a browser would resolve them; no
// script runs and nothing is fetched from the network.
//
// Main thread (fonts and images are the application's). The PDF is complete when print() returns; a
// page that cannot be read or a PDF that cannot be written is a failure naming the file.
class ReportPdf {
public:
    static constexpr double kPageWidthPt = 595.0;
    static constexpr double kPageHeightPt = 842.0;
    static constexpr double kMarginPt = 10.0;

    static Result<void> print(const QString &pagePath, const QString &pdfPath);
};
