// Synchronisation runs against the simulated frame: what reaches the card,
// what a second run sends and deletes, the replacing mode, stops, pauses,
// refusals, unreadable photos, a silent or lost frame, and the deletion of
// channels. Every wait of the transfer runs on the fixture's manual clock.

#include "FrameSyncSupport.h"

#include "frame-link/GXFrameFiles.h"

#include <QFile>

using namespace frametest;

namespace {

// Adds ways to interrupt a run at a known photo or deletion, and the checks shared by the tests.
// Actions set with onPhoto() run on the transfer thread, while the test body moves the clock, so
// the two meet only through the device, the simulated frame and the log.
class FrameSync : public FrameSyncFixture {
protected:
    // Calls `action` on the transfer thread when photo `current` is announced.
    void onPhoto(int current, std::function<void()> action)
    {
        // The handle holds one registration, so a later call takes the place of the earlier one.
        // The action stays in force for following runs until m_photoObserver is reset.
        auto& center = pw::NotificationCenter::defaultCenter();
        m_photoObserver = pw::ObserverHandle(
            center, center.addObserver(GXDeviceTiberne::kDeviceSync, nullptr,
                                       [current, action = std::move(action)](const pw::Notification& n) {
                                           // A notice without "current" gives an empty optional,
                                           // which equals no number, so it never triggers the
                                           // action.
                                           if (pw::Value(n.userInfo).integerForKey("current") == current)
                                               action();
                                       }));
    }
    // Starts a run of `channel` that the frame pauses as photo `pausedAt` is
    // announced, and moves the clock on until the run has said `notices`
    // times that it is paused.
    bool runUntilPaused(framesim::FrameSimulator& frame, const GXDeviceTiberne::Ptr& device,
                        const GXPLChannel::Ptr& channel, int pausedAt, int notices)
    {
        // The device is captured as a plain pointer, so the observer does not keep it alive. The
        // wait inside the action holds the transfer thread at this announcement until the device
        // has seen the pause; without it the run could go on to the next photo before the pause
        // took effect. The controls used in these tests are 0 with 'y' to pause, 1 with 'p' to
        // resume and 1 with 'y' to cancel.
        onPhoto(pausedAt, [&frame, device = device.get()] {
            frame.sendTransferControl(0, 'y');
            EXPECT_TRUE(eventually([&] { return device->shouldPauseSync(); }));
        });
        device->syncToDevice({channel}, false);
        // The notice is repeated while the pause lasts, so asking for several shows that the run
        // stays held and did not merely touch the pause.
        return advanceUntil([&] { return m_log.count("DeviceSyncPaused") >= notices; });
    }
    // Synchronises channels A and B onto the frame, silences its deletion
    // answers and starts a replacing run of B alone, which deletes A first.
    bool startReplacingWithSilentDeletions(framesim::FrameSimulator& frame, const GXDeviceTiberne::Ptr& device)
    {
        const auto a = addGalleryChannel("A", {1});
        const auto b = addGalleryChannel("B", {1});
        // The second run must find A in the device's channel list to delete it, so the list has to
        // show both channels before that run starts. array() can be null, hence the test before
        // size().
        if (!synchronise(device, {a, b}) || !advanceUntil([&] {
                return device->existedChannels().array() && device->existedChannels().array()->size() == 2;
            }))
            return false;
        framesim::Reaction noAnswer;
        noAnswer.answer = false;
        // Silenced only after the first run, and followed by clearing the records and the log, so
        // that later counts cover the replacing run alone.
        frame.script(MODE_DELETE_CHANNEL, noAnswer);
        frame.clearRecords();
        m_log.clear();
        // Returns with the run still going; the caller decides how it ends, by deadline or by a
        // stop.
        device->syncToDevice({b}, true);
        return true;
    }
    std::vector<int64_t> announced(const char* key) const
    {
        // A notice without the key appears as -1, which no expected list contains, so it fails the
        // comparison rather than being skipped.
        std::vector<int64_t> values;
        for (const auto& n : m_log.notices("DeviceSync"))
            values.push_back(pw::Value(n.userInfo).integerForKey(key).value_or(-1));
        return values;
    }
    // The files a complete synchronisation of these channels leaves on the card.
    static framesim::CardFiles expectedCard(const std::vector<GXPLChannel::Ptr>& channels)
    {
        // Paths and records come from the gxframe functions, so a comparison shows that the right
        // files arrived whole, but does not test the record format itself. A channel with albums
        // of 2 and 1 photos gives 1 channel record, 2 album records and 3 pairs of photo files, 9
        // entries in all.
        framesim::CardFiles card;
        for (const auto& channel : channels) {
            card[gxframe::channelRecordPath(channel->uuid())] =
                gxframe::channelSyncRecord(channel->title(), channel->description(), "Unknown");
            for (const auto& album : channel->albums()) {
                card[gxframe::albumRecordPath(channel->uuid(), album->uuid())] =
                    gxframe::syncRecord(album->title(), album->description());
                for (const auto& photo : album->photos()) {
                    const QString base = gxframe::photoBasePath(channel->uuid(), album->uuid(), photo->uuid());
                    card[base + ".INI"] = gxframe::syncRecord(photo->title(), photo->description());
                    // The expected picture is what the photo yields for 960 by 960, asked for
                    // again here, so the photo's file must still be readable when this is called.
                    card[base + ".JPG"] = photo->imageDataForResolution(QSizeF(960, 960));
                }
            }
        }
        return card;
    }
    static int notCompletedResults(const framesim::FrameSimulator& frame)
    {
        // Other key actions may arrive in the same mode, so the key decides; each match adds one,
        // as true converts to 1.
        int n = 0;
        for (const auto& p : frame.received(MODE_SET_KEY_ACTION))
            n += p.head.key == GXDeviceTiberne::kKeySyncNotCompleted;
        return n;
    }
    static int completedResults(const framesim::FrameSimulator& frame)
    {
        // The completed result shares its mode with the file uploads and differs by type 1;
        // uploads() takes type 0.
        int n = 0;
        for (const auto& p : frame.received(MODE_SET_FILE_SYNC))
            n += p.head.type == 1;
        return n;
    }
    void expectFinishedOnce(int type)
    {
        // The size is asserted before the first entry is read. ASSERT_EQ leaves only this helper,
        // so the calling test goes on after a failure here.
        const auto finished = m_log.notices("DeviceSyncFinished");
        ASSERT_EQ(finished.size(), 1u);
        // The type is 0 for a synchronisation and 1 for a deletion of channels.
        EXPECT_EQ(pw::Value(finished[0].userInfo).integerForKey("type"), type);
    }
    // The synchronisation ended once and unfinished, saying `messages`: the
    // frame was told that it did not complete, and not that it did.
    void expectEndedUnfinished(const framesim::FrameSimulator& frame, const QStringList& messages)
    {
        // The counts cover everything since the records and the log were last cleared, so a test
        // with several runs on one frame must clear both before the run it checks.
        EXPECT_EQ(syncMessages(), messages);
        EXPECT_EQ(notCompletedResults(frame), 1);
        EXPECT_EQ(completedResults(frame), 0);
        expectFinishedOnce(0);
    }

