#pragma once
// The host tests of the source plug-ins: a home whose PlugInSettings point a
// web-service source at its fake, the process's credential store replaced by
// one in memory, and a host that loaded the built plug-ins; a channel of the
// source played to a recording display in virtual time, and downloaded into
// My Gallery.
//
// Threading: the test's thread.

#include "SourceTestSupport.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "config/GXConfigurationManager.h"
#include "doubles/MemoryCredentialStore.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Value.h"
#include "playback/GXPlaybackManager.h"
#include "plugins/GXPictroveManager.h"
#include "services/GXHost.h"
#include "support/HostTestSupport.h"
#include "support/RecordedPlayback.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace sourcetest {

class SourceInHost : public ::testing::Test {
protected:
    // Starts the host on the built plug-ins; with `settingsName` ("flickr-source")
    // its PlugInSettings file holds `serviceSettings` first.
    void startHost(const QString& pictroveUUID, const QString& settingsName = QString(),
                   const pw::Dictionary& serviceSettings = {})
    {
        m_pictroveUUID = pictroveUUID;
        GXLog::setSink([](const QString&) {});
        if (!settingsName.isEmpty()) {
            ASSERT_TRUE(pw::test::writeFile(home.dataFolder() + "/PlugInSettings/" + settingsName + ".plist",
                                            pw::toXMLPropertyList(pw::Value(serviceSettings))));
        }
        m_previousStore = pw::CredentialStore::defaultStore();
        pw::CredentialStore::setDefaultStore(store);
        GXHost::Options options = pw::test::hostOptions(home);
        options.pluginFolders = QStringList{pluginFolder()};
        options.credentials = store;
        host = std::make_unique<GXHost>(std::move(options));
        ASSERT_TRUE(host->plugins().findPictroveByUUID(pictroveUUID)) << "the plug-in host finds the source";
    }
    void TearDown() override
    {
        host.reset();
        pw::CredentialStore::setDefaultStore(m_previousStore == store ? nullptr : m_previousStore);
        GXLog::setSink(nullptr);
    }

    // The channel of `info` (made the source's) among the host's channels.
    GXChannel::Ptr addChannel(const GXChannelInfo::Ptr& info)
    {
        info->setPictroveUUID(m_pictroveUUID);
        return host->channels().addChannelByChannelInfo(info);
    }
    GXChannel::Ptr addChannel(const pw::Dictionary& settings, const QString& title)
    {
        return addChannel(channel(settings, QString(), title));
    }

    // The first `count` slides the channel plays (fewer when `seconds` of
    // virtual time pass first).
    std::vector<GXTerminalContent::Ptr> play(const GXChannel::Ptr& channel, size_t count, double seconds = 120)
    {
        pw::test::RecordedPlayback playback(host->services());
        playback.engine().playContent(host->channels().firstPlaylist(), channel, nullptr);
        return playback.playUntil(count, seconds);
    }

    // My Gallery in a folder of the test's.
    void useGalleryFolder(const QString& folder)
    {
        host->configuration().setValue(folder, QString::fromLatin1(GXPhotoLibraryManager::kLocationKey),
                                       QString::fromLatin1(GXPhotoLibraryManager::kCategory));
    }
    // Downloads the channel into My Gallery; true once its queue is empty.
    bool download(const GXChannel::Ptr& channel)
    {
        host->gallery().downloadItems({{channel->uuid(), {}}});
        host->gallery().waitForPendingRequests();
        return pw::test::waitUntil([&] { return host->gallery().isDownloadQueueEmpty(); });
    }

    pw::test::ScopedHome home;
    std::shared_ptr<pw::MemoryCredentialStore> store = std::make_shared<pw::MemoryCredentialStore>();
    std::unique_ptr<GXHost> host;

private:
    QString m_pictroveUUID;
    std::shared_ptr<pw::CredentialStore> m_previousStore;
};

} // namespace sourcetest
