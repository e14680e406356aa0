/*
 * Makes the input of the disk-source tests: picture and text files on disk, and a channel whose
 * archived settings name a folder. Its file URLs have the form that the source's content
 * parameters are compared with.
 */
#pragma once
// Folder trees and channels for the disk-source tests.

#include "SourceTestSupport.h"
#include "PTSettingsArchive.h"

#include "pictrove/GXChannelInfo.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

namespace disktest {

// A small real picture (format from the extension, whatever its case).
inline bool writePicture(const QString& path, QColor colour = Qt::red)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    const QString suffix = QFileInfo(path).suffix().toLower();
    // An unknown or missing suffix falls through to JPEG. Naming the format spares QImage from
    // guessing it from the file name.
    const QByteArray format = suffix == "png" ? "PNG" : suffix == "bmp" ? "BMP" : "JPEG";
    return image.save(path, format.constData());
}

inline bool writeText(const QString& path, const QByteArray& text = "not a picture")
{
    return pw::test::writeFile(path, text);
}

// Playing method 0 keeps the folder order and 1 shuffles it.
inline GXChannelInfo::Ptr diskChannel(const QString& path, int playingMethod = 0,
                                      const QString& uuid = QStringLiteral("D15C0000-0000-0000-0000-000000000001"))
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setUuid(uuid);
    info->setTitle(QStringLiteral("Disk"));
    info->setUserInfo(PTSettingsArchive::archive({{"path", path}, {"playingMethod", playingMethod}}));
    return info;
}

inline QString fileURL(const QString& path)
{
    // Full encoding turns a space into %20, so the strings match exactly.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

inline QString diskBundlePath()
{
    return sourcetest::bundlePath(QStringLiteral("disk-source"));
}

} // namespace disktest
