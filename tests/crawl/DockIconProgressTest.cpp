/*
 * Checks the progress value of the indicator view and the dock icon built from it, either with a
 * bar drawn on it or as one image per tenth of the crawl. The drawing tests put a black
 * application icon in place and sample pixels of the image that iconForStep returns. The animation
 * tests collect what update sends to the icon setter, the last one with the frames of a real hub
 * and then a real crawl. The setter and the application icon are shared by all DockIconProgress
 * objects, so each test that sets them holds a DefaultsGuard.
 */
#include "CrawlRunSupport.h"
#include "DockIconProgress.h"
#include "ScopedDefaults.h"
#include "XRColoredProgressView.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Where the bar lands on the icon, for a bar frame of 206 x 28 drawn 1:1: x from 25, y from 213.
constexpr int barLeft = 25;
// Image rows count downwards, so the bar's top row is 213 and its lower edge lies 15 pixels above
// the icon's bottom.
constexpr int barTop = 256 - 15 - 28;

// A point of the bar in its own y-up geometry, on the icon.
QPoint onIcon(double barX, double barY)
{
    // The bar's y axis points up and the image's points down, hence 28 - barY: a bar height of 20
    // becomes row 213 + 8 = 221, a height of 10 row 231.
    return QPoint(barLeft + static_cast<int>(barX), barTop + static_cast<int>(28.0 - barY));
}

// A sample across the bar's inner width (R = 1 .. 205) at a share of it, in the trough's upper half.
QPoint upperAt(double share)
{
    // A share of 0.25 gives bar x 52 and icon column 77; 0.75 gives 154 and column 179.
    return onIcon(1.0 + 204.0 * share, 20.0);
}

// The same share in the lower band (between the lowest band and 28 / 1.75).
QPoint lowerBandAt(double share)
{
    return onIcon(1.0 + 204.0 * share, 10.0);
}

QImage blackIcon()
{
    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::black);
    return icon;
}

XRColoredProgressView indicator(double minimum, double maximum, double value)
{
    XRColoredProgressView v(QSizeF(206, 28));
    v.setMinValue(minimum);
    v.setMaxValue(maximum);
    v.setDoubleValue(value);
    return v;
}

