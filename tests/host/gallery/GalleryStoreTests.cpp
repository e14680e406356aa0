// The gallery store end to end with a scripted source: requests become tasks,
// downloaders fill the gallery, a new store on the same folder finds it again,
// and pause, stop, update, purge and removal behave while a task runs.

#include "GalleryTestSupport.h"

#include "channels/GXChannel.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Image.h"
#include "pictrove/GXUUID.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace gallerytest;

namespace {

using Albums = std::vector<GXPhotoLibraryManager::AlbumRequest>;

// A gallery world whose online channels are the scripted source's; the log
// goes nowhere.
class GalleryStore : public ::testing::Test {
protected:
    // The gallery channel and the online channel share one UUID, which is the link between them.
    // The lookup runs on each call, so after a restart it finds the new store's object.
    GXPLChannel::Ptr galleryChannel(const GXChannel::Ptr& online)
    {
        return world.library().findChannelByUUID(online->uuid());
    }
    // Asks for the channel's albums (all when none are named).
    void request(const GXChannel::Ptr& online, Albums albums = {})
    {
        // The request need not have been handled when this returns. Tests that look at the task
        // afterwards call waitForPendingRequests first or wait for the source to be asked.
        world.library().downloadItems({{online->uuid(), std::move(albums)}});
    }
    // Asks for them and lets the download run until the queue is empty.
    bool download(const GXChannel::Ptr& online, Albums albums = {})
    {
        request(online, std::move(albums));
        return world.waitForEmptyQueue();
    }
    // With the source's gate closed, asks for the albums and waits until the
    // first item is in hand: the gallery channel, nullptr when none came.
    GXPLChannel::Ptr startHeld(const GXChannel::Ptr& online, Albums albums = {})
    {
        // The gate has to close before the request goes out, or the download could be over before
        // the test looks at it.
        source->closeGate();
        request(online, std::move(albums));
        // Once the source has been asked for a content, the request was handled and the albums
        // were listed, so the gallery channel can be looked up.
        return source->waitForContentCalls(1) ? galleryChannel(online) : nullptr;
    }

    // Declared before world, so it is built first and destroyed last and covers the world's whole
    // life.
    Quiet quiet;
    GalleryWorld world;
    std::shared_ptr<ScriptedSource> source = ScriptedSource::shared();
};

} // namespace

// Runs one download with ordinary and odd items, checks the result in memory, then builds a new
// store on the same folder and checks that the files alone bring back the same albums and photos.
TEST_F(GalleryStore, AWholeChannelDownloadsAndSurvivesARestart)
{
    std::vector<ScriptedItem> first = items("a", 5);
    first.push_back({"copy", "copyrighted", jpeg(QSize(10, 10)), true});
    first.push_back({"gone", "not delivered", {}, false, true});
    first.push_back({"text", "no picture"});
    source->setAlbum("A", "Album A", first);
    source->setAlbum("B", "Album B", items("b", 3, QSize(2400, 1600)));
    GXChannel::Ptr online = world.addOnlineChannel("Holidays");
    ASSERT_TRUE(online);

    ASSERT_TRUE(download(online));

    GXPLChannel::Ptr channel = galleryChannel(online);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->title(), QStringLiteral("Holidays"));
    EXPECT_EQ(channel->description(), QStringLiteral("Holidays about"));
    EXPECT_TRUE(channel->checked());
    const auto albums = channel->albums();
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0]->albumID(), QStringLiteral("A"));
    EXPECT_EQ(albums[0]->title(), QStringLiteral("Album A"));
    EXPECT_EQ(pids(albums[0]), (QStringList{"a-0", "a-1", "a-2", "a-3", "a-4", "text"}))
        << "in the album's order; the copyrighted and the undelivered item are skipped";
    EXPECT_EQ(pids(albums[1]), (QStringList{"b-0", "b-1", "b-2"}));
    for (const GXPLPhoto::Ptr& photo : albums[1]->photos()) {
        const pw::Image::Ptr image = photo->image();
        ASSERT_TRUE(image);
        // The 2400 x 1600 source picture is scaled by 0.8 to 1920 x 1280, so its 3:2 shape is
        // kept.
        EXPECT_EQ(image->pixelSize(), QSize(1920, 1280));
    }
    EXPECT_FALSE(albums[0]->photos().back()->hasFile()) << "a content without a picture is an entry without a file";
    // Both notice counts are lower bounds, so further notices do not break the test.
    EXPECT_GE(world.notifications("PhotoLibraryModified"), 2);
    EXPECT_GE(world.notifications("DownloadInfoModified"), 11);

    // The channel and albums fetched above stay alive through their pointers, so the old album can
    // still be compared with the reloaded one below.
    world.restart();
    EXPECT_TRUE(world.library().channels().empty()) << "a new store does not read the gallery by itself";
    world.library().loadChannels();
    GXPLChannel::Ptr reloaded = galleryChannel(online);
    ASSERT_TRUE(reloaded);
    // The message prints the index file and the folder listings, so that a failure shows whether
    // the index was not written or not read.
    ASSERT_EQ(reloaded->albums().size(), 2u) << pw::test::readFile(world.galleryFolder() + "/" + online->uuid() + "/albums.xml").toStdString()  << " path=" << reloaded->path().toStdString() << " entries=" << QDir(world.galleryFolder()).entryList().join(",").toStdString() << " sub=" << QDir(reloaded->path()).entryList().join(",").toStdString();
    EXPECT_EQ(pids(reloaded->albums()[0]), pids(albums[0]));
    // Six entries in album A and three in album B make nine; the entry without a file counts too.
    EXPECT_EQ(reloaded->photoCount(), 9);
    EXPECT_TRUE(reloaded->albums()[1]->photos()[0]->hasFile());
}

