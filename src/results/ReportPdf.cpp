#include "ReportPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace {

// One device unit per point: the layout works in the units the page is measured in.
constexpr int kPointsPerInch = 72;
// The printed text does not depend on the desktop's font size.
constexpr qreal kBodyFontPt = 11;

// The page is written for a browser; the text layout reads less of it. It sizes images by their width
// and height attributes only (the report sizes its charts in a style attribute), and it sets an image
// that follows a heading on the heading's line, where a browser starts a line of its own.
QString forTextLayout(QString html)
{
    static const QRegularExpression sized(
        QStringLiteral(R"(style\s*=\s*"width:\s*(\d+)px;\s*height:\s*(\d+)px;?")"));
    static const QRegularExpression image(QStringLiteral(R"((<img\b[^>]*>)(<br>)?)"));
    html.replace(sized, QStringLiteral(R"(width="\1" height="\2")"));
    return html.replace(image, QStringLiteral("<p>\\1</p>"));
}

void paintPages(QTextDocument &document, QPdfWriter &writer, QPainter &painter)
{
    const QSizeF page = document.pageSize();
    const int pages = std::max(1, document.pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
    }
}

} // namespace

Result<void> ReportPdf::print(const QString &pagePath, const QString &pdfPath)
{
    QFile page(pagePath);
    if (!page.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Could not read %1: %2").arg(pagePath, page.errorString())};
    const QString html = forTextLayout(QString::fromUtf8(page.readAll()));

    // Whole or not at all: an earlier PDF stays until the new one is complete.
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        return Failure{QStringLiteral("Could not write the PDF file %1: %2").arg(pdfPath, file.errorString())};
    QPdfWriter writer(&file);
    writer.setResolution(kPointsPerInch);
    writer.setCreator(QStringLiteral("Hopscribe"));
    const QPageLayout layout(QPageSize(QSizeF(kPageWidthPt, kPageHeightPt), QPageSize::Point, QString(),
                                       QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF(kMarginPt, kMarginPt, kMarginPt, kMarginPt),
                             QPageLayout::Point);
    writer.setPageLayout(layout);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    QFont font = document.defaultFont();
    font.setPointSizeF(kBodyFontPt);
    document.setDefaultFont(font);
    // Relative image names resolve in the page's folder.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(pagePath).absolutePath() + QLatin1Char('/')));
    document.setHtml(html);
    document.setPageSize(QSizeF(writer.width(), writer.height()));

    QPainter painter;
    if (!painter.begin(&writer))
        return Failure{QStringLiteral("Could not write the PDF file %1.").arg(pdfPath)};
    paintPages(document, writer, painter);
    if (!painter.end() || !file.commit())
        return Failure{QStringLiteral("Could not write the PDF file %1: %2").arg(pdfPath, file.errorString())};
    return {};
}