::testing::AssertionResult near(QRgb actual, QColor expected, int tolerance = 3)
{
    // Each channel may differ by the tolerance, which absorbs rounding in the blending. Alpha is
    // compared as well, so a see-through pixel can't pass for a solid one.
    const QColor a = QColor::fromRgba(actual);
    if (std::abs(a.red() - expected.red()) <= tolerance && std::abs(a.green() - expected.green()) <= tolerance
        && std::abs(a.blue() - expected.blue()) <= tolerance && std::abs(a.alpha() - expected.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << a.name(QColor::HexArgb).toStdString() << " expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// The crawl tint (alpha 0.75) over the white trough.
const QColor tintOverWhite(96, 145, 211);
const QColor white(255, 255, 255);
// The lower band (grey 202 at alpha 0.9) over white.
const QColor bandOverWhite(207, 207, 207);

// Sets the two dock defaults for one test and clears the shared icon state at its end. Declare it
// first in a test, so that it covers everything the test does.
struct DefaultsGuard {
    DefaultsGuard(bool dockProg, bool animate) : defaults{{"dockProg", dockProg}, {"animateDockIcon", animate}} {}
    ~DefaultsGuard()
    {
        // The setter's lambda refers to a list local to the test, declared after the guard and so
        // already destroyed here. Clear the setter before anything else that could change the
        // icon.
        DockIconProgress::setIconSetter({});
        DockIconProgress::setApplicationIcon(QImage());
    }
    ScopedDefaults defaults;
};

}  // namespace

TEST(XRColoredProgressView, ProgressIsValueOverMaximum)
{
    struct Case {
        double minimum, maximum, value;
        float progress;
    };
    // The minimum plays no part: 75 of 50 to 100 gives 75 / 100 = 0.75, not 0.5. A maximum of 0
    // gives 0 whatever the value, so no division by zero reaches the drawing.
    const QList<Case> cases{{0, 100, 0, 0.0f}, {0, 100, 50, 0.5f}, {0, 100, 100, 1.0f}, {50, 100, 75, 0.75f},
                            {0, 0, 0, 0.0f}, {0, 0, 5, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_FLOAT_EQ(indicator(c.minimum, c.maximum, c.value).progress(), c.progress);
    }
    EXPECT_FALSE(XRColoredProgressView().getTintColor().has_value());
    EXPECT_EQ(XRColoredProgressView::initWithCoder(QSizeF(100, 20)).getTintColor(), QColor(43, 134, 225));
}

TEST(DockIconProgress, BarIsDrawnAtItsPlaceWithTheFillOfTheProgress)
{
    struct Case {
        const char *name;
        double minimum, value;
        QColor quarter, threeQuarters, lowerThreeQuarters;
    };
    // The colours are those at 25 % and 75 % of the upper half, then at 75 % of the lower band. In
    // the last row 50 / 100 tints the quarter point; counting from the minimum would give 10 / 60,
    // about 0.17, and leave it white.
    const QList<Case> cases{
        {"0 %", 0, 0, white, white, bandOverWhite},
        {"50 %", 0, 50, tintOverWhite, white, bandOverWhite},
        {"100 %", 0, 100, tintOverWhite, tintOverWhite, QColor()},
        {"minimum not taken into account", 40, 50, tintOverWhite, white, bandOverWhite},
    };
    DefaultsGuard guard(true, false);
    DockIconProgress::setApplicationIcon(blackIcon());
    // One object draws all the cases, so a fill left over from the 100 % case would show up in the
    // case after it.
    DockIconProgress dock;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage icon = dock.iconForStep(5, indicator(c.minimum, 100, c.value));
        ASSERT_EQ(icon.size(), QSize(256, 256));
        EXPECT_TRUE(near(icon.pixel(upperAt(0.25)), c.quarter));
        EXPECT_TRUE(near(icon.pixel(upperAt(0.75)), c.threeQuarters));
        // An invalid colour means the band isn't sampled: at 100 % the fill covers this point too.
        // Elsewhere the band over white is 202 x 0.9 + 255 x 0.1, about 207.
        if (c.lowerThreeQuarters.isValid()) {
            EXPECT_TRUE(near(icon.pixel(lowerBandAt(0.75)), c.lowerThreeQuarters));
        }
        // The icon around the bar is untouched.
        EXPECT_TRUE(near(icon.pixel(10, 10), Qt::black));
        EXPECT_TRUE(near(icon.pixel(128, barTop - 3), Qt::black));
        EXPECT_TRUE(near(icon.pixel(128, barTop + 28 + 3), Qt::black));
        EXPECT_TRUE(near(icon.pixel(barLeft - 3, barTop + 14), Qt::black));
    }
}

TEST(DockIconProgress, BarScalesFromAnyIndicatorFrameAndSurvivesAZeroMaximum)
{
    DefaultsGuard guard(true, false);
    DockIconProgress::setApplicationIcon(blackIcon());
    DockIconProgress dock;
    // This frame is twice as wide and less high than the bar's place on the icon, yet the fill
    // must still end at the middle. The wider tolerance allows for the scaling.
    XRColoredProgressView wide(QSizeF(412, 20));
    wide.setMaxValue(100);
    wide.setDoubleValue(50);
    const QImage icon = dock.iconForStep(5, wide);
    EXPECT_TRUE(near(icon.pixel(upperAt(0.25)), tintOverWhite, 6));
    EXPECT_TRUE(near(icon.pixel(upperAt(0.75)), white, 6));

    // A zero maximum still draws the trough, only without a fill, so the sample is white. The 1 x
    // 1 frame below leaves the sample black.
    const QImage empty = dock.iconForStep(5, indicator(0, 0, 0));
    EXPECT_TRUE(near(empty.pixel(upperAt(0.25)), white));
    const QImage tiny = dock.iconForStep(5, XRColoredProgressView(QSizeF(1, 1)));
    EXPECT_TRUE(near(tiny.pixel(upperAt(0.25)), Qt::black));
}

TEST(DockIconProgress, NoBarAtTheLastStepOrWithTheDefaultOff)
{
    struct Case {
        const char *name;
        bool dockProg;
        int step;
    };
    for (const Case &c : QList<Case>{{"last step", true, 10}, {"default off", false, 5}}) {
        SCOPED_TRACE(c.name);
        DefaultsGuard guard(c.dockProg, false);
        DockIconProgress::setApplicationIcon(blackIcon());
        // At a value of 50 a drawn bar would make these two samples tinted and white, so black at
        // both shows that there is none.
        const QImage icon = DockIconProgress().iconForStep(c.step, indicator(0, 100, 50));
        EXPECT_TRUE(near(icon.pixel(upperAt(0.25)), Qt::black));
        EXPECT_TRUE(near(icon.pixel(upperAt(0.75)), Qt::black));
    }
}

TEST(DockIconProgress, IconChangesOncePerTenthAndUsesTheStepImageWhenAnimated)
{
    // The bar is off here, so the frames arrive without anything painted over them.
    DefaultsGuard guard(false, true);
    QList<QImage> shown;
    DockIconProgress::setIconSetter([&shown](const QImage &icon) { shown.append(icon); });
    QList<QImage> frames;
    // Eleven frames serve steps 0 to 10, and the red value of step x 20 tells which one was shown.
    for (int step = 0; step <= 10; ++step) {
        QImage frame(64, 64, QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(step * 20, 0, 0));
        frames.append(frame);
    }
    DockIconProgress dock;
    dock.setCustomIconArray(frames);

    QList<int> steps;
    for (quint64 done = 1; done <= 20; ++done) {
        // Two records make a tenth of 20, so only half of the 20 calls change the icon, and update
        // returns true just for those.
        if (dock.update(done, 20, indicator(0, 20, static_cast<double>(done))))
            steps.append(dock.getLastCustomIcon());
    }
    EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown.first().size(), QSize(256, 256));
    // Step 0 was never sent, so index 2 holds step 3, with red 3 x 20 = 60.
    EXPECT_TRUE(near(shown.at(2).pixel(128, 128), QColor(60, 0, 0)));

    DockIconProgress single;
    // Neither a list of one record nor an empty one changes the icon, and the setter isn't called:
    // the count stays at 10.
    EXPECT_FALSE(single.update(1, 1, indicator(0, 1, 1)));
    EXPECT_FALSE(single.update(0, 0, indicator(0, 0, 0)));
    EXPECT_EQ(shown.size(), 10);
}

// The crawl controller takes its frames from the application's resources: with "animateDockIcon" on,
// a crawl list of 20 records shows progress1 ... progress10 as 2, 4, ... 20 of them are done.
TEST(DockIconProgress, HubShowsTheApplicationFramesStepByStep)
{
    DefaultsGuard guard(false, true);
    QList<QImage> shown;
    DockIconProgress::setIconSetter([&shown](const QImage &icon) { shown.append(icon); });
    CrawlRig<> rig;
    DockIconProgress &dock = rig.hub.getDockIcon();
    ASSERT_EQ(dock.getCustomIconArray().size(), 11);

    QList<int> steps;
    for (quint64 done = 1; done <= 20; ++done) {
        if (dock.update(done, 20, indicator(0, 20, static_cast<double>(done))))
            steps.append(dock.getLastCustomIcon());
    }
    EXPECT_EQ(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(shown.size(), 10);
    for (int step = 1; step <= 10; ++step) {
        const QImage frame(QStringLiteral(":/hopscribe/progress%1.png").arg(step));
        ASSERT_FALSE(frame.isNull()) << step;
        // QImage comparison also looks at the pixel format, so the frame is converted to that of
        // the shown icon first. Index 0 holds step 1.
        EXPECT_EQ(shown.at(step - 1), frame.convertToFormat(QImage::Format_ARGB32_Premultiplied)) << step;
    }
    // Distinct frames, so that the comparison above tells them apart.
    EXPECT_NE(shown.at(0), shown.at(9));

    // A crawl starts on the first frame.
    LoopbackServer site;
    site.route(QStringLiteral("/"), LoopbackResponse::html("<html><body><a href=\"/\">home</a></body></html>"));
    // Drops the icons of the stepping above, so that the first entry is the one the crawl itself
    // sets.
    shown.clear();
    ASSERT_TRUE(rig.crawl(site.url(QStringLiteral("/")).toString()));
    ASSERT_FALSE(shown.isEmpty());
    const QImage first(QStringLiteral(":/hopscribe/progress0.png"));
    EXPECT_EQ(shown.first().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              first.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
