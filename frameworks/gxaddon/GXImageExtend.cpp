/*
 * Creates, scales, turns, draws, encodes and loads pictures, held either as QImage pixels or as
 * pw::Image objects that are asked for pixels at a chosen size. GXImageGeometry works out sizes
 * and source rectangles, which are flipped here to the top-down rows of a QImage before
 * scaledPiece cuts and scales. The pw::Image versions request a decode just large enough for the
 * output and map the source rectangle onto it. Loading waits for GXDataFetcher, checks the HTTP
 * status and then builds the image from the bytes.
 */
#include "gxaddon/GXImageExtend.h"

#include "gxaddon/GXDataFetcher.h"
#include "gxaddon/GXImageGeometry.h"
#include "gxaddon/GXLog.h"

#include "platform/Exif.h"
#include "platform/HttpClient.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>

#include <cmath>
#include <limits>

namespace {

// `source` (y-down, in the image's pixels) scaled to `target` with area
// averaging when shrinking, so large reductions do not alias.
QImage scaledPiece(const QImage& image, const QRectF& source, QSize target)
{
    if (image.isNull() || target.isEmpty())
        return {};
    const QRect whole = image.rect();
    // Rounding can push the rectangle past the edge: in an image 10 wide, x 0.5 and width 9.5
    // become 1 and 10, one pixel too far. It is therefore clipped before any row is addressed.
    QRect r(qRound(source.x()), qRound(source.y()), qRound(source.width()), qRound(source.height()));
    r = r.intersected(whole);
    if (r.isEmpty())
        return {};
    // This return also protects the view below: scaled() to an unchanged size gives back an image
    // sharing the same buffer, which would dangle once the source image is gone.
    if (r.size() == target)
        return image.copy(r);
    // The piece as it lies in the image, without a copy, where its pixels are
    // whole bytes of their own (the scale reads it once); else a copy.
    const bool view = r != whole && image.colorCount() == 0 && image.depth() % 8 == 0;
    // The view starts at the piece's first pixel and keeps the full image's row stride; at 32 bits
    // per pixel, x 5 lies 20 bytes into the row. It owns no pixels, so it must not outlive the
    // image. Images with a colour table are copied, because a view made this way would lack the
    // table.
    const QImage piece = r == whole ? image
        : view ? QImage(image.constScanLine(r.y()) + r.x() * (image.depth() / 8), r.width(), r.height(),
                        image.bytesPerLine(), image.format())
               : image.copy(r);
    return piece.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The decode size of a stored picture that gives `source` (in stored pixels)
// at least `target` pixels.
QSize decodeSizeFor(QSize stored, const QRectF& source, QSizeF target)
{
    if (source.width() <= 0 || source.height() <= 0)
        return stored;
    // The larger ratio is taken so that both sides reach the target. A source of 400 by 200 for a
    // target of 100 by 100 gives 0.25 and 0.5; with 0.5, a stored picture of 1000 by 800 is
    // decoded at 500 by 400. Pictures are never decoded above their stored size.
    const double scale = std::max(target.width() / source.width(), target.height() / source.height());
    if (scale >= 1.0)
        return stored;
    return {int(std::ceil(stored.width() * scale)), int(std::ceil(stored.height() * scale))};
}

// A rectangle in stored pixels mapped onto a decode of another size.
QRectF mapToDecode(const QRectF& r, QSize stored, QSize decoded)
{
    // Each axis has its own factor, since rounding the decode size to whole pixels can change the
    // aspect ratio slightly. From 1000 by 800 to 500 by 400, a rectangle at (100, 80) moves to
    // (50, 40).
    const double sx = double(decoded.width()) / stored.width();
    const double sy = double(decoded.height()) / stored.height();
    return {r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy};
}

QSizeF deviceSize(const QPainter& painter, const QRectF& rect)
{
    // Gives the size in device pixels, so a painter scaled by 2 turns 100 by 50 into 200 by 100.
    // Under rotation or shear the mapped rectangle would be a bounding box and not the drawn size,
    // so the untransformed size is used.
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale)
        return rect.size();
    return t.mapRect(rect).size();
}

} // namespace

QImage GXImageExtend::imageWithSize(QSize size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    return image;
}

GXImageExtend::ImagePtr GXImageExtend::imageWithContentsOfURL(const QUrl& url)
{
    // No time-out of its own: a stalled server is ended by the fetcher's silence limit.
    return imageFromURL(url, QUrl(), std::numeric_limits<double>::infinity());
}

QRectF GXImageExtend::extent(const QImage& image) { return QRectF(QPointF(0, 0), QSizeF(image.size())); }

QRectF GXImageExtend::extent(const pw::Image& image) { return QRectF(QPointF(0, 0), QSizeF(image.pixelSize())); }

QImage GXImageExtend::bitmapImageRep(const pw::Image& image) { return image.decoded(); }

