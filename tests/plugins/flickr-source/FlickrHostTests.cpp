// flickr-source through the real host: the plug-in host loads the built
// flickr-source.gxds, which reads its service settings from the user's
// PlugInSettings file (pointing it at the fake); a channel plays to a
// recording display in virtual time, and another is downloaded into My Gallery.

#include "FlickrTestSupport.h"
#include "../ServiceTestSupport.h"

#include "../SourceHostTestSupport.h"

using namespace flickrtest;

namespace {

class FlickrHost : public sourcetest::SourceInHost {
protected:
    void SetUp() override
    {
        populate(service);
        ASSERT_NO_FATAL_FAILURE(startHost(kService, QStringLiteral("flickr-source"), service.serviceSettings()));
    }

    FakeFlickrService service;
};

} // namespace

TEST_F(FlickrHost, AnOwnAccountChannelPlaysItsChosenSetToADisplay)
{
    const QString reference = sourcetest::storedSecret(*store, kService, service.tokenFor(kAlice));
    GXChannel::Ptr holidays = addChannel({{"category", 0}, {"userID", kAlice}, {"setMode", 1},
                                          {"photoSetIDs", pw::Array{"721001"}}, {"playMode", 0},
                                          {"authTokenRef", reference}},
                                         "Holidays");
    ASSERT_TRUE(holidays);

    const std::vector<GXTerminalContent::Ptr> slides = play(holidays, 3);
    ASSERT_GE(slides.size(), 3u);
    QStringList titles;
    for (size_t i = 0; i < 3; ++i) {
        titles << slides[i]->title();
        EXPECT_TRUE(slides[i]->mainImage()) << i;
    }
    EXPECT_EQ(titles, (QStringList{"Beach", "Hotel room", "Café"})) << "the private photo too, with the token";
    sourcetest::expectNoRefusedCall(service);
}

TEST_F(FlickrHost, AnotherAccountsChannelDownloadsIntoMyGalleryByPhotoID)
{
    pw::test::TempDir gallery;
    useGalleryFolder(gallery.path());
    GXChannel::Ptr trains = addChannel({{"category", 1}, {"userID", kBob}, {"setMode", 0}, {"playMode", 0}}, "Bob");
    ASSERT_TRUE(trains);

    ASSERT_TRUE(download(trains));

    GXPLChannel::Ptr stored = host->gallery().findChannelByUUID(trains->uuid());
    ASSERT_TRUE(stored);
    const auto albums = stored->albums();
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0]->albumID(), QStringLiteral("#ALL#"));
    EXPECT_EQ(albums[1]->title(), QStringLiteral("Trains"));
    QStringList pids;
    for (const GXPLPhoto::Ptr& photo : albums[0]->photos()) {
        pids << photo->pid();
        EXPECT_TRUE(photo->hasFile()) << photo->pid().toStdString();
    }
    EXPECT_EQ(pids, (QStringList{"p7", "p8", "p9"}));
    EXPECT_EQ(albums[1]->photos().size(), 2u);

    // A second download finds the photos it holds by their IDs and adds none twice.
    ASSERT_TRUE(download(trains));
    EXPECT_EQ(host->gallery().findChannelByUUID(trains->uuid())->albums()[0]->photos().size(), 3u);
}
