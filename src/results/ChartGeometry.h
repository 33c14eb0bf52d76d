#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

// One arc of a chart in degrees, as QPainterPath::arcTo takes them: counter-clockwise from 3 o'clock on
// screen, a negative sweep turning clockwise.
struct ChartArc {
    float start = 0;
    float sweep = 0;
};

// The numbers behind the pie and radar charts: what an offered percentage becomes, and where slices and
// sectors lie within a frame. Pure functions, callable from any thread; lengths come from the frame's size.
class ChartGeometry {
public:
    // The value a chart stores for an offered percentage: 0 below 0, 100 above 100, none for a value
    // that is not a number or is infinite. Each of these is logged at "verbosity" 1 or more.
    static std::optional<float> checkedPercent(float percent);
    // Radius both charts fill: half the shorter side less a 5-pixel margin, never below 0.
    static float radius(QSizeF frame);
    static QPointF centre(QSizeF frame);
    // The pie's slices: the first starts at 12 o'clock and each runs on clockwise 3.6 degrees per percent,
    // so a total under 100 leaves a gap before 12 o'clock and a total over 100 runs on over the first slices.
    static QList<ChartArc> pieSlices(const QList<float> &percentages);
    // The radar's sectors for `count` values: sector i from i × step to (i + 1) × step, step being 360 ÷ count
    // in whole degrees; empty for no values.
    static QList<ChartArc> radarSectors(qsizetype count);
    // The point at distance r and angle (degrees counter-clockwise from 3 o'clock) from the frame's centre,
    // in widget coordinates, whose y axis points down.
    static QPointF pointForPolarRadius(float r, float angle, QSizeF frame);
};