TEST_F(GalleryStore, ADownloadAgainSkipsHeldPhotosAndFetchesThoseWhoseFileIsMissing)
{
    source->setAlbum("A", "Album A", items("a", 4));
    GXChannel::Ptr online = world.addOnlineChannel("Walks");
    ASSERT_TRUE(download(online, {QStringLiteral("A")}));
    GXPLAlbum::Ptr album = galleryChannel(online)->albums().at(0);
    const QString folder = album->path();
    const auto photos = album->photos();
    ASSERT_EQ(photos.size(), 4u);
    // Deletes the file behind the store's back. The entry stays in the album, so the next download
    // meets a photo that is held but has no file.
    ASSERT_TRUE(QFile::remove(photos[2]->path()));

    ASSERT_TRUE(download(online, {QStringLiteral("A")}));
    ASSERT_EQ(galleryChannel(online)->albums().size(), 1u);
    EXPECT_EQ(album->path(), folder) << "the same gallery album is filled";
    // This compares pointers: the four photo objects must be the same ones in the same order, not
    // equal copies.
    EXPECT_EQ(album->photos(), photos) << "no photo is added twice";
    EXPECT_TRUE(photos[2]->hasFile()) << "a held photo whose file was missing is fetched again";
}

TEST_F(GalleryStore, ASecondRequestWhileRunningJoinsTheTaskAndAddsNoAlbumTwice)
{
    source->setAlbum("A", "Album A", items("a", 5));
    source->setAlbum("B", "Album B", items("b", 2));
    GXChannel::Ptr online = world.addOnlineChannel("Twice");
    ASSERT_TRUE(startHeld(online));
    request(online);
    // Without this wait the count below could be read before the second request was handled, and
    // would then prove nothing.
    world.library().waitForPendingRequests();
    EXPECT_EQ(world.library().numOfDownloadTask(), 1);
    source->openGate();
    ASSERT_TRUE(world.waitForEmptyQueue());
    GXPLChannel::Ptr channel = galleryChannel(online);
    ASSERT_EQ(channel->albums().size(), 2u);
    EXPECT_EQ(pids(channel->albums()[0]), (QStringList{"a-0", "a-1", "a-2", "a-3", "a-4"}));
    EXPECT_EQ(channel->albums()[1]->photoCount(), 2);
    // Album A had left the waiting list when the second request came, so it is added behind B; B
    // still waited and is not added again. The listings therefore run A, B, A, and the photos of A
    // are not doubled by the second pass.
    EXPECT_EQ(source->listedAlbumIDs(), (std::vector<QString>{"A", "B", "A"}))
        << "the album in hand is listed again, the waiting one is not";
}

