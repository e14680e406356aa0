/*
 * Translates between exiv2's EXIF data and the property dictionary, with one table, kEntries,
 * driving both directions. Reading looks up each table key in the image and passes the datum
 * through read(), which gives Null for anything of the wrong type; writing passes each property
 * through valueFor(), which gives an empty pointer for anything that does not fit. Either way one
 * bad entry is skipped and the rest go on. Both entry points run initialise() before their first
 * exiv2 call and catch exiv2's exceptions, so callers see only a missing result.
 */
#include "platform/Exif.h"

#include <QtGlobal>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // exiv2 0.27 hands out std::auto_ptr
#include <exiv2/exiv2.hpp>

#include <cmath>
#include <limits>
#include <mutex>

namespace pw::exif {

namespace {

// The shape a value has on the dictionary side; the type inside the file is separate, as a Real
// may be a signed or an unsigned rational there.
enum class Kind { String, Integer, Real, IntegerArray };

// One row ties a dictionary key to an exiv2 key. The two names can differ, as with
// SubsecTimeOriginal and SubSecTimeOriginal, so neither can be derived from the other.
struct Entry {
    const char* dictionary; // "{TIFF}" or "{Exif}"
    const char* key;        // the platform's name
    const char* exivKey;
    Kind kind;
    // Used for writing only: it selects the range check and the stored type. Reading goes by the
    // type found in the file, so a pixel dimension stored there as a short is still read although
    // this table writes a long.
    Exiv2::TypeId storedAs;
};

// The one table of EXIF facts the system reads and writes.
const Entry kEntries[] = {
    {"{TIFF}", "Make", "Exif.Image.Make", Kind::String, Exiv2::asciiString},
    {"{TIFF}", "Model", "Exif.Image.Model", Kind::String, Exiv2::asciiString},
    {"{TIFF}", "Software", "Exif.Image.Software", Kind::String, Exiv2::asciiString},
    {"{TIFF}", "DateTime", "Exif.Image.DateTime", Kind::String, Exiv2::asciiString},
    {"{TIFF}", "Artist", "Exif.Image.Artist", Kind::String, Exiv2::asciiString},
    {"{TIFF}", "Copyright", "Exif.Image.Copyright", Kind::String, Exiv2::asciiString},
    {"{TIFF}", "ImageDescription", "Exif.Image.ImageDescription", Kind::String, Exiv2::asciiString},
    {"{TIFF}", "Orientation", "Exif.Image.Orientation", Kind::Integer, Exiv2::unsignedShort},
    {"{TIFF}", "XResolution", "Exif.Image.XResolution", Kind::Real, Exiv2::unsignedRational},
    {"{TIFF}", "YResolution", "Exif.Image.YResolution", Kind::Real, Exiv2::unsignedRational},
    {"{TIFF}", "ResolutionUnit", "Exif.Image.ResolutionUnit", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "ExposureTime", "Exif.Photo.ExposureTime", Kind::Real, Exiv2::unsignedRational},
    {"{Exif}", "FNumber", "Exif.Photo.FNumber", Kind::Real, Exiv2::unsignedRational},
    {"{Exif}", "ExposureProgram", "Exif.Photo.ExposureProgram", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "ISOSpeedRatings", "Exif.Photo.ISOSpeedRatings", Kind::IntegerArray, Exiv2::unsignedShort},
    {"{Exif}", "DateTimeOriginal", "Exif.Photo.DateTimeOriginal", Kind::String, Exiv2::asciiString},
    {"{Exif}", "DateTimeDigitized", "Exif.Photo.DateTimeDigitized", Kind::String, Exiv2::asciiString},
    {"{Exif}", "SubsecTimeOriginal", "Exif.Photo.SubSecTimeOriginal", Kind::String, Exiv2::asciiString},
    {"{Exif}", "ShutterSpeedValue", "Exif.Photo.ShutterSpeedValue", Kind::Real, Exiv2::signedRational},
    {"{Exif}", "ApertureValue", "Exif.Photo.ApertureValue", Kind::Real, Exiv2::unsignedRational},
    {"{Exif}", "BrightnessValue", "Exif.Photo.BrightnessValue", Kind::Real, Exiv2::signedRational},
    {"{Exif}", "ExposureBiasValue", "Exif.Photo.ExposureBiasValue", Kind::Real, Exiv2::signedRational},
    {"{Exif}", "MaxApertureValue", "Exif.Photo.MaxApertureValue", Kind::Real, Exiv2::unsignedRational},
    {"{Exif}", "SubjectDistance", "Exif.Photo.SubjectDistance", Kind::Real, Exiv2::unsignedRational},
    {"{Exif}", "MeteringMode", "Exif.Photo.MeteringMode", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "LightSource", "Exif.Photo.LightSource", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "Flash", "Exif.Photo.Flash", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "FocalLength", "Exif.Photo.FocalLength", Kind::Real, Exiv2::unsignedRational},
    {"{Exif}", "ColorSpace", "Exif.Photo.ColorSpace", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "PixelXDimension", "Exif.Photo.PixelXDimension", Kind::Integer, Exiv2::unsignedLong},
    {"{Exif}", "PixelYDimension", "Exif.Photo.PixelYDimension", Kind::Integer, Exiv2::unsignedLong},
    {"{Exif}", "FocalLenIn35mmFilm", "Exif.Photo.FocalLengthIn35mmFilm", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "ExposureMode", "Exif.Photo.ExposureMode", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "WhiteBalance", "Exif.Photo.WhiteBalance", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "DigitalZoomRatio", "Exif.Photo.DigitalZoomRatio", Kind::Real, Exiv2::unsignedRational},
    {"{Exif}", "SceneCaptureType", "Exif.Photo.SceneCaptureType", Kind::Integer, Exiv2::unsignedShort},
    {"{Exif}", "LensModel", "Exif.Photo.LensModel", Kind::String, Exiv2::asciiString},
};

// Routes exiv2's own messages into Qt's log; anything below error level is dropped.
void exivLog(int level, const char* message)
{
    if (level >= Exiv2::LogMsg::error)
        qWarning("exiv2: %s", message);
}

// Process-wide exiv2 set-up. call_once makes later callers wait until the first has finished, so
// no thread reaches exiv2 while it is half prepared.
void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // XMP parsing is set up once here; exiv2 would otherwise do it lazily and unguarded.
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
        Exiv2::LogMsg::setHandler(exivLog);
    });
}

