// picasa-source through the real host: the plug-in host loads the built
// picasa-source.gxds, which reads its service settings from the user's
// PlugInSettings file (pointing it at the fake); a channel plays to a
// recording display in virtual time, and another is downloaded into My Gallery.

#include "PicasaTestSupport.h"

#include "../SourceHostTestSupport.h"

using namespace picasatest;

namespace {

class PicasaHost : public sourcetest::SourceInHost {
protected:
    void SetUp() override
    {
        populate(service);
        ASSERT_NO_FATAL_FAILURE(startHost(kService, QStringLiteral("picasa-source"), service.serviceSettings()));
    }

    FakePicasaService service;
};

} // namespace

TEST_F(PicasaHost, AnOwnAccountChannelPlaysItsChosenAlbumsToADisplay)
{
    const QString reference = sourcetest::storedSecret(*store, kService, kAlicePassword);
    GXChannel::Ptr mine = addChannel({{"category", 1}, {"username", kAlice}, {"albumCheckMode", 1},
                                      {"albums", chosenAlbums(service, kAlice, {"5002", "5003"})}, {"playMode", 0},
                                      {"passwordRef", reference}},
                                     "Mine");
    ASSERT_TRUE(mine);

    const std::vector<GXTerminalContent::Ptr> slides = play(mine, 2);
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
    useGalleryFolder(gallery.path());
    GXChannel::Ptr trains = addChannel({{"category", 2}, {"username", kBob}, {"albumCheckMode", 0}, {"playMode", 0}}, "Bob");
    ASSERT_TRUE(trains);

    ASSERT_TRUE(download(trains));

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
    ASSERT_TRUE(download(trains));
    EXPECT_EQ(host->gallery().findChannelByUUID(trains->uuid())->albums()[0]->photos().size(), 2u);
}