TEST_F(GalleryStore, APhotoWhosePictureCannotBeWrittenIsNotAdded)
{
    source->setAlbum("A", "Album A", items("a", 3));
    GXChannel::Ptr online = world.addOnlineChannel("Broken disk");
    // The gallery already holds album "A", but a file sits where its folder should be.
    QDir().mkpath(world.galleryFolder());
    // The gallery channel and album are made by hand with the online channel's UUID and the
    // source's album ID, so that the download finds and fills them and makes no new ones.
    GXPLChannel::Ptr channel = GXPLChannel::channel();
    channel->setUuid(online->uuid());
    world.library().addChannel(channel);
    GXPLAlbum::Ptr album = GXPLAlbum::album();
    album->setUuid(stringWithNewUUID());
    album->setAlbumID("A");
    channel->addAlbum(album);
    QDir(album->path()).removeRecursively();
    // An album's folder is named by its UUID inside the channel's folder. A plain file of that
    // name keeps the folder from being made, so writing each picture fails.
    ASSERT_TRUE(pw::test::writeFile(channel->path() + "/" + album->uuid(), "in the way"));

    ASSERT_TRUE(download(online));
    EXPECT_EQ(album->photoCount(), 0) << "no entry for a picture that was never written";

    // Once the folder can be made, the same download stores them.
    QFile::remove(channel->path() + "/" + album->uuid());
    // Since no entries were left by the failed run, the second download treats all three items as
    // new and stores them.
    ASSERT_TRUE(download(online));
    EXPECT_EQ(album->photoCount(), 3);
    for (const GXPLPhoto::Ptr& photo : album->photos())
        EXPECT_TRUE(photo->hasFile());
}

TEST_F(GalleryStore, TheLoadingPlaceholderAndUnknownAlbumsAreNeverDownloaded)
{
    source->setAlbum("A", "Album A", items("a", 1));
    GXChannel::Ptr online = world.addOnlineChannel("Loading");
    // The first entry mixes one real album with three names that must not be listed. The second
    // names an online channel that does not exist; it must not stop the first or leave an empty
    // gallery channel.
    world.library().downloadItems(
        {{online->uuid(), {GXChannel::loadingAlbum(), QStringLiteral("#LOADING#"), QStringLiteral("nope"), QStringLiteral("A")}},
         {QStringLiteral("3F2A1B0C-0000-4000-8000-000000000000"), {}}});
    ASSERT_TRUE(world.waitForEmptyQueue());
    EXPECT_EQ(source->listedAlbumIDs(), (std::vector<QString>{"A"}));
    EXPECT_EQ(world.library().channels().size(), 1u) << "an unknown online channel is skipped";
    EXPECT_EQ(galleryChannel(online)->albums().size(), 1u);
}

// Items of an album are fetched in batches of itemsInParallel. A pause takes
// effect once the items in hand (the batch, at most that many) are stored;
// nothing moves while the task is paused; resume goes on with the next item,
// on whichever downloader takes the task, and nothing is fetched or stored
// twice or lost.
class GalleryStorePause : public GalleryStore, public ::testing::WithParamInterface<int> {};

