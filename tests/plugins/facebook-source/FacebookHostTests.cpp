// facebook-source through the real host: the plug-in host loads the built
// facebook-source.gxds, which reads its service settings from the user's
// PlugInSettings file (pointing it at the fake); a channel plays to a
// recording display in virtual time, and another is downloaded into My
// Gallery, once, however often it is downloaded.

#include "FacebookTestSupport.h"
#include "../ServiceTestSupport.h"

#include "../SourceHostTestSupport.h"

using namespace facebooktest;

namespace {

class FacebookHost : public sourcetest::SourceInHost {
protected:
    void SetUp() override
    {
        populate(service);
        ASSERT_NO_FATAL_FAILURE(startHost(kService, QStringLiteral("facebook-source"), service.serviceSettings()));
    }

    pw::Dictionary settingsFor(const QString& uid, int choseAlbumMode, pw::Array aids)
    {
        return aliceSettingsFor(service, *store, uid, choseAlbumMode, std::move(aids));
    }

    FakeFacebookService service;
};

} // namespace

TEST_F(FacebookHost, AChannelOfChosenAlbumsPlaysToADisplay)
{
    GXChannel::Ptr beach = addChannel(settingsFor(kAlice, 1, {"a1"}), "Beach");
    ASSERT_TRUE(beach);

    const std::vector<GXTerminalContent::Ptr> slides = play(beach, 3);
    ASSERT_GE(slides.size(), 3u);
    QStringList captions;
    for (size_t i = 0; i < 3; ++i) {
        captions << slides[i]->description();
        EXPECT_TRUE(slides[i]->mainImage()) << i;
    }
    EXPECT_EQ(captions, (QStringList{"Sand", "", "Waves"}));
    sourcetest::expectNoRefusedCall(service);
}

TEST_F(FacebookHost, AFriendsChannelDownloadsIntoMyGalleryOnceByPhotoID)
{
    pw::test::TempDir gallery;
    useGalleryFolder(gallery.path());
    GXChannel::Ptr trains = addChannel(settingsFor(kBob, 0, {}), "Bob");
    ASSERT_TRUE(trains);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(download(trains));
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
