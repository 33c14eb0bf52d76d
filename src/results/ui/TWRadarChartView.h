#pragma once

#include "RadarChart.h"
#include "SEORadarChart.h"

#include <QPointF>
#include <QWidget>

// A polar-area chart of three or more percentages in the results windows. It holds the numbers and draws
// them through RadarChart, as the report images are drawn. Main thread. Adding or clearing values does
// not repaint: the caller asks for an update. The page store fills it through SEORadarChart.
class TWRadarChartView : public QWidget, public SEORadarChart {
    Q_OBJECT
public:
    explicit TWRadarChartView(QWidget *parent = nullptr);

    void clear() override { m_chart.clear(); }
    void addItemWithPercent(float percent) override { m_chart.addItemWithPercent(percent); }
    void setColour(const QColor &colour) override { m_chart.setColour(colour); }
    void setBackgroundColour(const QColor &colour) { m_chart.setBackgroundColour(colour); }
    const QList<float> &getCurrentPercentages() const { return m_chart.getCurrentPercentages(); }
    const RadarChart &chart() const { return m_chart; }
    // The point at distance `radius` and `angle` degrees counter-clockwise from 3 o'clock from this
    // view's centre, in its own coordinates.
    QPointF pointForPolarRadius(float radius, float angle) const;
    // A 300 by 300 PNG of the chart on a white background, whatever this view's size.
    QByteArray getPNGImage() const override { return m_chart.getPNGImage(); }
    void setNeedsDisplay(bool needed) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RadarChart m_chart;
};
