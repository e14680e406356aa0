#include "platform/Image.h"

#include "platform/Exif.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <mutex>

namespace pw {

struct Image::Impl {
    QByteArray encoded;
    QByteArray format; // the reader's format name, "jpeg" gets scaled decoding
    Value properties;
    QSize size;
    int orientation = 1;

    QImage memory; // a picture made in memory

    // An oriented view: the source's pixels turned by viewOrientation.
    Ptr source;
    int viewOrientation = 1;

    // One decode at a time per image; the last one is kept.
    mutable std::mutex mutex;
    mutable QImage last;
};

namespace {

QSize transposed(QSize s) { return {s.height(), s.width()}; }

bool swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The size a decode must reach: each side at least the asked one, within the stored size.
QSize neededSize(QSize asked, QSize stored)
{
    if (asked.width() <= 0 || asked.height() <= 0)
        return stored;
    return {std::min(asked.width(), stored.width()), std::min(asked.height(), stored.height())};
}

bool covers(const QImage& image, QSize needed)
{
    return !image.isNull() && image.width() >= needed.width() && image.height() >= needed.height();
}

QImage readEncoded(const QByteArray& bytes, const QByteArray& format, QSize stored, QSize needed)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false); // orientation is applied by our own views
    if (format == "jpeg" && needed != stored) {
        // The largest 1/d that still covers the need decodes inside the JPEG
        // library (DCT scaling); the floor keeps the reader from picking a finer scale.
        for (int d : {8, 4, 2}) {
            QSize scaled(stored.width() / d, stored.height() / d);
            if (scaled.width() >= needed.width() && scaled.height() >= needed.height() && !scaled.isEmpty()) {
                reader.setScaledSize(scaled);
                break;
            }
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qWarning("pw::Image: cannot decode %s image: %s", format.constData(), qPrintable(reader.errorString()));
        return image;
    }
    if (format != "jpeg" && needed != stored) {
        // Other formats decode whole; keep only a reduction, as JPEG's scaled decode would.
        for (int d : {8, 4, 2}) {
            const QSize scaled(image.width() / d, image.height() / d);
            if (scaled.width() >= needed.width() && scaled.height() >= needed.height() && !scaled.isEmpty())
                return image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    return image;
}

} // namespace

Image::Image() : d(std::make_unique<Impl>()) {}
Image::~Image() = default;

Image::Ptr Image::fromEncoded(QByteArray bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return nullptr;
    auto image = std::make_shared<Image>();
    image->d->format = reader.format();
    image->d->size = reader.size();
    if (!image->d->size.isValid() || image->d->size.isEmpty()) {
        // No size in the header: decode once to learn it, and keep that decode.
        QImage full = reader.read();
        if (full.isNull())
            return nullptr;
        image->d->size = full.size();
        image->d->last = full;
    }
    image->d->properties = exif::readProperties(bytes, image->d->size);
    const int o = exif::orientationOf(image->d->properties);
    image->d->orientation = o >= 1 ? o : 1;
    image->d->encoded = std::move(bytes);
    return image;
}

Image::Ptr Image::fromImage(QImage picture, Value properties)
{
    auto image = std::make_shared<Image>();
    image->d->size = picture.size();
    image->d->memory = std::move(picture);
    const int o = exif::orientationOf(properties);
    image->d->orientation = o >= 1 ? o : 1;
    image->d->properties = std::move(properties);
    return image;
}

Image::Ptr Image::oriented(Ptr source, int exifOrientation)
{
    // Orientation 1 moves no pixel: a view would only copy the decode.
    if (!source || exifOrientation <= 1 || exifOrientation > 8)
        return source;
    auto image = std::make_shared<Image>();
    if (source->d->source) {
        // A view of a view turns the original once.
        image->d->viewOrientation = composeOrientations(source->d->viewOrientation, exifOrientation);
        image->d->source = source->d->source;
    } else {
        image->d->viewOrientation = exifOrientation;
        image->d->source = std::move(source);
    }
    const QSize stored = image->d->source->pixelSize();
    image->d->size = swapsAxes(image->d->viewOrientation) ? transposed(stored) : stored;
    return image;
}

QSize Image::pixelSize() const { return d->size; }
int Image::orientation() const { return d->orientation; }
const Value& Image::properties() const { return d->properties; }
const QByteArray& Image::encodedData() const { return d->encoded; }
bool Image::isInMemory() const { return !d->memory.isNull(); }

QImage Image::decoded(QSize atLeast) const
{
    const QSize needed = neededSize(atLeast, d->size);
    if (!d->memory.isNull())
        return d->memory;
    std::lock_guard lock(d->mutex);
    if (covers(d->last, needed))
        return d->last;
    QImage fresh;
    if (d->source) {
        const int o = d->viewOrientation;
        fresh = d->source->decodedUncached(swapsAxes(o) ? transposed(needed) : needed);
        if (o != 1) // two turns that undo each other leave the pixels as they are
            fresh = orientedPixels(fresh, o);
    } else {
        fresh = readEncoded(d->encoded, d->format, d->size, needed);
    }
    if (!fresh.isNull())
        d->last = fresh;
    return fresh;
}

QImage Image::decodedUncached(QSize atLeast) const
{
    const QSize needed = neededSize(atLeast, d->size);
    if (!d->memory.isNull())
        return d->memory;
    if (d->source) {
        const int o = d->viewOrientation;
        QImage pixels = d->source->decodedUncached(swapsAxes(o) ? transposed(needed) : needed);
        return o == 1 ? pixels : orientedPixels(pixels, o);
    }
    {
        std::lock_guard lock(d->mutex);
        if (covers(d->last, needed))
            return d->last;
    }
    return readEncoded(d->encoded, d->format, d->size, needed);
}

QImage Image::orientedPixels(const QImage& image, int orientation)
{
    if (image.isNull() || orientation < 1 || orientation > 8)
        return image;
    // Exact pixel moves: mirrors and quarter turns never resample.
    const QTransform clockwise = QTransform().rotate(90);
    const QTransform counterClockwise = QTransform().rotate(270);
    switch (orientation) {
    case 1:
        return image.copy();
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5: // across the main diagonal
        return image.transformed(clockwise).mirrored(true, false);
    case 6:
        return image.transformed(clockwise);
    case 7: // across the other diagonal
        return image.transformed(counterClockwise).mirrored(true, false);
    case 8:
        return image.transformed(counterClockwise);
    }
    return image;
}

namespace {
// Each orientation as the 2×2 matrix that moves a stored pixel (centred,
// y down) to its place in the upright picture.
struct M2 {
    int a, b, c, e; // [[a b] [c e]]
    bool operator==(const M2&) const = default;
};
constexpr M2 kOrientationMatrix[9] = {
    {1, 0, 0, 1}, // unused
    {1, 0, 0, 1},  {-1, 0, 0, 1}, {-1, 0, 0, -1}, {1, 0, 0, -1},
    {0, 1, 1, 0},  {0, -1, 1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0},
};
} // namespace

int Image::composeOrientations(int first, int second)
{
    if (first < 1 || first > 8)
        return second;
    if (second < 1 || second > 8)
        return first;
    const M2 f = kOrientationMatrix[first];
    const M2 s = kOrientationMatrix[second];
    const M2 p{s.a * f.a + s.b * f.c, s.a * f.b + s.b * f.e, s.c * f.a + s.e * f.c, s.c * f.b + s.e * f.e};
    for (int o = 1; o <= 8; ++o)
        if (kOrientationMatrix[o] == p)
            return o;
    return 1;
}

} // namespace pw
