#pragma once

#include <QColor>
#include <QList>

// The slices of a pie chart (bad, dubious and other links of a crawl): percentages with their colours
// in insertion order. The results window draws them; the crawl only fills them.
class TWPieChartView {
public:
    struct Slice {
        float percent = 0.0f;
        QColor colour;
    };

    void clear() { slices.clear(); }
    // A missing colour or a percentage that is no finite number adds nothing; the percentage is held
    // between 0 and 100.
    void addItemWithPercent(float percent, const QColor &colour);
    QList<float> getCurrentPercentages() const;
    const QList<Slice> &getSlices() const { return slices; }
    // Asks the view to redraw; counted so that a window (or a test) can see the request.
    void setNeedsDisplay(bool needed);
    int getDisplayRequests() const { return displayRequests; }

private:
    QList<Slice> slices;
    int displayRequests = 0;
};