// With the gate closed a full batch is in hand when the pause is asked for, so the point where the
// task stops is exact: with three in parallel, a-0 to a-2 are stored and a-3 is the next to be
// fetched.
TEST_P(GalleryStorePause, APauseEndsAfterTheItemsInHandAndResumeGoesOnWithTheNext)
{
    const int inParallel = GetParam();
    // The store takes its options when it is built, so it is restarted with this parameter before
    // any channel or request exists.
    world.restart([&](GXPhotoLibraryManager::Options& options) { options.itemsInParallel = inParallel; });
    source->setAlbum("A", "Album A", items("a", 9));
    GXChannel::Ptr online = world.addOnlineChannel("Pausing");
    source->closeGate();
    request(online);
    ASSERT_TRUE(source->waitForContentCalls(inParallel)) << "the first batch is in hand";
    GXPLChannel::Ptr channel = galleryChannel(online);
    ASSERT_TRUE(channel);
    const GXPLQueueItem::Ptr task = world.library().getQueueItemByPLChannel(channel);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->status(), GXPLQueueItem::Downloading);

    world.library().pauseQueueItemDownload(channel);
    EXPECT_EQ(task->status(), GXPLQueueItem::PauseRequested);
    source->openGate();
    // Opening the gate lets the batch in hand finish; the status turns from PauseRequested to
    // Paused only after that.
    ASSERT_TRUE(world.advanceUntil([&] { return task->status() == GXPLQueueItem::Paused; }));
    QStringList inHand;
    for (int i = 0; i < inParallel; ++i)
        inHand << QStringLiteral("a-%1").arg(i);
    ASSERT_EQ(channel->albums().size(), 1u);
    const GXPLAlbum::Ptr album = channel->albums()[0];
    EXPECT_EQ(pids(album), inHand) << "the items in hand are stored, and no more";
    EXPECT_EQ(task->photoCount(), inParallel);
    EXPECT_EQ(world.library().numOfDownloadTask(), 1) << "a paused task stays in the queue";
    // The condition is never true, so this runs its full length. It gives a download that wrongly
    // went on the time to show itself in contentCalls.
    world.advanceUntil([] { return false; }, 5.0);
    EXPECT_EQ(source->contentCalls(), inParallel) << "nothing is fetched while paused";
    EXPECT_EQ(task->status(), GXPLQueueItem::Paused);

    world.library().pauseQueueItemDownload(channel); // resume
    ASSERT_TRUE(world.waitForEmptyQueue());
    QStringList all;
    for (int i = 0; i < 9; ++i)
        all << QStringLiteral("a-%1").arg(i);
    EXPECT_EQ(pids(album), all) << "in order, none twice, none lost";
    // With four in parallel the batches are 4, 4 and 1, nine calls in all. More would mean that
    // the batch before the pause was fetched again.
    EXPECT_EQ(source->contentCalls(), 9) << "each item is fetched once";
    EXPECT_EQ(task->photoCount(), 9);
    EXPECT_EQ(task->totalPhotos(), 9);
    // Counts the files on disk as well, since a picture stored twice under two names would not
    // show in the album's list.
    EXPECT_EQ(QDir(album->path()).entryList({"*.jpg"}, QDir::Files).size(), 9) << "one file per photo";
    for (const GXPLPhoto::Ptr& photo : album->photos())
        EXPECT_TRUE(photo->hasFile()) << photo->pid().toStdString();
}

// Nine items divide evenly into batches of 1 and 3, while 4 leaves a last batch of a single item.
// The number becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(ItemsInParallel, GalleryStorePause, ::testing::Values(1, 3, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST_F(GalleryStore, APauseAskedForWhileAlbumsAreListedStillEndsPaused)
{
    // Between items the downloader lists new albums; a pause asked for then
    // must not leave the task "pause requested" with nobody holding it.
    source->setAlbum("A", "Album A", items("a", 4));
    GXChannel::Ptr online = world.addOnlineChannel("Listing");
    // This closes the gate for listing, not the one for contents, so the downloader is held before
    // it has any item in hand.
    source->closeListGate();
    request(online);
    ASSERT_TRUE(source->waitForListCalls(1));
    GXPLChannel::Ptr channel = galleryChannel(online);
    const GXPLQueueItem::Ptr task = world.library().getQueueItemByPLChannel(channel);
    ASSERT_TRUE(task);
    world.library().pauseQueueItemDownload(channel);
    source->openListGate();
    ASSERT_TRUE(world.advanceUntil([&] { return task->status() == GXPLQueueItem::Paused; }));
    // The listing in progress is completed before the pause takes effect, so all four items are
    // already counted although none has been fetched.
    EXPECT_EQ(task->totalPhotos(), 4);
    EXPECT_EQ(task->photoCount(), 0) << "no item was in hand";

    world.library().pauseQueueItemDownload(channel); // resume
    ASSERT_TRUE(world.waitForEmptyQueue());
    EXPECT_EQ(channel->photoCount(), 4);
}

