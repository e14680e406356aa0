#pragma once
// What the benchmarks share: the 24-megapixel camera-like JPEG they feed the
// image code and the process's memory figures they report.
//
// Stateless; any thread.

#include "platform/Value.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pw::bench {

// The stored size of the benchmarks' photo (24 megapixels).
constexpr QSize kPhotoSize(6000, 4000);

// A photo-like picture of kPhotoSize: gradients with grain, so that it encodes
// (JPEG, quality 90) to a few megabytes as camera files do. Non-null EXIF
// properties are written into the file.
QByteArray makePhotoJpeg(const pw::Value& exifProperties = pw::Value());
// The same picture at another size.
QByteArray makePhotoJpeg(QSize size, const pw::Value& exifProperties = pw::Value());

// The JPEG library's scaled decode of a picture at the given size (the floor
// of any decode the benchmarks measure).
QImage decodeScaled(const QByteArray& jpeg, QSize scaledSize);

// The process's resident memory and its peak, in megabytes.
double residentMegabytes();
double peakResidentMegabytes();

} // namespace pw::bench
