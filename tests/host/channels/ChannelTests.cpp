#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXLocalizableAlbum.h"
#include "plugins/GXPictroveManager.h"

#include "FakeSource.h"
#include "doubles/ManualClock.h"
#include "support/TestSupport.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Resetting on both sides keeps one test's albums, gate or delay from reaching the next, including
// tests outside this fixture that use the same source.
class Channel : public ::testing::Test {
protected:
    void SetUp() override { FakeSource::shared()->reset(); }
    void TearDown() override { FakeSource::shared()->reset(); }

    static GXAlbum::Ptr album(const QString& id, const QString& title)
    {
        GXAlbum::Ptr a = GXAlbum::album();
        a->setAlbumID(id);
        a->setTitle(title);
        return a;
    }
};

// Counts the "ChannelModified" notices of one channel.
struct ModifiedCounter {
    // Observes only notices sent by this channel. The callback holds the address of this object,
    // so a counter must stay where it was created; the atomic member already rules out copying.
    explicit ModifiedCounter(const GXChannel::Ptr& channel)
        : handle(pw::NotificationCenter::defaultCenter(),
                 pw::NotificationCenter::defaultCenter().addObserver(
                     QString::fromLatin1(GXChannel::kChannelModified), channel.get(),
                     [this](const pw::Notification&) { ++count; }))
    {
    }
    // Declared before the handle, so it is ready before the first notice can arrive and is
    // destroyed after the handle.
    std::atomic<int> count{0};
    pw::ObserverHandle handle;
};

// Writes a channel record with only some of its keys, as older files may hold.
class PartialChannelRecord : public pw::KeyedArchivable {
public:
    explicit PartialChannelRecord(GXChannelInfo::Ptr info) : m_info(std::move(info)) {}
    // Borrows the real class's archive name, so that the record is decoded as a channel.
    QString archiveClassName() const override { return QStringLiteral("GXChannel"); }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override
    {
        // "checked" and the play date are left out on purpose. The info is passed as a bare
        // pointer, so m_info has to keep it alive during encoding.
        coder.encodeObject(QStringLiteral("info"), m_info.get());
        // Any number but zero will do: it shows that the counter was read and not left at its
        // default.
        coder.encodeInteger(QStringLiteral("counter"), 4);
    }

private:
    GXChannelInfo::Ptr m_info;
};

} // namespace

TEST_F(Channel, TheFirstRefreshFetchesAndAnotherWithinThirtySecondsOfItsEndDoesNot)
{
    auto clock = std::make_shared<pw::ManualClock>();
    GXHostServices services = fakeServices();
    // Has to happen before the channel is created, since the services are handed over there.
    services.clock = clock;
    FakeSource::shared()->setAlbums({album(QStringLiteral("a1"), QStringLiteral("First"))});
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("News")), services);

    channel->loadAlbumsAndWaitUntilDone(false);
    // The call above does not wait, so the clock is run until the fetch is done. No time has been
    // advanced, so the thirty seconds count from here.
    clock->runUntilIdle();
    ASSERT_EQ(FakeSource::shared()->albumCalls(), 1);
    ASSERT_EQ(channel->albums().size(), 1u);
    EXPECT_EQ(channel->albums()[0]->albumID(), QStringLiteral("a1"));

    // Exactly 30.0 seconds after the end still counts as within the limit, so no second fetch may
    // start.
    clock->advance(30.0);
    channel->loadAlbumsAndWaitUntilDone(true); // returns at once, also when asked to wait
    EXPECT_FALSE(channel->isUpdating());
    EXPECT_EQ(FakeSource::shared()->albumCalls(), 1);

    // Brings the total to 30.01 seconds, just past the limit, and the call count goes from 1 to 2.
    clock->advance(0.01);
    channel->loadAlbumsAndWaitUntilDone(true);
    EXPECT_EQ(FakeSource::shared()->albumCalls(), 2);
    EXPECT_FALSE(channel->isUpdating());
}