bool isIntegral(Exiv2::TypeId t)
{
    return t == Exiv2::unsignedByte || t == Exiv2::unsignedShort || t == Exiv2::unsignedLong || t == Exiv2::signedByte
        || t == Exiv2::signedShort || t == Exiv2::signedLong;
}

bool isRational(Exiv2::TypeId t) { return t == Exiv2::unsignedRational || t == Exiv2::signedRational; }

// One component of a datum as a double, or nothing when it is no number. A rational 1/250 gives
// 0.004, and plain integers are accepted too, so a focal length stored as the short 50 gives 50.0.
std::optional<double> realOf(const Exiv2::Exifdatum& datum, long index)
{
    const Exiv2::TypeId t = datum.typeId();
    if (isRational(t)) {
        const Exiv2::Rational r = datum.toRational(index);
        // A zero denominator, as in 0/0 or 1/0, has no usable value and must not reach the
        // division.
        if (r.second == 0)
            return std::nullopt;
        // toRational() returns signed 32-bit parts even for unsigned data, so a stored 4294967295
        // arrives as -1; the cast to uint32_t restores it before dividing.
        const double v = t == Exiv2::unsignedRational ? double(uint32_t(r.first)) / double(uint32_t(r.second))
                                                      : double(r.first) / double(r.second);
        return std::isfinite(v) ? std::optional(v) : std::nullopt;
    }
    if (isIntegral(t))
        return double(datum.toLong(index));
    return std::nullopt;
}

