/*
 * Feeds percentages to a pie and a radar view, takes the PNG they export, decodes it and compares
 * single pixels with expected colours. The parameterized cases hold chart values and probes; a
 * probe names a spot by angle and share of the radius, and one helper turns it into a pixel for
 * either chart. Two further tests look at views with too few values and at views of other sizes,
 * where the widget is also rendered straight into an image. That shows what export and screen
 * share and what exporting must leave unchanged.
 */
#include "CaseName.h"
#include "ChartCanvas.h"
#include "TWPieChartWidget.h"
#include "TWRadarChartView.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Where a point at `fraction` of the full radius and `angle` degrees counter-clockwise from 3 o'clock
// falls in an image of `size`, worked out here independently of the charts' geometry.
QPoint probePoint(QSize size, double angle, double fraction)
{
    // Half the shorter side less a margin of 5: 145 for a 300 x 300 image, which puts the top of
    // the circle at y = 5.
    const double radius = std::min(size.width(), size.height()) / 2.0 - 5;
    const double theta = angle * std::numbers::pi / 180;
    // Image rows grow downwards, hence the minus for y. With 45 degrees and 0.6 in a 300 x 300
    // image the offset is 87 * 0.7071 = 61.5 both ways, so the pixel is (211, 88).
    return QPoint(int(std::floor(size.width() / 2.0 + fraction * radius * std::cos(theta))),
                  int(std::floor(size.height() / 2.0 - fraction * radius * std::sin(theta))));
}

struct Probe {
    double angle, fraction;
    QColor colour;  // invalid for the control colour, known only once the application runs
};

void expectColours(const QImage &image, const std::vector<Probe> &probes)
{
    // A mismatch does not stop the loop, so one run reports every wrong probe of a case.
    for (const Probe &p : probes) {
        const QPoint at = probePoint(image.size(), p.angle, p.fraction);
        const QColor expected = p.colour.isValid() ? p.colour : ChartCanvas::controlColour();
        // Comparing the names with alpha makes a transparent pixel differ from an opaque one and
        // prints readable colours on failure.
        EXPECT_EQ(image.pixelColor(at).name(QColor::HexArgb), expected.name(QColor::HexArgb))
            << "at " << p.angle << " degrees, " << p.fraction << " of the radius (" << at.x() << ", " << at.y() << ")";
    }
}

