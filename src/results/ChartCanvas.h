#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <functional>
#include <optional>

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
    // Starts drawing a chart in `frame`: the painter saved, moved to the frame's corner and
    // antialiased, and the background filled when there is one. The chart restores the painter.
    static void begin(QPainter &painter, const QRectF &frame, const std::optional<QColor> &background);
    // The ring around a chart, 5 points in from the edges; none for a frame too small to hold it.
    static std::optional<QRectF> ring(QSizeF size);
    // A kImageSide square, transparent where `paint` draws nothing, at one pixel per point.
    static QImage render(const Paint &paint);
    // render() encoded as PNG.
    static QByteArray png(const Paint &paint);
};