// Stops one task while it is downloading and another while it is paused. The first must wait for
// its downloader, the second has none to wait for.
TEST_F(GalleryStore, StopRemovesAPausedTaskAtOnceAndARunningOneAfterItsItem)
{
    source->setAlbum("A", "Album A", items("a", 30));
    GXChannel::Ptr online = world.addOnlineChannel("Stopping");
    GXPLChannel::Ptr channel = startHeld(online);
    ASSERT_TRUE(channel);
    const GXPLQueueItem::Ptr task = world.library().getQueueItemByPLChannel(channel);
    ASSERT_TRUE(task);

    world.library().stopQueueItemDownload(channel);
    EXPECT_EQ(task->status(), GXPLQueueItem::StopRequested);
    EXPECT_EQ(world.library().numOfDownloadTask(), 1);
    source->openGate();
    ASSERT_TRUE(world.waitForEmptyQueue());
    // Here a stop differs from a pause: items in hand are stored before a pause takes effect, but
    // thrown away after a stop.
    EXPECT_EQ(channel->photoCount(), 0) << "answers that come after the stop are dropped";
    EXPECT_TRUE(QDir(channel->albums().at(0)->path()).entryList({"*.jpg"}, QDir::Files).isEmpty());

    // A paused task leaves at once.
    source->closeGate();
    request(online);
    world.library().waitForPendingRequests();
    const GXPLQueueItem::Ptr second = world.library().getQueueItemByPLChannel(channel);
    ASSERT_TRUE(second);
    // A pause has no effect on a task that has not started, so the test waits for Downloading
    // before it presses the button.
    ASSERT_TRUE(world.advanceUntil([&] { return second->status() == GXPLQueueItem::Downloading; }));
    world.library().pauseQueueItemDownload(channel);
    source->openGate();
    ASSERT_TRUE(world.advanceUntil([&] { return second->status() == GXPLQueueItem::Paused; }));
    world.library().stopQueueItemDownload(channel);
    // Checked without any waiting, because the removal must be complete when the call returns.
    EXPECT_TRUE(world.library().isDownloadQueueEmpty());
}

TEST_F(GalleryStore, ANewRequestCancelsAPendingStop)
{
    source->setAlbum("A", "Album A", items("a", 3));
    source->setAlbum("B", "Album B", items("b", 2));
    GXChannel::Ptr online = world.addOnlineChannel("Changing mind");
    // The first request names album A alone, so that B can only come from the request that follows
    // the stop.
    GXPLChannel::Ptr channel = startHeld(online, {QStringLiteral("A")});
    ASSERT_TRUE(channel);
    world.library().stopQueueItemDownload(channel);
    request(online, {QStringLiteral("B")});
    world.library().waitForPendingRequests();
    // The request for B has moved the task from StopRequested back to Downloading while the source
    // still holds the first item.
    EXPECT_EQ(world.library().getQueueItemByPLChannel(channel)->status(), GXPLQueueItem::Downloading);
    source->openGate();
    ASSERT_TRUE(world.waitForEmptyQueue());
    ASSERT_EQ(channel->albums().size(), 2u);
    // All three photos of A are there, so the item that was in hand during the pending stop was
    // kept.
    EXPECT_EQ(channel->albums()[0]->photoCount(), 3);
    EXPECT_EQ(channel->albums()[1]->photoCount(), 2);
}

