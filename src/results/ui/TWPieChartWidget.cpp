#include "TWPieChartWidget.h"

#include <QPainter>

TWPieChartWidget::TWPieChartWidget(QWidget *parent) : QWidget(parent) {}

void TWPieChartWidget::paintEvent(QPaintEvent *)
{
    // The whole view, whatever part of it is being repainted: the chart's lengths come from its size.
    QPainter painter(this);
    m_chart.paint(painter, QRectF(rect()));
}
