/*
 * Prepares a painter for a chart and paints charts off screen: png() encodes what render()
 * returns, and render() hands the caller's function a painter on a transparent image. begin()
 * leaves the painter's state saved, so each call needs one restore() afterwards.
 */
#include "ChartCanvas.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

QColor ChartCanvas::controlColour()
{
    if (!qGuiApp)
        return QColor(0xef, 0xef, 0xef);
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
}

void ChartCanvas::begin(QPainter &painter, const QRectF &frame, const std::optional<QColor> &background)
{
    painter.save();
    painter.translate(frame.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled from (0, 0) because the painter has already been moved to the frame's corner.
    if (background)
        painter.fillRect(QRectF(QPointF(0, 0), frame.size()), *background);
}

std::optional<QRectF> ChartCanvas::ring(QSizeF size)
{
    // A side of exactly 10 is refused as well, since the two margins would use it up.
    if (size.width() <= 10 || size.height() <= 10)
        return std::nullopt;
    return QRectF(5, 5, size.width() - 10, size.height() - 10);
}

QImage ChartCanvas::render(const Paint &paint)
{
    QImage image(kImageSide, kImageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, kImageSide, kImageSide));
    painter.end();
    return image;
}

QByteArray ChartCanvas::png(const Paint &paint)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!render(paint).save(&buffer, "PNG"))
        return {};
    return data;
}
