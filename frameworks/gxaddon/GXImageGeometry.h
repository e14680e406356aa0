#pragma once
// GXImageGeometry: the numbers behind the image operations, as pure functions so
// they can be checked without drawing. Coordinates are y-up with the origin at
// the picture's lower-left corner (as the operations are described); flipped()
// turns a y-up rectangle into Qt's y-down form.
//
// Threading: stateless; call from anywhere.

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

struct GXAffineTransform {
    // (x, y) → (m11·x + m21·y + tX, m12·x + m22·y + tY)
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, tX = 0, tY = 0;

    QPointF map(QPointF p) const { return {m11 * p.x() + m21 * p.y() + tX, m12 * p.x() + m22 * p.y() + tY}; }
    // A size through the linear part only (magnitudes not taken).
    QSizeF mapSize(QSizeF s) const { return {m11 * s.width() + m21 * s.height(), m12 * s.width() + m22 * s.height()}; }
    bool operator==(const GXAffineTransform&) const = default;
};

class GXImageGeometry {
public:
    // The transform that turns a stored picture of `size` upright for EXIF
    // orientation 1-8; nothing for any other value.
    static std::optional<GXAffineTransform> exifOrientationTransform(int orientation, QSizeF size);
    // The upright copy's size: the transformed size's magnitudes with their
    // fractions dropped. `size` itself (unchanged) for orientations outside 1-8.
    static QSizeF exifOrientedSize(int orientation, QSizeF size);
    // True for the orientations that swap width and height (5-8).
    static bool swapsAxes(int orientation);
    // The orientation that applies `first` and then `second` (both 1-8).
    static int composeOrientations(int first, int second);
    // The orientation whose transform is a counter-clockwise turn by a multiple of
    // 90 degrees (1, 8, 3 or 6); nothing for other angles.
    static std::optional<int> orientationForAngle(int degrees);

    struct Fit {
        QRectF sourceRect;  // y-up, in the picture's coordinates
        QSizeF outputSize;  // fractional; images round it to whole pixels
        bool keepsReceiver = false; // nothing cut and the size unchanged
    };
    // Fitting a picture of `size` to `reference` with smart zoom-in and smart cut.
    static Fit fit(QSizeF size, QSizeF reference, bool enableSmartZoomIn, bool enableSmartCut);

    // A turn by `degrees` (counter-clockwise): true when it changes nothing.
    static bool isWholeTurn(int degrees) { return degrees % 360 == 0; }
    // The bounding box of the picture turned by `degrees`.
    static QSizeF rotatedSize(QSizeF size, int degrees);

    // The largest centred square, y-up.
    static QRectF squareThumbSource(QSizeF size);

    // A y-up rectangle inside a picture of `height` in y-down (top-left) form.
    static QRectF flipped(const QRectF& yUp, double height) { return {yUp.x(), height - yUp.y() - yUp.height(), yUp.width(), yUp.height()}; }
    // A fractional size as whole pixels (nearest, at least 1 in each direction
    // when the size is not empty).
    static QSize pixelSize(QSizeF size);
};
