#pragma once
// GXImageExtend: the operations every picture passes through on its way to a
// screen, a frame or the gallery folder: EXIF orientation, fitting to a reference
// size with smart zoom-in and smart cut, free rotation, high-quality drawing,
// reflection, square thumbnails, JPEG encoding and loading from URLs.
//
// Operations on pw::Image stay cheap on large photos: turning one upright or by a
// quarter turn gives a view that shares the encoded bytes, and fitting decodes at
// the size the result needs. Operations on QImage draw on the calling thread.
//
// Threading: stateless; any thread may call (the loaders block the caller for
// the whole fetch and are meant for worker threads).

#include "platform/Image.h"
#include "platform/Value.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QUrl>

class GXImageExtend {
public:
    using ImagePtr = pw::Image::Ptr;

    // JPEG quality used when a caller gives none (the gallery's stored photos).
    static constexpr double kDefaultCompressionFactor = 0.9;

    // A new transparent image of that size (ARGB32 premultiplied), a canvas.
    static QImage imageWithSize(QSize size);
    // imageFromURL without an overall time-out (an http/https fetch still ends
    // after the fetcher's silence limit); nullptr when nothing can be read or it
    // is no image.
    static ImagePtr imageWithContentsOfURL(const QUrl& url);

    // (0, 0, width, height).
    static QRectF extent(const QImage& image);
    static QRectF extent(const pw::Image& image);

    // The pixels as a raster image (full-size decode).
    static QImage bitmapImageRep(const pw::Image& image);

    // The image's property dictionary ("Orientation", "PixelWidth", "PixelHeight",
    // "{TIFF}", "{Exif}"); Null for a picture made in memory without properties.
    static pw::Value exifDictionary(const pw::Image& image);

    // An upright copy for EXIF orientation 1-8 (1 gives a fresh copy); any other
    // value gives the receiver itself.
    static QImage rotateByExifOrientation(const QImage& image, int orientation);
    // The same as a view sharing the encoded bytes; 1 and any value outside 1-8
    // give `image` itself.
    static ImagePtr rotateByExifOrientation(const ImagePtr& image, int orientation);

    // The picture fitted to a reference size (see GXImageGeometry::fit); the
    // receiver itself when nothing is cut and the size stays.
    static QImage adjustImageSizeByReferenceSize(const QImage& image, QSizeF referenceSize, bool enableSmartZoomIn, bool enableSmartCut);
    // The same from a stored picture, decoded only as large as the result needs.
    static QImage adjustImageSizeByReferenceSize(const pw::Image& image, QSizeF referenceSize, bool enableSmartZoomIn, bool enableSmartCut);

    // A copy turned counter-clockwise by whole degrees; the receiver for a
    // multiple of 360. Quarter turns are exact pixel moves.
    static QImage rotateByAngle(const QImage& image, int degrees);
    // Quarter turns give a view; other angles decode and draw.
    static ImagePtr rotateByAngle(const ImagePtr& image, int degrees);

    // Draws `fromRect` (y-down, in the image's pixels; empty means all of it) into
    // `inRect` with antialiasing and high-quality scaling, restoring the painter's
    // render hints and composition mode afterwards.
    static void drawInRect(QPainter& painter, const QImage& image, const QRectF& inRect, const QRectF& fromRect = {},
                           QPainter::CompositionMode operation = QPainter::CompositionMode_SourceOver, qreal fraction = 1.0);
    // The same for a stored picture, decoded only as large as the drawing needs.
    static void drawInRect(QPainter& painter, const pw::Image& image, const QRectF& inRect, const QRectF& fromRect = {},
                           QPainter::CompositionMode operation = QPainter::CompositionMode_SourceOver, qreal fraction = 1.0);

    // A fading upside-down copy of the receiver's size: from half opacity at the
    // top to nothing at `fraction` of the height.
    static QImage reflectedImageWithAmountReflected(const QImage& image, double fraction);

    // The largest centred square.
    static QImage squareThumb(const QImage& image);

    // JPEG bytes with a compression factor 0.0-1.0 (1.0 best); empty on failure.
    static QByteArray JPEGRepresentation(const QImage& image, double compressionFactor = kDefaultCompressionFactor);
    // JPEG bytes carrying `properties` as EXIF (pw::exif::writeProperties); the
    // pixel dimensions written are the image's own. Empty on failure.
    static QByteArray JPEGRepresentation(const QImage& image, const pw::Value& properties,
                                         double compressionFactor = kDefaultCompressionFactor);

    // Loading (blocking), the one fetch path of every loader: GXDataFetcher with an
    // overall time-out, for http/https and for file URLs of regular files. An HTTP
    // answer whose final status is outside 2xx, no bytes, or bytes that are no
    // image give nullptr.
    static ImagePtr imageFromURL(const QUrl& url, double timeout);
    static ImagePtr imageFromURL(const QUrl& url, const QUrl& referer, double timeout);
};