TEST_F(Channel, WhileAFetchRunsAlbumsIsTheLoadingPlaceholder)
{
    FakeSource::shared()->setAlbums({album(QStringLiteral("a1"), QStringLiteral("First"))});
    // Closed before the refresh, so the fetch is held inside the source and the loading state can
    // be examined without a race.
    FakeSource::shared()->closeGate();
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("News")), fakeServices());

    channel->loadAlbumsAndWaitUntilDone(false);
    // Makes sure the fetch has reached the source before the state is checked.
    ASSERT_TRUE(FakeSource::shared()->waitForCalls(1));
    EXPECT_TRUE(channel->isUpdating());
    const GXChannel::Albums shown = channel->albums();
    ASSERT_EQ(shown.size(), 1u);
    // Compares pointers: the placeholder is one shared object, not a new album for each channel.
    EXPECT_EQ(shown[0], GXChannel::loadingAlbum());
    EXPECT_EQ(shown[0]->albumID(), QStringLiteral("#LOADING#"));
    EXPECT_EQ(shown[0]->title(), pw::Bundle::mainBundle().localizedString(QStringLiteral("Loading")));
    // The placeholder can be found by its ID while it is shown, yet containsAlbum does not count
    // it as one of the channel's albums.
    EXPECT_EQ(channel->findAlbumByAlbumID(QStringLiteral("#LOADING#")), GXChannel::loadingAlbum());
    EXPECT_FALSE(channel->containsAlbum(GXChannel::loadingAlbum()));

    FakeSource::shared()->openGate();
    // Joins the running fetch, or returns at once if it has just ended; the new albums are there
    // in both cases.
    channel->loadAlbumsAndWaitUntilDone(true);
    EXPECT_FALSE(channel->isUpdating());
    ASSERT_EQ(channel->albums().size(), 1u);
    EXPECT_EQ(channel->albums()[0]->albumID(), QStringLiteral("a1"));
    EXPECT_TRUE(channel->containsAlbum(channel->albums()[0]));
    EXPECT_FALSE(channel->containsAlbum(album(QStringLiteral("a1"), QStringLiteral("First")))); // identity, not value
}

TEST_F(Channel, ARefreshAskedForWhileAFetchRunsJoinsItInsteadOfStartingAnother)
{
    auto clock = std::make_shared<pw::ManualClock>();
    GXHostServices services = fakeServices();
    services.clock = clock;
    FakeSource::shared()->setAlbums({album(QStringLiteral("a1"), QStringLiteral("First"))});
    // The answer takes 5.0 seconds of manual time, so the test decides when the fetch ends.
    FakeSource::shared()->setAlbumDelay(clock, 5.0);
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("News")), services);
    ModifiedCounter modified(channel);

    channel->loadAlbumsAndWaitUntilDone(false);
    std::atomic<bool> joinedReturned{false};
    // The joiner waits on the clock; it counts for the clock from its start.
    pw::Clock::Activity activity = clock->beginActivity();
    // The activity is begun before the thread exists and moved into it, so there is no moment at
    // which the clock does not know of the joiner. It ends only after joinedReturned is set.
    std::thread joiner([&, activity = std::move(activity)]() mutable {
        activity.adopt();
        channel->loadAlbumsAndWaitUntilDone(true);
        joinedReturned = true;
        activity.end();
    });
    // A call that does not wait must join as well: three calls in all, one fetch.
    channel->loadAlbumsAndWaitUntilDone(false);
    // 4.9 seconds is just short of the 5.0 second delay; the 0.2 added later makes 5.1 and lets
    // the fetch end.
    clock->advance(4.9);
    EXPECT_FALSE(joinedReturned.load()); // it waits for the running fetch
    EXPECT_TRUE(channel->isUpdating());

    clock->advance(0.2);
    // Joined before the flag is read, so the result does not depend on how fast the thread wakes
    // up.
    joiner.join();
    EXPECT_TRUE(joinedReturned.load());
    EXPECT_EQ(FakeSource::shared()->albumCalls(), 1);
    EXPECT_FALSE(channel->isUpdating());
    EXPECT_EQ(channel->albums()[0]->albumID(), QStringLiteral("a1"));
    EXPECT_EQ(modified.count.load(), 2); // one start, one end
}

