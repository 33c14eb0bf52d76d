/*
 * Checks the charts at two levels: the ChartGeometry functions that turn values into angles, radii
 * and points, and the PieChart and RadarChart lists that take the values in. Angles are in
 * degrees, counter-clockwise from 3 o'clock, while y grows downwards on screen, so a positive
 * angle goes up. Pie slices start at 12 o'clock and have negative sweeps; radar sectors start at 3
 * o'clock and have positive ones. On the chart side, values are checked on entry, and a pie's
 * colours must stay in step with its percentages.
 */
#include "ChartGeometry.h"
#include "CaseName.h"
#include "PieChart.h"
#include "RadarChart.h"
#include "ScopedDefaults.h"
#include "StderrCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

struct ArcCase {
    const char *name;
    QList<float> percentages;
    std::vector<ChartArc> arcs;  // start, sweep: counter-clockwise from 3 o'clock, negative clockwise
};

class PieSlicesTest : public ::testing::TestWithParam<ArcCase> {};

// A percent is 3.6 degrees, and each slice starts where the one before it ended: 25 sweeps -90
// from 90, so the next starts at 0.
TEST_P(PieSlicesTest, SlicesRunClockwiseFromTwelveOClock)
{
    const ArcCase &c = GetParam();
    const QList<ChartArc> arcs = ChartGeometry::pieSlices(c.percentages);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(size_t(arcs.size()), c.arcs.size());
    for (size_t i = 0; i < c.arcs.size(); ++i) {
        EXPECT_FLOAT_EQ(arcs[qsizetype(i)].start, c.arcs[i].start) << "slice " << i;
        EXPECT_FLOAT_EQ(arcs[qsizetype(i)].sweep, c.arcs[i].sweep) << "slice " << i;
    }
}

// Starts are not brought back into one turn: after a full slice the next begins at 90 - 360 =
// -270, not at 90. Totals are not scaled to a hundred either: 60 sweeps 216 degrees and leaves 144
// open, while 80 and 40 together sweep 432 and overlap.
INSTANTIATE_TEST_SUITE_P(
    Cases, PieSlicesTest,
    ::testing::Values(
        ArcCase{"quarters and a half", {25, 25, 50}, {{90, -90}, {0, -90}, {-90, -180}}},
        ArcCase{"total of sixty leaves a gap", {60}, {{90, -216}}},
        ArcCase{"empty slices stay empty, a full one closes the circle", {0, 100, 0}, {{90, 0}, {90, -360}, {-270, 0}}},
        ArcCase{"total over a hundred runs on", {80, 40}, {{90, -288}, {-198, -144}}}, ArcCase{"no slices", {}, {}}),
    ByCaseName());

struct SectorCase {
    const char *name;
    qsizetype count;
    float step;
};

class RadarSectorsTest : public ::testing::TestWithParam<SectorCase> {};

// The step is 360 divided by the count with the fraction dropped, and the remainder stays as a gap
// at the end.
TEST_P(RadarSectorsTest, SectorsRunCounterClockwiseFromThreeOClockInWholeDegrees)
{
    const SectorCase &c = GetParam();
    const QList<ChartArc> sectors = ChartGeometry::radarSectors(c.count);
    ASSERT_EQ(sectors.size(), c.count);
    for (qsizetype i = 0; i < c.count; ++i) {
        EXPECT_FLOAT_EQ(sectors[i].start, float(i) * c.step) << "sector " << i;
        EXPECT_FLOAT_EQ(sectors[i].sweep, c.step) << "sector " << i;
    }
}

// Seven sectors get 51 degrees each and end at 357; eleven get 32 and end at 352. Above 360
// sectors the step falls to 0, yet the list still has an entry for each, and a count of 0 gives an
// empty list.
INSTANTIATE_TEST_SUITE_P(Cases, RadarSectorsTest,
                         ::testing::Values(SectorCase{"three", 3, 120}, SectorCase{"four", 4, 90},
                                           SectorCase{"seven end three degrees short", 7, 51},
                                           SectorCase{"eleven", 11, 32}, SectorCase{"none", 0, 0},
                                           SectorCase{"more than a degree each", 400, 0}),
                         ByCaseName());

TEST(ChartGeometryTest, RadiusIsHalfTheShorterSideLessTheMarginNeverNegative)
{
    struct Case {
        QSizeF frame;
        float radius;
    };
    // The margin is 5: a 200 by 100 frame gives 100 / 2 - 5 = 45. A shorter side of 6 would give
    // -2, which is held at 0.
    for (const Case &c : {Case{{300, 300}, 145}, Case{{200, 100}, 45}, Case{{100, 200}, 45}, Case{{6, 40}, 0}})
        EXPECT_FLOAT_EQ(ChartGeometry::radius(c.frame), c.radius) << c.frame.width() << "x" << c.frame.height();
}

TEST(ChartGeometryTest, PolarPointsTurnCounterClockwiseOnScreenAroundTheCentre)
{
    struct Case {
        float r, angle;
        QSizeF frame;
        QPointF point;
    };
    // The point is the frame's centre plus r cos(angle) in x and minus r sin(angle) in y, so 90
    // degrees with radius 100 in a 300 square gives (150, 50), above the centre. The 200 by 100
    // frames would show a mix-up of width and height.
    const Case cases[] = {
        {100, 0, {300, 300}, {250, 150}},
        {100, 90, {300, 300}, {150, 50}},
        {100, 180, {300, 300}, {50, 150}},
        {100, 270, {300, 300}, {150, 250}},
        {20, 45, {200, 100}, {100 + 20 * std::sqrt(0.5), 50 - 20 * std::sqrt(0.5)}},
        {0, 123, {200, 100}, {100, 50}},
    };
    for (const Case &c : cases) {
        const QPointF p = ChartGeometry::pointForPolarRadius(c.r, c.angle, c.frame);
        // A tolerance is needed because the cosine of 90 degrees does not come out as exactly 0 in
        // floating point.
        EXPECT_NEAR(p.x(), c.point.x(), 1e-4) << c.r << " at " << c.angle;
        EXPECT_NEAR(p.y(), c.point.y(), 1e-4) << c.r << " at " << c.angle;
    }
}

