// The EXIF mapping: properties written into JPEG bytes read back with the
// platform's key names and types; wrong types and broken data are left out.

#include "EncodedImage.h"
#include "gxaddon/GXImageExtend.h"

#include "platform/Exif.h"
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QtEndian>

#include <cmath>

namespace {

QByteArray plainJpeg(int w = 64, int h = 48)
{
    return encodedImage(filledImage(w, h, qRgb(90, 120, 150)), "jpeg");
}

pw::Value cameraProperties()
{
    pw::Dictionary tiff{{"Make", "Tavro"}, {"Model", "K-200"}, {"DateTime", "2008:07:14 10:20:30"}, {"Orientation", 6}};
    pw::Dictionary exif{
        {"ExposureTime", 0.004},
        {"FNumber", 2.8},
        {"ISOSpeedRatings", pw::Array{pw::Value(200)}},
        {"DateTimeOriginal", "2008:07:14 10:20:30"},
        {"FocalLength", 50.0},
        {"ShutterSpeedValue", 7.97},
        {"ApertureValue", 2.97},
        {"Flash", 16},
        {"ExposureBiasValue", -0.7},
    };
    return pw::Dictionary{{"Orientation", 6}, {"{TIFF}", tiff}, {"{Exif}", exif}};
}

// A JPEG whose EXIF block holds FNumber = 28/0 and ExposureTime = 1/250, made by hand:
// "Exif\0\0", a little-endian TIFF header, IFD0 with the Exif IFD pointer, the Exif IFD.
QByteArray jpegWithZeroDenominator()
{
    QByteArray tiff;
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); tiff.append(b, 2); };
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); tiff.append(b, 4); };
    tiff.append("II", 2);
    u16(42);
    u32(8);
    // IFD0 at 8: one entry, the Exif IFD pointer (0x8769) → 26.
    u16(1);
    u16(0x8769), u16(4), u32(1), u32(26);
    u32(0);
    // Exif IFD at 26: two entries, values from 56.
    u16(2);
    u16(0x829A), u16(5), u32(1), u32(56); // ExposureTime
    u16(0x829D), u16(5), u32(1), u32(64); // FNumber
    u32(0);
    u32(1), u32(250);
    u32(28), u32(0);
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    char len[2];
    qToBigEndian(quint16(app1.size() + 2), len);
    segment.append(len, 2);
    segment.append(app1);
    QByteArray jpeg = plainJpeg();
    jpeg.insert(2, segment); // right after the start-of-image marker
    return jpeg;
}

} // namespace

TEST(Exif, WrittenPropertiesReadBackWithPlatformKeysAndTypes)
{
    const auto written = pw::exif::writeProperties(plainJpeg(64, 48), cameraProperties(), QSize(64, 48));
    ASSERT_TRUE(written);
    const pw::Value p = pw::exif::readProperties(*written, QSize(64, 48));
    EXPECT_EQ(p.integerForKey("Orientation"), 6);
    EXPECT_EQ(p.integerForKey("PixelWidth"), 64);
    EXPECT_EQ(p.integerForKey("PixelHeight"), 48);
    const pw::Value& tiff = p["{TIFF}"];
    EXPECT_EQ(tiff.stringForKey("Make"), QString("Tavro"));
    EXPECT_EQ(tiff.stringForKey("Model"), QString("K-200"));
    EXPECT_EQ(tiff.stringForKey("DateTime"), QString("2008:07:14 10:20:30"));
    EXPECT_EQ(tiff.integerForKey("Orientation"), 6);
    const pw::Value& exif = p["{Exif}"];
    ASSERT_TRUE(exif.realForKey("ExposureTime"));
    EXPECT_EQ(exif["ExposureTime"].type(), pw::Value::Type::Real);
    EXPECT_NEAR(*exif.realForKey("ExposureTime"), 0.004, 1e-9);
    EXPECT_NEAR(*exif.realForKey("FNumber"), 2.8, 1e-6);
    EXPECT_NEAR(*exif.realForKey("FocalLength"), 50.0, 1e-9);
    EXPECT_NEAR(*exif.realForKey("ShutterSpeedValue"), 7.97, 1e-5);
    EXPECT_NEAR(*exif.realForKey("ApertureValue"), 2.97, 1e-5);
    EXPECT_NEAR(*exif.realForKey("ExposureBiasValue"), -0.7, 1e-5);
    EXPECT_EQ(exif["ISOSpeedRatings"], pw::Value(pw::Array{pw::Value(200)}));
    EXPECT_EQ(exif.stringForKey("DateTimeOriginal"), QString("2008:07:14 10:20:30"));
    EXPECT_EQ(exif.integerForKey("Flash"), 16);
    EXPECT_EQ(exif.integerForKey("PixelXDimension"), 64);
    EXPECT_EQ(exif.integerForKey("PixelYDimension"), 48);

    // The image type reads the same facts and the orientation.
    auto image = pw::Image::fromEncoded(*written);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->orientation(), 6);
    EXPECT_EQ(GXImageExtend::exifDictionary(*image), p);
}

