// The built-in My Gallery source: its identity in the plug-in host, the albums,
// parameters and items it makes of the gallery, its letterboxed slides, the
// questions it answers for the online channel, and a gallery played through
// the slide-show engine to a display.

#include "GalleryTestSupport.h"

#include "plugins/GXPictroveManager.h"
#include "playback/GXPlaybackManager.h"
#include "channels/GXPlaylist.h"
#include "gallery/GXPhotoLibraryViewer.h"
#include "gxaddon/GXLog.h"
#include "platform/Exif.h"
#include "support/HostTestSupport.h"
#include "support/RecordedPlayback.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace gallerytest;

namespace {

// Small grey pictures.
std::vector<ScriptedItem> grayItems(const QString& prefix, int count)
{
    return items(prefix, count, QSize(40, 30), Qt::gray);
}

// Downloads every album of a new online channel into the world's gallery.
GXPLChannel::Ptr downloadChannel(GalleryWorld& world, const QString& title)
{
    // The gallery's channel is found under the online channel's UUID, which the tests rely on to
    // get from one to the other. A queue that does not empty in time gives null, so callers assert
    // on the result first.
    GXChannel::Ptr online = world.addOnlineChannel(title);
    world.library().downloadItems({{online->uuid(), {}}});
    if (!world.waitForEmptyQueue())
        return nullptr;
    return world.library().findChannelByUUID(online->uuid());
}

} // namespace

TEST(GalleryViewer, IsTheHostsBuiltInSourceAndNotAPlugIn)
{
    pw::test::ScopedHome home;
    GXHost host(pw::test::hostOptions(home));
    const auto viewer = host.gallerySource();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->pictroveUUID(), QStringLiteral("7C1DD878-7B64-4614-B754-631D40BF7059"));
    EXPECT_EQ(viewer->pictroveName(), QStringLiteral("My Gallery"));
    EXPECT_EQ(viewer->pictroveDescription(), QStringLiteral("For internal using."));
    // The lookup by UUID has to find the source although the list of plug-ins checked below must
    // not contain it.
    EXPECT_EQ(host.plugins().findPictroveByUUID(viewer->pictroveUUID()), viewer);
    for (const auto& plugin : host.plugins().plugins())
        EXPECT_NE(plugin, viewer);
}

