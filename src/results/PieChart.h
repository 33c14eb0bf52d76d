#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <optional>

class QPainter;

// A pie of percentage slices with one colour each: the numbers behind TWPieChartView and the one place
// they are drawn, on screen and into report images alike. Main thread. Refused values are logged at
// "verbosity" 1 or more (ChartGeometry::checkedPercent); nothing here fails otherwise.
class PieChart {
public:
    PieChart();

    // Drops every slice; the background colour stays.
    void clear();
    // Appends a slice with the percentage clamped to 0..100; a slice with no valid colour, or whose
    // percentage is not a finite number, is dropped whole, so colours and percentages stay paired.
    void addItemWithPercent(float percent, const QColor &colour);
    // An invalid colour removes the background (and with it the outline ring).
    void setBackgroundColour(const QColor &colour);
    const QList<float> &getCurrentPercentages() const { return m_percentages; }
    const QList<QColor> &colours() const { return m_colours; }
    std::optional<QColor> backgroundColour() const { return m_backgroundColour; }

    // Draws the chart filling `frame`; with no slices nothing at all, not even the background.
    void paint(QPainter &painter, const QRectF &frame) const;
    // A 300 by 300 PNG of this chart on a white background, with the outline ring.
    QByteArray getPNGImage() const;

private:
    QList<QColor> m_colours;
    QList<float> m_percentages;
    std::optional<QColor> m_backgroundColour;
};