    pw::ObserverHandle m_photoObserver;
};

} // namespace

TEST_F(FrameSync, AFullSynchronisationPutsEveryRecordAndPictureOnTheCard)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto trip = addGalleryChannel("Trip", {2, 1});
    const auto home = addGalleryChannel("Home", {1});
    // Counted before the run, since connecting may already have raised this notice; the check at
    // the end therefore asks for more than this number.
    const int channelLists = m_log.count("DeviceChannelInfoChanged");

    ASSERT_TRUE(synchronise(device, {trip, home}));
    EXPECT_EQ(frame.cardFiles(), expectedCard({trip, home}));
    ASSERT_EQ(m_log.count("DeviceSyncStarted"), 1);
    EXPECT_EQ(pw::Value(m_log.notices("DeviceSyncStarted")[0].userInfo).integerForKey("type"), 0);
    // Numbering runs on across albums and channels: 2 + 1 photos in Trip and 1 in Home give 1 to
    // 4, and the total is 4 in every notice from the start.
    EXPECT_EQ(announced("current"), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(announced("total"), (std::vector<int64_t>(4, 4)));
    const auto first = m_log.notices("DeviceSync").at(0).userInfo;
    EXPECT_EQ(pw::Value(first).stringForKey("channel"), trip->uuid());
    EXPECT_EQ(pw::Value(first).stringForKey("album"), trip->albums()[0]->uuid());
    EXPECT_EQ(pw::Value(first).stringForKey("photo"), trip->albums()[0]->photos()[0]->uuid());
    EXPECT_EQ(syncMessages(), QStringList({text("SyncCompleted")}));
    expectFinishedOnce(0);
    EXPECT_EQ(completedResults(frame), 1);
    EXPECT_EQ(device->status(), GXDevice::Connected);
    EXPECT_EQ(device->syncType(), 0);
    // The frame's channel list is read again, and now lists both channels.
    ASSERT_TRUE(advanceUntil([&] { return m_log.count("DeviceChannelInfoChanged") > channelLists; }));
    const pw::Array* listed = device->existedChannels().array();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 2u);
}