struct PercentCase {
    const char *name;
    float offered;
    // nullopt means that the value is dropped and the list stays empty, which is not the same as
    // storing 0.
    std::optional<float> stored;
    const char *logged;  // the log line at verbosity 1, or null for none
};

class ChartPercentTest : public ::testing::TestWithParam<PercentCase> {};

// Both charts take their values through the same check; the pie's is tried here with a colour.
TEST_P(ChartPercentTest, BothChartsClampAndLogTheSameWay)
{
    const PercentCase &c = GetParam();
    // The verbosity may change what is logged but never what is stored, so both settings run
    // through the same checks.
    for (const int verbosity : {0, 1}) {
        ScopedDefaults defaults{{QStringLiteral("verbosity"), verbosity}};
        PieChart pie;
        RadarChart radar;
        StderrCapture log;
        pie.addItemWithPercent(c.offered, Qt::red);
        radar.addItemWithPercent(c.offered);
        const QString text = log.text();
        // Compared as vectors: two empty QLists compare through memcmp of null pointers, which the
        // sanitizer build reports.
        const auto values = [](const QList<float> &list) { return std::vector<float>(list.begin(), list.end()); };
        const std::vector<float> expected = c.stored ? std::vector<float>{*c.stored} : std::vector<float>{};
        EXPECT_EQ(values(pie.getCurrentPercentages()), expected);
        // A dropped value must not leave its colour behind, or later slices would be paired with
        // the wrong ones.
        EXPECT_EQ(size_t(pie.colours().size()), expected.size());
        EXPECT_EQ(values(radar.getCurrentPercentages()), expected);
        // One line is expected from each chart, hence two matches in the shared capture.
        if (verbosity == 0 || !c.logged)
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        else
            EXPECT_EQ(text.count(QString::fromUtf8(c.logged)), 2) << text.toStdString();
    }
}

// Finite values outside 0 to 100 are clamped, but infinities are dropped like NaN and not clamped
// to an end. The bounds themselves are accepted without a log line. For the dropped values the
// expected text stops before the number, so its printed form does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartPercentTest,
    ::testing::Values(PercentCase{"negative stores zero", -5, 0.0f,
                                  "attempt to add a percentage outside bounds, percentage -5.00"},
                      PercentCase{"over a hundred stores a hundred", 150, 100.0f,
                                  "attempt to add a percentage outside bounds, percentage 150.00"},
                      PercentCase{"not a number stores nothing", std::numeric_limits<float>::quiet_NaN(), std::nullopt,
                                  "attempt to add a percentage outside bounds, percentage "},
                      PercentCase{"infinity stores nothing", std::numeric_limits<float>::infinity(), std::nullopt,
                                  "attempt to add a percentage outside bounds, percentage "},
                      PercentCase{"minus infinity stores nothing", -std::numeric_limits<float>::infinity(),
                                  std::nullopt, "attempt to add a percentage outside bounds, percentage "},
                      PercentCase{"zero is kept", 0, 0.0f, nullptr},
                      PercentCase{"a hundred is kept", 100, 100.0f, nullptr},
                      PercentCase{"a fraction is kept", 42.5f, 42.5f, nullptr}),
    ByCaseName());

TEST(PieChartTest, ASliceWithoutColourIsDroppedWithItsPercentage)
{
    ScopedDefaults defaults{{QStringLiteral("verbosity"), 1}};
    PieChart pie;
    pie.addItemWithPercent(10, Qt::red);
    StderrCapture log;
    // A default-constructed QColor is invalid, and the whole slice is refused; the 20 added next
    // must then pair with blue.
    pie.addItemWithPercent(30, QColor());
    EXPECT_TRUE(log.text().contains(QStringLiteral("attempt to add a nil colour with percentage 30.00")));
    pie.addItemWithPercent(20, Qt::blue);
    EXPECT_EQ(pie.getCurrentPercentages(), (QList<float>{10, 20}));
    EXPECT_EQ(pie.colours(), (QList<QColor>{Qt::red, Qt::blue}));
}

TEST(PieChartTest, ClearDropsTheSlicesOnlyAndLeavesEarlierCopiesAlone)
{
    PieChart pie;
    pie.setBackgroundColour(Qt::gray);
    pie.addItemWithPercent(40, Qt::red);
    // QList shares its data between copies until one changes, so this copy shows that clear() does
    // not reach lists already handed out.
    const QList<float> earlier = pie.getCurrentPercentages();
    pie.clear();
    EXPECT_TRUE(pie.getCurrentPercentages().isEmpty());
    EXPECT_TRUE(pie.colours().isEmpty());
    // The background belongs to the chart, not to its slices, so it outlasts clear().
    EXPECT_EQ(pie.backgroundColour(), QColor(Qt::gray));
    EXPECT_EQ(earlier, QList<float>{40});
}

}  // namespace
