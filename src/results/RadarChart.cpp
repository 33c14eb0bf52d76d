/*
 * Stores clamped percentages and paints them as sectors whose radius, not angle, carries the
 * value. The angles come from the number of values alone, so paint() works out the sectors afresh
 * on each call. getPNGImage() goes through the same paint(), which keeps screen and report images
 * alike.
 */
#include "RadarChart.h"

#include "ChartCanvas.h"
#include "ChartGeometry.h"

#include <QPainter>
#include <QPainterPath>

RadarChart::RadarChart()
{
    clear();
}

void RadarChart::clear()
{
    m_percentages = {};
    m_percentages.reserve(3);
}

void RadarChart::addItemWithPercent(float percent)
{
    // A refused value takes no place in the list: three calls with one refused leave two values,
    // and paint() then draws nothing.
    if (const std::optional<float> stored = ChartGeometry::checkedPercent(percent))
        m_percentages.append(*stored);
}

void RadarChart::setColour(const QColor &colour)
{
    m_colour = colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

void RadarChart::setBackgroundColour(const QColor &colour)
{
    m_backgroundColour = colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

void RadarChart::paint(QPainter &painter, const QRectF &frame) const
{
    // Returns before ChartCanvas::begin, so the painter is untouched and the restore() at the end
    // is not needed.
    if (m_percentages.size() < 3)
        return;
    ChartCanvas::begin(painter, frame, m_backgroundColour);
    const QSizeF size = frame.size();

    const QPointF centre = ChartGeometry::centre(size);
    const float radius = ChartGeometry::radius(size);
    const QList<ChartArc> sectors = ChartGeometry::radarSectors(m_percentages.size());
    QPainterPath sectorPath(centre);
    QPainterPath spokePath(centre);
    for (qsizetype i = 0; i < sectors.size(); ++i) {
        const float start = sectors[i].start;
        const float end = start + sectors[i].sweep;
        // A value of 50 puts the arc at half the chart's radius; 0 shrinks the sector to the
        // centre.
        const float r = radius * m_percentages[i] / 100;
        sectorPath.lineTo(ChartGeometry::pointForPolarRadius(r, start, size));
        sectorPath.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start, sectors[i].sweep);
        sectorPath.lineTo(centre);
        spokePath.lineTo(ChartGeometry::pointForPolarRadius(radius, start, size));
        spokePath.moveTo(centre);
        spokePath.lineTo(ChartGeometry::pointForPolarRadius(radius, end, size));
        spokePath.moveTo(centre);
    }

    if (const std::optional<QRectF> ring = ChartCanvas::ring(size)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.75f));
        painter.drawEllipse(*ring);
    }
    // The pen grows with the chart: a width of 300 gives 300 / 100 * 0.75 = 2.25. The spokes go
    // first, so the filled sectors lie over them.
    painter.strokePath(spokePath, QPen(ChartCanvas::controlColour(), size.width() / 100 * 0.75));
    if (m_colour)
        painter.fillPath(sectorPath, *m_colour);
    painter.restore();
}

QByteArray RadarChart::getPNGImage() const
{
    // The white background is set on a copy, so this chart keeps its own.
    RadarChart copy = *this;
    copy.setBackgroundColour(Qt::white);
    return ChartCanvas::png([&copy](QPainter &painter, const QRectF &frame) { copy.paint(painter, frame); });
}
