// The slide layouts' boxes, rules, dates and EXIF texts, held against their
// numbers at the reference sizes, without drawing.

#include "composer/GXSlideLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using L = GXSlideLayout;

// Each number is compared on its own, so a failure shows which side is off and by how much. The
// absolute tolerance of 0.001 absorbs the rounding of shares such as 0.3 × 424 = 127.2, yet still
// catches an edge that is half a point out.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    constexpr double eps = 1e-3;
    EXPECT_NEAR(actual.x(), expected.x(), eps) << what;
    EXPECT_NEAR(actual.y(), expected.y(), eps) << what;
    EXPECT_NEAR(actual.width(), expected.width(), eps) << what;
    EXPECT_NEAR(actual.height(), expected.height(), eps) << what;
}

// Both ends are held to the same y, so a sloping rule fails as well. The comparison allows only a
// few units in the last place, which keeps a rule at 53 apart from one at 53.5.
void expectRule(const QLineF& rule, double x1, double x2, double y, const char* what)
{
    EXPECT_DOUBLE_EQ(rule.x1(), x1) << what;
    EXPECT_DOUBLE_EQ(rule.x2(), x2) << what;
    EXPECT_DOUBLE_EQ(rule.y1(), y) << what;
    EXPECT_DOUBLE_EQ(rule.y2(), y) << what;
}

