#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <functional>

class QPainter;

// What both chart kinds draw with besides their own numbers: the colour of the outline ring and spokes,
// and the off-screen image a chart is rendered into for reports. Main thread (the palette is the
// application's); no failures: an image that cannot be encoded comes back as empty data.
class ChartCanvas {
public:
    // Side of the square image reports embed.
    static constexpr int kImageSide = 300;
    using Paint = std::function<void(QPainter &, const QRectF &)>;

    // The colour controls are drawn in: the palette's button colour, a light grey without an application.
    static QColor controlColour();
    // A kImageSide square, transparent where `paint` draws nothing, at one pixel per point.
    static QImage render(const Paint &paint);
    // render() encoded as PNG.
    static QByteArray png(const Paint &paint);
};