TEST_F(FrameSync, ASecondRunSendsOnlyWhatIsMissingAndDeletesWhatTheGalleryLost)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto trip = addGalleryChannel("Trip", {2, 1});
    ASSERT_TRUE(synchronise(device, {trip}));

    // Unchanged: every photo is announced, nothing is sent.
    frame.clearRecords();
    // Cleared along with the frame's records, or the announcements and the completion message of
    // the first run would be counted again.
    m_log.clear();
    ASSERT_TRUE(synchronise(device, {trip}));
    EXPECT_TRUE(uploads(frame).isEmpty());
    EXPECT_EQ(announced("current"), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(syncMessages(), QStringList({text("SyncCompleted")}));

    // The gallery lost a photo and an album and gained a photo; the card holds
    // an album the gallery never had.
    const auto keptAlbum = trip->albums()[0];
    // The photo and the album are held here because their ids are needed for the expected paths
    // after they have left the gallery.
    const auto lostPhoto = keptAlbum->photos()[1];
    const auto lostAlbum = trip->albums()[1];
    keptAlbum->removePhoto(lostPhoto);
    trip->removeAlbum(lostAlbum);
    const auto newPhoto = addPhoto(keptAlbum, "New");
    // This one file is enough to make an album folder on the card that the run has to find through
    // the frame's file list and delete.
    frame.setCardFile({}, gxframe::photoBasePath(trip->uuid(), "STRAY", "P") + ".JPG", "j");
    frame.clearRecords();
    ASSERT_TRUE(synchronise(device, {trip}));
    QStringList deletedAlbums;
    for (const auto& p : frame.received(MODE_DELETE_ALBUM))
        deletedAlbums << QString::fromUtf8(p.data);
    // Both lists are sorted, so the test does not depend on which album is deleted first.
    deletedAlbums.sort();
    QStringList expectedAlbums{gxframe::albumFolderPath(trip->uuid(), lostAlbum->uuid()),
                               gxframe::albumFolderPath(trip->uuid(), "STRAY")};
    expectedAlbums.sort();
    EXPECT_EQ(deletedAlbums, expectedAlbums);
    // Only the photo lost from the kept album is deleted by itself; the photo of the lost album
    // goes with its folder. The path has no extension, and the final card comparison shows that
    // the one request removes both the .INI and the .JPG file.
    ASSERT_EQ(frame.received(MODE_DELETE_FILE).size(), 1u);
    EXPECT_EQ(frame.received(MODE_DELETE_FILE)[0].data,
              gxframe::photoBasePath(trip->uuid(), keptAlbum->uuid(), lostPhoto->uuid()).toUtf8());
    const QString newBase = gxframe::photoBasePath(trip->uuid(), keptAlbum->uuid(), newPhoto->uuid());
    // The records of the channel and of the kept album are already on the card and are not sent
    // again.
    EXPECT_EQ(uploads(frame), QStringList({newBase + ".INI", newBase + ".JPG"}));
    EXPECT_EQ(frame.cardFiles(), expectedCard({trip}));
}

