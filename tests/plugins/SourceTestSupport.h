#pragma once
// What the tests of the source plug-ins share: the built plug-ins' folder,
// small pictures, channels of settings and their settings read back, secrets
// stored under new references, albums as comparable values, and readable
// settings values in failure messages.

#include "TestPrinting.h"

#include "PTSettingsArchive.h"

#include "pictrove/GXAlbum.h"
#include "pictrove/GXChannelInfo.h"
#include "platform/CredentialStore.h"
#include "platform/UUID.h"
#include "platform/Value.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <optional>
#include <ostream>
#include <vector>

namespace pw {
inline void PrintTo(const Value& value, std::ostream* os)
{
    *os << value.debugString().toStdString();
}
} // namespace pw

namespace sourcetest {

// The folder of the built plug-ins; without PW_BUILD_OUT in the environment,
// found from the test executable ("<build>/tests/bin") as "<build>/out".
inline QString pluginFolder()
{
    QString out = pw::test::buildOutputDir();
    if (out.isEmpty())
        out = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../../out");
    return out + "/lib/pellwick/PlugIns";
}

// The built bundle of a plug-in ("flickr-source").
inline QString bundlePath(const QString& plugin)
{
    return pluginFolder() + "/" + plugin + ".gxds";
}

inline QByteArray jpeg(QColor colour, QSize size = QSize(8, 6))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

inline GXChannelInfo::Ptr channel(const pw::Dictionary& settings, const QString& uuid, const QString& title)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setUuid(uuid);
    info->setTitle(title);
    info->setUserInfo(PTSettingsArchive::archive(settings));
    return info;
}

inline std::optional<pw::Dictionary> settingsOf(const GXChannelInfo::Ptr& info)
{
    return PTSettingsArchive::unarchive(info->userInfo());
}

// Stores a secret of the source `serviceUUID` under a new reference, as a
// channel's settings name it, and gives the reference.
inline QString storedSecret(pw::CredentialStore& store, const QString& serviceUUID, const QString& secret)
{
    const QString reference = pw::newUUIDString();
    EXPECT_TRUE(store.storeSecret(serviceUUID, reference, secret).ok());
    return reference;
}

// An album as the host sees it: its id, title and web page.
struct AlbumView {
    QString id;
    QString title;
    QString url;
    bool operator==(const AlbumView&) const = default;
};

inline void PrintTo(const AlbumView& a, std::ostream* os)
{
    *os << "{" << a.id.toStdString() << ", " << a.title.toStdString() << ", " << a.url.toStdString() << "}";
}

inline std::vector<AlbumView> view(const std::vector<GXAlbum::Ptr>& albums)
{
    std::vector<AlbumView> out;
    for (const GXAlbum::Ptr& album : albums)
        out.push_back({album->albumID(), album->title(), album->url().toString()});
    return out;
}

} // namespace sourcetest