// The datum as a property value; Null when it does not read as the expected kind.
Value read(const Exiv2::Exifdatum& datum, Kind kind)
{
    const long count = datum.count();
    // A datum without components would leave index 0 with nothing to read.
    if (count < 1)
        return Value();
    switch (kind) {
    case Kind::String: {
        if (datum.typeId() != Exiv2::asciiString)
            return Value();
        QString s = QString::fromUtf8(datum.toString().c_str());
        // Trailing NULs and padding blanks are cut one by one, so "ABC  " becomes "ABC". A field
        // holding nothing but blanks ends up empty and is reported as Null below, the same as an
        // absent one.
        while (!s.isEmpty() && (s.back() == QChar(0) || s.back().isSpace()))
            s.chop(1);
        if (s.isEmpty())
            return Value();
        return Value(s);
    }
    case Kind::Integer:
        if (!isIntegral(datum.typeId()))
            return Value();
        return Value(int64_t(datum.toLong(0)));
    // realOf() checks the type itself, so unlike the integer cases there is no test here.
    case Kind::Real:
        if (auto v = realOf(datum, 0))
            return Value(*v);
        return Value();
    // The result is an array even for a single component: one ISO value of 200 is read as [200].
    case Kind::IntegerArray: {
        if (!isIntegral(datum.typeId()))
            return Value();
        Array values(static_cast<size_t>(count));
        for (long i = 0; i < count; ++i) {
            const Value item(int64_t(datum.toLong(i)));
            values[size_t(i)] = item;
        }
        return Value(std::move(values));
    }
    }
    return Value();
}

// exiv2 reads straight from the given memory, so `bytes` must outlive the returned image. Unknown
// formats make it throw, hence the calls from inside try blocks.
Exiv2::Image::AutoPtr openImage(const QByteArray& bytes)
{
    return Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
}

// Converts a property value to the stored form, or nothing when its type or range does not fit.
Exiv2::Value::AutoPtr valueFor(const Entry& entry, const Value& v)
{
    // Rejects rather than truncates: for a short 65535 fits, while 65536 would wrap to 0 and -1 to
    // 65535. Other stored types get the unsigned 32-bit range.
    auto integerFits = [&](int64_t i) {
        if (entry.storedAs == Exiv2::unsignedShort)
            return i >= 0 && i <= 0xFFFF;
        return i >= 0 && i <= int64_t(std::numeric_limits<uint32_t>::max());
    };
    switch (entry.kind) {
    case Kind::String: {
        const QString* s = v.string();
        // A null pointer means the property is not a string; an empty string is skipped as well,
        // matching read(), which never returns one.
        if (!s || s->isEmpty())
            return Exiv2::Value::AutoPtr();
        auto value = Exiv2::Value::create(Exiv2::asciiString);
        value->read(s->toStdString());
        return value;
    }
    case Kind::Integer: {
        const auto i = v.toInteger();
        if (!i || !integerFits(*i))
            return Exiv2::Value::AutoPtr();
        auto value = Exiv2::Value::create(entry.storedAs);
        // The number goes through text because Value::read() parses it into whichever type
        // create() chose, so one path serves shorts and longs.
        value->read(std::to_string(*i));
        return value;
    }
    case Kind::Real: {
        const auto r = v.toReal();
        // The limit of 2.0e9 keeps the whole part inside the signed 32-bit numerator, whose
        // maximum is 2147483647. Negative values are refused for unsigned rationals because the
        // cast to uint32_t would turn them into huge positive ones.
        if (!r || !std::isfinite(*r) || std::fabs(*r) > 2.0e9 || (entry.storedAs == Exiv2::unsignedRational && *r < 0))
            return Exiv2::Value::AutoPtr();
        // 2.5 becomes a fraction equal to 5/2. The value is narrowed to float first, so only about
        // seven significant digits survive.
        const Exiv2::Rational q = Exiv2::floatToRationalCast(float(*r));
        if (q.second == 0)
            return Exiv2::Value::AutoPtr();
        if (entry.storedAs == Exiv2::unsignedRational) {
            Exiv2::URationalValue value;
            value.value_.push_back({uint32_t(q.first), uint32_t(q.second)});
            // The value is a local object, so the caller gets a heap copy that it owns.
            return value.clone();
        }
        Exiv2::RationalValue value;
        value.value_.push_back(q);
        return value.clone();
    }
    case Kind::IntegerArray: {
        const Array* a = v.array();
        if (!a || a->empty())
            return Exiv2::Value::AutoPtr();
        Exiv2::UShortValue value;
        for (const Value& item : *a) {
            const auto i = item.toInteger();
            // One unfit item drops the whole array: [100, 70000] writes nothing rather than a
            // shortened list.
            if (!i || !integerFits(*i))
                return Exiv2::Value::AutoPtr();
            value.value_.push_back(uint16_t(*i));
        }
        return value.clone();
    }
    }
    return Exiv2::Value::AutoPtr();
}

} // namespace