TEST_F(GalleryStore, UpdateRefreshesHeldAlbumsOrPurgesWhenTheSourceAsks)
{
    source->setAlbum("A", "Album A", items("a", 2));
    source->setAlbum("B", "Album B", items("b", 2));
    GXChannel::Ptr online = world.addOnlineChannel("Updating");
    // Album B stays out of the gallery at first. That makes the two kinds of update
    // distinguishable: a refresh leaves one album, a purge brings both.
    ASSERT_TRUE(download(online, {QStringLiteral("A")}));
    GXPLChannel::Ptr channel = galleryChannel(online);
    GXPLAlbum::Ptr album = channel->albums().at(0);
    // The path is saved now because the album will be gone from the channel when its folder is
    // checked.
    const QString oldFolder = album->path();

    source->setAlbum("A", "Album A", items("a", 3));
    world.library().updateChannels({channel});
    world.library().waitForPendingRequests();
    ASSERT_TRUE(world.waitForEmptyQueue());
    ASSERT_EQ(channel->albums().size(), 1u) << "only albums the gallery has are refreshed";
    EXPECT_EQ(channel->albums()[0], album);
    EXPECT_EQ(album->photoCount(), 3);

    source->setPurge(true);
    world.library().updateChannels({channel});
    // Checked before waitForPendingRequests, so the folder must be deleted within updateChannels
    // itself and not when the request is handled later.
    EXPECT_FALSE(QFileInfo::exists(oldFolder)) << "the purge deletes the album folders at once";
    world.library().waitForPendingRequests();
    ASSERT_TRUE(world.waitForEmptyQueue());
    const auto albums = channel->albums();
    ASSERT_EQ(albums.size(), 2u) << "a purged channel downloads all albums again";
    // The test still holds the old album, so its address cannot be reused, and a different pointer
    // proves that the purge led to a new object.
    EXPECT_NE(albums[0], album);
    EXPECT_EQ(albums[0]->photoCount(), 3);
    EXPECT_EQ(albums[1]->photoCount(), 2);
}

TEST_F(GalleryStore, AnUpdateIsAnnouncedOnceItHasBeenHandled)
{
    // The main window redraws its tables on the notice; an update that joins
    // a running task makes no new task and would otherwise pass unnoticed.
    source->setAlbum("A", "Album A", items("a", 4));
    GXChannel::Ptr online = world.addOnlineChannel("Announced");
    GXPLChannel::Ptr channel = startHeld(online);
    ASSERT_TRUE(channel);
    // Lets the first request be handled in full before the counter is read, so that its own
    // notices are not counted as the update's.
    world.library().waitForPendingRequests();

    const int before = world.notifications("DownloadInfoModified");
    world.library().updateAlbums(std::nullopt, channel);
    world.library().waitForPendingRequests();
    EXPECT_EQ(world.library().numOfDownloadTask(), 1);
    // An exact count is possible because the closed gate holds the download still, so no progress
    // is announced in between.
    EXPECT_EQ(world.notifications("DownloadInfoModified"), before + 1);
    source->openGate();
    ASSERT_TRUE(world.waitForEmptyQueue());
}

