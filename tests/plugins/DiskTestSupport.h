#pragma once
// Folder trees and channels for the disk-source tests.

#include "TestPrinting.h"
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
    const QByteArray format = suffix == "png" ? "PNG" : suffix == "bmp" ? "BMP" : "JPEG";
    return image.save(path, format.constData());
}

inline bool writeText(const QString& path, const QByteArray& text = "not a picture")
{
    return pw::test::writeFile(path, text);
}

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
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// The build's output tree; without PW_BUILD_OUT in the environment, found from
// the test executable ("<build>/tests/bin") as "<build>/out".
inline QString outputDir()
{
    const QString fromEnvironment = pw::test::buildOutputDir();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../../out");
}

inline QString diskBundlePath()
{
    return outputDir() + "/lib/pellwick/PlugIns/disk-source.gxds";
}

} // namespace disktest