TEST(Exif, TopLevelOrientationWinsAndWrongTypesAreLeftOut)
{
    pw::Dictionary tiff{{"Orientation", 3}, {"Model", 42}, {"Make", ""}};
    pw::Dictionary exif{
        {"FNumber", "2.8"},
        {"ISOSpeedRatings", "200"},
        {"ExposureTime", -1.0},
        {"Flash", 70000},
        {"FocalLength", std::nan("")},
        {"DateTimeOriginal", 2008},
        {"ExposureBiasValue", 0.5},
    };
    const pw::Value properties = pw::Dictionary{{"Orientation", 1}, {"{TIFF}", tiff}, {"{Exif}", exif}};
    const auto written = pw::exif::writeProperties(plainJpeg(), properties);
    ASSERT_TRUE(written);
    const pw::Value p = pw::exif::readProperties(*written);
    EXPECT_EQ(p.integerForKey("Orientation"), 1);
    EXPECT_EQ(p["{TIFF}"].integerForKey("Orientation"), 1);
    EXPECT_TRUE(p["{TIFF}"]["Model"].isNull());
    EXPECT_TRUE(p["{TIFF}"]["Make"].isNull());
    for (const char* key : {"FNumber", "ISOSpeedRatings", "ExposureTime", "Flash", "FocalLength", "DateTimeOriginal"})
        EXPECT_TRUE(p["{Exif}"][key].isNull()) << key;
    EXPECT_NEAR(*p["{Exif}"].realForKey("ExposureBiasValue"), 0.5, 1e-9);
}

TEST(Exif, BrokenRationalsAreLeftOutNotInfinite)
{
    const QByteArray jpeg = jpegWithZeroDenominator();
    const pw::Value p = pw::exif::readProperties(jpeg);
    ASSERT_TRUE(p.dictionary());
    EXPECT_NEAR(*p["{Exif}"].realForKey("ExposureTime"), 0.004, 1e-9);
    EXPECT_TRUE(p["{Exif}"]["FNumber"].isNull());
    auto image = pw::Image::fromEncoded(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(64, 48));
}

TEST(Exif, BytesWithoutExifOrNoImageAtAll)
{
    // A plain JPEG: only the pixel size.
    const pw::Value plain = pw::exif::readProperties(plainJpeg(), QSize(64, 48));
    EXPECT_EQ(plain, pw::Value(pw::Dictionary{{"PixelWidth", 64}, {"PixelHeight", 48}}));
    EXPECT_EQ(pw::Image::fromEncoded(plainJpeg())->orientation(), 1);
    // Garbage and truncated data never throw.
    EXPECT_TRUE(pw::exif::readProperties(QByteArray("not an image")).isNull());
    EXPECT_TRUE(pw::exif::readProperties(QByteArray()).isNull());
    const QByteArray cut = jpegWithZeroDenominator().left(40);
    EXPECT_NO_THROW(pw::exif::readProperties(cut));
    EXPECT_FALSE(pw::exif::writeProperties(QByteArray("not an image"), cameraProperties()));
    EXPECT_FALSE(pw::exif::writeProperties(QByteArray(), cameraProperties()));
    EXPECT_NO_THROW(pw::exif::writeProperties(cut, cameraProperties()));
}

TEST(Exif, OrientationOfPropertyDictionaries)
{
    struct Case {
        pw::Value properties;
        int orientation;
    };
    const Case cases[] = {
        {pw::Dictionary{{"Orientation", 6}}, 6},
        {pw::Dictionary{{"{TIFF}", pw::Dictionary{{"Orientation", 8}}}}, 8},
        {pw::Dictionary{{"Orientation", 3}, {"{TIFF}", pw::Dictionary{{"Orientation", 8}}}}, 3},
        {pw::Dictionary{{"Orientation", 9}}, 0},
        {pw::Dictionary{{"Orientation", 0}}, 0},
        {pw::Dictionary{{"Orientation", "6"}}, 0},
        {pw::Dictionary{{"Orientation", 6.0}}, 0},
        {pw::Dictionary{}, 0},
        {pw::Value(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pw::exif::orientationOf(c.properties), c.orientation) << c.properties.debugString().toStdString();
}

TEST(Exif, JPEGEncodingCarriesPropertiesWithTheImagesOwnSize)
{
    QImage upright(30, 40, QImage::Format_RGB32);
    upright.fill(Qt::gray);
    pw::Dictionary props = *cameraProperties().dictionary();
    props["Orientation"] = 1;
    props["PixelWidth"] = 30;
    props["PixelHeight"] = 40;
    const QByteArray jpeg = GXImageExtend::JPEGRepresentation(upright, pw::Value(props));
    auto image = pw::Image::fromEncoded(jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(30, 40));
    EXPECT_EQ(image->orientation(), 1);
    EXPECT_EQ(image->properties()["{TIFF}"].stringForKey("Model"), QString("K-200"));
    EXPECT_EQ(image->properties()["{Exif}"].integerForKey("PixelXDimension"), 30);
    EXPECT_EQ(image->properties()["{Exif}"].integerForKey("PixelYDimension"), 40);
}
