// The image operations: orientation pixel moves against the transform table,
// fitting numbers, rotation, reflection, thumbnails, high-quality drawing and
// the lazy image type's scaled decoding.

#include "EncodedImage.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXImageGeometry.h"

#include "platform/Image.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QUrl>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// Every pixel its own colour, so a pixel's colour says where it came from.
QImage numberedImage(int w, int h)
{
    // Colours stay unique only while both sides are at most 16: column 15 gives 15 * 16 + 1 = 241,
    // but column 16 would give 257, which qRgb masks to 1, the value of column 0. A larger picture
    // would let a misplaced pixel go unnoticed.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 16 + 1, y * 16 + 1, 7));
    return image;
}

// Four quadrants: red top-left, green top-right, blue bottom-left, yellow bottom-right.
QImage fourColourImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer halves: a width of 400 puts columns 0-199 left and 200-399 right. With an
            // odd side the extra column or row goes to the right or bottom, so a width of 5 splits
            // into 2 and 3.
            const bool right = x >= w / 2;
            const bool bottom = y >= h / 2;
            image.setPixel(x, y, !bottom ? (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) : (right ? qRgb(255, 255, 0) : qRgb(0, 0, 255)));
        }
    return image;
}

// JPEG changes pixel values, so pictures stored that way are compared through near() and away from
// the quadrant borders. PNG is lossless, which is what lets the tests on stored PNGs compare whole
// images exactly.
QByteArray encode(const QImage& image, const char* format, int quality = 95)
{
    return encodedImage(image, format, quality);
}

// The tolerance applies to red, green and blue separately, and alpha is ignored. With the default,
// a difference of 24 in all three still passes while 25 in a single one fails.
bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Where the y-up transform of the table puts each stored pixel, in Qt's y-down pixels.
QImage expectedFromTable(const QImage& stored, int orientation)
{
    const QSizeF size(stored.size());
    // The transform is optional and is dereferenced below without a check, so callers must pass an
    // orientation from 1 to 8.
    const auto t = GXImageGeometry::exifOrientationTransform(orientation, size);
    const QSizeF out = GXImageGeometry::exifOrientedSize(orientation, size);
    // The pixels start uninitialised. That is fine only because each table transform maps the
    // stored pixels one to one onto the output, so the loops write each of them once.
    QImage expected(out.toSize(), QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            // Pixel centres are mapped, not corners: a mirrored or turned corner would land on the
            // edge of a neighbouring pixel, while a centre stays half a pixel away from each grid
            // line, so the floor below picks the right cell even with a small rounding error.
            const QPointF centre(x + 0.5, stored.height() - y - 0.5); // y-up
            const QPointF p = t->map(centre);
            // Turns the y-up result back into a y-down row. For a 5 × 3 picture and orientation 6,
            // stored pixel (0, 0) has its centre at (0.5, 2.5), maps to (2.5, 4.5) in the 3 × 5
            // output, and lands at column 2, row 5 - 4.5 floored to 0: the top-right corner.
            expected.setPixel(int(std::floor(p.x())), int(std::floor(out.height() - p.y())), stored.pixel(x, y));
        }
    return expected;
}

} // namespace