TEST_F(Channel, NoAnswerGivesTheSingleUntitledAlbum)
{
    GXChannelInfo::Ptr unknownSource = fakeChannelInfo(QStringLiteral("Lost"));
    unknownSource->setPictroveUUID(QStringLiteral("not loaded"));
    // Three ways to end up without albums: the source has none to give, no loaded source has the
    // UUID, or there is no info to name one. Each must finish the waiting call and show one album
    // instead of an empty list.
    const struct {
        const char* name;
        GXChannel::Ptr channel;
    } cases[] = {
        {"empty answer", GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("Empty")), fakeServices())},
        {"source not loaded", GXChannel::channelWithChannelInfo(unknownSource, fakeServices())},
        {"no channel info", GXChannel::channel(fakeServices())},
    };
    for (const auto& c : cases) {
        c.channel->loadAlbumsAndWaitUntilDone(true);
        const GXChannel::Albums albums = c.channel->albums();
        ASSERT_EQ(albums.size(), 1u) << c.name;
        EXPECT_EQ(albums[0]->title(), QStringLiteral("Untitled")) << c.name;
        EXPECT_EQ(albums[0]->albumID(), QStringLiteral("untitled")) << c.name;
        EXPECT_FALSE(albums[0]->userInfo().has_value()) << c.name;
    }
}

TEST_F(Channel, ChannelModifiedIsPostedWhenAFetchStartsAndWhenItEnds)
{
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("News")), fakeServices());
    // Must exist before the refresh, or the notice for its start would be missed.
    ModifiedCounter modified(channel);
    channel->loadAlbumsAndWaitUntilDone(true);
    EXPECT_EQ(modified.count.load(), 2);
}

TEST_F(Channel, AnImportedChannelGetsANewUUIDAndKeepsEverythingElse)
{
    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("Imported"));
    info->setDescription(QStringLiteral("about it"));
    info->setUrl(QUrl(QStringLiteral("https://example.org/feed")));
    info->setUuid(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const pw::Value exported = GXChannel::channelWithChannelInfo(info, fakeServices())->exportDictionary();
    // The export holds the info and nothing else: counter, checked state and albums do not travel.
    EXPECT_EQ(exported, pw::Value(pw::Dictionary{{"channelInfo", info->exportDictionary()}}));

    // Unlike decoding an archive, this gives the channel a new UUID and starts a refresh by
    // itself.
    GXChannel::Ptr channel = GXChannel::channelFromDictionary(exported, fakeServices());
    ASSERT_TRUE(channel);
    EXPECT_NE(channel->uuid(), info->uuid());
    // 32 hex digits and 4 hyphens, so the UUID is written without braces.
    EXPECT_EQ(channel->uuid().size(), 36);
    EXPECT_EQ(channel->title(), QStringLiteral("Imported"));
    EXPECT_EQ(channel->channelDescription(), QStringLiteral("about it"));
    EXPECT_EQ(channel->pictroveUUID(), QString::fromLatin1(FakeSource::kUUID));
    EXPECT_EQ(channel->channelInfo()->userInfo(), info->userInfo());
    EXPECT_EQ(channel->url(), info->url());
    channel->loadAlbumsAndWaitUntilDone(true); // joins the refresh the import started
    EXPECT_EQ(FakeSource::shared()->albumCalls(), 1);
}

TEST_F(Channel, AnImportRecordThatDoesNotFitGivesNoChannel)
{
    // The record fails one level deeper each time: not a dictionary, no "channelInfo", then a
    // "channelInfo" that is a string or an array.
    const pw::Value cases[] = {
        pw::Value("not a dictionary"),
        pw::Value(pw::Dictionary{}),
        pw::Value(pw::Dictionary{{"channelInfo", "a string"}}),
        pw::Value(pw::Dictionary{{"channelInfo", pw::Array{pw::Value("title")}}}),
    };
    for (const pw::Value& record : cases)
        EXPECT_FALSE(GXChannel::channelFromDictionary(record, fakeServices())) << qPrintable(record.debugString());
}