pw::Value GXImageExtend::exifDictionary(const pw::Image& image) { return image.properties(); }

QImage GXImageExtend::rotateByExifOrientation(const QImage& image, int orientation)
{
    return pw::Image::orientedPixels(image, orientation);
}

GXImageExtend::ImagePtr GXImageExtend::rotateByExifOrientation(const ImagePtr& image, int orientation)
{
    return pw::Image::oriented(image, orientation);
}

QImage GXImageExtend::adjustImageSizeByReferenceSize(const QImage& image, QSizeF referenceSize, bool enableSmartZoomIn,
                                                     bool enableSmartCut)
{
    if (image.isNull())
        return image;
    const auto fit = GXImageGeometry::fit(QSizeF(image.size()), referenceSize, enableSmartZoomIn, enableSmartCut);
    if (fit.keepsReceiver)
        return image;
    return scaledPiece(image, GXImageGeometry::flipped(fit.sourceRect, image.height()),
                       GXImageGeometry::pixelSize(fit.outputSize));
}

// Does the fit on the stored size alone, so the full picture is decoded only when the fit keeps it
// unchanged or the output needs that many pixels. A failed decode gives a null image.
QImage GXImageExtend::adjustImageSizeByReferenceSize(const pw::Image& image, QSizeF referenceSize, bool enableSmartZoomIn,
                                                     bool enableSmartCut)
{
    const QSize stored = image.pixelSize();
    if (stored.isEmpty())
        return {};
    const auto fit = GXImageGeometry::fit(QSizeF(stored), referenceSize, enableSmartZoomIn, enableSmartCut);
    if (fit.keepsReceiver)
        return image.decoded();
    const QSize output = GXImageGeometry::pixelSize(fit.outputSize);
    const QRectF source = GXImageGeometry::flipped(fit.sourceRect, stored.height());
    const QImage pixels = image.decoded(decodeSizeFor(stored, source, QSizeF(output)));
    if (pixels.isNull())
        return {};
    return scaledPiece(pixels, mapToDecode(source, stored, pixels.size()), output);
}

QImage GXImageExtend::rotateByAngle(const QImage& image, int degrees)
{
    if (GXImageGeometry::isWholeTurn(degrees) || image.isNull())
        return image;
    // Angles that have a matching orientation avoid the painter and its resampling below.
    if (const auto o = GXImageGeometry::orientationForAngle(degrees))
        return pw::Image::orientedPixels(image, *o);
    const QSizeF turned = GXImageGeometry::rotatedSize(QSizeF(image.size()), degrees);
    QImage canvas = imageWithSize(GXImageGeometry::pixelSize(turned));
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The transforms act on the image in reverse order: it is drawn centred on the origin, turned
    // there and then moved to the middle of the canvas. In another order it would swing around a
    // corner and leave the canvas.
    painter.translate(canvas.width() / 2.0, canvas.height() / 2.0);
    painter.rotate(-degrees); // counter-clockwise on screen; Qt's y axis points down
    painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    painter.end();
    return canvas;
}

// A null pointer or a whole turn gives back the same pointer. An angle without a matching
// orientation needs the whole picture decoded, and the result is a new image made from the turned
// pixels, or null if decoding fails.
GXImageExtend::ImagePtr GXImageExtend::rotateByAngle(const ImagePtr& image, int degrees)
{
    if (!image || GXImageGeometry::isWholeTurn(degrees))
        return image;
    if (const auto o = GXImageGeometry::orientationForAngle(degrees))
        return pw::Image::oriented(image, *o);
    const QImage turned = rotateByAngle(image->decoded(), degrees);
    if (turned.isNull())
        return nullptr;
    return pw::Image::fromImage(turned);
}

void GXImageExtend::drawInRect(QPainter& painter, const QImage& image, const QRectF& inRect, const QRectF& fromRect,
                               QPainter::CompositionMode operation, qreal fraction)
{
    if (image.isNull() || inRect.isEmpty())
        return;
    const QRectF source = fromRect.isEmpty() ? QRectF(image.rect()) : fromRect;
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(operation);
    // Multiplied so that a fade already set on the painter still counts: an opacity of 0.5 and a
    // fraction of 0.5 draw at 0.25.
    painter.setOpacity(painter.opacity() * fraction);
    const QSizeF device = deviceSize(painter, inRect);
    // The factor sends sizes that differ only by rounding straight to the painter. If the heights
    // match, a source 1000 wide drawn 999.5 wide is not averaged first, while one drawn 998 wide
    // is.
    if (device.width() < source.width() * 0.999 || device.height() < source.height() * 0.999) {
        // The painter's smooth transform is bilinear; shrink by area averaging first.
        const QImage piece = scaledPiece(image, source, GXImageGeometry::pixelSize(device));
        if (!piece.isNull())
            painter.drawImage(inRect, piece, QRectF(piece.rect()));
    } else {
        painter.drawImage(inRect, image, source);
    }
    painter.restore();
}

