#pragma once

#include <QByteArray>
#include <QColor>

// A radar chart as the page store fills it: one colour, an ordered list of percentages. The chart
// view of the results windows implements it; without one the store fills nothing.
class SEORadarChart {
public:
    virtual ~SEORadarChart();

    virtual void clear() = 0;
    virtual void setColour(const QColor &colour) = 0;
    virtual void addItemWithPercent(float percent) = 0;
    // PNG of the chart with its present values.
    virtual QByteArray getPNGImage() const = 0;
    virtual void setNeedsDisplay(bool needed) = 0;
};