TEST(GalleryViewer, ServesTheGalleryAsAlbumsParametersAndItems)
{
    Quiet quiet;
    GalleryWorld world;
    auto source = ScriptedSource::shared();
    const pw::Value exif = pw::Dictionary{{"{Exif}", pw::Dictionary{{"DateTimeOriginal", "2008:07:14 10:20:30"}}}};
    // The three items cover different cases: one with a capture date, markup and a double space in
    // its title, one without EXIF, and one whose file is deleted later on. Their order fixes the
    // indexes used below.
    source->setAlbum("A", "<i>Album</i> A",
                     {{"dated", "<b>Sunset</b>  at sea", jpeg(QSize(64, 48), Qt::red, exif)},
                      {"plain", "Plain", jpeg(QSize(64, 48), Qt::blue)},
                      {"lost", "Lost & found", jpeg(QSize(64, 48), Qt::green)}});
    GXPLChannel::Ptr channel = downloadChannel(world, "Served");
    ASSERT_TRUE(channel);
    auto viewer = world.viewer();

    // The info keeps the gallery channel's UUID and title but names the viewer as its source, so a
    // host that looks up the source by that UUID ends at the viewer.
    const GXChannelInfo::Ptr info = GXPhotoLibraryViewer::channelInfoForChannel(channel);
    EXPECT_EQ(info->uuid(), channel->uuid());
    EXPECT_EQ(info->pictroveUUID(), viewer->pictroveUUID());
    EXPECT_EQ(info->title(), channel->title());

    const auto albums = viewer->retrieveAlbums(info, 60);
    ASSERT_EQ(albums.size(), 1u);
    // The album's title keeps its markup, whereas the photo's title below comes out as plain text.
    EXPECT_EQ(albums[0]->title(), QStringLiteral("<i>Album</i> A"));
    EXPECT_TRUE(albums[0]->albumID().isEmpty());
    const pw::Array parameters = viewer->retrieveContentParameterList(info, albums[0], 180);
    ASSERT_EQ(parameters.size(), 3u);
    // Asking twice must give equal values, so that a parameter from one list can be matched with
    // the same photo in a later one.
    EXPECT_EQ(parameters, viewer->retrieveContentParameterList(info, albums[0], 180)) << "stable by value";

    const GXContent::Ptr dated = viewer->retrieveContent(parameters[0], 60);
    ASSERT_TRUE(dated);
    // The tags are dropped and the two spaces become one.
    EXPECT_EQ(dated->title(), QStringLiteral("Sunset at sea"));
    EXPECT_EQ(dated->date(), QDateTime(QDate(2008, 7, 14), QTime(10, 20, 30)));
    ASSERT_TRUE(dated->mainImage());
    EXPECT_EQ(dated->mainImage()->pixelSize(), QSize(64, 48));
    EXPECT_TRUE(dated->exif().dictionary());
    EXPECT_TRUE(dated->url().isLocalFile());
    EXPECT_TRUE(dated->uniqueID().isNull());

    const GXContent::Ptr plain = viewer->retrieveContent(parameters[1], 60);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->date().isValid()) << "no DateTimeOriginal, no date";

    // The file is deleted behind the library's back, so the photo is still listed while its
    // picture cannot be read. The content must still come with its title, and without image, EXIF
    // or date.
    QFile::remove(channel->albums()[0]->photos()[2]->path());
    const GXContent::Ptr lost = viewer->retrieveContent(parameters[2], 60);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->title(), QStringLiteral("Lost & found"));
    EXPECT_FALSE(lost->mainImage());
    EXPECT_TRUE(lost->exif().isNull());
    EXPECT_FALSE(lost->date().isValid());

    // Things that carry no gallery object give nothing.
    GXChannelInfo::Ptr imported = GXChannelInfo::channelInfo();
    // Naming the viewer as the source is not enough: this info was not made by
    // channelInfoForChannel, so no gallery channel stands behind it. The new album and the made-up
    // parameters below fail in the same way, with an empty or null result.
    imported->setPictroveUUID(viewer->pictroveUUID());
    EXPECT_TRUE(viewer->retrieveAlbums(imported, 60).empty());
    EXPECT_TRUE(viewer->retrieveContentParameterList(info, GXAlbum::album(), 180).empty());
    EXPECT_FALSE(viewer->retrieveContent(pw::Value("not a photo"), 60));
    EXPECT_FALSE(viewer->retrieveContent(pw::Dictionary{{"MyGalleryPhoto", "x"}, {"library", 99999}}, 60));
}

TEST(GalleryViewer, SlidesAreLetterboxedOnBlackAndNeverEnlarged)
{
    auto viewer = std::make_shared<GXPhotoLibraryViewer>(pw::test::bareServices());
    struct Case {
        QSize picture;
        QRect drawn;
    };
    // The scale is the smaller of the two ratios and at most 1, and the rest is split evenly. For
    // 1600x1200 that is min(0.5, 0.4), giving 640x480 with 80 pixels on either side. 400x300 stays
    // as it is, at (800-400)/2 = 200 and (480-300)/2 = 90. 1600x400 is halved to 800x200, with 140
    // above and below.
    const Case cases[] = {
        {QSize(1600, 1200), QRect(80, 0, 640, 480)},
        {QSize(400, 300), QRect(200, 90, 400, 300)},
        {QSize(1600, 400), QRect(0, 140, 800, 200)},
    };
    for (const Case& c : cases) {
        GXContent::Ptr content = GXContent::content();
        content->setMainImage(pw::Image::fromEncoded(jpeg(c.picture, Qt::white)));
        const QImage slide = viewer->composedContent(content, QSizeF(800, 480));
        ASSERT_EQ(slide.size(), QSize(800, 480));
        // The samples stay a few pixels inside the picture, where scaling cannot have mixed in the
        // black. For the first case they are (82, 2) and (716, 476), as QRect's right and bottom
        // are 719 and 479.
        const QRect inner = c.drawn.adjusted(2, 2, -3, -3);
        // JPEG and scaling may shift the values a little, so white and black are tested with
        // limits instead of 255 and 0.
        EXPECT_GT(qGray(slide.pixel(inner.topLeft())), 230) << c.picture.width();
        EXPECT_GT(qGray(slide.pixel(inner.bottomRight())), 230) << c.picture.width();
        // A side bar is checked only where there is one: the third case starts at 0, and two
        // pixels to its left would be outside the slide. Row 240 is the middle of the slide, so
        // the sample lies beside the picture.
        if (c.drawn.left() > 2) {
            EXPECT_LT(qGray(slide.pixel(c.drawn.left() - 2, 240)), 20) << c.picture.width();
        }
        // Likewise for the bar above, which the first case does not have; column 400 is the middle
        // of the slide.
        if (c.drawn.top() > 2) {
            EXPECT_LT(qGray(slide.pixel(400, c.drawn.top() - 2)), 20) << c.picture.width();
        }
    }
}

