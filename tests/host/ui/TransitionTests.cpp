// The eight transitions: the table of their parameters, what each frame looks
// like at its start, middle and end, and a contact sheet of all of them saved
// as a test artefact for looking at.

#include "Deadline.h"
#include "SlideFixture.h"

#include "ui/common/GXImages.h"
#include "ui/slideview/GXTransitionEffect.h"
#include "ui/slideview/GXTransitionFilter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include <cmath>

namespace {

const QSize kCanvas(320, 200);
const QColor kOld(200, 40, 40);
const QColor kNew(40, 60, 210);

// Uses the same premultiplied format as the slides' source, which matters where whole images are
// compared, because QImage equality includes the format.
QImage flat(const QColor& colour, QSize size = kCanvas)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Returns null when the index gives no effect, so a caller may use the result unchecked only for 1
// to 8 with the shared images present. The canvas size is taken from the old slide.
std::unique_ptr<GXTransitionFilter> filter(int index, const QImage& from = flat(kOld), const QImage& to = flat(kNew))
{
    std::unique_ptr<GXTransitionFilter> f = GXTransitionEffect::makeFilter(index, from.size());
    if (f) {
        f->setInputImage(from);
        f->setInputTargetImage(to);
    }
    return f;
}

QImage frameAt(GXTransitionFilter& f, double t)
{
    // Time here is the share of the transition done, from 0 to 1, not seconds.
    f.setInputTime(t);
    return f.outputImage();
}

QColor at(const QImage& image, int x, int y)
{
    // The frames store colours multiplied by their alpha, so this is undone before comparing with
    // plain colours.
    return QColor::fromRgba(qUnpremultiply(image.pixel(x, y)));
}

// The share of pixels that are (nearly) the new slide's colour.
double shareOfNew(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += near(at(image, x, y), kNew, 6);
    return double(count) / (image.width() * image.height());
}

class TransitionTest : public ::testing::Test {
protected:
    // Some tests swap the shared images, so each one starts and ends with the standard set.
    void SetUp() override { GXTransitionEffect::resetSharedImages(); }
    void TearDown() override { GXTransitionEffect::resetSharedImages(); }
};

TEST_F(TransitionTest, EachIndexBuildsItsEffectWithTheTablesParameters)
{
    const double pi = M_PI;
    struct Case {
        int index;
        const char* name;
        double angle, width, opacity, radius;
    } cases[] = {
        {1, "CISwipeTransition", 0.3 * pi, 80, 0, 0},   {2, "CIDissolveTransition", 0, 0, 0, 0},
        {3, "CISwipeTransition", 2 * pi, 50, 0.2, 0},   {4, "CIModTransition", 0.1 * pi, 0, 0, 30},
        {5, "CIFlashTransition", 0, 0, 0, 0},           {6, "CIRippleTransition", 0, 80, 0, 0},
        {7, "CICopyMachineTransition", 0, 40, 1.0, 0},  {8, "CIPageCurlTransition", 0.2 * pi, 0, 0, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto f = GXTransitionEffect::makeFilter(c.index, kCanvas);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->name(), QLatin1String(c.name));
        EXPECT_NEAR(f->inputs().angle, c.angle, 1e-6);
        EXPECT_EQ(f->inputs().width, c.width);
        EXPECT_EQ(f->inputs().opacity, c.opacity);
        EXPECT_EQ(f->inputs().radius, c.radius);
    }
    const auto mod = GXTransitionEffect::makeFilter(4, kCanvas);
    EXPECT_EQ(mod->inputs().center, QPointF(160, 100));
    EXPECT_EQ(mod->inputs().compression, 10);
    const auto flash = GXTransitionEffect::makeFilter(5, kCanvas);
    // The flash sits off centre, at 0.3 of the width and 0.7 of the height: 0.3 * 320 = 96 and 0.7
    // * 200 = 140. The height counts from the lower edge, which puts it in pixel row 60.
    EXPECT_EQ(flash->inputs().center, QPointF(96, 140));
    EXPECT_EQ(flash->inputs().extent, QRectF(0, 0, 320, 200));
    EXPECT_EQ(flash->inputs().color, QColor::fromRgbF(1.0, 0.8, 0.6, 1.0));
    EXPECT_EQ(flash->inputs().fadeThreshold, 0.85);
    EXPECT_EQ(flash->inputs().striationContrast, 1.37);
    EXPECT_EQ(GXTransitionEffect::makeFilter(6, kCanvas)->inputs().scale, 30);
    EXPECT_FALSE(GXTransitionEffect::makeFilter(6, kCanvas)->inputs().shadingImage.isNull());
    EXPECT_FALSE(GXTransitionEffect::makeFilter(8, kCanvas)->inputs().backsideImage.isNull());
}

TEST_F(TransitionTest, IndexesOutsideOneToEightAndMissingImagesMeanACut)
{
    for (int index : {-1, 0, 9})
        EXPECT_FALSE(GXTransitionEffect::makeFilter(index, kCanvas)) << index;
    // Without the shading image both effects fail, while without the backside image only the page
    // curl does. So the ripple needs one image and the curl needs both.
    GXTransitionEffect::replaceSharedImages(QImage(), GXImages::imageNamed("TEBlank"));
    EXPECT_FALSE(GXTransitionEffect::makeFilter(6, kCanvas));
    EXPECT_FALSE(GXTransitionEffect::makeFilter(8, kCanvas));
    GXTransitionEffect::replaceSharedImages(GXImages::imageNamed("TEShading"), QImage());
    EXPECT_TRUE(GXTransitionEffect::makeFilter(6, kCanvas));
    EXPECT_FALSE(GXTransitionEffect::makeFilter(8, kCanvas));
}

TEST_F(TransitionTest, EveryEffectStartsAtTheOldSlideAndEndsAtTheNewOne)
{
    for (int index = 1; index <= 8; ++index) {
        SCOPED_TRACE(index);
        auto f = filter(index);
        // Compares the whole image exactly, so an effect must return the untouched slides at 0 and
        // 1, with no rounding and no leftover of its light or shadow.
        EXPECT_EQ(frameAt(*f, 0.0), flat(kOld));
        EXPECT_EQ(frameAt(*f, 1.0), flat(kNew));
        const QImage middle = frameAt(*f, 0.5);
        EXPECT_EQ(middle.size(), kCanvas);
        EXPECT_NE(middle, flat(kOld));
        EXPECT_NE(middle, flat(kNew));
        // Almost at the end hardly anything of the old slide is left.
        const QImage late = frameAt(*f, 0.995);
        int old = 0;
        for (int y = 0; y < late.height(); ++y)
            for (int x = 0; x < late.width(); ++x)
                old += near(at(late, x, y), kOld, 6);
        // The limit is 2 percent of the canvas, 1280 of 64000 pixels. It catches an effect that
        // jumps to the new slide only in its last frame.
        EXPECT_LT(old, late.width() * late.height() / 50);
    }
}

TEST_F(TransitionTest, EveryFrameOfEveryEffectIsDrawnInTime)
{
    // Fine steps meet every way a wave's edges can fall between two pixels of
    // a row; an odd canvas puts the centres off the pixel grid.
    for (const QSize size : {kCanvas, QSize(333, 211)}) {
        for (int index = 1; index <= 8; ++index) {
            SCOPED_TRACE(index);
            const auto f = filter(index, flat(kOld, size), flat(kNew, size));
            ASSERT_TRUE(f);
            // The 60 seconds cover all the frames of one effect at one size together, not each
            // frame.
            uitest::withinDeadline(
                std::chrono::seconds(60),
                [&] {
                    // Both ends are included, so this makes 201 frames in steps of 0.005.
                    for (int step = 0; step <= 200; ++step)
                        EXPECT_EQ(frameAt(*f, step / 200.0).size(), size);
                },
                "drawing the frames of a transition");
        }
    }
}

TEST_F(TransitionTest, EachEffectLooksLikeWhatItIsNamed)
{
    // Dissolve: the same blend everywhere.
    QImage dissolve = frameAt(*filter(2), 0.5);
    // Half-way is the plain average of the slides: (200 + 40) / 2 = 120, (40 + 60) / 2 = 50 and
    // (40 + 210) / 2 = 125. The filter itself blends evenly over time; the sine easing seen in the
    // view is not part of it.
    EXPECT_TRUE(near(at(dissolve, 5, 5), QColor(120, 50, 125), 2));
    EXPECT_EQ(at(dissolve, 5, 5), at(dissolve, 300, 190));

    // Swipe 1 runs up and to the right: the lower left is new first.
    QImage diagonal = frameAt(*filter(1), 0.5);
    // Pixel rows count from the top, so row 197 is near the lower edge and row 2 near the upper
    // one.
    EXPECT_TRUE(near(at(diagonal, 2, 197), kNew));
    EXPECT_TRUE(near(at(diagonal, 317, 2), kOld));
    // Swipe 3 runs left to right with a straight vertical edge.
    QImage across = frameAt(*filter(3), 0.5);
    // The same column is new both near the top and near the bottom, which a slanted edge would not
    // give.
    EXPECT_TRUE(near(at(across, 20, 10), kNew));
    EXPECT_TRUE(near(at(across, 20, 190), kNew));
    EXPECT_TRUE(near(at(across, 300, 100), kOld));

    // Copy machine: a pale green bar of light between new and old.
    QImage copier = frameAt(*filter(7), 0.4);
    // The slides' greens are only 40 and 60, so a value above 200 on the middle row can come only
    // from the lamp and not from a blend.
    int greenest = 0;
    for (int x = 0; x < copier.width(); ++x)
        greenest = std::max(greenest, at(copier, x, 100).green());
    EXPECT_GT(greenest, 200) << "the lamp is brighter than either slide";
    EXPECT_TRUE(near(at(copier, 1, 100), kNew));
    EXPECT_TRUE(near(at(copier, 318, 100), kOld));

    // Ripple: new inside the ring, old outside it, a lit wave between.
    QImage ripple = frameAt(*filter(6), 0.45);
    EXPECT_TRUE(near(at(ripple, 160, 100), kNew));
    EXPECT_TRUE(near(at(ripple, 1, 1), kOld));

    // Page curl: the far corner rolls first and shows the page's back.
    QImage curl = frameAt(*filter(8), 0.35);
    EXPECT_TRUE(near(at(curl, 1, 198), kOld)) << "the near corner still lies flat";
    int paper = 0;
    for (int y = 0; y < curl.height(); ++y)
        for (int x = 0; x < curl.width(); ++x) {
            const QColor c = at(curl, x, y);
            // Neither slide can pass the green limit of 140, so only the light back of the page is
            // counted.
            paper += c.red() > 150 && c.green() > 140 && c.blue() > 120;
        }
    EXPECT_GT(paper, 500) << "the rolled-over back is light paper";

    // Flash: brightest around its centre while growing, all light at its height.
    QImage burst = frameAt(*filter(5), 0.3);
    // Row 60 is the flash's centre: its input y of 140 is measured from the lower edge, and 200 -
    // 140 = 60. The other point is the far lower right corner.
    EXPECT_GT(qGray(at(burst, 96, 60).rgb()), qGray(at(burst, 318, 198).rgb()) + 40);
    QImage white = frameAt(*filter(5), 0.84);
    // The light's colour of 1.0, 0.8, 0.6 times 255 gives 255, 204, 153. The point is far from the
    // centre, so the light must have reached the whole canvas.
    EXPECT_TRUE(near(at(white, 300, 10), QColor(255, 204, 153), 12));

    // Mod: scattered holes, neither slide dominating half-way.
    const double share = shareOfNew(frameAt(*filter(4), 0.5));
    // The limits are wide because the holes make the exact share hard to predict; they only rule
    // out a frame that is almost all one slide.
    EXPECT_GT(share, 0.1);
    EXPECT_LT(share, 0.9);
}

TEST_F(TransitionTest, ACutDeliversTheComposedNewSlideOnce)
{
    SlideFixture slides;
    // Index 0 with no duration. The callback and the size are set before renderFrom(), as the
    // slides are composed at that size.
    GXTransitionEffect cut(0, 0.0);
    std::vector<QImage> frames;
    cut.setCallback([&](const QImage& frame) { frames.push_back(frame); });
    cut.setResultSize(kCanvas);
    cut.renderFrom(slides.slide(kOld), slides.slide(kNew));
    // A cut has no filter, so transition() is null and must be checked before use.
    EXPECT_FALSE(cut.transition());
    // One call has to deliver the frame and also mark the effect as finished.
    cut.renderImage();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(centreOf(frames[0]), kNew);
    EXPECT_TRUE(cut.isFinished());
}

TEST_F(TransitionTest, ACanvasChangeRecomposesAndMovesTheSizedInputs)
{
    SlideFixture slides;
    GXTransitionEffect ripple(6, 1.5);
    QImage last;
    ripple.setCallback([&](const QImage& frame) { last = frame; });
    ripple.setResultSize(kCanvas);
    ripple.renderFrom(slides.slide(kOld), slides.slide(kNew));
    ripple.renderImage();
    EXPECT_EQ(last.size(), kCanvas);
    // The size changes after a frame has been drawn, so the existing filter must take new slides
    // and new inputs: the centre moves from (160, 100) to half of the new size, and the extent
    // grows to cover it.
    ripple.setResultSize(QSize(400, 300));
    ripple.renderImage();
    EXPECT_EQ(last.size(), QSize(400, 300));
    EXPECT_EQ(ripple.transition()->inputs().center, QPointF(200, 150));
    EXPECT_EQ(ripple.transition()->inputs().extent, QRectF(0, 0, 400, 300));
}

TEST_F(TransitionTest, ACropKeepsTheCanvasMeasuredFromItsLowerEdge)
{
    QImage tall(10, 20, QImage::Format_ARGB32_Premultiplied);
    tall.fill(Qt::black);
    // Only the bottom row is white, so the result tells which end of the image the crop was
    // measured from.
    for (int x = 0; x < 10; ++x)
        tall.setPixel(x, 19, qRgb(255, 255, 255));
    // A height of 5 from the lower edge selects pixel rows 15 to 19, so the white row 19 becomes
    // row 4 of the result.
    const QImage cropped = GXTransitionFilter::crop(tall, QRectF(0, 0, 10, 5));
    ASSERT_EQ(cropped.size(), QSize(10, 5));
    EXPECT_EQ(QColor(cropped.pixel(3, 4)), QColor(Qt::white)) << "y-up: the lowest rows";
}

// Two photo-like slides through each transition at a quarter, half and three
// quarters, as one picture to look at.
TEST_F(TransitionTest, ContactSheetOfAllTransitionsIsSaved)
{
    const QSize cell(240, 150);
    // The flag chooses between the two slides, which differ in sky, hill and word so that they can
    // be told apart in any cell.
    const auto picture = [&](bool second) {
        QImage image(cell, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, cell.height());
        sky.setColorAt(0, second ? QColor(250, 160, 60) : QColor(60, 140, 230));
        sky.setColorAt(1, second ? QColor(120, 40, 90) : QColor(200, 230, 255));
        p.fillRect(image.rect(), sky);
        p.setBrush(second ? QColor(40, 30, 60) : QColor(60, 150, 60));
        p.setPen(Qt::NoPen);
        // The centre lies 40 pixels below the picture and the vertical radius is 110, so the hill
        // rises 70 pixels into view, on the right in the old slide and on the left in the new one.
        p.drawEllipse(QPointF(second ? 60 : 180, cell.height() + 40), 160, 110);
        p.setPen(QPen(Qt::white, 2));
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 20, QFont::Bold));
        p.drawText(image.rect(), Qt::AlignCenter, second ? QStringLiteral("NEW") : QStringLiteral("OLD"));
        return image;
    };
    const QImage from = picture(false), to = picture(true);
    const double times[] = {0.25, 0.5, 0.75};
    // Three columns of 240 with four margins of 10 make 760 pixels across, and eight rows of 160
    // plus a last margin make 1290 down.
    QImage sheet(QSize(cell.width() * 3 + 40, (cell.height() + 10) * 8 + 10), QImage::Format_RGB32);
    sheet.fill(QColor(40, 40, 44));
    QPainter painter(&sheet);
    for (int index = 1; index <= 8; ++index) {
        auto f = filter(index, from, to);
        // Each effect is a row and each time a column. Effect 2 at 0.5, for example, is drawn at x
        // = 10 + 250 = 260 and y = 10 + 160 = 170.
        for (int i = 0; i < 3; ++i)
            painter.drawImage(QPoint(10 + i * (cell.width() + 10), 10 + (index - 1) * (cell.height() + 10)),
                              frameAt(*f, times[i]));
    }
    // The painter must let go of the sheet before it is saved, so that all drawing is in the
    // image.
    painter.end();
    const QString folder = QStringLiteral(PW_TEST_ARTEFACT_DIR);
    // Creates the folder with any parents it lacks, because save() does not make folders. The
    // saved file is the only thing this test checks; how the effects look is left to the eye.
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/transitions.png")));
}

} // namespace
