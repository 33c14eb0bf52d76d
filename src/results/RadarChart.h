#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <optional>

class QPainter;

// A polar-area chart of three or more percentages in one colour: the numbers behind TWRadarChartView and
// the one place they are drawn, on screen and into report images alike. Main thread. Refused values are
// logged at "verbosity" 1 or more (ChartGeometry::checkedPercent); nothing here fails otherwise.
class RadarChart {
public:
    RadarChart();

    // Drops every value; colour and background stay.
    void clear();
    // Appends a value clamped to 0..100; one that is not a finite number is dropped.
    void addItemWithPercent(float percent);
    // An invalid colour removes it: the sectors are then not filled.
    void setColour(const QColor &colour);
    // An invalid colour removes the background.
    void setBackgroundColour(const QColor &colour);
    const QList<float> &getCurrentPercentages() const { return m_percentages; }
    std::optional<QColor> colour() const { return m_colour; }
    std::optional<QColor> backgroundColour() const { return m_backgroundColour; }

    // Draws the chart filling `frame`; with fewer than three values nothing at all.
    void paint(QPainter &painter, const QRectF &frame) const;
    // A 300 by 300 PNG of this chart on a white background.
    QByteArray getPNGImage() const;

private:
    std::optional<QColor> m_colour;
    QList<float> m_percentages;
    std::optional<QColor> m_backgroundColour;
};