TEST(GalleryViewer, AContentWithoutAPictureComposesToBlackOfTheRequestedSize)
{
    auto viewer = std::make_shared<GXPhotoLibraryViewer>(pw::test::bareServices());
    // At 1x1 the three sample points below all fall on (0, 0), which keeps them inside the
    // smallest slide.
    for (const QSize size : {QSize(800, 480), QSize(1920, 1080), QSize(1, 1)}) {
        const QImage slide = viewer->composedContent(GXContent::content(), QSizeF(size));
        ASSERT_EQ(slide.size(), size);
        for (const QPoint p : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1),
                               QPoint(size.width() / 2, size.height() / 2)})
            EXPECT_EQ(slide.pixel(p), qRgb(0, 0, 0)) << size.width() << "x" << size.height();
    }
    // A null content has to be accepted as well, with a slide of the full size.
    EXPECT_EQ(viewer->composedContent(nullptr, QSizeF(800, 480)).size(), QSize(800, 480));
}

// A photo removed while the gallery plays (with its album, or its channel)
// still gives its texts at once, as a photo whose file is missing does; the
// engine would otherwise wait for it for minutes.
TEST(GalleryViewer, AParameterWhosePhotoIsGoneGivesItsTextsAtOnce)
{
    Quiet quiet;
    struct Case {
        const char* name;
        std::function<void(GXPhotoLibraryManager&, const GXPLChannel::Ptr&)> remove;
    };
    // Each removal takes away the photo at index 1, alone or along with what holds it, so the same
    // parameter can be asked for afterwards in all three cases.
    const Case cases[] = {
        {"photo", [](GXPhotoLibraryManager& l, const GXPLChannel::Ptr& c) { l.removePhoto(c->albums()[0]->photos()[1]); }},
        {"album", [](GXPhotoLibraryManager& l, const GXPLChannel::Ptr& c) { l.removeAlbum(c->albums()[0]); }},
        {"channel", [](GXPhotoLibraryManager& l, const GXPLChannel::Ptr& c) { l.removeChannel(c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, since the removal changes the gallery for good.
        GalleryWorld world;
        ScriptedSource::shared()->setAlbum("A", "A",
                                           {{"one", "One", jpeg(QSize(40, 30), Qt::gray)},
                                            {"two", "<b>Two</b>  &amp; more", jpeg(QSize(40, 30), Qt::gray)}});
        GXPLChannel::Ptr channel = downloadChannel(world, "Going");
        ASSERT_TRUE(channel);
        auto viewer = world.viewer();
        const GXChannelInfo::Ptr info = GXPhotoLibraryViewer::channelInfoForChannel(channel);
        const auto albums = viewer->retrieveAlbums(info, 60);
        ASSERT_EQ(albums.size(), 1u);
        const pw::Array parameters = viewer->retrieveContentParameterList(info, albums[0], 180);
        ASSERT_EQ(parameters.size(), 2u);

        // Asked for while the photo is still there: this proves that the parameter works and gives
        // the texts to compare with later.
        const GXContent::Ptr present = viewer->retrieveContent(parameters[1], 60);
        ASSERT_TRUE(present);
        ASSERT_TRUE(present->mainImage());

        c.remove(world.library(), channel);
        // The parameter was made before the removal, as it is for a show that is already running.
        const GXContent::Ptr gone = viewer->retrieveContent(parameters[1], 60);
        ASSERT_TRUE(gone);
        // The tags go, the entity becomes a plain ampersand and the double space shrinks to one,
        // just as for the photo while it was present.
        EXPECT_EQ(gone->title(), QStringLiteral("Two & more"));
        EXPECT_EQ(gone->title(), present->title());
        EXPECT_EQ(gone->description(), present->description());
        EXPECT_FALSE(gone->description().isEmpty());
        EXPECT_FALSE(gone->mainImage());
        EXPECT_TRUE(gone->exif().isNull());
        EXPECT_FALSE(gone->date().isValid());
        EXPECT_TRUE(gone->url().isEmpty());
    }
}

TEST(GalleryViewer, LayoutAndSourceNameFollowTheOnlineChannel)
{
    Quiet quiet;
    GalleryWorld world;
    auto source = ScriptedSource::shared();
    source->setAlbum("A", "A", grayItems("a", 1));
    GXPLChannel::Ptr channel = downloadChannel(world, "Drawn");
    ASSERT_TRUE(channel);
    auto viewer = world.viewer();
    const GXChannelInfo::Ptr info = GXPhotoLibraryViewer::channelInfoForChannel(channel);

    EXPECT_FALSE(viewer->shouldUseCustomLayout(info));
    // The gallery channel was downloaded before this switch, so the viewer has to ask the source
    // each time and not remember an earlier answer.
    source->setCustomLayout(true);
    EXPECT_TRUE(viewer->shouldUseCustomLayout(info));
    // The source puts "Scripted: " before the title of the info it is given, which shows that the
    // viewer passed the question on.
    EXPECT_EQ(viewer->pictroveNameByChannelInfo(info), QStringLiteral("Scripted: Drawn"));

    // Only the online channel goes; the info still stands for the gallery's copy. The source would
    // still answer true, so false shows that the viewer no longer asks it and falls back to its
    // own name.
    world.channels().removeChannels({world.channels().findChannelByChannelUUID(channel->uuid())});
    EXPECT_FALSE(viewer->shouldUseCustomLayout(info));
    EXPECT_EQ(viewer->pictroveNameByChannelInfo(info), QStringLiteral("My Gallery"));
}

TEST(GalleryViewer, ASourceThatDrawsItsSlidesIsStoredAsFinishedSlides)
{
    Quiet quiet;
    GalleryWorld world;
    auto source = ScriptedSource::shared();
    source->setAlbum("A", "A", grayItems("a", 2));
    // Has to be set before the download, because the slides are composed while the items are being
    // stored.
    source->setCustomLayout(true);
    GXPLChannel::Ptr channel = downloadChannel(world, "Pages");
    ASSERT_TRUE(channel);
    ASSERT_EQ(channel->photoCount(), 2);
    const pw::Image::Ptr stored = channel->albums()[0]->photos()[0]->image();
    ASSERT_TRUE(stored);
    // The items are 40x30 pictures, so a stored size of 800x480 can only come from
    // composedContent.
    EXPECT_EQ(stored->pixelSize(), QSize(800, 480));
}

// Plays the gallery through a recorded engine. The fixture creates a second store with the
// playback's services, and the tests must use `library` and not world.library(), which is a
// separate store that does not know this engine. SetUp and TearDown silence the log by hand, as
// Quiet does for a single scope.
class GalleryPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        GXLog::setSink([](const QString&) {});
        playback = std::make_unique<pw::test::RecordedPlayback>(world.services(), world.clock());
        engine = &playback->engine();
        display = &playback->display();
        // The store plays through this engine.
        library = GXPhotoLibraryManager::create(playback->services());
    }
    void TearDown() override
    {
        // The store goes before the playback whose services it was created with. The world, a
        // member, outlives both.
        library.reset();
        playback.reset();
        GXLog::setSink(nullptr);
    }
    // The counterpart of downloadChannel for this fixture's own store; world.waitForEmptyQueue
    // would watch the queue of the world's store instead.
    GXPLChannel::Ptr download(const QString& title)
    {
        GXChannel::Ptr online = world.addOnlineChannel(title);
        library->downloadItems({{online->uuid(), {}}});
        library->waitForPendingRequests();
        if (!world.advanceUntil([&] { return library->isDownloadQueueEmpty(); }))
            return nullptr;
        return library->findChannelByUUID(online->uuid());
    }
    std::vector<GXTerminalContent::Ptr> playUntil(size_t slides) { return playback->playUntil(slides, 60); }

    GalleryWorld world;
    std::unique_ptr<pw::test::RecordedPlayback> playback;
    GXPlaybackManager* engine = nullptr;
    pw::test::SlideRecorder* display = nullptr;
    std::shared_ptr<GXPhotoLibraryManager> library;
};

TEST_F(GalleryPlayback, AGalleryPhotoStartsTheShowAtItsSlide)
{
    ScriptedSource::shared()->setAlbum("A", "A", grayItems("a", 7));
    GXPLChannel::Ptr channel = download("First");
    ASSERT_TRUE(channel);
    const GXPLPhoto::Ptr fifth = channel->albums()[0]->photos()[4];

    library->playPhotoLibraryItem(fifth);
    // The show has to go on from the chosen photo in album order: index 4 is "a #4", followed by
    // "a #5", and not by the album's first photo.
    const auto slides = playUntil(2);
    ASSERT_GE(slides.size(), 2u);
    EXPECT_EQ(slides[0]->title(), QStringLiteral("a #4"));
    EXPECT_EQ(slides[1]->title(), QStringLiteral("a #5"));
    ASSERT_TRUE(slides[0]->mainImage());
    const GXPlaylist::Ptr playlist = engine->currentPlaylist();
    ASSERT_TRUE(playlist);
    EXPECT_EQ(playlist->title(), QStringLiteral("MyGallery"));
    EXPECT_FALSE(world.channels().containsPlaylist(playlist)) << "the gallery's playlist is never saved";
}

TEST_F(GalleryPlayback, AnAlbumOfTheSecondChannelStartsThereAtItsFirstSlide)
{
    auto source = ScriptedSource::shared();
    source->setAlbum("A", "A", grayItems("a", 2));
    ASSERT_TRUE(download("First"));
    // Forgets album A, so that the second channel is served B and C alone. Passing the same clock
    // keeps the source's waits on the one the world moves.
    source->reset(world.clock());
    source->setAlbum("B", "B", grayItems("b", 2));
    source->setAlbum("C", "C", grayItems("c", 3));
    GXPLChannel::Ptr second = download("Second");
    ASSERT_TRUE(second);
    ASSERT_EQ(second->albums().size(), 2u);

    library->playPhotoLibraryItem(second->albums()[1]);
    const auto slides = playUntil(1);
    ASSERT_GE(slides.size(), 1u);
    EXPECT_EQ(slides[0]->title(), QStringLiteral("c #0"));
    // The playlist holds both gallery channels although the show starts in the second one.
    EXPECT_EQ(engine->currentPlaylist()->count(), 2);
    EXPECT_EQ(engine->currentChannel()->uuid(), second->uuid());
}

TEST_F(GalleryPlayback, AnEmptyGalleryPlaysNothing)
{
    library->playPhotoLibraryItem(nullptr);
    // The result is ignored because no slide should come; the call is there to let time pass, so
    // that a slide shown by mistake would be recorded.
    playUntil(1);
    EXPECT_TRUE(display->slides().empty());
    EXPECT_EQ(engine->state(), GXPlaybackManager::Stopped);
}

TEST_F(GalleryPlayback, RemovingTheChannelWhileItPlaysKeepsTheShowGoing)
{
    ScriptedSource::shared()->setAlbum("A", "A", grayItems("a", 3));
    GXPLChannel::Ptr channel = download("Removed");
    ASSERT_TRUE(channel);

    library->playPhotoLibraryItem(channel);
    // The channel goes right after the start, before playUntil moves the clock on. All three
    // slides must still come in order with their titles, made from what is left once the photos
    // are gone.
    library->removeChannel(channel);
    // Far less than the three minutes the engine waits for a content that never comes.
    const auto slides = playback->playUntil(3, 60);
    ASSERT_GE(slides.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slides[size_t(i)]->title(), QStringLiteral("a #%1").arg(i));
        EXPECT_FALSE(slides[size_t(i)]->mainImage()) << "its file went with the channel";
    }
}