TEST(ImageGeometry, OrientationTableGivesUprightSizes)
{
    struct Case {
        int orientation;
        QSizeF size;
        QSizeF upright;
    };
    // Orientations 5 to 8 swap the sides. The 100.6 × 50.3 rows show that fractions are dropped
    // and not rounded, before or after the swap. Values outside 1 to 8, here 0 and 9, leave the
    // size alone and have no transform.
    const Case cases[] = {
        {1, {400, 300}, {400, 300}}, {2, {400, 300}, {400, 300}}, {3, {400, 300}, {400, 300}},
        {4, {400, 300}, {400, 300}}, {5, {400, 300}, {300, 400}}, {6, {400, 300}, {300, 400}},
        {7, {400, 300}, {300, 400}}, {8, {400, 300}, {300, 400}}, {3, {100.6, 50.3}, {100, 50}},
        {6, {100.6, 50.3}, {50, 100}}, {0, {400, 300}, {400, 300}}, {9, {400, 300}, {400, 300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GXImageGeometry::exifOrientedSize(c.orientation, c.size), c.upright) << "orientation " << c.orientation;
        EXPECT_EQ(GXImageGeometry::exifOrientationTransform(c.orientation, c.size).has_value(),
                  c.orientation >= 1 && c.orientation <= 8);
    }
    // Every transform maps the stored picture exactly onto the upright rectangle.
    for (int o = 1; o <= 8; ++o) {
        const QSizeF size(400, 300);
        const auto t = GXImageGeometry::exifOrientationTransform(o, size);
        const QSizeF out = GXImageGeometry::exifOrientedSize(o, size);
        // A turn or mirroring can send the origin to another corner, which makes the raw rectangle
        // negative. Orientation 3 sends (0, 0) to (400, 300) and (400, 300) to (0, 0), giving -400
        // × -300 until it is normalized.
        const QRectF mapped = QRectF(t->map({0, 0}), t->map({400, 300})).normalized();
        EXPECT_EQ(mapped, QRectF(QPointF(0, 0), out)) << "orientation " << o;
    }
}

TEST(ImageOperations, OrientationMovesPixelsExactlyAsTheTransformTableSays)
{
    // The unequal sides expose a forgotten swap of width and height, and both are small enough for
    // numberedImage to give unique colours.
    const QImage stored = numberedImage(5, 3);
    for (int o = 1; o <= 8; ++o) {
        const QImage upright = GXImageExtend::rotateByExifOrientation(stored, o);
        // QImage equality also compares the pixel format, so the result is brought to the format
        // of the expected picture first.
        EXPECT_EQ(upright.convertToFormat(QImage::Format_RGB32), expectedFromTable(stored, o)) << "orientation " << o;
    }
}

TEST(ImageOperations, FourColourCornersLandWhereEachOrientationPutsThem)
{
    const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), Y = qRgb(255, 255, 0);
    // The corners are those of the upright result. Row 6 is a clockwise quarter turn: the stored
    // left column read upwards, blue then red, becomes the top row, and the right column read
    // upwards, yellow then green, becomes the bottom row.
    struct Case {
        int orientation;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    // Stored: red top-left, green top-right, blue bottom-left, yellow bottom-right.
    const Case cases[] = {
        {1, R, G, B, Y}, {2, G, R, Y, B}, {3, Y, B, G, R}, {4, B, Y, R, G},
        {5, R, B, G, Y}, {6, B, R, Y, G}, {7, Y, G, B, R}, {8, G, Y, R, B},
    };
    const QImage stored = fourColourImage(400, 300);
    auto jpeg = pw::Image::fromEncoded(encode(stored, "jpeg"));
    ASSERT_TRUE(jpeg);
    for (const Case& c : cases) {
        const QImage upright = GXImageExtend::rotateByExifOrientation(stored, c.orientation);
        // These are the last valid indexes, not the sizes. They are taken from the result because
        // orientations 5 to 8 make it 300 × 400.
        const int w = upright.width() - 1, h = upright.height() - 1;
        EXPECT_EQ(upright.pixel(0, 0), c.topLeft) << c.orientation;
        EXPECT_EQ(upright.pixel(w, 0), c.topRight) << c.orientation;
        EXPECT_EQ(upright.pixel(0, h), c.bottomLeft) << c.orientation;
        EXPECT_EQ(upright.pixel(w, h), c.bottomRight) << c.orientation;
        // The same from the stored JPEG through a reduced decode of the view.
        const QImage view = GXImageExtend::rotateByExifOrientation(jpeg, c.orientation)->decoded({40, 40});
        ASSERT_FALSE(view.isNull());
        // The samples lie two pixels inside each corner: for a view 40 wide, columns 2 and 37.
        // They are compared with near() because both the JPEG coding and the reduction can shift
        // colours slightly.
        const int vw = view.width() - 3, vh = view.height() - 3;
        EXPECT_TRUE(near(view.pixel(2, 2), c.topLeft)) << c.orientation;
        EXPECT_TRUE(near(view.pixel(vw, 2), c.topRight)) << c.orientation;
        EXPECT_TRUE(near(view.pixel(2, vh), c.bottomLeft)) << c.orientation;
        EXPECT_TRUE(near(view.pixel(vw, vh), c.bottomRight)) << c.orientation;
    }
}

TEST(ImageOperations, QuarterTurnOrientationsReadColumnsIntoTheTopRow)
{
    const QImage stored = fourColourImage(400, 300);
    // 6: the top row, left to right, is the stored left column read bottom to top.
    const QImage six = GXImageExtend::rotateByExifOrientation(stored, 6);
    // The size is asserted before the loop, since the loop reads columns up to 299 of the result.
    ASSERT_EQ(six.size(), QSize(300, 400));
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ(six.pixel(x, 0), stored.pixel(0, 299 - x)) << x;
    // The two ends of the row also fix its direction: x = 0 reads stored row 299, which is blue,
    // and x = 299 reads row 0, which is red. A row read the wrong way round would swap them.
    EXPECT_EQ(six.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(six.pixel(299, 0), qRgb(255, 0, 0));
    // 8: the top row is the stored right column read top to bottom.
    const QImage eight = GXImageExtend::rotateByExifOrientation(stored, 8);
    ASSERT_EQ(eight.size(), QSize(300, 400));
    for (int x = 0; x < 300; ++x)
        ASSERT_EQ(eight.pixel(x, 0), stored.pixel(399, x)) << x;
    EXPECT_EQ(eight.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(eight.pixel(299, 0), qRgb(255, 255, 0));
}

TEST(ImageOperations, OrientationOutsideOneToEightReturnsTheReceiverAndOneACopy)
{
    const QImage stored = fourColourImage(8, 6);
    // A cache key identifies the pixel data, and copies of a QImage that share data share the key.
    // Equal keys therefore prove that nothing was copied, which comparing pixels could not show.
    for (int o : {0, 9, -1, 100})
        EXPECT_EQ(GXImageExtend::rotateByExifOrientation(stored, o).cacheKey(), stored.cacheKey()) << o;
    const QImage copy = GXImageExtend::rotateByExifOrientation(stored, 1);
    // Orientation 1 differs from an invalid value for a plain QImage: the pixels are equal but
    // belong to a separate copy, so the key must change.
    EXPECT_NE(copy.cacheKey(), stored.cacheKey());
    EXPECT_EQ(copy, stored);

    auto image = pw::Image::fromImage(stored);
    // For the lazy type the pointers themselves are compared, so an invalid orientation must
    // return the same object and not an equal one.
    for (int o : {0, 9, -3})
        EXPECT_EQ(GXImageExtend::rotateByExifOrientation(image, o), image) << o;

    // A stored picture turned by 1 is the picture itself, not a view that copies its decode.
    auto picture = pw::Image::fromEncoded(encode(stored, "png"));
    ASSERT_TRUE(picture);
    EXPECT_EQ(GXImageExtend::rotateByExifOrientation(picture, 1), picture);
    auto turned = GXImageExtend::rotateByExifOrientation(picture, 6);
    EXPECT_EQ(GXImageExtend::rotateByExifOrientation(turned, 1), turned);
    // Two turns that undo each other share the source's decode instead of copying it.
    auto undone = GXImageExtend::rotateByExifOrientation(turned, 8);
    const QImage full = picture->decoded();
    // 6 turns a quarter clockwise and 8 a quarter back, so together they are orientation 1. A view
    // that still moved pixels would produce new data with its own key, even though the picture
    // looked the same.
    EXPECT_EQ(undone->decoded().cacheKey(), full.cacheKey());
    EXPECT_EQ(undone->pixelSize(), stored.size());
}

TEST(ImageOperations, OrientedViewsOfStoredPicturesMatchThePixelMoves)
{
    const QImage stored = numberedImage(6, 4);
    auto image = pw::Image::fromEncoded(encode(stored, "png"));
    ASSERT_TRUE(image);
    for (int a = 1; a <= 8; ++a) {
        auto view = GXImageExtend::rotateByExifOrientation(image, a);
        ASSERT_TRUE(view);
        // The view reports itself as upright because the turn is already part of what it shows.
        // Reporting the original value would invite a caller to apply it twice.
        EXPECT_EQ(view->orientation(), 1);
        EXPECT_EQ(QSizeF(view->pixelSize()), GXImageGeometry::exifOrientedSize(a, QSizeF(6, 4)));
        EXPECT_EQ(view->decoded().convertToFormat(QImage::Format_RGB32), expectedFromTable(stored, a)) << a;
        // A view of a view turns the original once, by both orientations in order.
        for (int b = 1; b <= 8; ++b) {
            auto twice = GXImageExtend::rotateByExifOrientation(view, b);
            // The expected picture is moved by a through the table and only then by b, which fixes
            // the order. The order matters: 2 then 6 gives the same picture as orientation 7, but
            // 6 then 2 gives that of orientation 5.
            const QImage expected = GXImageExtend::rotateByExifOrientation(expectedFromTable(stored, a), b);
            EXPECT_EQ(twice->decoded().convertToFormat(QImage::Format_RGB32), expected) << a << " then " << b;
        }
    }
}

TEST(ImageGeometry, FittingGivesTheDocumentedNumbers)
{
    // The source rectangle is in units of the original picture, also when the picture is doubled.
    // The keeps flag says that the caller can hand back its input untouched.
    struct Case {
        const char* what;
        QSizeF size;
        QSizeF reference;
        bool zoom;
        bool cut;
        QRectF source;
        QSizeF output;
        bool keeps;
    };
    // For the band, 1600 × 1200 into 800 × 480 keeps 1600 * 480 / 800 = 960 rows and drops 240,
    // half above and half below, so y is 120. For doubling with a cut, 400 × 300 becomes 800 ×
    // 600, and the 500 × 350 reference keeps 400 * 0.7 = 280 original rows starting at 10. Where
    // nothing is cut, the tighter side sets the scale: 300 × 600 into 800 × 480 is scaled by 0.8
    // to 240 × 480.
    const Case cases[] = {
        {"small picture doubled, not cut", {300, 200}, {800, 480}, true, true, {0, 0, 300, 200}, {600, 400}, false},
        {"close proportions cut to a centred band", {1600, 1200}, {800, 480}, false, true, {0, 120, 1600, 960}, {800, 480}, false},
        {"proportions outside the window fitted", {1600, 1400}, {800, 480}, false, true, {0, 0, 1600, 1400}, {800.0 * 480 / 700, 480}, false},
        {"portrait into landscape not cut", {1200, 1600}, {800, 480}, false, true, {0, 0, 1200, 1600}, {360, 480}, false},
        {"same size returns the receiver", {800, 480}, {800, 480}, true, true, {0, 0, 800, 480}, {800, 480}, true},
        {"square reference never cuts", {1600, 1200}, {500, 500}, false, true, {0, 0, 1600, 1200}, {500, 375}, false},
        {"2:1 is inside the window: band of full height", {2000, 1000}, {800, 480}, false, true,
         {(2000 - 1000 / 0.6) / 2, 0, 1000 / 0.6, 1000}, {800, 480}, false},
        {"5:4 is inside the window: band of full width", {1000, 800}, {800, 480}, false, true, {0, 100, 1000, 600}, {800, 480}, false},
        {"portrait reference cuts portrait pictures", {1200, 1600}, {480, 800}, false, true, {120, 0, 960, 1600}, {480, 800}, false},
        {"doubled first, then cut", {400, 300}, {500, 350}, true, true, {0, 10, 400, 280}, {500, 350}, false},
        {"without smart cut only fitted", {1600, 1200}, {800, 480}, false, false, {0, 0, 1600, 1200}, {640, 480}, false},
        {"smaller picture keeps its size", {300, 200}, {800, 480}, false, false, {0, 0, 300, 200}, {300, 200}, true},
        {"no zoom when only one side is smaller", {300, 600}, {800, 480}, true, false, {0, 0, 300, 600}, {240, 480}, false},
    };
    for (const Case& c : cases) {
        const auto fit = GXImageGeometry::fit(c.size, c.reference, c.zoom, c.cut);
        EXPECT_NEAR(fit.sourceRect.x(), c.source.x(), 1e-6) << c.what;
        EXPECT_NEAR(fit.sourceRect.y(), c.source.y(), 1e-6) << c.what;
        EXPECT_NEAR(fit.sourceRect.width(), c.source.width(), 1e-6) << c.what;
        EXPECT_NEAR(fit.sourceRect.height(), c.source.height(), 1e-6) << c.what;
        EXPECT_NEAR(fit.outputSize.width(), c.output.width(), 1e-3) << c.what;
        EXPECT_NEAR(fit.outputSize.height(), c.output.height(), 1e-3) << c.what;
        EXPECT_EQ(fit.keepsReceiver, c.keeps) << c.what;
    }
    // Repeats the uncut 1600 × 1400 case against a literal number: 1600 * 480 / 1400 = 548.571.
    // The table row holds it as a formula.
    EXPECT_NEAR(GXImageGeometry::fit({1600, 1400}, {800, 480}, false, true).outputSize.width(), 548.571, 1e-3);
}

TEST(ImageOperations, FittingCutsTheCentredBandAndKeepsTheReceiverWhenNothingChanges)
{
    // 1600×1200 with a marker row band: the cut keeps rows 120-1079 only.
    QImage stored(1600, 1200, QImage::Format_RGB32);
    stored.fill(qRgb(0, 0, 255));
    // The temporary painter is destroyed at the end of this statement, so painting has finished
    // before the picture is read below.
    QPainter(&stored).fillRect(0, 120, 1600, 960, qRgb(255, 0, 0));
    const QImage fitted = GXImageExtend::adjustImageSizeByReferenceSize(stored, {800, 480}, true, true);
    ASSERT_EQ(fitted.size(), QSize(800, 480));
    for (QPoint p : {QPoint(0, 0), QPoint(799, 0), QPoint(400, 240), QPoint(0, 479), QPoint(799, 479)})
        EXPECT_TRUE(near(fitted.pixel(p), qRgb(255, 0, 0))) << p.x() << "," << p.y();
    // The same from a palette picture, whose pixels are indexes; and a cut at the
    // sides, where a portrait reference keeps columns 120-1079 of 1200 × 1600.
    QImage tall(1200, 1600, QImage::Format_RGB32);
    tall.fill(qRgb(0, 0, 255));
    QPainter(&tall).fillRect(120, 0, 960, 1600, qRgb(255, 0, 0));
    const QImage cuts[] = {
        GXImageExtend::adjustImageSizeByReferenceSize(stored.convertToFormat(QImage::Format_Indexed8), {800, 480}, true, true),
        GXImageExtend::adjustImageSizeByReferenceSize(tall, {480, 800}, true, true),
    };
    for (const QImage& cut : cuts) {
        ASSERT_FALSE(cut.isNull());
        // The corners are the most telling samples: a cut that was off by more than a little, or
        // no cut at all, would bring the blue margin into them.
        const QPoint last(cut.width() - 1, cut.height() - 1);
        for (QPoint p : {QPoint(0, 0), QPoint(last.x(), 0), QPoint(0, last.y()), last})
            EXPECT_TRUE(near(cut.pixel(p), qRgb(255, 0, 0))) << cut.width() << ": " << p.x() << "," << p.y();
    }

    const QImage same = fourColourImage(800, 480);
    EXPECT_EQ(GXImageExtend::adjustImageSizeByReferenceSize(same, {800, 480}, true, true).cacheKey(), same.cacheKey());

    // 300 × 200 doubles to 600 × 400, which still fits inside 800 × 480, so no cut follows.
    const QImage doubled = GXImageExtend::adjustImageSizeByReferenceSize(fourColourImage(300, 200), {800, 480}, true, true);
    EXPECT_EQ(doubled.size(), QSize(600, 400));
    // The fitted width of 548.571 becomes 549 whole pixels, so it is not simply truncated to 548.
    EXPECT_EQ(GXImageExtend::adjustImageSizeByReferenceSize(fourColourImage(1600, 1400), {800, 480}, false, true).size(),
              QSize(549, 480));
}

TEST(ImageOperations, StoredPictureFitsLikeItsFullDecodeFromASmallerDecode)
{
    const QImage stored = fourColourImage(1600, 1200);
    auto image = pw::Image::fromEncoded(encode(stored, "jpeg"));
    ASSERT_TRUE(image);
    // Upright first (as slides are), then into 800×480 with smart cut.
    auto upright = GXImageExtend::rotateByExifOrientation(image, 6);
    // Orientation 6 makes the picture 1200 × 1600. A portrait is not cut for a landscape
    // reference, so it is scaled by 480 / 1600 = 0.3 to 360 × 480, the size asserted below.
    const QImage fast = GXImageExtend::adjustImageSizeByReferenceSize(*upright, {800, 480}, true, true);
    const QImage full = GXImageExtend::adjustImageSizeByReferenceSize(
        GXImageExtend::rotateByExifOrientation(image->decoded(), 6), {800, 480}, true, true);
    ASSERT_EQ(fast.size(), QSize(360, 480));
    ASSERT_EQ(full.size(), fast.size());
    // The points sit 40 pixels in from the corners, far from the colour borders at column 180 and
    // row 240, where two ways of scaling may blend differently.
    for (QPoint p : {QPoint(40, 40), QPoint(320, 40), QPoint(40, 440), QPoint(320, 440)})
        EXPECT_TRUE(near(fast.pixel(p), full.pixel(p))) << p.x() << "," << p.y();
    // The decode kept was a reduced one, not the full picture.
    EXPECT_LT(upright->decoded({1, 1}).width(), 1200);
}

TEST(ImageOperations, RotationByWholeTurnsKeepsTheReceiverAndQuarterTurnsAreExact)
{
    const QImage stored = fourColourImage(400, 300);
    // Negative and repeated whole turns count as no rotation. The equal key shows that the input
    // came back without being redrawn.
    for (int degrees : {0, 360, 720, -360})
        EXPECT_EQ(GXImageExtend::rotateByAngle(stored, degrees).cacheKey(), stored.cacheKey()) << degrees;
    const QImage quarter = GXImageExtend::rotateByAngle(stored, 90);
    EXPECT_EQ(quarter.size(), QSize(300, 400));
    // Counter-clockwise: the stored top-right (green) lands top-left.
    EXPECT_EQ(quarter.pixel(0, 0), qRgb(0, 255, 0));
    // Angles are equivalent modulo a full turn, so a clockwise quarter equals three
    // counter-clockwise ones, pixel for pixel.
    EXPECT_EQ(GXImageExtend::rotateByAngle(stored, -90), GXImageExtend::rotateByAngle(stored, 270));
    EXPECT_EQ(GXImageExtend::rotateByAngle(stored, 180).pixel(0, 0), qRgb(255, 255, 0));

    const QImage oblique = GXImageExtend::rotateByAngle(fourColourImage(100, 100), 45);
    // The bounding box of a 100 × 100 square turned by 45 degrees has sides of 100 * √2 = 141.42,
    // given as 141 pixels.
    EXPECT_EQ(oblique.size(), QSize(141, 141));
    EXPECT_EQ(qAlpha(oblique.pixel(0, 0)), 0); // corners of the bounding box stay clear
    EXPECT_EQ(qAlpha(oblique.pixel(70, 70)), 255);
    // A small tolerance is allowed because the sine and cosine of 90 degrees are not exact in
    // floating point.
    EXPECT_NEAR(GXImageGeometry::rotatedSize({400, 300}, 90).width(), 300, 1e-9);
    EXPECT_NEAR(GXImageGeometry::rotatedSize({400, 300}, 90).height(), 400, 1e-9);

    auto image = pw::Image::fromImage(stored);
    EXPECT_EQ(GXImageExtend::rotateByAngle(image, 720), image);
    auto turned = GXImageExtend::rotateByAngle(image, 90);
    EXPECT_EQ(turned->pixelSize(), QSize(300, 400));
    EXPECT_EQ(turned->decoded(), quarter);
    // The lazy picture must announce the size that the geometry functions compute, since callers
    // lay out by it before anything is decoded.
    EXPECT_EQ(GXImageExtend::rotateByAngle(image, 30)->pixelSize(),
              GXImageGeometry::pixelSize(GXImageGeometry::rotatedSize({400, 300}, 30)));
}

TEST(ImageOperations, ReflectionIsUpsideDownAndFadesOverItsFraction)
{
    const QImage stored = fourColourImage(40, 100);
    // ARGB32 stores colours not multiplied by alpha, so blue at half opacity still reads as 255.
    // In a premultiplied format the stored value would be about 128.
    const QImage reflection =
        GXImageExtend::reflectedImageWithAmountReflected(stored, 0.4).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(reflection.size(), stored.size());
    // The top row is the stored bottom row (blue left) at about half opacity.
    const QColor top = QColor::fromRgba(reflection.pixel(5, 0));
    EXPECT_NEAR(top.alpha(), 128, 3);
    EXPECT_NEAR(top.blue(), 255, 3);
    EXPECT_NEAR(top.red(), 0, 3);
    // Yellow contains red and blue does not, so this shows that left and right were kept and only
    // top and bottom were exchanged.
    EXPECT_NEAR(QColor::fromRgba(reflection.pixel(35, 0)).red(), 255, 3); // yellow right
    // Fading down to nothing at 40 % of the height, clear below.
    EXPECT_LT(qAlpha(reflection.pixel(5, 30)), top.alpha());
    // 0.4 of 100 rows is 40, so row 41 is just past the end of the fade and row 99 is the far end
    // of the clear part.
    EXPECT_EQ(qAlpha(reflection.pixel(5, 41)), 0);
    EXPECT_EQ(qAlpha(reflection.pixel(5, 99)), 0);
}

TEST(ImageOperations, SquareThumbIsTheLargestCentredSquare)
{
    const QImage wide = numberedImage(6, 4);
    // The spare 6 - 4 = 2 columns are split evenly, so the square starts at column 1. The tall
    // picture below does the same with its rows.
    EXPECT_EQ(GXImageExtend::squareThumb(wide), wide.copy(1, 0, 4, 4));
    const QImage tall = numberedImage(4, 6);
    EXPECT_EQ(GXImageExtend::squareThumb(tall), tall.copy(0, 1, 4, 4));
    const QImage square = numberedImage(5, 5);
    EXPECT_EQ(GXImageExtend::squareThumb(square), square);
    EXPECT_EQ(GXImageGeometry::squareThumbSource({400, 300}), QRectF(50, 0, 300, 300));
    EXPECT_EQ(GXImageGeometry::squareThumbSource({300, 400}), QRectF(0, 50, 300, 300));
}

TEST(ImageOperations, HighQualityDrawingAveragesWhenShrinkingAndRestoresThePainter)
{
    // A one-pixel checkerboard drawn 100 times smaller is an even grey, not
    // whichever pixels a point sampler happened to hit.
    QImage board(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QImage canvas = GXImageExtend::imageWithSize({4, 4});
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The painter is put into an unusual state on purpose: both hints off and Source mode. Were it
    // left at its defaults, a drawing routine that reset the painter instead of restoring it could
    // pass unnoticed.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const auto hints = painter.renderHints();
    // Each output pixel covers 100 × 100 board pixels, half black and half white, so the average
    // is 127.5. A point sampler would give 0 or 255, far outside the tolerance of 12.
    GXImageExtend::drawInRect(painter, board, QRectF(0, 0, 4, 4));
    EXPECT_EQ(painter.renderHints(), hints);
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Source);
    EXPECT_EQ(painter.opacity(), 1.0);
    painter.end();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(qGray(canvas.pixel(x, y)), 128, 12) << x << "," << y;

    // A stored picture draws from a reduced decode with the same result.
    auto stored = pw::Image::fromEncoded(encode(board, "png"));
    QImage second = GXImageExtend::imageWithSize({4, 4});
    QPainter p2(&second);
    GXImageExtend::drawInRect(p2, *stored, QRectF(0, 0, 4, 4));
    p2.end();
    EXPECT_NEAR(qGray(second.pixel(1, 1)), 128, 12);
}

TEST(Image, EncodedBytesGiveSizeAndPropertiesWithoutDecoding)
{
    const QImage stored = fourColourImage(1600, 1200);
    auto image = pw::Image::fromEncoded(encode(stored, "jpeg"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(1600, 1200));
    EXPECT_EQ(image->orientation(), 1);
    EXPECT_EQ(image->properties().integerForKey("PixelWidth"), 1600);
    EXPECT_EQ(image->properties().integerForKey("PixelHeight"), 1200);
    EXPECT_FALSE(image->encodedData().isEmpty());
    // Reading the size and properties above must not have turned the picture into an in-memory
    // one; it still rests on its encoded bytes.
    EXPECT_FALSE(image->isInMemory());

    // Input that is no picture gives a null pointer and not an empty image object. This covers no
    // bytes at all, text such as an error page, and a long run of meaningless bytes, so testing
    // the pointer is enough for callers.
    EXPECT_EQ(pw::Image::fromEncoded(QByteArray()), nullptr);
    EXPECT_EQ(pw::Image::fromEncoded(QByteArray("<html>not found</html>")), nullptr);
    EXPECT_EQ(pw::Image::fromEncoded(QByteArray(4096, '\x7f')), nullptr);
}

TEST(Image, DecodesAtTheSizeAskedAndKeepsTheLastDecode)
{
    // JPEG reduces inside the decoder; other formats keep only a reduction.
    for (const char* format : {"jpeg", "png"}) {
        auto image = pw::Image::fromEncoded(encode(fourColourImage(1600, 1200), format));
        ASSERT_TRUE(image) << format;
        const QImage small = image->decoded({100, 100});
        // A decode must cover the requested size on both sides. An eighth of 1600 × 1200 is 200 ×
        // 150, which does; a sixteenth would be 100 × 75, too low for 100 × 100.
        EXPECT_EQ(small.size(), QSize(200, 150)) << format; // an eighth
        EXPECT_TRUE(near(small.pixel(10, 10), qRgb(255, 0, 0))) << format;
        // 150 × 100 still fits inside the 200 × 150 decode that was kept, so the same pixel data
        // comes back.
        EXPECT_EQ(image->decoded({150, 100}).cacheKey(), small.cacheKey()) << format; // reused
        // This exceeds the kept decode and forces a new one. Only bounds are checked, because the
        // exact reduction is left open; a quarter, 400 × 300, would be too narrow.
        const QImage larger = image->decoded({500, 300});
        EXPECT_GE(larger.width(), 500) << format;
        EXPECT_GE(larger.height(), 300) << format;
        EXPECT_LE(larger.width(), 1600) << format;
        EXPECT_EQ(image->decoded().size(), QSize(1600, 1200)) << format;
        EXPECT_EQ(image->decoded({5000, 5000}).size(), QSize(1600, 1200)) << format; // never beyond the stored size
    }
}

TEST(Image, ConcurrentDecodesAreSafe)
{
    auto image = pw::Image::fromEncoded(encode(fourColourImage(800, 600), "jpeg"));
    // The view draws on the same source as the image, so the threads below compete for one picture
    // along two routes.
    auto view = pw::Image::oriented(image, 6);
    std::vector<std::thread> threads;
    // The loop counter is captured by value because it keeps changing while the threads run. The
    // pictures are captured by reference and must outlive the threads.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 10; ++k) {
                // The widths cycle through 50, 150, 250 and 350, so at a given step different
                // threads ask for different sizes and compete over the decode that is kept. All
                // stay below the 800 and 600 pixel widths of the image and its view, so the lower
                // bound can be met.
                const QSize want((i + k) % 4 * 100 + 50, 50);
                EXPECT_GE(image->decoded(want).width(), want.width());
                EXPECT_GE(view->decoded(want).width(), want.width());
            }
        });
    // All threads are joined before the pictures they refer to go out of scope; destroying a
    // thread that is still joinable would end the program.
    for (auto& t : threads)
        t.join();
}

TEST(Image, PixelSizeIgnoresTheDeclaredResolution)
{
    for (int dpi : {72, 300}) {
        QImage stored = fourColourImage(1000, 800);
        // An inch is 0.0254 metres, so 72 dpi becomes 2834 dots per metre and 300 dpi becomes
        // 11811.
        stored.setDotsPerMeterX(int(dpi / 0.0254));
        stored.setDotsPerMeterY(int(dpi / 0.0254));
        for (const char* format : {"jpeg", "png"}) {
            auto image = pw::Image::fromEncoded(encode(stored, format));
            ASSERT_TRUE(image) << format;
            EXPECT_EQ(image->pixelSize(), QSize(1000, 800)) << dpi << " " << format;
            // The extent is in pixels as well: a picture declared at 300 dpi is not shrunk to a
            // smaller nominal size.
            EXPECT_EQ(GXImageExtend::extent(*image), QRectF(0, 0, 1000, 800));
        }
    }
}

TEST(ImageOperations, JPEGEncodingFollowsTheCompressionFactor)
{
    // The multipliers make neighbouring pixels differ strongly. Such detail is costly for JPEG, so
    // the factor shows clearly in the byte count, whereas flat colours would compress well at
    // either setting.
    QImage noisy(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 13 + y * 59) % 256, (x * y) % 256));
    const QByteArray best = GXImageExtend::JPEGRepresentation(noisy, 1.0);
    const QByteArray rough = GXImageExtend::JPEGRepresentation(noisy, 0.1);
    ASSERT_FALSE(best.isEmpty());
    ASSERT_FALSE(rough.isEmpty());
    EXPECT_LT(rough.size(), best.size());
    auto decoded = pw::Image::fromEncoded(GXImageExtend::JPEGRepresentation(noisy));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelSize(), QSize(200, 200));
    // A null image has nothing to encode and gives empty bytes, so callers can test the result for
    // emptiness.
    EXPECT_TRUE(GXImageExtend::JPEGRepresentation(QImage()).isEmpty());
}

TEST(ImageOperations, ContentsOfFileURLsLoad)
{
    pw::test::TempDir dir;
    ASSERT_TRUE(pw::test::writeFile(dir.file("a.png"), encode(fourColourImage(30, 20), "png")));
    // This file exists and can be read but holds no picture, which separates a decoding failure
    // from the missing file tested further down.
    ASSERT_TRUE(pw::test::writeFile(dir.file("b.txt"), "no picture"));
    auto image = GXImageExtend::imageWithContentsOfURL(QUrl::fromLocalFile(dir.file("a.png")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(30, 20));
    EXPECT_EQ(GXImageExtend::imageWithContentsOfURL(QUrl::fromLocalFile(dir.file("b.txt"))), nullptr);
    EXPECT_EQ(GXImageExtend::imageWithContentsOfURL(QUrl::fromLocalFile(dir.file("missing.png"))), nullptr);
    // A URL that is not a local file also gives a null pointer, the same answer as for a missing
    // or unreadable picture.
    EXPECT_EQ(GXImageExtend::imageWithContentsOfURL(QUrl("ftp://127.0.0.1/a.png")), nullptr);
}
