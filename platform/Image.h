#pragma once
// pw::Image: the picture a content item holds. It keeps the encoded bytes and
// the image's property dictionary (EXIF facts) and decodes only when drawn, at
// the size the drawing needs, keeping the last decode; or it wraps an image that
// was drawn in memory. Pixel size and orientation are those of the stored image.
//
// Threading: immutable after it is made, apart from the decode cache, which is
// guarded by its own lock; share it freely between threads.

#include "platform/Value.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

namespace pw {

class Image {
public:
    using Ptr = std::shared_ptr<const Image>;

    // From encoded bytes (JPEG, PNG, ...); nullptr when they are no image.
    static Ptr fromEncoded(QByteArray bytes);
    // From a picture drawn in memory (no encoded bytes, no properties unless given).
    static Ptr fromImage(QImage image, Value properties = {});
    // `source` turned by EXIF orientation 2-8 without decoding: shares its bytes,
    // decodes (scaled) and then moves the pixels. Its pixel size is the turned
    // size, its orientation 1, and it has no properties or encoded bytes of its
    // own. Orientation 1, and any value outside 1-8, gives `source` itself.
    static Ptr oriented(Ptr source, int exifOrientation);

    // Pixel size as stored, before the EXIF orientation is applied.
    QSize pixelSize() const;
    // EXIF orientation 1-8 (1 when absent or out of range).
    int orientation() const;
    // The property dictionary: "Orientation", "PixelWidth", "PixelHeight", "{TIFF}", "{Exif}".
    const Value& properties() const;
    // The encoded bytes, empty for an in-memory image.
    const QByteArray& encodedData() const;

    // The stored pixels decoded to at least `atLeast` (kept within the stored
    // size, aspect kept); an empty size decodes at full size. The last decode is
    // kept and reused when it is large enough, so ask with the size drawn at: a
    // full decode of a large photo is kept as well. A null image when the bytes
    // do not decode. Decodes of one image run one at a time.
    QImage decoded(QSize atLeast = {}) const;
    // True for a picture made by fromImage() (no encoded bytes behind it).
    bool isInMemory() const;

    // Pixels turned by EXIF orientation 1-8 with exact pixel moves (1 gives a
    // copy); any other value gives `image` unchanged.
    static QImage orientedPixels(const QImage& image, int orientation);
    // The orientation that applies `first` and then `second`.
    static int composeOrientations(int first, int second);

    Image();
    ~Image();

private:
    // A decode that leaves this image's kept decode alone (views keep their own).
    QImage decodedUncached(QSize atLeast) const;

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pw