TEST_F(GalleryStore, RemovingAChannelWhileItDownloadsLeavesNoFolderBehind)
{
    source->setAlbum("A", "Album A", items("a", 20));
    GXChannel::Ptr online = world.addOnlineChannel("Removing");
    GXPLChannel::Ptr channel = startHeld(online);
    ASSERT_TRUE(channel);
    // Saved before the removal, so that the same folder can be checked afterwards whatever the
    // detached channel then returns as its path.
    const QString folder = channel->path();

    world.library().removeChannel(channel);
    EXPECT_TRUE(world.library().channels().empty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    source->openGate();
    // The gate opens after the removal, so the answer in hand arrives for a channel that is gone.
    // The folder is checked again below because a late write could have made it anew.
    ASSERT_TRUE(world.waitForEmptyQueue());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the downloader wrote nothing into the removed channel";
    // The index is compared byte for byte: an empty gallery is written as an empty element with no
    // newline after it.
    EXPECT_EQ(pw::test::readFile(world.galleryFolder() + "/channels.xml"),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channels/>"));
}

TEST_F(GalleryStore, RemovingAnAlbumOrPhotoRewritesItsIndex)
{
    source->setAlbum("A", "Album A", items("a", 2));
    source->setAlbum("B", "Album B", items("b", 1));
    GXChannel::Ptr online = world.addOnlineChannel("Pruning");
    ASSERT_TRUE(download(online));
    GXPLChannel::Ptr channel = galleryChannel(online);
    GXPLAlbum::Ptr a = channel->albums().at(0);
    GXPLPhoto::Ptr photo = a->photos().at(0);
    const QString file = photo->path();

    const int before = world.notifications("PhotoLibraryModified");
    world.library().removePhoto(photo);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(pids(a), QStringList{"a-1"});
    // Reads the index from disk, since the list in memory could be right while a later restart
    // would bring the photo back.
    EXPECT_FALSE(pw::test::readFile(a->path() + "/photos.xml").contains("a-0"));

    GXPLAlbum::Ptr b = channel->albums().at(1);
    const QString bFolder = b->path();
    world.library().removeAlbum(b);
    EXPECT_FALSE(QFileInfo::exists(bFolder));
    EXPECT_EQ(channel->albums().size(), 1u);
    // The quotes are part of the search, so a letter B inside a UUID in the index does not count
    // as the album's ID.
    EXPECT_FALSE(pw::test::readFile(channel->path() + "/albums.xml").contains("\"B\""));
    // Two removals, one notice each.
    EXPECT_EQ(world.notifications("PhotoLibraryModified"), before + 2);
}

TEST_F(GalleryStore, AChannelOrAlbumWhoseFolderCannotBeDeletedStays)
{
    source->setAlbum("A", "Album A", items("a", 1));
    GXChannel::Ptr online = world.addOnlineChannel("Unplugged");
    ASSERT_TRUE(download(online));
    GXPLChannel::Ptr channel = galleryChannel(online);
    ASSERT_TRUE(channel);
    GXPLAlbum::Ptr album = channel->albums().at(0);

    // The gallery folder is gone (an unplugged disk): no folder can be made
    // under it, so none can be deleted either.
    pw::test::TempDir elsewhere;
    // A plain file stands where the gallery's parent folder should be, so no folder can be created
    // below it on any platform.
    ASSERT_TRUE(pw::test::writeFile(elsewhere.file("disk"), "not a folder"));
    world.library().setPhotoLibraryPath(elsewhere.file("disk") + "/Gallery");
    const int before = world.notifications("PhotoLibraryModified");
    world.library().removeAlbum(album);
    // A failed removal must change nothing in memory either: the channel still lists the album,
    // and the album still points to its channel.
    EXPECT_EQ(channel->albums(), GXPLChannel::Albums{album});
    EXPECT_EQ(album->channel(), channel);
    world.library().removeChannel(channel);
    EXPECT_EQ(world.library().channels(), GXPhotoLibraryManager::Channels{channel});
    EXPECT_EQ(world.notifications("PhotoLibraryModified"), before) << "nothing was removed";

    world.library().setPhotoLibraryPath(world.galleryFolder());
    // After the return to the real folder the index must still name the channel, so the failed
    // removal has not cost the gallery its entry.
    EXPECT_TRUE(pw::test::readFile(world.galleryFolder() + "/channels.xml").contains(online->uuid().toUtf8()));
    EXPECT_EQ(album->photoCount(), 1);

    // With the gallery folder back, an album whose own folder is gone goes.
    ASSERT_TRUE(QDir(album->path()).removeRecursively());
    world.library().removeAlbum(album);
    EXPECT_TRUE(channel->albums().empty());
    EXPECT_EQ(world.notifications("PhotoLibraryModified"), before + 1);
}

// Builds the store without the fixture, so that nothing sets a gallery folder first and the
// default path shows.
TEST(GalleryStoreLocation, TheDefaultFolderIsInTheDocumentsFolder)
{
    pw::test::ScopedHome home;
    pw::test::TempDir seeds;
    pw::NotificationCenter center;
    // The services are filled in step by step: each one is built and then entered, so that the
    // configuration is in place for the channel manager and both are there for the library.
    GXHostServices services;
    services.notificationCenter = &center;
    GXConfigurationManager config(services, home.dataFolder(), seeds.path());
    services.configuration = &config;
    GXChannelManager channels(services, home.dataFolder());
    services.channels = &channels;
    auto library = GXPhotoLibraryManager::create(services);
    EXPECT_EQ(library->photoLibraryPath(), pw::paths::documentsFolder() + "/Pellwick MyGallery");
    library->setPhotoLibraryPath(home.root() + "/Moved");
    // Moving the gallery also writes the new path to the configuration, which is where the setting
    // is kept.
    EXPECT_EQ(config.getValueForKey("MyGalleryLocation", "Generic"), pw::Value(home.root() + "/Moved"));
}