TEST_F(FrameSync, TheReplacingModeDeletesTheFramesOtherChannelsFirst)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto a = addGalleryChannel("A", {1});
    const auto b = addGalleryChannel("B", {1});
    const auto c = addGalleryChannel("C", {1});
    const auto d = addGalleryChannel("D", {1});
    ASSERT_TRUE(synchronise(device, {a, b, c}));
    // The replacing run chooses its deletions from this list, so it must name all three channels
    // first. B is then kept, A and C are deleted, and D is new.
    ASSERT_TRUE(advanceUntil([&] { return device->existedChannels().array() && device->existedChannels().array()->size() == 3; }));

    frame.clearRecords();
    m_log.clear();
    ASSERT_TRUE(synchronise(device, {b, d}, true));
    QStringList deleted;
    for (const auto& p : frame.received(MODE_DELETE_CHANNEL))
        deleted << QString::fromUtf8(p.data);
    QStringList expected{a->uuid(), c->uuid()};
    expected.sort();
    deleted.sort();
    EXPECT_EQ(deleted, expected);
    // Deleted before anything was sent.
    const auto all = frame.received();
    const auto firstUpload = std::find_if(all.begin(), all.end(), [](const framesim::Packet& p) {
        return p.head.mode == MODE_SET_FILE_SYNC && p.head.type == 0;
    });
    const auto lastDeletion = std::find_if(all.rbegin(), all.rend(), [](const framesim::Packet& p) {
        return p.head.mode == MODE_DELETE_CHANNEL;
    });
    // base() of a reverse iterator points one past its element, which the + 1 on the other side
    // evens out. With the last deletion at index 1 and the first upload at index 5, this compares
    // 2 with 6; an upload at index 0 would give 2 and 1 and fail.
    EXPECT_LT(std::distance(all.begin(), lastDeletion.base()), std::distance(all.begin(), firstUpload) + 1);
    EXPECT_EQ(frame.cardFiles(), expectedCard({b, d}));
    EXPECT_EQ(syncMessages(), QStringList({text("SyncCompleted")}));
}

TEST_F(FrameSync, AStoppedRunEndsUnfinishedAndTheNextRunCompletesWithoutDuplicates)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto trip = addGalleryChannel("Trip", {3, 2});
    // The stop falls within the announcement of photo 3, so that photo is still in the list of
    // announced ones, while 4 and 5 are not. A stop asked for by the host gives no message.
    onPhoto(3, [&] { device->stopSync(); });
    ASSERT_TRUE(synchronise(device, {trip}));
    EXPECT_EQ(announced("current"), (std::vector<int64_t>{1, 2, 3}));
    expectEndedUnfinished(frame, {});
    EXPECT_EQ(device->status(), GXDevice::Connected);

    // Without this the second run would stop at its own photo 3.
    m_photoObserver.reset();
    m_log.clear();
    // The frame's records are not cleared between the runs, so the later list covers both, and a
    // count of 1 means that the second run did not send the picture again. Only pictures are
    // checked this way, not the .INI records.
    const QStringList before = uploads(frame);
    ASSERT_TRUE(synchronise(device, {trip}));
    EXPECT_EQ(syncMessages(), QStringList({text("SyncCompleted")}));
    const framesim::CardFiles card = frame.cardFiles();
    EXPECT_EQ(card, expectedCard({trip}));
    for (const auto& [path, bytes] : card)
        EXPECT_FALSE(bytes.isEmpty()) << path.toStdString();
    // Photos the first run sent went once only.
    QStringList all = uploads(frame);
    for (const QString& path : before) {
        if (path.endsWith(".JPG")) {
            EXPECT_EQ(all.count(path), 1) << path.toStdString();
        }
    }
}