TEST_F(Channel, TheArchiveRecordKeepsInfoAndBookkeepingButNoAlbums)
{
    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("Kept"));
    info->setUuid(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    info->setUrl(QUrl(QStringLiteral("file:///home/someone/Pictures")));
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(info, fakeServices());
    channel->increaseCounter();
    channel->increaseCounter();
    // A new channel is checked, so only false can show that the state was really archived.
    channel->setChecked(false);
    // Gives the channel an album that has to be missing after decoding.
    channel->setAlbums({album(QStringLiteral("x"), QStringLiteral("X"))});

    // The manager and its folder are temporaries that are gone after this statement; the decoded
    // channels are used without them.
    const auto decoded = GXChannelManager(fakeServices(), pw::test::TempDir().path()).unarchiveChannels(GXChannelManager::archiveChannels({channel}));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1u);
    const GXChannel::Ptr& back = decoded->front();
    EXPECT_EQ(back->counter(), 2);
    EXPECT_FALSE(back->checked());
    // Compared in whole seconds, so a difference in the milliseconds alone does not matter.
    EXPECT_EQ(back->lastPlayDate().toMSecsSinceEpoch() / 1000, channel->lastPlayDate().toMSecsSinceEpoch() / 1000);
    EXPECT_EQ(back->favoriteDegree(), 0);
    // Really empty, without even the "untitled" album, because decoding starts no refresh.
    EXPECT_TRUE(back->albums().empty());
    EXPECT_FALSE(back->isUpdating());
    // Archiving keeps the UUID, whereas an import replaces it.
    EXPECT_EQ(back->uuid(), info->uuid());
    EXPECT_EQ(back->title(), info->title());
    EXPECT_EQ(back->pictroveUUID(), info->pictroveUUID());
    EXPECT_EQ(back->channelInfo()->userInfo(), info->userInfo());
    EXPECT_EQ(back->url(), info->url());
}

TEST_F(Channel, ARecordWithoutCheckedIsUncheckedWhileANewChannelIsChecked)
{
    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("Old"));
    PartialChannelRecord record(info);
    const auto decoded = GXChannelManager(fakeServices(), pw::test::TempDir().path()).unarchiveChannels(pw::KeyedArchiver::archivedDataWithObjects({&record}));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1u);
    // The two defaults differ: a missing key reads as unchecked, while a newly made channel starts
    // checked. Using one default for both would change how old files load.
    EXPECT_FALSE(decoded->front()->checked());
    EXPECT_EQ(decoded->front()->counter(), 4);
    EXPECT_FALSE(decoded->front()->lastPlayDate().isValid());
    EXPECT_TRUE(GXChannel::channelWithChannelInfo(info, fakeServices())->checked());
}

TEST_F(Channel, ValueForKeyAnswersTheSortKeys)
{
    GXChannel::Ptr fed = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("Fed")), fakeServices());
    GXChannelInfo::Ptr lostInfo = fakeChannelInfo(QStringLiteral("Lost"));
    lostInfo->setPictroveUUID(QStringLiteral("not loaded"));
    GXChannel::Ptr lost = GXChannel::channelWithChannelInfo(lostInfo, fakeServices());

    EXPECT_EQ(fed->valueForKey(QStringLiteral("title")), pw::Value("Fed"));
    EXPECT_EQ(fed->valueForKey(QStringLiteral("pictroveName")), pw::Value("Fake Source"));
    // A source that is not loaded gives a null value, just as an unknown key does, so code that
    // sorts by these keys has to cope with null.
    EXPECT_TRUE(lost->valueForKey(QStringLiteral("pictroveName")).isNull());
    EXPECT_TRUE(fed->valueForKey(QStringLiteral("noSuchKey")).isNull());
    EXPECT_EQ(fed->pictrove(), FakeSource::shared());
    EXPECT_FALSE(lost->pictrove());
}

TEST_F(Channel, CountingPlaysSetsTheCounterAndTheDateOfTheLastCall)
{
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("Counted")), fakeServices());
    EXPECT_EQ(channel->counter(), 0);
    EXPECT_FALSE(channel->lastPlayDate().isValid());
    channel->increaseCounter();
    // Taken between the two calls, so a date at or after it can only come from the second one.
    // Equality is allowed because both may fall in the same millisecond.
    const QDateTime beforeSecond = QDateTime::currentDateTimeUtc();
    channel->increaseCounter();
    EXPECT_EQ(channel->counter(), 2);
    EXPECT_GE(channel->lastPlayDate(), beforeSecond);
    channel->resetCounter();
    EXPECT_EQ(channel->counter(), 0);
    // Resetting clears the count but keeps the date of the last play.
    EXPECT_TRUE(channel->lastPlayDate().isValid());
}

TEST_F(Channel, TheTitleIsTheInfosTitle)
{
    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("Before"));
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(info, fakeServices());
    channel->setTitle(QStringLiteral("After"));
    // The channel writes through to the info object it was given, so everyone holding that info
    // sees the new title.
    EXPECT_EQ(info->title(), QStringLiteral("After"));
    EXPECT_EQ(channel->title(), QStringLiteral("After"));
}
