#pragma once
// pw::exif: the one mapping between the EXIF data inside image files and the
// property dictionary the rest of the system reads: top-level "Orientation",
// "PixelWidth", "PixelHeight" and the sub-dictionaries "{TIFF}" and "{Exif}"
// with the platform's key names and types (rationals as reals, ISO speeds as an
// array of integers). Only this file's source talks to exiv2.
//
// Threading: free functions, safe from any thread at once. Never throws.

#include "platform/Value.h"

#include <QByteArray>
#include <QSize>

#include <optional>

namespace pw::exif {

// The properties of an encoded image. "PixelWidth"/"PixelHeight" come from
// `pixelSize` when it is valid (the decoder knows the stored size best), else
// from the EXIF pixel dimensions; EXIF entries that cannot be read, or read as
// values that are not finite, are left out. Bytes without EXIF give a dictionary
// holding only the pixel size; bytes that are no image give a Null value.
Value readProperties(const QByteArray& encoded, QSize pixelSize = {});

// The JPEG `jpeg` with its EXIF data replaced by the entries of `properties`
// that this mapping knows, with their expected types (others are skipped); the
// top-level "Orientation" wins over "{TIFF}"/"Orientation". The EXIF pixel
// dimensions are set to `pixelSize` when valid. Nothing when `jpeg` is no JPEG
// or the data cannot be written.
std::optional<QByteArray> writeProperties(const QByteArray& jpeg, const Value& properties, QSize pixelSize = {});

// The orientation 1-8 of a property dictionary: top-level "Orientation", else
// "{TIFF}"/"Orientation"; 0 when absent or of another type or out of range.
int orientationOf(const Value& properties);

} // namespace pw::exif
