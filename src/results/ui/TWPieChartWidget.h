#pragma once

#include "PieChart.h"

#include <QWidget>

// A pie of percentage slices in the results windows (TWPieChartView of the crawl controller is the
// crawl's own record of the slices, hence the different name). It holds the numbers and draws them
// through PieChart, as the report images are drawn. Main thread. Adding or clearing slices does not repaint:
// the caller asks for an update.
class TWPieChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit TWPieChartWidget(QWidget *parent = nullptr);

    void clear() { m_chart.clear(); }
    void addItemWithPercent(float percent, const QColor &colour) { m_chart.addItemWithPercent(percent, colour); }
    void setBackgroundColour(const QColor &colour) { m_chart.setBackgroundColour(colour); }
    const QList<float> &getCurrentPercentages() const { return m_chart.getCurrentPercentages(); }
    const PieChart &chart() const { return m_chart; }
    // A 300 by 300 PNG of the chart on a white background, whatever this view's size.
    QByteArray getPNGImage() const { return m_chart.getPNGImage(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PieChart m_chart;
};
