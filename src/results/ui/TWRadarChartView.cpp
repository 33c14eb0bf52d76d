#include "TWRadarChartView.h"

#include "ChartGeometry.h"

#include <QPainter>

TWRadarChartView::TWRadarChartView(QWidget *parent) : QWidget(parent) {}

QPointF TWRadarChartView::pointForPolarRadius(float radius, float angle) const
{
    return ChartGeometry::pointForPolarRadius(radius, angle, QSizeF(size()));
}

void TWRadarChartView::setNeedsDisplay(bool needed)
{
    if (needed)
        update();
}

void TWRadarChartView::paintEvent(QPaintEvent *)
{
    // The whole view, whatever part of it is being repainted: the chart's lengths come from its size.
    QPainter painter(this);
    m_chart.paint(painter, QRectF(rect()));
}