TEST_F(FrameSync, APausedFrameHoldsTheNextPhotoUntilItResumes)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto trip = addGalleryChannel("Trip", {4});
    // The pause arrives while photo 2 is being announced, so 2 is the last number seen even after
    // four paused notices; photo 3 has to wait.
    ASSERT_TRUE(runUntilPaused(frame, device, trip, 2, 4));
    EXPECT_EQ(announced("current"), (std::vector<int64_t>{1, 2}));
    m_photoObserver.reset();
    frame.sendTransferControl(1, 'p');
    // Waits until the device has taken in the resume before transferEnds() moves the clock on.
    ASSERT_TRUE(eventually([&] { return !device->shouldPauseSync(); }));
    ASSERT_TRUE(transferEnds(device));
    EXPECT_EQ(announced("current"), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(syncMessages(), QStringList({text("SyncCompleted")}));
    EXPECT_EQ(frame.cardFiles(), expectedCard({trip}));
}

TEST_F(FrameSync, AStopWhileThePauseHoldsCancelsTheRun)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    ASSERT_TRUE(runUntilPaused(frame, device, addGalleryChannel("Trip", {3}), 1, 2));
    frame.sendTransferControl(1, 'y');
    ASSERT_TRUE(transferEnds(device));
    EXPECT_EQ(announced("current"), (std::vector<int64_t>{1}));
    // A cancel that comes from the frame has its own message, unlike stopSync() on the host, which
    // ends a run without any.
    expectEndedUnfinished(frame, {"Sync operation has been canceled."});
}

TEST_F(FrameSync, ARefusedFileEndsTheRunWithTheFramesReason)
{
    struct Case {
        int refusal;
        int refusedUpload; // 0-based among the run's uploads
        const char* messageKey; // nullptr: "Network Error"
    };
    // The upload indexes stand for the channel record (0), the album record (1), the first photo's
    // .INI (2) and its .JPG (3). The same refusal gives a different message for the channel record
    // than for a photo's record, which is why kConfirmSaveFailed appears twice.
    const Case cases[] = {
        {kConfirmSaveFailed, 0, "SyncCouldNotSaveTheFiles1"}, {kConfirmSaveFailed, 2, "SyncCouldNotSaveTheFiles2"},
        {kConfirmCardFull, 1, "SyncDiskFull"},                {kConfirmSavingFailed, 3, "SyncSaveFailed"},
        {kConfirmRefused, 3, nullptr},
    };
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusedUpload);
        // A new channel for each case has new ids, so nothing left on the card by an earlier case
        // can shorten the list of uploads. Its second photo would show up in the uploads if the
        // run went on after a refusal.
        const auto trip = addGalleryChannel("Trip", {2});
        const auto album = trip->albums()[0];
        const QStringList order{
            gxframe::channelRecordPath(trip->uuid()), gxframe::albumRecordPath(trip->uuid(), album->uuid()),
            gxframe::photoBasePath(trip->uuid(), album->uuid(), album->photos()[0]->uuid()) + ".INI",
            gxframe::photoBasePath(trip->uuid(), album->uuid(), album->photos()[0]->uuid()) + ".JPG"};
        framesim::Settings settings = frame.settings();
        // Assigning the whole list also drops the refusal of the case before.
        settings.refusedFiles = {{order[c.refusedUpload], c.refusal}};
        frame.setSettings(settings);
        frame.clearRecords();
        m_log.clear();
        ASSERT_TRUE(synchronise(device, {trip}));
        // The refused file was itself received, so it counts: a refusal at index 2 leaves 3
        // uploads.
        EXPECT_EQ(uploads(frame), order.mid(0, c.refusedUpload + 1));
        expectEndedUnfinished(frame, {c.messageKey ? text(c.messageKey) : QString("Network Error")});
    }
}