Value readProperties(const QByteArray& encoded, QSize pixelSize)
{
    initialise();
    Dictionary top;
    Dictionary tiff;
    Dictionary exif;
    // Tells an image without EXIF from bytes that could not be read as an image; it decides the
    // result only when the caller gave no usable pixel size.
    bool opened = false;
    // Kept apart from the dictionary because they are needed only if `pixelSize` turns out to be
    // unusable.
    std::optional<int64_t> exifWidth;
    std::optional<int64_t> exifHeight;
    if (!encoded.isEmpty()) {
        try {
            // Formats exiv2 does not know are no error: they simply carry no EXIF.
            const bool known = Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte*>(encoded.constData()),
                                                            long(encoded.size()))
                != Exiv2::ImageType::none;
            auto image = known ? openImage(encoded) : Exiv2::Image::AutoPtr();
            if (image.get()) {
                image->readMetadata();
                // Set only after readMetadata() has returned, so a file that makes it throw does
                // not count as opened.
                opened = true;
                const Exiv2::ExifData& data = image->exifData();
                for (const Entry& entry : kEntries) {
                    auto it = data.findKey(Exiv2::ExifKey(entry.exivKey));
                    if (it == data.end())
                        continue;
                    // An entry that read() refuses leaves no key behind, so callers find either a
                    // typed value or nothing.
                    Value v = read(*it, entry.kind);
                    if (!v.isNull())
                        (QLatin1String(entry.dictionary) == QLatin1String("{TIFF}") ? tiff : exif)[QString::fromLatin1(entry.key)] = v;
                }
                // The top-level orientation is a copy of the TIFF one and is taken here, before
                // `tiff` is moved into the result.
                if (auto it = tiff.find("Orientation"); it != tiff.end())
                    top["Orientation"] = it->second;
                if (auto it = exif.find("PixelXDimension"); it != exif.end())
                    exifWidth = it->second.toInteger();
                if (auto it = exif.find("PixelYDimension"); it != exif.end())
                    exifHeight = it->second.toInteger();
            }
        } catch (const std::exception& e) {
            // A failure is logged but not final: entries collected before it are kept, and a valid
            // `pixelSize` still gives a result below.
            qWarning("exif: cannot read properties: %s", e.what());
        } catch (...) {
            qWarning("exif: cannot read properties");
        }
    }
    // Both tests matter: QSize counts 0x0 as valid, though empty, and such a size must not replace
    // the EXIF dimensions.
    if (pixelSize.isValid() && !pixelSize.isEmpty()) {
        top["PixelWidth"] = Value(int64_t(pixelSize.width()));
        top["PixelHeight"] = Value(int64_t(pixelSize.height()));
    } else if (!opened) {
        return Value();
    } else {
        if (exifWidth)
            top["PixelWidth"] = Value(*exifWidth);
        if (exifHeight)
            top["PixelHeight"] = Value(*exifHeight);
    }
    // Empty sub-dictionaries are left out, so the presence of the key means that at least one
    // entry was read.
    if (!tiff.empty())
        top["{TIFF}"] = Value(std::move(tiff));
    if (!exif.empty())
        top["{Exif}"] = Value(std::move(exif));
    return Value(std::move(top));
}

