#pragma once
// Photo libraries for the iphoto-source tests: the fixture album data (kept
// with the tests, written for them) copied into a folder named like a library
// of another computer, with the pictures it names made at their places.

#include "SourceTestSupport.h"

#include "PTPictroveUUIDs.h"
#include "PTSettingsArchive.h"

#include "pictrove/GXChannelInfo.h"
#include "platform/Exif.h"
#include "platform/Value.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace iphototest {

inline const QString kService = QString::fromLatin1(pt::kIPhotoPictroveUUID);

inline QString fixture(const QString& name)
{
    return QStringLiteral(PW_IPHOTO_FIXTURE_DIR "/") + name;
}

inline QString bundlePath()
{
    return sourcetest::bundlePath(QStringLiteral("iphoto-source"));
}

inline bool writePicture(const QString& path, QColor colour, const char* takenAt = nullptr)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, path.endsWith(".png") ? "PNG" : "JPEG"))
        return false;
    if (!takenAt)
        return true;
    const std::optional<QByteArray> withExif = pw::exif::writeProperties(
        pw::test::readFile(path), pw::Value(pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", takenAt}}}}));
    return withExif && pw::test::writeFile(path, *withExif);
}

// "<root>/iPhoto Library" with the fixture's album data and its pictures:
// beach.jpg (with a taking date), hotel.jpg and train.png; gone.jpg is missing
// and "../outside.jpg" lies outside the library.
inline QString makeLibrary(const QString& root, const QString& albumData = fixture("AlbumData.xml"))
{
    const QString library = root + "/iPhoto Library";
    QDir().mkpath(library);
    if (!pw::test::writeFile(library + "/AlbumData.xml", pw::test::readFile(albumData)))
        return QString();
    if (!writePicture(library + "/Masters/2008/05/12/beach.jpg", Qt::yellow, "2008:05:12 13:45:10")
        || !writePicture(library + "/Masters/2008/05/12/hotel.jpg", Qt::gray)
        || !writePicture(library + "/Masters/2009/train.png", Qt::darkGreen)
        || !writePicture(root + "/outside.jpg", Qt::red))
        return QString();
    return library;
}

inline GXChannelInfo::Ptr channel(const pw::Dictionary& settings, const QString& uuid = QString())
{
    return sourcetest::channel(settings, uuid, QStringLiteral("iPhoto"));
}

} // namespace iphototest