TEST_F(FrameSync, AnUnreadablePhotoSendsNothingAndTheRunIsNotCompleted)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto trip = addGalleryChannel("Trip", {3});
    const auto album = trip->albums()[0];
    const auto broken = album->photos()[1];
    // Only the file goes; the album still lists the photo, so the run reaches it and fails to read
    // it.
    ASSERT_TRUE(QFile::remove(broken->path()));
    ASSERT_TRUE(synchronise(device, {trip}));
    for (const auto& [path, bytes] : frame.cardFiles())
        EXPECT_FALSE(path.contains(broken->uuid())) << path.toStdString();
    // The channel record and the album record, plus two files for each of the two readable photos:
    // 2 + 4 = 6. Neither file of the broken photo is there, so its record is not sent ahead of a
    // picture that cannot follow.
    EXPECT_EQ(frame.cardFiles().size(), 2u + 2u * 2u);
    EXPECT_EQ(announced("current"), (std::vector<int64_t>{1, 2, 3}));
    // One unreadable photo does not end the run early, as photo 3 is still announced, but the
    // result is unfinished and the message carries the number of failures, here 1.
    expectEndedUnfinished(frame, {text("SyncPhotosFailed").arg(1)});
}

TEST_F(FrameSync, AFrameThatDoesNotAnswerTheStartGetsTheUnfinishedResult)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    framesim::Reaction noAnswer;
    noAnswer.answer = false;
    frame.script(MODE_START_SYNC, noAnswer);
    device->syncToDevice({addGalleryChannel("Trip", {1})}, false);
    ASSERT_TRUE(advanceUntil([&] { return !device->transferRunning(); }, 40));
    // A run counts as started only after the frame has answered, so neither the start nor the
    // finish is announced, although the frame still gets the unfinished result. That is why
    // expectEndedUnfinished() does not fit here.
    EXPECT_EQ(m_log.count("DeviceSyncStarted"), 0);
    EXPECT_EQ(m_log.count("DeviceSyncFinished"), 0);
    EXPECT_EQ(notCompletedResults(frame), 1);
    EXPECT_EQ(device->status(), GXDevice::Connected);
    EXPECT_TRUE(uploads(frame).isEmpty());
}

TEST_F(FrameSync, ADeletionAnswerThatNeverComesEndsByItsDeadline)
{
    // Set before the device connects. The deadline of 20 seconds lies well within the 40 the test
    // allows, so the run has to end by the deadline itself.
    m_options.deletionAnswerWait = pw::seconds(20);
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    ASSERT_TRUE(startReplacingWithSilentDeletions(frame, device));
    ASSERT_TRUE(advanceUntil([&] { return !device->transferRunning(); }, 40));
    // Only A is deleted, as B is among the chosen channels, so one deletion has failed.
    expectEndedUnfinished(frame, {text("SyncDeletionsFailed").arg(1)});
}

TEST_F(FrameSync, ALinkLostDuringARunEndsItAndNothingGoesOverTheNextLink)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto trip = addGalleryChannel("Trip", {2});
    framesim::Reaction noAnswer;
    noAnswer.answer = false;
    // Leaving the file list unanswered holds the run at a known point, after its start and before
    // its first upload, so the link can be cut there.
    frame.script(MODE_GET_FILELIST, noAnswer);
    device->syncToDevice({trip}, false);
    ASSERT_TRUE(advanceUntil([&] { return !frame.received(MODE_GET_FILELIST).empty(); }));
    frame.closeLinks();
    ASSERT_TRUE(advanceUntil([&] { return !device->transferRunning(); }, 20));
    EXPECT_EQ(syncMessages(), QStringList({"Network Error"}));
    expectFinishedOnce(0);
    EXPECT_TRUE(uploads(frame).isEmpty());
    // Neither result may reach the frame, as there is no link left to carry one; the sum is zero
    // only if both counts are.
    EXPECT_EQ(notCompletedResults(frame) + completedResults(frame), 0);
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
}