std::optional<QByteArray> writeProperties(const QByteArray& jpeg, const Value& properties, QSize pixelSize)
{
    initialise();
    if (jpeg.isEmpty())
        return std::nullopt;
    try {
        auto image = openImage(jpeg);
        // Other formats that exiv2 can open are refused here, before anything is changed.
        if (!image.get() || image->imageType() != Exiv2::ImageType::jpeg)
            return std::nullopt;
        // Loads the metadata already in the file, so that writeMetadata() can put the parts other
        // than EXIF back; setExifData() replaces the EXIF part alone.
        image->readMetadata();
        // Starts empty instead of from the file's EXIF, so an entry missing from `properties`
        // disappears from the result.
        Exiv2::ExifData data;
        for (const Entry& entry : kEntries) {
            const Value& v = properties[entry.dictionary][entry.key];
            if (v.isNull())
                continue;
            // An empty pointer means the type or range did not fit; that entry is skipped and the
            // others are still written.
            if (auto value = valueFor(entry, v); value.get())
                data.add(Exiv2::ExifKey(entry.exivKey), value.get());
        }
        // Has to follow the loop: the assignment replaces the orientation that the {TIFF} entry
        // may have added. A top-level value outside 1-8, such as 9, is ignored and the loop's
        // value stands.
        if (const auto o = properties.integerForKey("Orientation"); o && *o >= 1 && *o <= 8)
            data["Exif.Image.Orientation"] = uint16_t(*o);
        // Also after the loop, so the real size wins over dimensions carried in the properties,
        // which may be stale after scaling.
        if (pixelSize.isValid() && !pixelSize.isEmpty()) {
            data["Exif.Photo.PixelXDimension"] = uint32_t(pixelSize.width());
            data["Exif.Photo.PixelYDimension"] = uint32_t(pixelSize.height());
        }
        image->setExifData(data);
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        // writeMetadata() has updated the in-memory file; it is opened again and read from the
        // start to fetch the complete new JPEG.
        if (io.open() != 0)
            return std::nullopt;
        io.seek(0, Exiv2::BasicIo::beg);
        Exiv2::DataBuf buffer = io.read(long(io.size()));
        io.close();
        if (buffer.size_ <= 0)
            return std::nullopt;
        // This QByteArray constructor copies the bytes, so the result does not depend on `buffer`,
        // which is freed on return.
        return QByteArray(reinterpret_cast<const char*>(buffer.pData_), buffer.size_);
    } catch (const std::exception& e) {
        qWarning("exif: cannot write properties: %s", e.what());
    } catch (...) {
        qWarning("exif: cannot write properties");
    }
    // Both catch blocks end here, so a failed write yields nothing rather than a partly written
    // image.
    return std::nullopt;
}

// Looks at the top level first and at {TIFF} only when the top level holds no integer.
int orientationOf(const Value& properties)
{
    auto valid = [](std::optional<int64_t> o) { return o && *o >= 1 && *o <= 8; };
    if (auto o = properties.integerForKey("Orientation"); valid(o))
        return int(*o);
    // An integer out of range at the top level ends the search: top-level 9 with {TIFF} 6 gives 0,
    // not 6.
    if (properties.integerForKey("Orientation"))
        return 0; // present but out of range
    const Value& tiff = properties["{TIFF}"];
    if (auto o = tiff.integerForKey("Orientation"); valid(o))
        return int(*o);
    return 0;
}

} // namespace pw::exif

#pragma GCC diagnostic pop
