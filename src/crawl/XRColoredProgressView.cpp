/*
 * Computes the filled share of a progress bar and paints the bar with QPainter, either into a
 * caller's painter or into a new image. drawRect layers a white trough, grey shading, the tinted
 * fill and a thin outline, with the fill's width taken from progress(). imageWithView wraps the
 * same drawing, so both outputs look alike. Drawing changes no state of the bar, and the caller's
 * painter gets its settings back.
 */
#include "XRColoredProgressView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

XRColoredProgressView XRColoredProgressView::initWithCoder(const QSizeF &frameSize)
{
    XRColoredProgressView view(frameSize);
    view.setTintColor(defaultTintColor());
    return view;
}

QColor XRColoredProgressView::defaultTintColor()
{
    return QColor::fromRgbF(43.0f / 255.0f, 134.0f / 255.0f, 225.0f / 255.0f, 1.0f);
}

float XRColoredProgressView::progress() const
{
    // A maximum of 0 has no meaningful share; the bar then shows no fill.
    if (maxValue == 0.0)
        return 0.0f;
    return static_cast<float>(doubleValue / maxValue);
}

namespace {

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor grey(int level, float alpha)
{
    const float v = static_cast<float>(level) / 255.0f;
    return QColor::fromRgbF(v, v, v, alpha);
}

}  // namespace

void XRColoredProgressView::drawRect(QPainter &painter) const
{
    const qreal width = frameSize.width();
    const qreal height = frameSize.height();
    // The trough is inset by 1 on each side, so a frame of 2 or less leaves no area to paint.
    if (width <= 2.0 || height <= 2.0)
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The artwork's geometry is given with y growing upwards from the bottom edge.
    painter.translate(0.0, height);
    painter.scale(1.0, -1.0);

    const QRectF R(1.0, 1.0, width - 2.0, height - 2.0);
    const qreal r = static_cast<float>(R.height() / 2.0);

    painter.fillPath(roundedRect(R, r), QColor::fromRgbF(1.0f, 1.0f, 1.0f, 1.0f));

    QPen topLine(grey(178, 0.9f), 2.0);
    topLine.setCapStyle(Qt::FlatCap);
    painter.setPen(topLine);
    painter.drawLine(QPointF(2.2, R.height()), QPointF(R.width() - 2.2, R.height()));
    painter.setPen(Qt::NoPen);

    const qreal band = R.height() / 1.75;
    painter.fillRect(QRectF(R.x(), 0.0, R.width(), band), grey(202, 0.9f));
    painter.fillRect(QRectF(R.x(), 0.0, R.width(), band / 2.7), grey(163, 0.8f));

    float share = progress();
    // clamp would let a NaN through, so non-finite shares become 0 first. Then 150 of 100 draws as
    // full and a negative value as empty.
    if (!std::isfinite(share))
        share = 0.0f;
    share = std::clamp(share, 0.0f, 1.0f);
    // In a frame 102 wide the trough is 100 wide, so 25 of 100 gives a fill of 25 and an outline
    // of 23.75.
    const QRectF P(R.x(), R.y(), R.width() * share, R.height());
    if (_tintColor && P.width() > 0.0)
        painter.fillPath(roundedRect(P, r), *_tintColor);

    const QRectF Q(P.x() + 0.625, P.y() + 0.625, P.width() - 1.25, P.height() - 1.25);
    if (Q.width() > 0.0 && Q.height() > 0.0) {
        QPen outline(grey(20, 0.6f), 1.0);
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedRect(Q, 4.0));
    }
    painter.restore();
}

QImage XRColoredProgressView::imageWithView() const
{
    const int w = std::max(0, static_cast<int>(std::ceil(frameSize.width())));
    const int h = std::max(0, static_cast<int>(std::ceil(frameSize.height())));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A width or height of 0 gives a null image, which a painter could not draw on.
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawRect(painter);
    return image;
}
