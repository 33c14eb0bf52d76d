/*
 * Checks and stores the slices of a pie chart and counts redraw requests; nothing is drawn here.
 */
#include "TWPieChartView.h"

#include "Log.h"

#include <cmath>

void TWPieChartView::addItemWithPercent(float percent, const QColor &colour)
{
    if (!colour.isValid() || !std::isfinite(percent)) {
        hsLog(1, QStringLiteral("pie chart: no slice added (percentage %1)").arg(double(percent), 0, 'f', 2));
        return;
    }
    // NaN would pass both comparisons unnoticed, hence the finite check above; here 120 is stored
    // as 100 and -3 as 0.
    if (percent < 0.0f || percent > 100.0f) {
        hsLog(1, QStringLiteral("pie chart: percentage %1 held within bounds").arg(double(percent), 0, 'f', 2));
        percent = percent < 0.0f ? 0.0f : 100.0f;
    }
    slices.append({percent, colour});
}

QList<float> TWPieChartView::getCurrentPercentages() const
{
    QList<float> out;
    out.reserve(slices.size());
    for (const Slice &slice : slices)
        out.append(slice.percent);
    return out;
}

void TWPieChartView::setNeedsDisplay(bool needed)
{
    // A false argument withdraws no earlier request.
    if (needed)
        ++displayRequests;
}
