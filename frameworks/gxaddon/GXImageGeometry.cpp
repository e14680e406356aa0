/*
 * Works out sizes, matrices and source rectangles for orienting, fitting, turning and squaring a
 * picture, without touching pixels. The upright size is derived from the orientation matrix
 * itself, so the two stay in step. Fitting picks a working size, then either cuts the source to
 * the reference's shape or scales the whole picture down.
 */
#include "gxaddon/GXImageGeometry.h"

#include "platform/Image.h"

#include <cmath>
#include <numbers>

std::optional<GXAffineTransform> GXImageGeometry::exifOrientationTransform(int orientation, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    // The translation brings the flipped or swapped picture back to start at (0, 0). With
    // orientation 6 and 400 x 300, (x, y) goes to (y, 400 - x), so corner (400, 0) lands on the
    // origin.
    switch (orientation) {
    case 1:
        return GXAffineTransform{1, 0, 0, 1, 0, 0};
    case 2:
        return GXAffineTransform{-1, 0, 0, 1, W, 0};
    case 3:
        return GXAffineTransform{-1, 0, 0, -1, W, H};
    case 4:
        return GXAffineTransform{1, 0, 0, -1, 0, H};
    case 5:
        return GXAffineTransform{0, -1, -1, 0, H, W};
    case 6:
        return GXAffineTransform{0, -1, 1, 0, 0, W};
    case 7:
        return GXAffineTransform{0, 1, 1, 0, 0, 0};
    case 8:
        return GXAffineTransform{0, 1, -1, 0, H, 0};
    }
    return std::nullopt;
}

QSizeF GXImageGeometry::exifOrientedSize(int orientation, QSizeF size)
{
    const auto t = exifOrientationTransform(orientation, size);
    if (!t)
        return size;
    const QSizeF s = t->mapSize(size);
    return {std::trunc(std::fabs(s.width())), std::trunc(std::fabs(s.height()))};
}

bool GXImageGeometry::swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

int GXImageGeometry::composeOrientations(int first, int second) { return pw::Image::composeOrientations(first, second); }

std::optional<int> GXImageGeometry::orientationForAngle(int degrees)
{
    // The remainder of a negative angle is negative, so 360 is added first: -90 becomes 270 and
    // gives 6.
    switch (((degrees % 360) + 360) % 360) {
    case 0:
        return 1;
    case 90:
        return 8;
    case 180:
        return 3;
    case 270:
        return 6;
    }
    return std::nullopt;
}

GXImageGeometry::Fit GXImageGeometry::fit(QSizeF size, QSizeF reference, bool enableSmartZoomIn, bool enableSmartCut)
{
    const double W = size.width();
    const double H = size.height();
    const double RW = reference.width();
    const double RH = reference.height();
    Fit result;
    result.sourceRect = QRectF(0, 0, W, H);
    result.outputSize = reference;

    double w = W;
    double h = H;
    // The doubled size steers the choices below and may overshoot the reference; sourceRect stays
    // in the picture's own coordinates.
    if (enableSmartZoomIn && RW > W && RH > H) {
        w = 2 * W;
        h = 2 * H;
    }

    // Both shapes must lie the same way, so a square reference never cuts.
    const bool cut = enableSmartCut && w > RW && h > RH
        && ((RW > RH && 0.5 * w <= h && h <= 0.8 * w) || (RH > RW && 0.5 * h <= w && w <= 0.8 * h));
    if (cut) {
        const double r = RH / RW;
        const double a = h / w;
        // Doubling leaves the ratio a unchanged. For 300 x 200 doubled against 400 x 300, a is
        // 0.67 and r 0.75, so the full height stays and 266.67 of the width, from x = 16.67.
        if (a > r)
            result.sourceRect = QRectF(0, (H - W * r) / 2, W, W * r);
        else
            result.sourceRect = QRectF((W - H / r) / 2, 0, H / r, H);
    } else {
        // The height test uses the already reduced height, so both limits hold and the proportions
        // stay.
        if (w > RW) {
            h = h * RW / w;
            w = RW;
        }
        result.outputSize = h > RH ? QSizeF(w * RH / h, RH) : QSizeF(w, h);
    }
    result.keepsReceiver = result.sourceRect == QRectF(QPointF(0, 0), result.outputSize);
    return result;
}

QSizeF GXImageGeometry::rotatedSize(QSizeF size, int degrees)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    const double s = std::fabs(std::sin(radians));
    const double c = std::fabs(std::cos(radians));
    return {size.width() * c + size.height() * s, size.height() * c + size.width() * s};
}

QRectF GXImageGeometry::squareThumbSource(QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    if (W > H)
        return {(W - H) / 2, 0, H, H};
    return {0, (H - W) / 2, W, W};
}

QSize GXImageGeometry::pixelSize(QSizeF size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return {0, 0};
    return {std::max(1, qRound(size.width())), std::max(1, qRound(size.height()))};
}
