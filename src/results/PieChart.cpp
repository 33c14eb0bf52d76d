/*
 * Collects percentages with their colours and draws them as pie slices, either on a given painter
 * or into a PNG. Two parallel lists hold the items, and ChartGeometry turns the percentages into
 * the angles that paint fills.
 */
#include "PieChart.h"

#include "ChartCanvas.h"
#include "ChartGeometry.h"
#include "Log.h"

#include <QPainter>
#include <QPainterPath>

PieChart::PieChart()
{
    clear();
}

// The background colour is kept; only the items go.
void PieChart::clear()
{
    m_colours = {};
    m_percentages = {};
    m_colours.reserve(3);
    m_percentages.reserve(3);
}

void PieChart::addItemWithPercent(float percent, const QColor &colour)
{
    if (!colour.isValid()) {
        hsLog(1, QString::asprintf("attempt to add a nil colour with percentage %.2f", double(percent)));
        return;
    }
    // Both checks come before the appends, so the lists stay equally long and paint can use one
    // index for both.
    const std::optional<float> stored = ChartGeometry::checkedPercent(percent);
    if (!stored)
        return;
    m_colours.append(colour);
    m_percentages.append(*stored);
}

void PieChart::setBackgroundColour(const QColor &colour)
{
    m_backgroundColour = colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

void PieChart::paint(QPainter &painter, const QRectF &frame) const
{
    // Leaves before ChartCanvas::begin, so an empty chart paints nothing, not even its background.
    if (m_percentages.isEmpty())
        return;
    ChartCanvas::begin(painter, frame, m_backgroundColour);
    const QSizeF size = frame.size();

    const QPointF centre = ChartGeometry::centre(size);
    const float radius = ChartGeometry::radius(size);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const QList<ChartArc> slices = ChartGeometry::pieSlices(m_percentages);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < slices.size(); ++i) {
        QPainterPath path(centre);
        // The path starts at the centre, so arcTo first draws a line to the arc's start; closing
        // it adds the other straight edge.
        path.arcTo(circle, slices[i].start, slices[i].sweep);
        path.closeSubpath();
        painter.fillPath(path, m_colours[i]);
    }

    const std::optional<QRectF> ring = ChartCanvas::ring(size);
    // Drawn after the slices to lie on top; a 200 wide frame gives a pen of width 2.
    if (m_backgroundColour && ring) {
        painter.setPen(QPen(ChartCanvas::controlColour(), size.width() / 100));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(*ring);
    }
    painter.restore();
}

QByteArray PieChart::getPNGImage() const
{
    // The white background goes on a copy, leaving this chart unchanged; it also enables the ring.
    PieChart copy = *this;
    copy.setBackgroundColour(Qt::white);
    return ChartCanvas::png([&copy](QPainter &painter, const QRectF &frame) { copy.paint(painter, frame); });
}
