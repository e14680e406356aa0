// iphoto-source through the real host: the plug-in host loads the built
// iphoto-source.gxds, a library channel plays to a recording display in
// virtual time, and My Gallery downloads it with its event and its album of
// the same number kept apart.

#include "iPhotoTestSupport.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "config/GXConfigurationManager.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "playback/GXPlaybackManager.h"
#include "plugins/GXPictroveManager.h"
#include "services/GXHost.h"
#include "support/HostTestSupport.h"
#include "support/RecordedPlayback.h"

#include <gtest/gtest.h>


using namespace iphototest;

namespace {

class IPhotoInHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXLog::setSink([](const QString&) {});
        library = makeLibrary(folder.path());
        ASSERT_FALSE(library.isEmpty());
        GXHost::Options options = pw::test::hostOptions(home);
        options.pluginFolders = QStringList{QFileInfo(bundlePath()).path()};
        host = std::make_unique<GXHost>(std::move(options));
        ASSERT_TRUE(host->plugins().findPictroveByUUID(kService)) << "the plug-in host finds iphoto-source";
    }
    void TearDown() override
    {
        host.reset();
        GXLog::setSink(nullptr);
    }

    GXChannel::Ptr addChannel(pw::Dictionary settings)
    {
        settings["libraryPath"] = library;
        GXChannelInfo::Ptr info = channel(settings);
        info->setPictroveUUID(kService);
        return host->channels().addChannelByChannelInfo(info);
    }

    pw::test::ScopedHome home;
    pw::test::TempDir folder;
    QString library;
    std::unique_ptr<GXHost> host;
};

} // namespace

TEST_F(IPhotoInHost, AnEventChannelPlaysItsPhotosToADisplay)
{
    GXChannel::Ptr holiday = addChannel({{"eventCheckMode", 1}, {"eventIDs", pw::Array{3}}, {"albumCheckMode", 1}});
    ASSERT_TRUE(holiday);
    std::vector<GXTerminalContent::Ptr> slides;
    {
        pw::test::RecordedPlayback playback(host->services());
        playback.engine().playContent(host->channels().firstPlaylist(), holiday, nullptr);
        slides = playback.playUntil(2, 120);
    }
    ASSERT_GE(slides.size(), 2u);
    EXPECT_EQ(slides[0]->title(), QStringLiteral("Beach"));
    EXPECT_EQ(slides[1]->title(), QStringLiteral("Hotel room"));
    for (size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(slides[i]->mainImage()) << i;
}

TEST_F(IPhotoInHost, MyGalleryKeepsAnEventAndAnAlbumOfTheSameNumberApart)
{
    pw::test::TempDir gallery;
    host->configuration().setValue(gallery.path(), QString::fromLatin1(GXPhotoLibraryManager::kLocationKey),
                                   QString::fromLatin1(GXPhotoLibraryManager::kCategory));
    // Event 7 holds the train, album 7 the beach and the hotel room.
    GXChannel::Ptr sevens = addChannel({{"eventCheckMode", 1}, {"eventIDs", pw::Array{7}},
                                        {"albumCheckMode", 1}, {"albumIDs", pw::Array{7}}});
    ASSERT_TRUE(sevens);

    host->gallery().downloadItems({{sevens->uuid(), {}}});
    host->gallery().waitForPendingRequests();
    ASSERT_TRUE(pw::test::waitUntil([&] { return host->gallery().isDownloadQueueEmpty(); }));

    GXPLChannel::Ptr stored = host->gallery().findChannelByUUID(sevens->uuid());
    ASSERT_TRUE(stored);
    std::map<QString, QStringList> photos;
    for (const GXPLAlbum::Ptr& album : stored->albums()) {
        for (const GXPLPhoto::Ptr& photo : album->photos())
            photos[album->title()] << photo->pid();
    }
    EXPECT_EQ(photos, (std::map<QString, QStringList>{
                          {"Trains %@ %n", {"5E1C0A9B-0103-4000-8000-000000000103"}},
                          {"Favourites", {"5E1C0A9B-0102-4000-8000-000000000102", "5E1C0A9B-0101-4000-8000-000000000101"}}}));
}
