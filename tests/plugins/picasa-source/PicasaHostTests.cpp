// picasa-source through the real host: the plug-in host loads the built
// picasa-source.gxds, which reads its service settings from the user's
// PlugInSettings file (pointing it at the fake); a channel plays to a
// recording display in virtual time, and another is downloaded into My Gallery.

#include "PicasaTestSupport.h"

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


using namespace picasatest;

namespace {

// A home whose picasa-source settings point at the fake, the credential
// store of the process replaced by one in memory, and a host that loaded the
// built plug-ins.
class PicasaHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        populate(service);
        GXLog::setSink([](const QString&) {});
        ASSERT_TRUE(pw::test::writeFile(home.dataFolder() + "/PlugInSettings/picasa-source.plist",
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

    GXChannel::Ptr addChannel(const pw::Dictionary& settings, const QString& title)
    {
        GXChannelInfo::Ptr info = channel(settings, QString());
        info->setTitle(title);
        info->setPictroveUUID(kService);
        return host->channels().addChannelByChannelInfo(info);
    }

    pw::test::ScopedHome home;
    FakePicasaService service;
    std::shared_ptr<pw::MemoryCredentialStore> store = std::make_shared<pw::MemoryCredentialStore>();
    std::shared_ptr<pw::CredentialStore> previousStore;
    std::unique_ptr<GXHost> host;
};

} // namespace

TEST_F(PicasaHost, AnOwnAccountChannelPlaysItsChosenAlbumsToADisplay)
{
    const QString reference = pw::newUUIDString();
    store->storeSecret(kService, reference, kAlicePassword);
    GXChannel::Ptr mine = addChannel({{"category", 1}, {"username", kAlice}, {"albumCheckMode", 1},
                                      {"albums", chosenAlbums(service, kAlice, {"5002", "5003"})}, {"playMode", 0},
                                      {"passwordRef", reference}},
                                     "Mine");
    ASSERT_TRUE(mine);

    std::vector<GXTerminalContent::Ptr> slides;
    {
        pw::test::RecordedPlayback playback(host->services());
        playback.engine().playContent(host->channels().firstPlaylist(), mine, nullptr);
        slides = playback.playUntil(2, 120);
    }
    ASSERT_GE(slides.size(), 2u);
    QStringList titles;
    for (size_t i = 0; i < 2; ++i) {
        titles << slides[i]->title();
        EXPECT_TRUE(slides[i]->mainImage()) << i;
    }
    EXPECT_EQ(titles, (QStringList{"Dear diary", "Tabby"})) << "the private album too, signed in";
    EXPECT_TRUE(service.refusals().isEmpty()) << service.refusals().join("; ").toStdString();
}

TEST_F(PicasaHost, AnotherAccountsChannelDownloadsIntoMyGalleryByFeedAndPhotoID)
{
    pw::test::TempDir gallery;
    host->configuration().setValue(gallery.path(), QString::fromLatin1(GXPhotoLibraryManager::kLocationKey),
                                   QString::fromLatin1(GXPhotoLibraryManager::kCategory));
    GXChannel::Ptr trains = addChannel({{"category", 2}, {"username", kBob}, {"albumCheckMode", 0}, {"playMode", 0}}, "Bob");
    ASSERT_TRUE(trains);

    host->gallery().downloadItems({{trains->uuid(), {}}});
    host->gallery().waitForPendingRequests();
    ASSERT_TRUE(pw::test::waitUntil([&] { return host->gallery().isDownloadQueueEmpty(); }));

    GXPLChannel::Ptr stored = host->gallery().findChannelByUUID(trains->uuid());
    ASSERT_TRUE(stored);
    const auto albums = stored->albums();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums[0]->albumID(), service.albumFeed(kBob, "6001"));
    EXPECT_EQ(albums[0]->title(), QStringLiteral("Trains"));
    QStringList pids;
    for (const GXPLPhoto::Ptr& photo : albums[0]->photos()) {
        pids << photo->pid();
        EXPECT_TRUE(photo->hasFile()) << photo->pid().toStdString();
    }
    EXPECT_EQ(pids, (QStringList{"p6", "p7"}));

    // A second download finds the photos it holds by their IDs and adds none twice.
    host->gallery().downloadItems({{trains->uuid(), {}}});
    host->gallery().waitForPendingRequests();
    ASSERT_TRUE(pw::test::waitUntil([&] { return host->gallery().isDownloadQueueEmpty(); }));
    EXPECT_EQ(host->gallery().findChannelByUUID(trains->uuid())->albums()[0]->photos().size(), 2u);
}