QImage decoded(const QByteArray &png)
{
    QImage image;
    // A failed decode is recorded here without stopping the caller, which then gets a null image.
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// With HS_CHART_IMAGE_DIR set, the images are kept there to be looked at.
void keepForViewing(const QByteArray &png, const char *caseTitle)
{
    const QString folder = qEnvironmentVariable("HS_CHART_IMAGE_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // QSaveFile replaces the target only on commit, so an incomplete write leaves an earlier
    // picture as it was. Failing to keep a picture does not fail the test.
    QSaveFile file(folder + u'/' + QString::fromStdString(caseName(caseTitle)) + QStringLiteral(".png"));
    if (file.open(QIODevice::WriteOnly) && file.write(png) == png.size())
        file.commit();
}

bool allTransparent(const QImage &image)
{
    // An image without pixels passes as transparent too; the check in decoded() is what reports
    // bytes that are not a PNG.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0)
                return false;
    return true;
}

const QColor white(Qt::white);
const QColor red(Qt::red);
const QColor green(Qt::green);
const QColor blue(Qt::blue);

struct PieCase {
    const char *name;
    // Percent and colour in the order they are added, which decides where a slice starts and which
    // one lies on top.
    std::vector<std::pair<float, QColor>> slices;
    std::vector<Probe> probes;
};

class PieImageTest : public ::testing::TestWithParam<PieCase> {};

TEST_P(PieImageTest, ImageShowsEachSliceWhereItBelongsOnWhite)
{
    const PieCase &c = GetParam();
    TWPieChartWidget view;
    for (const auto &[percent, colour] : c.slices)
        view.addItemWithPercent(percent, colour);
    const QByteArray png = view.getPNGImage();
    // Kept before any check, so the picture is there to look at when the case fails.
    keepForViewing(png, c.name);
    const QImage image = decoded(png);
    // Stops the case on another size, since the fixed pixel positions below hold for 300 x 300
    // only.
    ASSERT_EQ(image.size(), QSize(300, 300));
    // The corner pixels are about 209 from the centre, well outside the circle of 145, so they
    // show the background.
    EXPECT_EQ(image.pixelColor(2, 2), white);
    EXPECT_EQ(image.pixelColor(297, 297), white);
    // The outline ring runs along the top of the circle.
    EXPECT_EQ(image.pixelColor(150, 5).name(), ChartCanvas::controlColour().name());
    expectColours(image, c.probes);
}

// Slices run clockwise from 12 o'clock. Sixty percent is 216 degrees, from 90 down to -126, so
// -100 is red and -140 still white. In the full-slice case 89 and 91 lie either side of the seam
// at 90. Over a hundred, red runs from 90 to -198 and green goes on for 144 degrees to -342, which
// is 18: green covers red between 162 and 18, and red stays visible at 0 and 170.
INSTANTIATE_TEST_SUITE_P(
    Cases, PieImageTest,
    ::testing::Values(
        PieCase{"pie quarters and a half",
                {{25, red}, {25, green}, {50, blue}},
                {{45, 0.6, red}, {-45, 0.6, green}, {135, 0.6, blue}, {180, 0.9, blue}, {225, 0.3, blue}}},
        PieCase{"pie of sixty",
                {{60, red}},
                {{0, 0.6, red}, {-100, 0.9, red}, {-140, 0.6, white}, {135, 0.6, white}, {100, 0.8, white}}},
        PieCase{"pie around a full slice",
                {{0, red}, {100, green}, {0, blue}},
                {{0, 0.6, green}, {91, 0.8, green}, {89, 0.8, green}, {180, 0.6, green}, {270, 0.6, green}}},
        PieCase{"pie over a hundred",
                {{80, red}, {40, green}},
                {{45, 0.6, green}, {135, 0.6, green}, {0, 0.6, red}, {170, 0.6, red}, {-90, 0.6, red}}}),
    ByCaseName());

struct RadarCase {
    const char *name;
    // Sector values only; the whole radar has one colour, set on the view.
    std::vector<float> values;
    std::vector<Probe> probes;
};

class RadarImageTest : public ::testing::TestWithParam<RadarCase> {};

TEST_P(RadarImageTest, ImageShowsEachSectorAtItsRadiusOverTheBackdrop)
{
    const RadarCase &c = GetParam();
    TWRadarChartView view;
    view.setColour(red);
    for (const float value : c.values)
        view.addItemWithPercent(value);
    const QByteArray png = view.getPNGImage();
    keepForViewing(png, c.name);
    const QImage image = decoded(png);
    ASSERT_EQ(image.size(), QSize(300, 300));
    EXPECT_EQ(image.pixelColor(2, 2), white);
    expectColours(image, c.probes);
}

// A default-constructed QColor is invalid, which makes expectColours() ask for the control colour
// while the test runs.
const QColor control;

// Sectors run counter-clockwise from 3 o'clock, and a value sets how far out its sector reaches.
// Three values give 120 degrees each, so 180 lies in the half-filled second one: red at 0.3, white
// at 0.7. For seven values the two probes lie either side of 357, which is 7 * 51, so a narrow
// white gap is expected before the circle closes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RadarImageTest,
    ::testing::Values(
        RadarCase{"radar full half and empty",
                  {100, 50, 0},
                  {{60, 0.9, red}, {180, 0.3, red}, {180, 0.7, white}, {300, 0.5, white}, {100, 0.9, red}}},
        RadarCase{"radar of seven", {100, 100, 100, 100, 100, 100, 100}, {{354, 0.8, red}, {358.5, 0.8, white}}},
        // The spokes show where every sector is empty: up and down lie on them, the diagonal does not.
        RadarCase{"radar of empty values", {0, 0, 0, 0}, {{90, 0.5, control}, {270, 0.5, control}, {45, 0.5, white}}}),
    ByCaseName());

TEST(ChartImageTest, TooFewValuesDrawNothingNotEvenTheBackground)
{
    TWPieChartWidget pie;
    EXPECT_TRUE(allTransparent(decoded(pie.getPNGImage())));
    // Three values are enough for a radar, as the cases above show; below that even full values
    // leave the image empty.
    for (const int count : {0, 1, 2}) {
        TWRadarChartView radar;
        radar.setColour(red);
        for (int i = 0; i < count; ++i)
            radar.addItemWithPercent(100);
        EXPECT_TRUE(allTransparent(decoded(radar.getPNGImage()))) << count << " values";
    }

    // On screen too, with a background colour of its own.
    pie.resize(60, 40);
    pie.setBackgroundColour(red);
    QImage screen(pie.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before transparency means anything.
    screen.fill(Qt::transparent);
    // Empty render flags leave out the window background that render() paints by default, so only
    // the widget's own painting reaches the image.
    pie.render(&screen, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_TRUE(allTransparent(screen));
}

// The report image is drawn as the view is, but always square, on white and with the ring; the view
// keeps its own size, background and numbers.
TEST(ChartImageTest, ImageOfAViewOfAnySizeLeavesTheViewAsItWas)
{
    TWPieChartWidget pie;
    pie.resize(120, 80);
    pie.addItemWithPercent(25, red);
    pie.addItemWithPercent(75, blue);
    const QImage image = decoded(pie.getPNGImage());
    EXPECT_EQ(image.size(), QSize(300, 300));
    EXPECT_EQ(image.pixelColor(2, 2), white);
    expectColours(image, {{45, 0.5, red}, {200, 0.5, blue}});
    EXPECT_EQ(pie.size(), QSize(120, 80));
    // No background was set, and the white of the exported image must not stay behind in the
    // chart.
    EXPECT_FALSE(pie.chart().backgroundColour());
    EXPECT_EQ(pie.getCurrentPercentages(), (QList<float>{25, 75}));

    QImage screen(pie.size(), QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    pie.render(&screen, QPoint(), QRegion(), QWidget::RenderFlags());
    // The exported image is white here, while the view without a background leaves the pixel
    // untouched.
    EXPECT_EQ(screen.pixelColor(2, 2).alpha(), 0);
    expectColours(screen, {{45, 0.5, red}, {200, 0.5, blue}, {-80, 0.9, blue}});

    TWRadarChartView radar;
    radar.resize(200, 100);
    radar.setColour(blue);
    radar.setBackgroundColour(green);
    for (const float value : {100.0f, 50.0f, 0.0f})
        radar.addItemWithPercent(value);
    // The centre of a 200 x 100 view is (100, 50), and 90 degrees points up, so 10 along it gives
    // y = 40.
    EXPECT_EQ(radar.pointForPolarRadius(10, 90), QPointF(100, 40));
    screen = QImage(radar.size(), QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    radar.render(&screen, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(screen.pixelColor(2, 2), green);
    expectColours(screen, {{60, 0.8, blue}});
    // Exported after a background was set: the image is still white, and the green has to be there
    // afterwards.
    const QImage radarImage = decoded(radar.getPNGImage());
    EXPECT_EQ(radarImage.pixelColor(2, 2), white);
    expectColours(radarImage, {{60, 0.8, blue}, {300, 0.5, white}});
    EXPECT_EQ(radar.chart().backgroundColour(), green);
}

}  // namespace