TEST_F(FrameSync, ChannelsAreDeletedOneByOneAndADeletionRunsAlone)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    const auto a = addGalleryChannel("A", {1});
    const auto b = addGalleryChannel("B", {1});
    const auto c = addGalleryChannel("C", {1});
    ASSERT_TRUE(synchronise(device, {a, b, c}));
    ASSERT_TRUE(advanceUntil([&] { return device->existedChannels().array() && device->existedChannels().array()->size() == 3; }));
    // deleteFromDevice() takes entries of the device's own channel list, not gallery channels, so
    // the two to delete are picked from that list by id.
    pw::Array chosen;
    for (const pw::Value& entry : *device->existedChannels().array())
        if (entry.stringForKey("id") != b->uuid())
            chosen.push_back(entry);
    m_log.clear();
    frame.clearRecords();

    // A sync holds the frame: a deletion asked for meanwhile does nothing.
    framesim::Reaction slowAnswer;
    slowAnswer.answer = false;
    frame.script(MODE_START_SYNC, slowAnswer);
    device->syncToDevice({b}, false);
    // The start request must have reached the frame before the next calls, so that they meet a run
    // already under way.
    ASSERT_TRUE(frame.waitForPacket(MODE_START_SYNC));
    device->deleteFromDevice(chosen);
    device->syncToDevice({b}, false);
    ASSERT_TRUE(transferEnds(device, 40));
    // One start request means that the second syncToDevice() was dropped, not queued until the
    // first run ended.
    EXPECT_EQ(frame.received(MODE_START_SYNC).size(), 1u);

    m_log.clear();
    device->deleteFromDevice(chosen);
    ASSERT_TRUE(transferEnds(device));
    EXPECT_EQ(device->syncType(), 1);
    const auto deleting = m_log.notices("DeviceDeleteChannel");
    ASSERT_EQ(deleting.size(), 2u);
    // Deletions are announced in the order of the given list, each with its whole entry.
    EXPECT_EQ(pw::Value(deleting[0].userInfo), chosen[0]);
    EXPECT_EQ(frame.cardFiles(), expectedCard({b}));
    EXPECT_TRUE(syncMessages().isEmpty());
    expectFinishedOnce(1);
    // The records still include the synchronisation whose start went unanswered, but that run sent
    // no completed result, so the single one belongs to the deletion.
    EXPECT_EQ(completedResults(frame), 1);

    // A deletion the frame reports as failed is not a completed run.
    framesim::Settings settings = frame.settings();
    // The frame now answers, but with a failure, which counts as one failed deletion just as a
    // missing answer does.
    settings.deleteChannelResult = 5;
    frame.setSettings(settings);
    m_log.clear();
    frame.clearRecords();
    device->deleteFromDevice({chosen[0]});
    ASSERT_TRUE(transferEnds(device));
    EXPECT_EQ(syncMessages(), QStringList({text("SyncDeletionsFailed").arg(1)}));
    EXPECT_EQ(notCompletedResults(frame), 1);
}

TEST_F(FrameSync, AStopDuringTheDeletionsEndsTheirWaitAtOnce)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    ASSERT_TRUE(startReplacingWithSilentDeletions(frame, device));
    // Waits for the deletion request to arrive, so that the stop hits the wait for its answer and
    // not an earlier step.
    ASSERT_TRUE(advanceUntil([&] { return !frame.received(MODE_DELETE_CHANNEL).empty(); }));
    device->stopSync();
    // Well before the deletion's deadline.
    ASSERT_TRUE(advanceUntil([&] { return !device->transferRunning(); }, 5));
    // No file list is asked for, so the run did not move on from the deletions to the transfer of
    // B. The empty message list also shows that a stopped deletion is not reported as a failed
    // one.
    EXPECT_TRUE(frame.received(MODE_GET_FILELIST).empty());
    expectEndedUnfinished(frame, {});
}

TEST_F(FrameSync, NoChosenChannelStillMakesACompleteRun)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    ASSERT_TRUE(synchronise(device, {}));
    EXPECT_EQ(m_log.count("DeviceSyncStarted"), 1);
    // With no channel there is nothing to compare with the card, so no file list is requested, yet
    // the run still starts, reports completion to the frame and finishes once.
    EXPECT_TRUE(frame.received(MODE_GET_FILELIST).empty());
    EXPECT_EQ(completedResults(frame), 1);
    EXPECT_EQ(syncMessages(), QStringList({text("SyncCompleted")}));
    EXPECT_TRUE(frame.waitForPacket(MODE_GET_CHANNEL_INFO, 2));
    expectFinishedOnce(0);
}
