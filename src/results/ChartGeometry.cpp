/*
 * Turns percentages and frame sizes into the angles and points a chart is drawn from.
 * checkedPercent() limits one value; pieSlices() lays out whatever it is given without clamping.
 */
#include "ChartGeometry.h"

#include "Log.h"

#include <algorithm>
#include <cmath>
#include <numbers>

std::optional<float> ChartGeometry::checkedPercent(float percent)
{
    if (std::isfinite(percent) && percent >= 0 && percent <= 100)
        return percent;
    hsLog(1, QString::asprintf("attempt to add a percentage outside bounds, percentage %.2f", double(percent)));
    // Must come before the clamp: NaN is not below 0, so it would otherwise be returned as 100.
    if (!std::isfinite(percent))
        return std::nullopt;
    return percent < 0 ? 0.0f : 100.0f;
}

float ChartGeometry::radius(QSizeF frame)
{
    const double shorter = std::min(frame.width(), frame.height());
    return std::max(0.0f, float(shorter / 2 - 5));
}

QPointF ChartGeometry::centre(QSizeF frame)
{
    return {frame.width() / 2, frame.height() / 2};
}

QList<ChartArc> ChartGeometry::pieSlices(const QList<float> &percentages)
{
    // Each slice sweeps the difference of the running totals, so that a slice of 0 stays empty and one of
    // 100 closes the circle, and neighbours meet exactly.
    QList<ChartArc> slices;
    slices.reserve(percentages.size());
    float total = 0;
    for (const float percent : percentages) {
        // For 25 and 50 the running total goes 0, 90, 270, which gives the slices {90, -90} and
        // {0, -180}.
        const float next = total + percent * 3.6f;
        slices.append({90 - total, total - next});
        total = next;
    }
    return slices;
}

QList<ChartArc> ChartGeometry::radarSectors(qsizetype count)
{
    QList<ChartArc> sectors;
    if (count <= 0)
        return sectors;
    // Integer division: 7 values get a step of 51, so the sectors end at 357 degrees, and more
    // than 360 values get a step of 0.
    const qsizetype step = 360 / count;
    sectors.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        sectors.append({float(i * step), float(step)});
    return sectors;
}

QPointF ChartGeometry::pointForPolarRadius(float r, float angle, QSizeF frame)
{
    const double theta = double(angle) * std::numbers::pi / 180;
    const float x = float(r * std::cos(theta) + frame.width() / 2);
    const float y = float(frame.height() / 2 - r * std::sin(theta));
    return {x, y};
}
