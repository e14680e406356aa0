// rss-source inside the host: the plug-in host finds rss-source.gxds, a feed
// channel plays its pictures (or its information pages) in virtual time to a
// recording display, and My Gallery downloads such a channel.

#include "RSSTestSupport.h"
#include "SourceHostTestSupport.h"

#include "PTPictroveUUIDs.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "composer/GXContentComposer.h"
#include "config/GXConfigurationManager.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "plugins/GXPictroveManager.h"
#include "services/GXHost.h"
#include "support/HostTestSupport.h"
#include "support/RecordedPlayback.h"

#include <gtest/gtest.h>

namespace {

const QString kRSS = QString::fromLatin1(pt::kRSSPictroveUUID);

// Each test gets its own feed server and its own host, so channels and downloads of one test
// cannot show up in another.
class RSSInHost : public sourcetest::SourceInHost {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. The host start needs
        // ASSERT_NO_FATAL_FAILURE because an ASSERT inside a called function only leaves that
        // function, and the lookup below would go on without a host.
        ASSERT_TRUE(server.started);
        ASSERT_NO_FATAL_FAILURE(startHost(kRSS));
        source = host->plugins().findPictroveByUUID(kRSS);
    }

    GXChannel::Ptr addChannel(const QString& fixtureName, int mode)
    {
        // The base class must be named, since this addChannel hides the one it calls. The
        // fixture's name serves twice: "rss2.xml" is both the file served and, as "/rss2.xml", its
        // path on the server.
        return SourceInHost::addChannel(rsstest::rssChannel(server.serveFeed("/" + fixtureName, fixtureName), mode, QString()));
    }

    rsstest::FeedServer server;
    std::shared_ptr<GXPictrove> source;
};

} // namespace

TEST_F(RSSInHost, AFeedChannelPlaysItsPicturesItemByItem)
{
    EXPECT_EQ(source->pictroveName(), QStringLiteral("RSS Feed"));
    // Declared outside the block so that the slides outlive the playback that recorded them.
    std::vector<GXTerminalContent::Ptr> slides;
    {
        pw::test::RecordedPlayback playback(host->services());
        GXChannel::Ptr channel = addChannel("rss2.xml", 0);
        ASSERT_TRUE(channel);
        playback.engine().playContent(host->channels().firstPlaylist(), channel, nullptr);
        // Five slides are needed: the first item fills four with its pictures, so only the fifth
        // can show that the channel moves on to the next item.
        slides = playback.playUntil(5, 300);
    }
    ASSERT_GE(slides.size(), 5u);
    const QSize sizes[] = {{640, 480}, {320, 240}, {100, 100}, {800, 600}};
    // The slides must come in the order of the sizes, all under the title of the one item they
    // belong to.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(slides[i]->title(), QStringLiteral("Boats & nets")) << i;
        ASSERT_TRUE(slides[i]->mainImage()) << i;
        EXPECT_EQ(slides[i]->mainImage()->pixelSize(), sizes[i]) << i;
        EXPECT_FALSE(slides[i]->shouldUseCustomLayout());
    }
    EXPECT_EQ(slides[4]->title(), QStringLiteral("Quiet day")) << "then the next item";
    // An item without a picture still gets a slide of its own, with text only.
    EXPECT_FALSE(slides[4]->mainImage());
}

TEST_F(RSSInHost, AChannelOfInformationPagesPlaysPagesTheSourceDraws)
{
    std::vector<GXTerminalContent::Ptr> slides;
    {
        pw::test::RecordedPlayback playback(host->services());
        GXChannel::Ptr channel = addChannel("atom.xml", 1);
        ASSERT_TRUE(channel);
        playback.engine().playContent(host->channels().firstPlaylist(), channel, nullptr);
        slides = playback.playUntil(1, 300);
    }
    ASSERT_GE(slides.size(), 1u);
    // This flag tells a page from a picture slide, for which the mode 0 test expects false.
    EXPECT_TRUE(slides[0]->shouldUseCustomLayout());
    EXPECT_EQ(slides[0]->title(), QStringLiteral("Fruit stalls"));
    const QImage page = GXContentComposer::composerWithContent(slides[0], GXComposerServices::of(host->services()))
                            ->composedContentForResolution({800, 480});
    ASSERT_EQ(page.size(), QSize(800, 480));
    EXPECT_EQ(QColor(page.pixel(400, 2)), QColor(Qt::white)) << "the page's header";
    EXPECT_EQ(QColor(page.pixel(5, 300)), QColor(216, 218, 220)) << "the band around the picture";
}

TEST_F(RSSInHost, MyGalleryDownloadsAFeedChannelAndEmptiesItBeforeTheNextDownload)
{
    GXPhotoLibraryManager& library = host->gallery();
    // The gallery is put under the test's own home folder, before the first download writes to it.
    library.setPhotoLibraryPath(home.root() + "/Gallery");

    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        GXChannel::Ptr online = addChannel("atom.xml", mode);
        ASSERT_TRUE(online);
        // The second round downloads the same channel again. If the old albums were not emptied
        // first, the count below would be 4 instead of 2.
        for (int round = 0; round < 2; ++round) {
            library.downloadItems({{online->uuid(), {}}});
            library.waitForPendingRequests();
            // The queue has to run dry before the next round starts or the albums are read.
            ASSERT_TRUE(pw::test::waitUntil([&] { return library.isDownloadQueueEmpty(); }));
        }
        const GXPLChannel::Ptr channel = library.findChannelByUUID(online->uuid());
        ASSERT_TRUE(channel);
        const auto albums = channel->albums();
        ASSERT_EQ(albums.size(), 2u) << "each item once, after two downloads";
        EXPECT_EQ(albums[0]->albumID(), QStringLiteral("tag:market.example,2009:fruit"));
        EXPECT_EQ(albums[1]->albumID(), QStringLiteral("http://market.example/fish"));
        ASSERT_EQ(albums[0]->photos().size(), 1u);
        ASSERT_EQ(albums[1]->photos().size(), 1u);
        const GXPLPhoto::Ptr fruit = albums[0]->photos()[0];
        // A photo's id is its album's id with 0 appended, so "…:fruit" gives "…:fruit0".
        EXPECT_EQ(fruit->pid(), QStringLiteral("tag:market.example,2009:fruit0"));
        EXPECT_EQ(albums[1]->photos()[0]->pid(), QStringLiteral("http://market.example/fish0"));
        ASSERT_TRUE(fruit->hasFile());
        const pw::Image::Ptr stored = fruit->image();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->pixelSize(), mode == 1 ? QSize(800, 480) : QSize(400, 300))
            << "pages are stored as drawn for a frame";
    }
}