// A request whose long side is under 800 gets 800 × 480, or 480 × 800 when it is upright or
// square; from 800 upwards it is its own canvas. So 799 × 480 grows to 800 × 480, while 900 × 799
// stays, although its short side is below 800.
TEST(SlideLayout, ReferenceCanvasFollowsTheRequestsLongSide)
{
    const struct {
        QSize request, canvas;
    } cases[] = {
        {{800, 480}, {800, 480}},   {{400, 240}, {800, 480}},   {{799, 480}, {800, 480}},
        {{480, 480}, {480, 800}},   {{1024, 768}, {1024, 768}}, {{600, 1000}, {600, 1000}},
        {{480, 800}, {480, 800}},   {{240, 400}, {480, 800}},   {{1920, 1080}, {1920, 1080}},
        {{800, 1200}, {800, 1200}}, {{900, 799}, {900, 799}},   {{799, 799}, {480, 800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L::referenceCanvas(c.request), c.canvas) << c.request.width() << "x" << c.request.height();
    // Landscape means strictly wider than high, so a single point flips the answer. That is why
    // the two small square requests above get the upright canvas.
    EXPECT_FALSE(L::isLandscape(QSize(480, 480)));
    EXPECT_TRUE(L::isLandscape(QSize(481, 480)));
}

// The scale is the smaller of the two side ratios, capped at 1, and the space left over is split
// evenly between both sides. For the square request that is 480 / 800 = 0.6, so the width becomes
// 288 and (480 - 288) / 2 = 96.
TEST(SlideLayout, FittingCentresWithoutEnlarging)
{
    // A square request is portrait: its 480 × 800 canvas leaves bars 96 wide.
    expectRect(L::fittedRect({480, 800}, {480, 480}), {96, 0, 288, 480}, "square request");
    expectRect(L::fittedRect({800, 480}, {400, 240}), {0, 0, 400, 240}, "half size");
    // Both ratios are above 1 here, so the size is kept and only the position changes: (800 - 300)
    // / 2 = 250 and (480 - 200) / 2 = 140.
    expectRect(L::fittedRect({300, 200}, {800, 480}), {250, 140, 300, 200}, "small picture stays");
    // The width decides: 528 / 1600 = 0.33 gives a height of 396, and (480 - 396) / 2 = 42.
    expectRect(L::pictureRect({1600, 1200}, {0, 0, 528, 480}), {0, 42, 528, 396}, "4:3 into mode 3's area");
    // The area's own origin has to be added: 297 + (503 - 100) / 2 = 498.5. The half point is
    // kept, so the result is not rounded to whole points.
    expectRect(L::pictureRect({100, 100}, {0, 297, 480, 503}), {190, 498.5, 100, 100}, "offset area");
    // A picture without a size must give an empty box rather than a division by zero.
    EXPECT_TRUE(L::fittedRect({0, 0}, {800, 480}).isEmpty());
}

// divide() returns the slice and shrinks the box passed to it, so each call below works on what
// the calls before it left. Their order is therefore part of the expected numbers.
TEST(SlideLayout, DividingCutsASliceOffOneEdge)
{
    QRectF box(10, 20, 100, 50);
    expectRect(L::divide(box, 30, L::Edge::Left), {10, 20, 30, 50}, "left slice");
    expectRect(box, {40, 20, 70, 50}, "left rest");
    expectRect(L::divide(box, 20, L::Edge::Right), {90, 20, 20, 50}, "right slice");
    // The top edge is the one with the larger y, since these layouts count upwards from the
    // bottom: the box spans 20 to 70 here, so a slice of 10 starts at 60.
    expectRect(L::divide(box, 10, L::Edge::Top), {40, 60, 50, 10}, "top slice");
    expectRect(box, {40, 20, 50, 40}, "rest");
    // Only 40 are left, so asking for 500 yields the whole rest, and the box ends with height 0
    // instead of a negative one.
    expectRect(L::divide(box, 500, L::Edge::Bottom), {40, 20, 50, 40}, "clamped");
    EXPECT_DOUBLE_EQ(box.height(), 0);
}

// With y counted upwards, y = 0 is the bottom edge. The date box ends 28 short of the right edge
// in both orientations: 282 + 170 = 452 = 480 - 28 and 602 + 170 = 772 = 800 - 28.
TEST(SlideLayout, ModeZeroPutsTheDateBottomRight)
{
    expectRect(L::mode0({480, 800}, false).dateBox, {282, 0, 170, 40}, "portrait");
    expectRect(L::mode0({800, 480}, true).dateBox, {602, 0, 170, 36}, "landscape");
}

// The two boxes of a row and the gap between them fill the row exactly. In portrait the upper row
// is 312 + 26 + 86 = 424 and the lower one 230 + 24 + 170 = 424; in landscape they are 634 + 24 +
// 86 and 550 + 24 + 170, both 744.
TEST(SlideLayout, ModeOneBoxesAtTheReferenceSizes)
{
    const auto p = L::mode1({480, 800}, false);
    // This rule lies on a whole y, unlike the landscape one and those of mode 2, which sit half a
    // point higher than the box above them. Moving it to 53.5 for uniformity would fail here.
    expectRule(p.rule, 28, 452, 53, "portrait rule on the whole point");
    expectRect(p.upperRow, {28, 53, 424, 26}, "portrait upper row");
    expectRect(p.channelBox, {28, 53, 312, 26}, "portrait channel");
    expectRect(p.positionBox, {366, 53, 86, 26}, "portrait position");
    expectRect(p.lowerRow, {28, 0, 424, 40}, "portrait lower row");
    expectRect(p.albumBox, {28, 0, 230, 40}, "portrait album");
    expectRect(p.dateBox, {282, 0, 170, 40}, "portrait date");

    const auto l = L::mode1({800, 480}, true);
    expectRule(l.rule, 28, 772, 44.5, "landscape rule");
    expectRect(l.channelBox, {28, 44, 634, 25}, "landscape channel");
    expectRect(l.positionBox, {686, 44, 86, 25}, "landscape position");
    expectRect(l.albumBox, {28, 0, 550, 36}, "landscape album");
    expectRect(l.dateBox, {602, 0, 170, 36}, "landscape date");
}

// The margins of 28 stay fixed and only the width between them grows: (1024 - 56) / (800 - 56) =
// 968 / 744. Heights and y positions keep their reference values, as the channel box at 44 with
// height 25 shows.
TEST(SlideLayout, WiderCanvasesScaleHorizontalSharesOnly)
{
    const double kL = 968.0 / 744.0;
    EXPECT_DOUBLE_EQ(L::horizontalScale(1024, true), kL);
    const auto l = L::mode1({1024, 768}, true);
    expectRect(l.channelBox, {28, 44, 634 * kL, 25}, "channel");
    EXPECT_NEAR(l.channelBox.width(), 824.88, 0.01);
    // The gap scales too: 28 + (634 + 24) × 968 / 744 = 884.10. Adding the position box's 111.89
    // gives 996 again, the right margin.
    EXPECT_NEAR(l.positionBox.x(), 884.10, 0.01);
    EXPECT_NEAR(l.positionBox.width(), 111.89, 0.01);
    expectRule(l.rule, 28, 996, 44.5, "rule");
}

// The bottom row is split 30 to 70 without a gap: 0.3 × 424 = 127.2 and 0.3 × 744 = 223.2, with
// the date box starting where the position box ends.
TEST(SlideLayout, ModeTwoBoxesAndTheOneLineBox)
{
    const auto p = L::mode2({480, 800}, false);
    expectRule(p.rule, 28, 452, 53.5, "portrait rule");
    expectRect(p.textBox, {28, 53, 424, 48}, "portrait text");
    // A single line uses the lower half of the 48 high text box, so it stays next to the rule
    // instead of floating above it.
    expectRect(p.oneLineTextBox(), {28, 53, 424, 24}, "portrait one line");
    expectRect(p.positionBox, {28, 0, 127.2, 40}, "portrait position");
    expectRect(p.dateBox, {155.2, 0, 296.8, 40}, "portrait date");

    const auto l = L::mode2({800, 480}, true);
    expectRule(l.rule, 28, 772, 44.5, "landscape rule");
    expectRect(l.textBox, {28, 44, 744, 48}, "landscape text");
    expectRect(l.positionBox, {28, 0, 223.2, 36}, "landscape position");
    expectRect(l.dateBox, {251.2, 0, 520.8, 36}, "landscape date");
}

// One table holds both orientations because their structure differs: portrait puts the panel under
// the picture and draws three rules, landscape puts it to the right and draws two. Fact rows are
// 20 high in two columns of 207 with a gap of 5 in portrait, where title and camera take the full
// width.
TEST(SlideLayout, ModeThreePanelsAtTheReferenceSizes)
{
    struct Rule {
        double x1, x2, y;
    };
    const struct {
        const char* name;
        QSize canvas;
        bool landscape;
        QRectF pictureArea, panel, band1, band2, band3, factsBox;
        std::vector<Rule> rules;
        QRectF bottomRow, positionBox, dateBox;
        // The fact rows: title, camera, resolution, exposure, aperture, ISO.
        std::vector<QRectF> facts;
    } cases[] = {
        {"portrait",
         {480, 800},
         false,
         {0, 297, 480, 503},
         {28, 40, 424, 240},
         {28, 255, 424, 25},
         {28, 207, 424, 29},
         {28, 178, 424, 29},
         {28, 53, 424, 111},
         {{28, 452, 255.5}, {28, 452, 178.5}, {28, 452, 53.5}},
         {28, 0, 424, 40},
         {28, 0, 127.2, 40},
         {155.2, 0, 296.8, 40},
         {{28, 144, 424, 20},
          {28, 124, 424, 20},
          {240, 104, 207, 20},
          {28, 104, 207, 20},
          {28, 84, 207, 20},
          {240, 84, 207, 20}}},
        {"landscape",
         {800, 480},
         true,
         {0, 0, 528, 480},
         {556, 36, 216, 423},
         {556, 425, 216, 34},
         {556, 351, 216, 53},
         {556, 314, 216, 37},
         {556, 36, 216, 253},
         {{556, 772, 425.5}, {556, 772, 314.5}},
         {28, 0, 500, 36},
         {28, 0, 150, 36},
         {178, 0, 350, 36},
         // One column, 30 high each, downwards from the top of the facts box.
         {{556, 259, 216, 30},
          {556, 229, 216, 30},
          {556, 199, 216, 30},
          {556, 169, 216, 30},
          {556, 139, 216, 30},
          {556, 109, 216, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = L::mode3(c.canvas, c.landscape);
        // At the reference sizes the panel's scale is 1, so the numbers in the table are the
        // unscaled ones.
        EXPECT_DOUBLE_EQ(m.q, 1);
        expectRect(m.pictureArea, c.pictureArea, "picture area");
        expectRect(m.panel, c.panel, "panel");
        expectRect(m.band1, c.band1, "band 1");
        expectRect(m.band2, c.band2, "band 2");
        expectRect(m.band3, c.band3, "band 3");
        expectRect(m.factsBox, c.factsBox, "facts");
        // This has to stop the test on a mismatch, because the loop below indexes the layout's
        // rules by the table's count.
        ASSERT_EQ(m.rules.size(), c.rules.size());
        for (size_t i = 0; i < c.rules.size(); ++i)
            expectRule(m.rules[i], c.rules[i].x1, c.rules[i].x2, c.rules[i].y, "rule");
        expectRect(m.bottomRow, c.bottomRow, "bottom row");
        expectRect(m.positionBox, c.positionBox, "position");
        expectRect(m.dateBox, c.dateBox, "date");

        const auto rows = L::factRows(m.factsBox, c.landscape);
        // The array ties the named rows to the table's order. In portrait, resolution comes before
        // exposure although it is in the right-hand column, so the order is not simply left to
        // right.
        const QRectF* order[] = {&rows.title, &rows.camera, &rows.resolution, &rows.exposure, &rows.aperture, &rows.iso};
        for (size_t i = 0; i < c.facts.size(); ++i)
            expectRect(*order[i], c.facts[i], "fact row");
    }
    // Portrait: 17 points of black between the panel's top and the picture area.
    const auto p = L::mode3({480, 800}, false);
    EXPECT_DOUBLE_EQ(p.pictureArea.y() - (p.panel.y() + p.panel.height()), 17);
}

// The panel keeps 36 below and 21 above it at both heights: 1080 - 57 = 1023 and 480 - 57 = 423.
// Slices of 55 and 53 grow with q, but the 21 by which band 1 is raised does not; at q = 1 this
// gives the table's 34 and 53.
TEST(SlideLayout, ModeThreeSlicesScaleWithThePanel)
{
    // At 1920 × 1080 the panel is 1023 high: q = 1023 / 423, the raises stay.
    const auto m = L::mode3({1920, 1080}, true);
    const double q = 1023.0 / 423.0;
    EXPECT_DOUBLE_EQ(m.q, q);
    expectRect(m.panel, {1334.4, 36, 557.6, 1023}, "panel");
    expectRect(m.band1, {1334.4, 1059 - 55 * q + 21, 557.6, 55 * q - 21}, "band 1");
    expectRect(m.band2, {1334.4, 1059 - 108 * q, 557.6, 53 * q}, "band 2");
}

// Date format 0 is day first, 1 month first and 2 year first. Time format 0 gives the 12-hour
// clock, and the other values tried, 1 and 7, give the 24-hour one. Five past midnight must read
// 12:05AM, not 00:05AM.
TEST(SlideLayout, DatePatternsByDateAndTimeFormat)
{
    const QTimeZone zone(3600);
    const QDateTime afternoon(QDate(2009, 3, 7), QTime(14, 5), zone);
    const QDateTime pastMidnight(QDate(2009, 3, 7), QTime(0, 5), zone);
    const struct {
        int dateFormat, timeFormat;
        QDateTime date;
        const char* text;
    } cases[] = {
        {2, 1, afternoon, "2009/03/07 14:05"},   {0, 0, afternoon, "07/03/2009 02:05PM"},
        {1, 0, afternoon, "03/07/2009 02:05PM"}, {1, 1, afternoon, "03/07/2009 14:05"},
        {0, 7, afternoon, "07/03/2009 14:05"},   {2, 0, pastMidnight, "2009/03/07 12:05AM"},
        {0, 1, pastMidnight, "07/03/2009 00:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L::formatDate(c.date, L::datePattern(c.dateFormat, c.timeFormat), zone), QLatin1String(c.text))
            << c.dateFormat << "/" << c.timeFormat;
    // An unknown date format yields a null pattern on either side of the range, while an unknown
    // time format is accepted.
    EXPECT_TRUE(L::datePattern(3, 0).isNull());
    EXPECT_TRUE(L::datePattern(-1, 1).isNull());
    // The time zone decides the wall-clock time, not the zone the date came in.
    const QDateTime utc(QDate(2009, 3, 7), QTime(13, 5), QTimeZone::utc());
    EXPECT_EQ(L::formatDate(utc, L::datePattern(2, 1), zone), QStringLiteral("2009/03/07 14:05"));
    // An invalid date gives a null text, so a caller can tell it from a formatted one.
    EXPECT_TRUE(L::formatDate(QDateTime(), L::datePattern(2, 1), zone).isNull());
}

// Wraps the group the way exifFacts() expects it. An "{Exif}" entry already in the top dictionary
// would be replaced, and top carries the keys that live beside the group, such as the pixel sizes.
pw::Value exifWith(pw::Dictionary exifGroup, pw::Dictionary top = {})
{
    top[QStringLiteral("{Exif}")] = pw::Value(std::move(exifGroup));
    return pw::Value(std::move(top));
}

// A usable ExposureTime wins over ShutterSpeedValue, which is converted as t = 2^-Tv: 6.64 gives
// about 1/99.7, printed as 1/100, and -1 gives 2 s. Times under a second in the table print as a
// rounded reciprocal, so 0.004 becomes 1/250.
TEST(SlideLayout, ExposureFromTimeOrShutterSpeed)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        pw::Dictionary exif;
        const char* text;
    } cases[] = {
        {{{"ExposureTime", 0.004}}, "Exposure: 1/250 s"},
        {{{"ExposureTime", 2}}, "Exposure: 2 s"},
        {{{"ExposureTime", 2.5}}, "Exposure: 2.5 s"},
        {{{"ShutterSpeedValue", 6.64}}, "Exposure: 1/100 s"},
        {{{"ShutterSpeedValue", -1}}, "Exposure: 2 s"},
        {{{"ShutterSpeedValue", 0}}, "Exposure: 1 s"},
        {{{"ExposureTime", 0.004}, {"ShutterSpeedValue", -1}}, "Exposure: 1/250 s"},
        {{}, "Exposure: N/A"},
        {{{"ExposureTime", "fast"}}, "Exposure: N/A"},
        // Values of downloaded photos that would make 1/t or 2^Tv infinite or
        // beyond any whole number print nothing made up.
        {{{"ExposureTime", 0}}, "Exposure: N/A"},
        {{{"ExposureTime", -0.01}}, "Exposure: N/A"},
        {{{"ExposureTime", 1e-300}}, "Exposure: N/A"},
        {{{"ExposureTime", inf}}, "Exposure: N/A"},
        {{{"ExposureTime", nan}}, "Exposure: N/A"},
        {{{"ShutterSpeedValue", 5000}}, "Exposure: N/A"},
        {{{"ShutterSpeedValue", -5000}}, "Exposure: N/A"},
        {{{"ShutterSpeedValue", nan}}, "Exposure: N/A"},
        {{{"ShutterSpeedValue", inf}}, "Exposure: N/A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L::exifFacts(exifWith(c.exif)).exposure, QLatin1String(c.text)) << c.text;
}

// FNumber wins over ApertureValue, which is converted as 2^(Av / 2): 3 gives 2.83, printed as
// F2.8. A whole number loses its decimals, hence F8. An Av of 1e6 overflows and -1e6 shrinks to 0,
// and both must end as N/A.
TEST(SlideLayout, ApertureResolutionIsoAndCamera)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        pw::Dictionary exif;
        const char* text;
    } apertures[] = {
        {{{"FNumber", 2.8}}, "Aperture: F2.8"},
        {{{"FNumber", 8}}, "Aperture: F8"},
        {{{"ApertureValue", 3}}, "Aperture: F2.8"},
        {{{"FNumber", 4}, {"ApertureValue", 3}}, "Aperture: F4"},
        {{}, "Aperture: N/A"},
        {{{"FNumber", 0}}, "Aperture: N/A"},
        {{{"FNumber", inf}}, "Aperture: N/A"},
        {{{"ApertureValue", 1e6}}, "Aperture: N/A"},
        {{{"ApertureValue", -1e6}}, "Aperture: N/A"},
    };
    for (const auto& c : apertures)
        EXPECT_EQ(L::exifFacts(exifWith(c.exif)).aperture, QLatin1String(c.text)) << c.text;

    // The pixel sizes are read from the top level, not from the Exif group. Both must be present
    // and positive, since half a resolution says nothing.
    const struct {
        pw::Dictionary top;
        const char* text;
    } resolutions[] = {
        {{{"PixelWidth", 3000}, {"PixelHeight", 2000}}, "Res: 3000 x 2000"},
        {{{"PixelWidth", 3000}}, "Res: N/A"},
        {{{"PixelWidth", 0}, {"PixelHeight", 2000}}, "Res: N/A"},
        {{}, "Res: N/A"},
    };
    for (const auto& c : resolutions)
        EXPECT_EQ(L::exifFacts(exifWith({}, c.top)).resolution, QLatin1String(c.text)) << c.text;

    // The ISO entry is an array of which the first element is shown; an empty array counts like a
    // missing one.
    EXPECT_EQ(L::exifFacts(exifWith({{"ISOSpeedRatings", pw::Array{200, 400}}})).iso, QStringLiteral("ISO: 200"));
    EXPECT_EQ(L::exifFacts(exifWith({{"ISOSpeedRatings", pw::Array{}}})).iso, QStringLiteral("ISO: N/A"));
    EXPECT_EQ(L::exifFacts(exifWith({})).iso, QStringLiteral("ISO: N/A"));

    // The camera comes from the "{TIFF}" group, so it must be found without any Exif group. A null
    // value in place of the properties still gives the N/A text.
    const pw::Value camera(pw::Dictionary{{"{TIFF}", pw::Dictionary{{"Model", "K-200"}}}});
    EXPECT_EQ(L::exifFacts(camera).camera, QStringLiteral("Camera: K-200"));
    EXPECT_EQ(L::exifFacts(exifWith({})).camera, QStringLiteral("Camera: N/A"));
    EXPECT_EQ(L::exifFacts(pw::Value()).camera, QStringLiteral("Camera: N/A"));
}

} // namespace
