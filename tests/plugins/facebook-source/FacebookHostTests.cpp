// facebook-source through the real host: the plug-in host loads the built
// facebook-source.gxds, which reads its service settings from the user's
// PlugInSettings file (pointing it at the fake); a channel plays to a
// recording display in virtual time, and another is downloaded into My
// Gallery, once, however often it is downloaded.

#include "FacebookTestSupport.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "config/GXConfigurationManager.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "playback/GXPlaybackManager.h"
#include "plugins/GXPictroveManager.h"
#include "support/HostTestSupport.h"
#include "support/RecordedPlayback.h"

#include <gtest/gtest.h>


using namespace facebooktest;

namespace {

class FacebookHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        populate(service);
        GXLog::setSink([](const QString&) {});
        ASSERT_TRUE(pw::test::writeFile(home.dataFolder() + "/PlugInSettings/facebook-source.plist",
                                        pw::toXMLPropertyList(pw::Value(service.serviceSettings()))));
        previousStore = pw::CredentialStore::defaultStore();
        pw::CredentialStore::setDefaultStore(store);
        GXHost::Options options = pw::test::hostOptions(home);
        options.pluginFolders = QStringList{QFileInfo(bundlePath()).path()};
        options.credentials = store;
        host = std::make_unique<GXHost>(std::move(options));
        ASSERT_TRUE(host->plugins().findPictroveByUUID(kService));
    }
    void TearDown() override
    {
        host.reset();
        pw::CredentialStore::setDefaultStore(previousStore == store ? nullptr : previousStore);
        GXLog::setSink(nullptr);
    }

    // Settings of alice's session, stored in the store.
    pw::Dictionary settingsFor(const QString& uid, int choseAlbumMode, pw::Array aids)
    {
        const FakeFacebookService::Session session = service.sessionFor(kAlice);
        const QString keyRef = pw::newUUIDString();
        const QString secretRef = pw::newUUIDString();
        store->storeSecret(kService, keyRef, session.key);
        store->storeSecret(kService, secretRef, session.secret);
        pw::Dictionary settings{{"uid", uid}, {"loginuid", kAlice}, {"sessionKeyRef", keyRef},
                                {"sessionSecretRef", secretRef}, {"choseAlbumMode", choseAlbumMode}, {"israndom", 0}};
        if (choseAlbumMode == 1)
            settings["albumAid"] = aids;
        return settings;
    }
    GXChannel::Ptr addChannel(const pw::Dictionary& settings, const QString& title)
    {
        GXChannelInfo::Ptr info = channel(settings, QString());
        info->setTitle(title);
        info->setPictroveUUID(kService);
        return host->channels().addChannelByChannelInfo(info);
    }

    pw::test::ScopedHome home;
    FakeFacebookService service;
    std::shared_ptr<pw::MemoryCredentialStore> store = std::make_shared<pw::MemoryCredentialStore>();
    std::shared_ptr<pw::CredentialStore> previousStore;
    std::unique_ptr<GXHost> host;
};

} // namespace

TEST_F(FacebookHost, AChannelOfChosenAlbumsPlaysToADisplay)
{
    GXChannel::Ptr beach = addChannel(settingsFor(kAlice, 1, {"a1"}), "Beach");
    ASSERT_TRUE(beach);

    std::vector<GXTerminalContent::Ptr> slides;
    {
        pw::test::RecordedPlayback playback(host->services());
        playback.engine().playContent(host->channels().firstPlaylist(), beach, nullptr);
        slides = playback.playUntil(3, 120);
    }
    ASSERT_GE(slides.size(), 3u);
    QStringList captions;
    for (size_t i = 0; i < 3; ++i) {
        captions << slides[i]->description();
        EXPECT_TRUE(slides[i]->mainImage()) << i;
    }
    EXPECT_EQ(captions, (QStringList{"Sand", "", "Waves"}));
    for (const auto& call : service.refusedCalls())
        ADD_FAILURE() << call.method.toStdString() << " refused: " << call.refusal.toStdString();
}

TEST_F(FacebookHost, AFriendsChannelDownloadsIntoMyGalleryOnceByPhotoID)
{
    pw::test::TempDir gallery;
    host->configuration().setValue(gallery.path(), QString::fromLatin1(GXPhotoLibraryManager::kLocationKey),
                                   QString::fromLatin1(GXPhotoLibraryManager::kCategory));
    GXChannel::Ptr trains = addChannel(settingsFor(kBob, 0, {}), "Bob");
    ASSERT_TRUE(trains);

    for (int round = 0; round < 2; ++round) {
        host->gallery().downloadItems({{trains->uuid(), {}}});
        host->gallery().waitForPendingRequests();
        ASSERT_TRUE(pw::test::waitUntil([&] { return host->gallery().isDownloadQueueEmpty(); }));
        GXPLChannel::Ptr stored = host->gallery().findChannelByUUID(trains->uuid());
        ASSERT_TRUE(stored);
        const auto albums = stored->albums();
        ASSERT_EQ(albums.size(), 1u);
        EXPECT_EQ(albums[0]->title(), QStringLiteral("Trains"));
        QStringList photoIDs;
        for (const GXPLPhoto::Ptr& photo : albums[0]->photos()) {
            photoIDs << photo->pid();
            EXPECT_TRUE(photo->hasFile()) << photo->pid().toStdString();
        }
        EXPECT_EQ(photoIDs, (QStringList{"p71", "p72"})) << "round " << round << ": none twice";
    }
}