void GXImageExtend::drawInRect(QPainter& painter, const pw::Image& image, const QRectF& inRect, const QRectF& fromRect,
                               QPainter::CompositionMode operation, qreal fraction)
{
    const QSize stored = image.pixelSize();
    if (stored.isEmpty() || inRect.isEmpty())
        return;
    const QRectF source = fromRect.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(stored)) : fromRect;
    // Asks for no more pixels than the device can show: a 4000 by 3000 picture drawn whole onto
    // 1000 by 750 device pixels is requested at that size. The source is then mapped onto whatever
    // size comes back.
    const QImage pixels = image.decoded(decodeSizeFor(stored, source, deviceSize(painter, inRect)));
    if (pixels.isNull())
        return;
    drawInRect(painter, pixels, inRect, mapToDecode(source, stored, pixels.size()), operation, fraction);
}

QImage GXImageExtend::reflectedImageWithAmountReflected(const QImage& image, double fraction)
{
    QImage canvas = imageWithSize(image.size());
    if (canvas.isNull())
        return canvas;
    const double band = image.height() * std::clamp(fraction, 0.0, 1.0);
    QPainter painter(&canvas);
    if (band > 0) {
        QLinearGradient gradient(0, 0, 0, band);
        // Just the alpha of these colours matters, because the later drawing replaces their white.
        // The reflection starts about half opaque (128 of 255) and fades to nothing at the end of
        // the band; an image 200 high with a fraction of 0.25 gets a band of 50 rows. A fraction
        // of 0 skips the fill and leaves a fully transparent canvas.
        gradient.setColorAt(0, QColor(255, 255, 255, 128));
        gradient.setColorAt(1, Qt::transparent);
        painter.fillRect(QRectF(0, 0, image.width(), band), gradient);
    }
    // Upside down and only where the gradient was painted.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.drawImage(0, 0, image.mirrored(false, true));
    painter.end();
    return canvas;
}

// Cuts the square out at the image's own resolution; nothing is scaled down.
QImage GXImageExtend::squareThumb(const QImage& image)
{
    if (image.isNull())
        return image;
    const QRectF square = GXImageGeometry::flipped(GXImageGeometry::squareThumbSource(QSizeF(image.size())), image.height());
    const QRect r(qRound(square.x()), qRound(square.y()), qRound(square.width()), qRound(square.height()));
    return image.copy(r);
}

QByteArray GXImageExtend::JPEGRepresentation(const QImage& image, double compressionFactor)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // A factor of 0.85 becomes quality 85, and values outside 0 to 1 are held to the ends, so 1.5
    // gives 100.
    writer.setQuality(std::clamp(int(std::lround(compressionFactor * 100)), 0, 100));
    if (!writer.write(image)) {
        GXLOG("cannot encode a %dx%d JPEG: %@", image.width(), image.height(), writer.errorString());
        return {};
    }
    return bytes;
}

// The picture is encoded first and the properties are then written into the finished bytes.
// Without a property dictionary the plain JPEG is returned, but if writing the properties fails
// the result is empty, so a caller never receives a JPEG that silently lacks them.
QByteArray GXImageExtend::JPEGRepresentation(const QImage& image, const pw::Value& properties, double compressionFactor)
{
    QByteArray bytes = JPEGRepresentation(image, compressionFactor);
    if (bytes.isEmpty() || !properties.dictionary())
        return bytes;
    auto withProperties = pw::exif::writeProperties(bytes, properties, image.size());
    if (!withProperties) {
        GXLOG("cannot write image properties into a %dx%d JPEG", image.width(), image.height());
        return {};
    }
    return *withProperties;
}

GXImageExtend::ImagePtr GXImageExtend::imageFromURL(const QUrl& url, double timeout)
{
    return imageFromURL(url, QUrl(), timeout);
}

GXImageExtend::ImagePtr GXImageExtend::imageFromURL(const QUrl& url, const QUrl& referer, double timeout)
{
    auto fetcher = GXDataFetcher::dataFetcher();
    const auto bytes = fetcher->fetchDataSynchronously(url, referer, timeout);
    if (!bytes) {
        if (const QString error = fetcher->error(); !error.isEmpty())
            GXLOG("no image from %@: %@", url, error);
        return nullptr;
    }
    // An error answer is no picture of this URL, even when its body is one.
    const long status = fetcher->statusCode();
    // File URLs report status 0, so the range is tested for HTTP URLs alone. An answer such as 204
    // passes this test, and its bytes then decide whether there is an image.
    if (pw::isHttpUrl(url) && (status < 200 || status > 299)) {
        GXLOG("%@ answered with status %ld; no image", url, status);
        return nullptr;
    }
    auto image = pw::Image::fromEncoded(*bytes);
    if (!image)
        GXLOG("%@ gave no image (%ld bytes)", url, long(bytes->size()));
    return image;
}
