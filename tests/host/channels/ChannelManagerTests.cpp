/*
 * Checks how GXChannelManager keeps channels and groups in memory and in two files, channels.data
 * and playlist.data, through loading, changing, saving, importing and exporting. The fixture holds
 * a ScopedHome whose data folder the managers work in, and resets the shared FakeSource before and
 * after a test, because its call counts and delays outlive one test. Many tests change one manager
 * and then build a second on the same folder, so what the second shows has passed through the
 * files. Others first write hand-made or damaged bytes there and look at what a manager makes of
 * them. Where album refreshes are started, the tests join them or drive a ManualClock until the
 * fetches have ended.
 */
#include "channels/GXChannelManager.h"

#include "support/ChannelsTestSupport.h"
#include "FakeSource.h"
#include "doubles/ManualClock.h"
#include "services/GXBackgroundJobs.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <future>
#include <mutex>
#include <thread>

using channelstest::asideFiles;
using channelstest::LogCapture;
using channelstest::seedFolder;
using pw::test::readFile;
using pw::test::ScopedHome;
using pw::test::writeFile;

namespace {

// Looked up by key rather than written out, so the expectations hold for whatever text the bundle
// gives for it.
QString allChannelsTitle()
{
    return pw::Bundle::mainBundle().localizedString(QStringLiteral("AllChannels"));
}

// Keeps order and repeats, so comparing the result checks the order of the channels and not just
// which ones are there.
QStringList uuidsOf(const GXPlaylist::Channels& channels)
{
    QStringList out;
    for (const auto& channel : channels)
        out.append(channel->uuid());
    return out;
}

QStringList titlesOf(const GXPlaylist::Channels& channels)
{
    QStringList out;
    for (const auto& channel : channels)
        out.append(channel->title());
    return out;
}

// Records the names of the notices posted with a given object.
struct NoticeLog {
    // The empty name takes in notices of every name, so only the object filters. The callback
    // captures this, so a log has to stay where it was built; the mutex member already rules out
    // copying and moving.
    explicit NoticeLog(const void* object)
        : handle(pw::NotificationCenter::defaultCenter(),
                 pw::NotificationCenter::defaultCenter().addObserver(QString(), object,
                                                                     [this](const pw::Notification& n) {
                                                                         // Notices may be posted from a thread other than the
                                                                         // one reading the log, so both sides take the lock.
                                                                         std::lock_guard lock(mutex);
                                                                         names.append(n.name);
                                                                     }))
    {
    }
    // Copies the names under the lock and does not clear them: a second call gives the earlier
    // names again, followed by the newer ones.
    QStringList taken()
    {
        std::lock_guard lock(mutex);
        return names;
    }
    std::mutex mutex;
    QStringList names;
    // Declared last on purpose of order: members are built top down and destroyed bottom up, so
    // the observer is added once the mutex and the list exist, and its handle goes before they do.
    pw::ObserverHandle handle;
};

// A playlist record written by hand, as a file from elsewhere may hold it.
class PlaylistRecord : public pw::KeyedArchivable {
public:
    // Takes channels as bare UUID strings, so a test can name one twice or name one that does not
    // exist, which a group filled with channel objects could not express.
    PlaylistRecord(QString title, QStringList channels, QString uuid)
        : m_title(std::move(title)), m_channels(std::move(channels)), m_uuid(std::move(uuid))
    {
    }
    // The class name put in the archive. It makes the decoder see a playlist record in
    // playlist.data, and a record of the wrong class when the same object is put in channels.data.
    QString archiveClassName() const override { return QStringLiteral("GXPlaylist"); }
    // The three keys are the ones ThePlaylistFileHasTheKeyedArchiveLayout finds in a file written
    // by the manager. A key spelled differently here would be missing for the reader.
    void encodeWithCoder(pw::KeyedArchiver& coder) const override
    {
        coder.encodeString(QStringLiteral("title"), m_title);
        coder.encodeStrings(QStringLiteral("channels"), m_channels);
        coder.encodeString(QStringLiteral("uuid"), m_uuid);
    }

private:
    QString m_title;
    QStringList m_channels;
    QString m_uuid;
};

// Export records of `count` channels of the fake source, "C0", "C1"...
pw::Array exportedChannels(int count)
{
    pw::Array channels;
    for (int i = 0; i < count; ++i)
        channels.push_back(GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("C%1").arg(i)), fakeServices())
                               ->exportDictionary());
    return channels;
}

// googletest builds a new fixture object for each test, so the home is new each time, while the
// FakeSource is one shared object and has to be reset by hand. The home is a member and therefore
// still exists while TearDown runs.
class ChannelManager : public ::testing::Test {
protected:
    void SetUp() override { FakeSource::shared()->reset(); }
    void TearDown() override { FakeSource::shared()->reset(); }

    QString channelFile() const { return home.dataFolder() + QStringLiteral("/channels.data"); }
    QString playlistFile() const { return home.dataFolder() + QStringLiteral("/playlist.data"); }

    // Decodes the file into new channel objects, so compare UUIDs, titles or counters of the
    // result, never pointers. The temporary manager also loads the folder as it is built, before
    // the file is read for decoding, so a file that cannot be decoded has been set aside by then.
    std::optional<GXChannelManager::Channels> channelsOnDisk() const
    {
        return GXChannelManager(fakeServices(), home.dataFolder()).unarchiveChannels(readFile(channelFile()));
    }

    // The fake info carries no UUID, which is what makes the manager create a channel; an info
    // with a UUID would mean an update of a known channel instead.
    GXChannel::Ptr addNew(GXChannelManager& manager, const QString& title)
    {
        return manager.addChannelByChannelInfo(fakeChannelInfo(title));
    }

    // The group is filled before the manager gets it, so adding it is a single change with the
    // members in place. The returned group may bear another title than the one asked for, since
    // addPlaylist makes titles unique by default.
    GXPlaylist::Ptr addGroup(GXChannelManager& manager, const QString& title, const GXPlaylist::Channels& channels)
    {
        GXPlaylist::Ptr group = GXPlaylist::playlist(fakeServices());
        group->setTitle(title);
        for (const auto& channel : channels)
            group->addChannel(channel);
        return manager.addPlaylist(group);
    }

    ScopedHome home;
};

// Follows a Uid, which is an index into "$objects". A value that is no Uid becomes the index ~0,
// far past the end of any array, so that a wrong reference is not mistaken for entry 0, the
// "$null" object. The result refers into the archive, which must outlive it.
const pw::Value& objectAt(const pw::Value& archive, const pw::Value& reference)
{
    return archive["$objects"].at(reference.uid().value_or(pw::Uid{~0ull}).index);
}

// Takes two steps: the object's "$class" reference leads to a class record, and that record holds
// "$classname". A record without the name gives an empty string, which fails the comparisons
// without stopping the test.
QString classNameOf(const pw::Value& archive, const pw::Value& object)
{
    return objectAt(archive, object["$class"]).stringForKey(QStringLiteral("$classname")).value_or(QString());
}

} // namespace

// Absent files are the normal first start: playlist 0 is made in memory, with the fixed UUID "0",
// and counts neither as a group nor as something to be loaded. It is the current playlist until
// another is chosen.
TEST_F(ChannelManager, WithoutFilesThereIsOnlyPlaylistZero)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    const auto playlists = manager.playlists();
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists[0]->uuid(), QStringLiteral("0"));
    EXPECT_EQ(playlists[0]->title(), allChannelsTitle());
    EXPECT_TRUE(playlists[0]->channels().empty());
    EXPECT_EQ(manager.currentPlaylist(), playlists[0]);
    EXPECT_EQ(manager.firstPlaylist(), playlists[0]);
    EXPECT_TRUE(manager.normalPlaylists().empty());
    EXPECT_EQ(manager.findPlaylistByPlaylistUUID(QStringLiteral("0")), playlists[0]);
}

// The seed files must decode as empty lists. Being set aside would also leave the manager empty,
// so the test looks for files set aside and for the log line as well.
TEST_F(ChannelManager, TheShippedDefaultFilesLoadAsNoChannelsAndNoGroups)
{
    for (const QString& name : {QStringLiteral("channels.data"), QStringLiteral("playlist.data")}) {
        const QByteArray seed = readFile(seedFolder() + u'/' + name);
        // Stops on a seed that cannot be read: an empty file is itself undecodable, so going on
        // would report a misleading failure further down.
        ASSERT_FALSE(seed.isEmpty()) << qPrintable(name);
        ASSERT_TRUE(writeFile(home.dataFolder() + u'/' + name, seed));
    }
    // Capturing starts before the manager is built because loading, and any complaint about it,
    // happens in the constructor.
    LogCapture log;
    GXChannelManager manager(fakeServices(), home.dataFolder());
    EXPECT_EQ(manager.playlists().size(), 1u);
    EXPECT_TRUE(manager.firstPlaylist()->channels().empty());
    EXPECT_TRUE(asideFiles(home.dataFolder(), QStringLiteral("channels.data")).isEmpty());
    EXPECT_TRUE(asideFiles(home.dataFolder(), QStringLiteral("playlist.data")).isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("moved aside")));
}

TEST_F(ChannelManager, ChannelsAndGroupsSurviveARestart)
{
    QStringList allUUIDs, tripUUIDs;
    {
        // The inner block destroys this manager before the next one loads. No save is called for:
        // the changing calls write the files themselves, and those after increaseCounter carry the
        // new count with them.
        GXChannelManager manager(fakeServices(), home.dataFolder());
        GXChannel::Ptr a = addNew(manager, QStringLiteral("Alpha"));
        GXChannel::Ptr b = addNew(manager, QStringLiteral("Beta"));
        GXChannel::Ptr c = addNew(manager, QStringLiteral("Gamma"));
        a->increaseCounter();
        manager.setChannelCheckFlag(b, false);
        // The members are given in another order than in playlist 0, so the test can tell a
        // group's own order from the order of all channels.
        addGroup(manager, QStringLiteral("Trips"), {c, a});
        addGroup(manager, QStringLiteral("Empty"), {});
        allUUIDs = uuidsOf(manager.firstPlaylist()->channels());
        tripUUIDs = uuidsOf(manager.normalPlaylists()[0]->channels());
    }
    GXChannelManager again(fakeServices(), home.dataFolder());
    const auto playlists = again.playlists();
    // Playlist 0 and the two groups; a group without channels is saved like any other.
    ASSERT_EQ(playlists.size(), 3u);
    EXPECT_EQ(uuidsOf(playlists[0]->channels()), allUUIDs);
    EXPECT_EQ(titlesOf(playlists[0]->channels()),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    EXPECT_EQ(playlists[1]->title(), QStringLiteral("Trips"));
    EXPECT_EQ(uuidsOf(playlists[1]->channels()), tripUUIDs);
    EXPECT_EQ(playlists[2]->title(), QStringLiteral("Empty"));
    EXPECT_TRUE(playlists[2]->channels().empty());
    // A group holds the very channels of playlist 0.
    EXPECT_EQ(playlists[1]->channels()[1], playlists[0]->channels()[0]);
    EXPECT_EQ(playlists[0]->channels()[0]->counter(), 1);
    EXPECT_FALSE(playlists[0]->channels()[1]->checked());
    EXPECT_EQ(again.currentPlaylist(), playlists[0]);
    // A UUID in text form is 32 hex digits and 4 hyphens, 36 characters.
    EXPECT_EQ(playlists[1]->uuid().size(), 36);
}

// Reads the archive as a plain property list instead of through the unarchiver, so that writer and
// reader cannot agree on a wrong layout unnoticed. The path is "$top" to "root", to the list, to
// the channel record, to its info.
TEST_F(ChannelManager, TheChannelFileHasTheKeyedArchiveLayout)
{
    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("Pinned"));
    // A channel built without a manager has only the UUID its info brings, so the test sets one.
    info->setUuid(QStringLiteral("0F0F0F0F-1E1E-2D2D-3C3C-4B4B4B4B4B4B"));
    info->setUrl(QUrl(QStringLiteral("https://example.org/pinned")));
    GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(info, fakeServices());
    channel->increaseCounter();

    const std::optional<pw::Value> archive = pw::parsePropertyList(GXChannelManager::archiveChannels({channel}));
    ASSERT_TRUE(archive);
    EXPECT_EQ((*archive)["$archiver"], pw::Value("NSKeyedArchiver"));
    EXPECT_EQ((*archive)["$version"], pw::Value(100000));
    // Entry 0 is the null object; a reference to it means that the value is absent, as for the
    // description in the golden archive below.
    EXPECT_EQ((*archive)["$objects"].at(0), pw::Value("$null"));

    const pw::Value& root = objectAt(*archive, (*archive)["$top"]["root"]);
    // Only the prefix is checked: the list may be written as a mutable or an immutable array
    // class, and a reader takes both as a list.
    EXPECT_TRUE(classNameOf(*archive, root).startsWith(QStringLiteral("NS")));
    ASSERT_EQ(root["NS.objects"].array()->size(), 1u);

    const pw::Value& record = objectAt(*archive, root["NS.objects"].at(0));
    EXPECT_EQ(classNameOf(*archive, record), QStringLiteral("GXChannel"));
    // "$classes" runs from the class itself up to its root ancestor, in that order.
    EXPECT_EQ(objectAt(*archive, record["$class"])["$classes"],
              pw::Value(pw::Array{pw::Value("GXChannel"), pw::Value("NSObject")}));
    // Numbers and the flag stand in the record itself, while strings, dates and other objects are
    // references that objectAt has to follow first.
    EXPECT_EQ(record["counter"], pw::Value(1));
    EXPECT_EQ(record["favoriteDegree"], pw::Value(0));
    EXPECT_EQ(record["checked"], pw::Value(true));
    // Only the kind of value is checked here; the golden archive below pins an exact date.
    EXPECT_TRUE(objectAt(*archive, record["lastPlayDate"])["NS.time"].isNumber());

    const pw::Value& infoRecord = objectAt(*archive, record["info"]);
    EXPECT_EQ(classNameOf(*archive, infoRecord), QStringLiteral("GXChannelInfo"));
    EXPECT_EQ(objectAt(*archive, infoRecord["title"]), pw::Value("Pinned"));
    EXPECT_EQ(objectAt(*archive, infoRecord["uuid"]), pw::Value(info->uuid()));
    EXPECT_EQ(objectAt(*archive, infoRecord["pictroveUUID"]), pw::Value(info->pictroveUUID()));
    EXPECT_EQ(objectAt(*archive, infoRecord["userInfo"]), pw::Value(info->userInfo()));
    const pw::Value& url = objectAt(*archive, infoRecord["url"]);
    EXPECT_EQ(classNameOf(*archive, url), QStringLiteral("NSURL"));
    EXPECT_EQ(objectAt(*archive, url["NS.relative"]), pw::Value("https://example.org/pinned"));
}

// Playlist 0 is not written: the manager has two playlists here and the file holds one record. A
// group stores its channels as UUID strings, so the file means nothing without the channel file
// beside it.
TEST_F(ChannelManager, ThePlaylistFileHasTheKeyedArchiveLayout)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    GXChannel::Ptr a = addNew(manager, QStringLiteral("Alpha"));
    GXPlaylist::Ptr group = addGroup(manager, QStringLiteral("Trips"), {a});

    const std::optional<pw::Value> archive = pw::parsePropertyList(readFile(playlistFile()));
    ASSERT_TRUE(archive);
    EXPECT_EQ((*archive)["$archiver"], pw::Value("NSKeyedArchiver"));
    const pw::Value& root = objectAt(*archive, (*archive)["$top"]["root"]);
    ASSERT_EQ(root["NS.objects"].array()->size(), 1u);
    const pw::Value& record = objectAt(*archive, root["NS.objects"].at(0));
    EXPECT_EQ(classNameOf(*archive, record), QStringLiteral("GXPlaylist"));
    EXPECT_EQ(objectAt(*archive, record["title"]), pw::Value("Trips"));
    EXPECT_EQ(objectAt(*archive, record["uuid"]), pw::Value(group->uuid()));
    const pw::Value& channels = objectAt(*archive, record["channels"]);
    // Checked apart from the size, because the next line dereferences the array pointer.
    ASSERT_TRUE(channels["NS.objects"].array());
    ASSERT_EQ(channels["NS.objects"].array()->size(), 1u);
    EXPECT_EQ(objectAt(*archive, channels["NS.objects"].at(0)), pw::Value(a->uuid()));
}

TEST_F(ChannelManager, AGoldenChannelArchiveFromAnotherWriterDecodes)
{
    // Laid out the way the platform's archiver writes one channel, with the
    // objects in an order of its own and the classes shared by reference.
    using pw::Uid;
    // A Uid is a position in this array, so inserting or moving an entry means renumbering the
    // references. Followed from the root: 1 is the list, 2 the channel, 3 its info, 4 the title
    // "Golden"; 8 is the URL object with its text in 9, 10 the date, and 11 to 15 are the class
    // records.
    pw::Array objects{
        pw::Value("$null"),
        pw::Value(pw::Dictionary{{"NS.objects", pw::Array{pw::Value(Uid{2})}}, {"$class", Uid{12}}}),
        pw::Value(pw::Dictionary{{"info", Uid{3}},
                                 {"favoriteDegree", 3},
                                 {"counter", 7},
                                 {"lastPlayDate", Uid{10}},
                                 {"checked", false},
                                 {"$class", Uid{11}}}),
        pw::Value(pw::Dictionary{{"title", Uid{4}},
                                 {"description", Uid{0}},
                                 {"uuid", Uid{5}},
                                 {"pictroveUUID", Uid{6}},
                                 {"userInfo", Uid{7}},
                                 {"url", Uid{8}},
                                 {"$class", Uid{13}}}),
        pw::Value("Golden"),
        pw::Value("C0FFEE00-1111-2222-3333-444455556666"),
        pw::Value(FakeSource::kUUID),
        pw::Value(QByteArray("opaque settings")),
        pw::Value(pw::Dictionary{{"NS.base", Uid{0}}, {"NS.relative", Uid{9}}, {"$class", Uid{14}}}),
        pw::Value("https://example.org/golden"),
        pw::Value(pw::Dictionary{{"NS.time", 300000000.0}, {"$class", Uid{15}}}),
        pw::Value(pw::Dictionary{{"$classname", "GXChannel"}, {"$classes", pw::Array{pw::Value("GXChannel"), pw::Value("NSObject")}}}),
        pw::Value(pw::Dictionary{{"$classname", "NSMutableArray"},
                                 {"$classes", pw::Array{pw::Value("NSMutableArray"), pw::Value("NSArray"), pw::Value("NSObject")}}}),
        pw::Value(pw::Dictionary{{"$classname", "GXChannelInfo"},
                                 {"$classes", pw::Array{pw::Value("GXChannelInfo"), pw::Value("NSObject")}}}),
        pw::Value(pw::Dictionary{{"$classname", "NSURL"}, {"$classes", pw::Array{pw::Value("NSURL"), pw::Value("NSObject")}}}),
        pw::Value(pw::Dictionary{{"$classname", "NSDate"}, {"$classes", pw::Array{pw::Value("NSDate"), pw::Value("NSObject")}}}),
    };
    const pw::Value golden(pw::Dictionary{{"$archiver", "NSKeyedArchiver"},
                                          {"$version", 100000},
                                          {"$top", pw::Dictionary{{"root", Uid{1}}}},
                                          {"$objects", std::move(objects)}});
    ASSERT_TRUE(writeFile(channelFile(), pw::toBinaryPropertyList(golden)));

    GXChannelManager manager(fakeServices(), home.dataFolder());
    const auto channels = manager.firstPlaylist()->channels();
    ASSERT_EQ(channels.size(), 1u);
    const GXChannel::Ptr& channel = channels[0];
    EXPECT_EQ(channel->title(), QStringLiteral("Golden"));
    EXPECT_EQ(channel->uuid(), QStringLiteral("C0FFEE00-1111-2222-3333-444455556666"));
    // The description refers to entry 0, "$null", and has to come back as a null string.
    EXPECT_TRUE(channel->channelDescription().isNull());
    EXPECT_EQ(channel->pictroveUUID(), QString::fromLatin1(FakeSource::kUUID));
    EXPECT_EQ(channel->channelInfo()->userInfo(), QByteArray("opaque settings"));
    EXPECT_EQ(channel->url(), QUrl(QStringLiteral("https://example.org/golden")));
    EXPECT_EQ(channel->counter(), 7);
    EXPECT_EQ(channel->favoriteDegree(), 3);
    EXPECT_FALSE(channel->checked());
    // 300000000 s after 2001-01-01 00:00:00 UTC.
    EXPECT_EQ(channel->lastPlayDate().toSecsSinceEpoch(), 978307200LL + 300000000LL);

    // Saving writes the same content back: a round trip through our writer.
    ASSERT_TRUE(manager.saveChannelDataToDisk());
    const auto back = channelsOnDisk();
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front()->counter(), 7);
    EXPECT_EQ(back->front()->favoriteDegree(), 3);
    // The whole date is compared, not just its seconds, so the writer may not round what it
    // loaded.
    EXPECT_EQ(back->front()->lastPlayDate(), channel->lastPlayDate());
}

// For each kind of damage the old bytes must survive under another name, both through loading and
// through the next save, which creates a new channels.data. A user's channels would otherwise be
// lost at the first change after a failed load.
TEST_F(ChannelManager, AnUndecodableChannelFileIsSetAsideLoggedAndNotOverwritten)
{
    PlaylistRecord wrongClass(QStringLiteral("not a channel"), {}, QStringLiteral("X"));
    GXChannel::Ptr good = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("Good")), fakeServices());
    const QByteArray valid = GXChannelManager::archiveChannels({good});
    // In turn: no property list at all, a property list that is no keyed archive, a sound archive
    // whose record is a playlist, a channel archive cut in half, and an empty file. The last
    // differs from an absent file, which is no error.
    const QByteArray cases[] = {
        QByteArray("garbage, not an archive"),
        pw::toXMLPropertyList(pw::Value(pw::Array{pw::Value("plain")})),
        pw::KeyedArchiver::archivedDataWithObjects({&wrongClass}),
        valid.left(valid.size() / 2),
        QByteArray(),
    };
    for (const QByteArray& bytes : cases) {
        // A home for each case, so that the files set aside by earlier cases do not add to the
        // count of one below.
        ScopedHome scoped;
        const QString file = scoped.dataFolder() + QStringLiteral("/channels.data");
        ASSERT_TRUE(writeFile(file, bytes));
        LogCapture log;

        GXChannelManager manager(fakeServices(), scoped.dataFolder());
        EXPECT_TRUE(manager.firstPlaylist()->channels().empty());
        const QStringList aside = asideFiles(scoped.dataFolder(), QStringLiteral("channels.data"));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(scoped.dataFolder() + u'/' + aside.first()), bytes);
        EXPECT_TRUE(log.contains(QStringLiteral("moved aside")));

        // The add writes a new channels.data; the copy set aside must still hold the old bytes
        // afterwards.
        manager.addChannelByChannelInfo(fakeChannelInfo(QStringLiteral("New")));
        EXPECT_EQ(readFile(scoped.dataFolder() + u'/' + aside.first()), bytes);
        // The manager on the fixture's own empty folder serves only as a decoder; the bytes come
        // from the folder of this case.
        EXPECT_TRUE(GXChannelManager(fakeServices(), home.dataFolder()).unarchiveChannels(readFile(file)));
    }
}

TEST_F(ChannelManager, TheGroupsAreKeptWithAChannelFileSetAside)
{
    {
        GXChannelManager manager(fakeServices(), home.dataFolder());
        // The channel has to be in playlist 0 before a group refers to it, since a group is loaded
        // by looking its UUIDs up there; the inner addNew runs before addGroup is entered.
        addGroup(manager, QStringLiteral("Trips"), {addNew(manager, QStringLiteral("A"))});
    }
    // Taken while the group still names its channel, to be compared with the copy set aside at the
    // end.
    const QByteArray groups = readFile(playlistFile());
    ASSERT_TRUE(writeFile(channelFile(), QByteArray("garbage, not an archive")));

    // The groups name their channels by UUID only: without the channels they
    // load empty, and the next save writes them so. The file as it was stays
    // beside the channel file set aside, so both can be put back together.
    GXChannelManager manager(fakeServices(), home.dataFolder());
    ASSERT_EQ(manager.normalPlaylists().size(), 1u);
    EXPECT_TRUE(manager.normalPlaylists()[0]->channels().empty());
    manager.addChannelByChannelInfo(fakeChannelInfo(QStringLiteral("New")));

    const QStringList asideChannels = asideFiles(home.dataFolder(), QStringLiteral("channels.data"));
    const QStringList asideGroups = asideFiles(home.dataFolder(), QStringLiteral("playlist.data"));
    ASSERT_EQ(asideChannels.size(), 1);
    ASSERT_EQ(asideGroups.size(), 1);
    // What follows the file name must be the same for both, so the two files of one incident can
    // be recognised as a pair.
    EXPECT_EQ(asideGroups.first().mid(int(std::strlen("playlist.data"))),
              asideChannels.first().mid(int(std::strlen("channels.data"))));
    EXPECT_EQ(readFile(home.dataFolder() + u'/' + asideGroups.first()), groups);
}

// The dependence runs one way: groups need the channels, but the channels load in full without the
// groups.
TEST_F(ChannelManager, AnUndecodablePlaylistFileIsSetAsideAndTheChannelsStay)
{
    {
        GXChannelManager manager(fakeServices(), home.dataFolder());
        addNew(manager, QStringLiteral("Kept"));
    }
    ASSERT_TRUE(writeFile(playlistFile(), "not a playlist file"));
    LogCapture log;
    GXChannelManager manager(fakeServices(), home.dataFolder());
    EXPECT_EQ(titlesOf(manager.firstPlaylist()->channels()), QStringList{QStringLiteral("Kept")});
    EXPECT_TRUE(manager.normalPlaylists().empty());
    const QStringList aside = asideFiles(home.dataFolder(), QStringLiteral("playlist.data"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(home.dataFolder() + u'/' + aside.first()), QByteArray("not a playlist file"));
    EXPECT_TRUE(log.contains(QStringLiteral("moved aside")));
}

TEST_F(ChannelManager, AGroupKeepsEachKnownChannelOnceAndDropsUnknownOnes)
{
    QString a, b;
    {
        GXChannelManager manager(fakeServices(), home.dataFolder());
        a = addNew(manager, QStringLiteral("A"))->uuid();
        b = addNew(manager, QStringLiteral("B"))->uuid();
    }
    // Of b, unknown, b, a the group must keep b, a: the place of the first mention counts, the
    // repeat is dropped, and so is a UUID that no channel has.
    PlaylistRecord group(QStringLiteral("Mixed"), {b, QStringLiteral("unknown"), b, a}, QStringLiteral("G-1"));
    ASSERT_TRUE(writeFile(playlistFile(), pw::KeyedArchiver::archivedDataWithObjects({&group})));

    std::atomic<int> updated{0};
    // Added before the manager is built, as the notices of interest are posted while it loads. The
    // null object takes them from whichever playlist posts.
    pw::ObserverHandle handle(pw::NotificationCenter::defaultCenter(),
                              pw::NotificationCenter::defaultCenter().addObserver(
                                  QString::fromLatin1(GXPlaylist::kPlaylistUpdated), nullptr,
                                  [&](const pw::Notification&) { ++updated; }));
    GXChannelManager manager(fakeServices(), home.dataFolder());
    ASSERT_EQ(manager.normalPlaylists().size(), 1u);
    const GXPlaylist::Ptr mixed = manager.normalPlaylists()[0];
    EXPECT_EQ(mixed->uuid(), QStringLiteral("G-1"));
    EXPECT_EQ(uuidsOf(mixed->channels()), (QStringList{b, a}));
    // Two notices for the whole load. One for each channel put in would make four, as playlist 0
    // and the group hold two channels each.
    EXPECT_EQ(updated.load(), 2);
    EXPECT_EQ(manager.findPlaylistByPlaylistUUID(QStringLiteral("G-1")), mixed);
}

// The files are keyed archives, in which one record may be referred to many
// times: a channel stands once in playlist 0 and in each group, and a group
// once in the list. The smallest files that showed repeats loading and saving.
TEST_F(ChannelManager, RepeatsInTheFilesLoadOnceAndAreLogged)
{
    GXChannel::Ptr a = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("A")), fakeServices());
    GXChannel::Ptr b = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("B")), fakeServices());
    // No manager has given these channels a UUID, so the test sets one made from the title, such
    // as 0000000A-0000-0000-0000-000000000000 for A.
    for (const auto& channel : {a, b})
        channel->channelInfo()->setUuid(QStringLiteral("0000000%1-0000-0000-0000-000000000000").arg(channel->title()));
    // A separate record with A's UUID but another title, so the titles tell which of the two was
    // kept: the first in the file.
    GXChannel::Ptr twinOfA = GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("A again")), fakeServices());
    twinOfA->channelInfo()->setUuid(a->uuid());
    auto group = std::make_shared<GXPlaylist>();
    group->setTitle(QStringLiteral("G"));
    group->setUuid(QStringLiteral("G-1"));
    group->addChannel(a);
    group->addChannel(b);

    // An empty playlists entry means that no playlist file is written at all; zero groups are then
    // expected.
    const struct {
        const char* what;
        QByteArray channels;
        QByteArray playlists;
        QStringList titles;     // of playlist 0, in order
        size_t groups;
    } cases[] = {
        {"one channel record three times", GXChannelManager::archiveChannels({a, a, a}), {}, {QStringLiteral("A")}, 0},
        {"two records with one UUID", GXChannelManager::archiveChannels({a, b, twinOfA}), {},
         {QStringLiteral("A"), QStringLiteral("B")}, 0},
        {"one group record three times", GXChannelManager::archiveChannels({a, b}),
         GXChannelManager::archivePlaylists({group, group, group}), {QStringLiteral("A"), QStringLiteral("B")}, 1},
    };
    for (const auto& c : cases) {
        ScopedHome scoped;
        ASSERT_TRUE(writeFile(scoped.dataFolder() + QStringLiteral("/channels.data"), c.channels));
        // Writing the empty bytes would create a file that cannot be decoded, which is a different
        // case from having none.
        if (!c.playlists.isEmpty()) {
            ASSERT_TRUE(writeFile(scoped.dataFolder() + QStringLiteral("/playlist.data"), c.playlists));
        }
        for (int round = 0; round < 2; ++round) { // as loaded, then as saved and loaded again
            LogCapture log;
            GXChannelManager manager(fakeServices(), scoped.dataFolder());
            EXPECT_EQ(titlesOf(manager.firstPlaylist()->channels()), c.titles) << c.what;
            const auto groups = manager.normalPlaylists();
            ASSERT_EQ(groups.size(), c.groups) << c.what;
            for (const auto& g : groups)
                EXPECT_EQ(titlesOf(g->channels()), (QStringList{QStringLiteral("A"), QStringLiteral("B")})) << c.what;
            // The repeats are logged in the first round only. Silence in the second shows that
            // what was written in between is free of them, not merely that loading hides them.
            EXPECT_EQ(log.contains(QStringLiteral("more than once")), round == 0) << c.what;
            // The second round needs the channel file rewritten as well by now, or the first two
            // cases would log their repeats again.
            ASSERT_TRUE(manager.savePlaylistDataToDisk());
        }
    }
}

// A removed channel file is treated like one set aside as far as the groups go: they stay, with
// their titles, but find none of their channels.
TEST_F(ChannelManager, WithoutTheChannelFileEveryGroupIsEmpty)
{
    {
        GXChannelManager manager(fakeServices(), home.dataFolder());
        addGroup(manager, QStringLiteral("Trips"), {addNew(manager, QStringLiteral("A"))});
    }
    ASSERT_TRUE(QFile::remove(channelFile()));
    GXChannelManager manager(fakeServices(), home.dataFolder());
    ASSERT_EQ(manager.normalPlaylists().size(), 1u);
    EXPECT_TRUE(manager.normalPlaylists()[0]->channels().empty());
    EXPECT_TRUE(manager.firstPlaylist()->channels().empty());
}

TEST_F(ChannelManager, AnInfoWithoutUUIDBecomesANewChannelOfPlaylistZeroOnDisk)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    // The group exists before the channel is added, so the test can show that a new channel joins
    // playlist 0 and no group.
    GXPlaylist::Ptr group = addGroup(manager, QStringLiteral("Trips"), {});
    GXChannel::Ptr channel = addNew(manager, QStringLiteral("Fresh"));
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->uuid().size(), 36);
    EXPECT_TRUE(manager.containsChannel(channel));
    EXPECT_FALSE(group->containsChannel(channel));
    EXPECT_EQ(manager.findChannelByChannelUUID(channel->uuid()), channel);
    const auto onDisk = channelsOnDisk();
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(uuidsOf(*onDisk), QStringList{channel->uuid()});
    EXPECT_TRUE(QFileInfo::exists(playlistFile()));
}

// The UUID selects an update: the channel object stays the same one, with its counter and its
// places in the lists, and only its info is replaced. Other holders of the pointer therefore see
// the new title without being told.
TEST_F(ChannelManager, AnInfoWithAKnownUUIDUpdatesThatChannelInPlace)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    GXChannel::Ptr first = addNew(manager, QStringLiteral("First"));
    GXChannel::Ptr edited = addNew(manager, QStringLiteral("Before"));
    GXPlaylist::Ptr group = addGroup(manager, QStringLiteral("Trips"), {first, edited});
    // The counter belongs to the channel and not to the info, so the update below must leave it at
    // 1.
    edited->increaseCounter();

    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("After"));
    info->setUuid(edited->uuid());
    EXPECT_EQ(manager.addChannelByChannelInfo(info), edited);
    EXPECT_EQ(edited->title(), QStringLiteral("After"));
    // The fake settings are made from the title, so this shows that the whole info was taken over
    // and not the title alone.
    EXPECT_EQ(edited->channelInfo()->userInfo(), QByteArray("settings of After"));
    EXPECT_EQ(edited->counter(), 1);
    EXPECT_EQ(group->indexOfChannel(edited), 1);
    EXPECT_EQ(manager.firstPlaylist()->indexOfChannel(edited), 1);
    EXPECT_EQ(titlesOf(*channelsOnDisk()), (QStringList{QStringLiteral("First"), QStringLiteral("After")}));
}

// A UUID that no channel has is neither added nor given a new identity: the call returns null and
// the list stays as it was.
TEST_F(ChannelManager, AnInfoWithAnUnknownUUIDAddsNothing)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("Stranger"));
    info->setUuid(QStringLiteral("12345678-0000-0000-0000-000000000000"));
    EXPECT_FALSE(manager.addChannelByChannelInfo(info));
    EXPECT_TRUE(manager.firstPlaylist()->channels().empty());
}

TEST_F(ChannelManager, AddingAMadeChannelChecksItsUUID)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    // Watches playlist 0 and not the manager, since PlaylistUpdated is posted by the playlist that
    // changed.
    NoticeLog all(manager.firstPlaylist().get());

    // Without a UUID: not added, both files written anyway.
    EXPECT_FALSE(manager.addChannel(GXChannel::channelWithChannelInfo(fakeChannelInfo(QStringLiteral("No id")), fakeServices())));
    EXPECT_TRUE(QFileInfo::exists(channelFile()));
    EXPECT_TRUE(QFileInfo::exists(playlistFile()));

    GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("Made"));
    info->setUuid(QStringLiteral("ABCDEF00-0000-0000-0000-000000000001"));
    GXChannel::Ptr made = GXChannel::channelWithChannelInfo(info, fakeServices());
    EXPECT_EQ(manager.addChannel(made), made);
    // The log has run since before the refused channel, so the single entry also shows that the
    // refusal posted nothing.
    EXPECT_EQ(all.taken(), QStringList{QStringLiteral("PlaylistUpdated")});

    // The same UUID again: nothing changes and nothing is written.
    ASSERT_TRUE(QFile::remove(channelFile()));
    GXChannel::Ptr twin = GXChannel::channelWithChannelInfo(GXChannelInfo::channelInfoWithChannelInfo(*info), fakeServices());
    EXPECT_FALSE(manager.addChannel(twin));
    EXPECT_FALSE(QFileInfo::exists(channelFile()));
    EXPECT_EQ(manager.firstPlaylist()->channels(), GXPlaylist::Channels{made});
}

// A taken title gets the first free number from 2 on. The comparison heeds case, so "trips" may
// stand beside "Trips", and the title of playlist 0 counts as taken.
TEST_F(ChannelManager, GroupTitlesAreMadeUnique)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    const QString titles[] = {QStringLiteral("Trips"), QStringLiteral("Trips"), QStringLiteral("Trips"),
                              allChannelsTitle(), QStringLiteral("trips")};
    const QString expected[] = {QStringLiteral("Trips"), QStringLiteral("Trips (2)"), QStringLiteral("Trips (3)"),
                                allChannelsTitle() + QStringLiteral(" (2)"), QStringLiteral("trips")};
    // The order matters: each expected title depends on the groups added before it, as "Trips (3)"
    // comes about only once "Trips" and "Trips (2)" exist.
    for (size_t i = 0; i < std::size(titles); ++i)
        EXPECT_EQ(addGroup(manager, titles[i], {})->title(), expected[i]);

    GXPlaylist::Ptr unchecked = GXPlaylist::playlist(fakeServices());
    unchecked->setTitle(QStringLiteral("Trips"));
    // With false the title is taken as it is, even as a duplicate, so callers must not use a title
    // as a key; the UUID is what identifies a group.
    EXPECT_EQ(manager.addPlaylist(unchecked, false)->title(), QStringLiteral("Trips"));
    EXPECT_EQ(manager.normalPlaylists().size(), 6u);
}

TEST_F(ChannelManager, ANewPlaylistHasTheDefaultTitleAndItsOwnUUID)
{
    GXPlaylist::Ptr one = GXPlaylist::playlist(fakeServices());
    GXPlaylist::Ptr two = GXPlaylist::playlist(fakeServices());
    EXPECT_EQ(one->title(), pw::Bundle::mainBundle().localizedString(QStringLiteral("NewGroup")));
    EXPECT_EQ(one->uuid().size(), 36);
    EXPECT_NE(one->uuid(), two->uuid());
    EXPECT_TRUE(one->channels().empty());
}

TEST_F(ChannelManager, RemovingFromPlaylistZeroDeletesEverywhereAndFromAGroupOnlyThere)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    GXChannel::Ptr a = addNew(manager, QStringLiteral("A"));
    GXChannel::Ptr b = addNew(manager, QStringLiteral("B"));
    GXPlaylist::Ptr one = addGroup(manager, QStringLiteral("One"), {a, b});
    GXPlaylist::Ptr two = addGroup(manager, QStringLiteral("Two"), {a, b});

    // With a group given, the channel leaves that group only and stays in the other one and in
    // playlist 0.
    manager.removeChannels({b}, one);
    EXPECT_EQ(one->channels(), GXPlaylist::Channels{a});
    EXPECT_EQ(two->channels(), (GXPlaylist::Channels{a, b}));
    EXPECT_TRUE(manager.containsChannel(b));

    // With no playlist given the channel is removed from playlist 0, which means from everywhere:
    // group One, left with A alone by the step above, becomes empty.
    manager.removeChannels({a});
    EXPECT_TRUE(one->channels().empty());
    EXPECT_EQ(two->channels(), GXPlaylist::Channels{b});
    EXPECT_FALSE(manager.containsChannel(a));
    EXPECT_EQ(titlesOf(*channelsOnDisk()), QStringList{QStringLiteral("B")});
}

// A group only refers to its channels, so removing it deletes none of them. Playlist 0 holds them
// all, and asking to remove it has no effect.
TEST_F(ChannelManager, RemovingAGroupKeepsItsChannelsAndPlaylistZeroIsNeverRemoved)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    GXChannel::Ptr a = addNew(manager, QStringLiteral("A"));
    GXPlaylist::Ptr group = addGroup(manager, QStringLiteral("One"), {a});
    manager.removePlaylist(group);
    EXPECT_FALSE(manager.containsPlaylist(group));
    EXPECT_TRUE(manager.containsChannel(a));

    manager.removePlaylist(manager.firstPlaylist());
    ASSERT_EQ(manager.playlists().size(), 1u);
    EXPECT_EQ(manager.firstPlaylist()->uuid(), QStringLiteral("0"));

    GXChannelManager again(fakeServices(), home.dataFolder());
    EXPECT_TRUE(again.normalPlaylists().empty());
    EXPECT_EQ(again.firstPlaylist()->count(), 1);
}

// Looks at a second manager as well, because clearing the memory alone would let everything return
// at the next start.
TEST_F(ChannelManager, RemoveAllDropsEveryGroupAndChannel)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    addGroup(manager, QStringLiteral("One"), {addNew(manager, QStringLiteral("A"))});
    manager.removeAll();
    EXPECT_EQ(manager.playlists().size(), 1u);
    EXPECT_TRUE(manager.firstPlaylist()->channels().empty());
    GXChannelManager again(fakeServices(), home.dataFolder());
    EXPECT_EQ(again.playlists().size(), 1u);
    EXPECT_TRUE(again.firstPlaylist()->channels().empty());
}

TEST_F(ChannelManager, CountersAndCheckBoxesAreSaved)
{
    {
        GXChannelManager manager(fakeServices(), home.dataFolder());
        GXChannel::Ptr a = addNew(manager, QStringLiteral("A"));
        GXChannel::Ptr b = addNew(manager, QStringLiteral("B"));
        // Both counters go to 1 first, so a reset that touched more than the channels it was given
        // would show on B.
        a->increaseCounter();
        b->increaseCounter();
        manager.resetChannelCounter({a});
        manager.setChannelCheckFlag(b, false);
    }
    GXChannelManager again(fakeServices(), home.dataFolder());
    const auto channels = again.firstPlaylist()->channels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->counter(), 0);
    EXPECT_TRUE(channels[0]->checked());
    EXPECT_EQ(channels[1]->counter(), 1);
    EXPECT_FALSE(channels[1]->checked());
}

// A copy has the settings of its original but an identity of its own. It goes to the end of
// playlist 0 in the order given and does not follow the original into its groups.
TEST_F(ChannelManager, DuplicatedChannelsGetNewUUIDsAndJoinOnlyPlaylistZero)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    GXChannel::Ptr a = addNew(manager, QStringLiteral("A"));
    GXChannel::Ptr b = addNew(manager, QStringLiteral("B"));
    GXPlaylist::Ptr group = addGroup(manager, QStringLiteral("One"), {a, b});

    manager.copyChannels({a, b});
    const auto channels = manager.firstPlaylist()->channels();
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(titlesOf(channels), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A"),
                                               QStringLiteral("B")}));
    const QStringList uuids = uuidsOf(channels);
    // Four different UUIDs among four channels: the copies share theirs neither with the originals
    // nor with each other.
    EXPECT_EQ(QSet<QString>(uuids.begin(), uuids.end()).size(), 4);
    EXPECT_EQ(channels[2]->channelInfo()->userInfo(), a->channelInfo()->userInfo());
    EXPECT_EQ(group->count(), 2);
    EXPECT_EQ(uuidsOf(*channelsOnDisk()), uuidsOf(channels));
    for (size_t i = 2; i < 4; ++i)
        channels[i]->loadAlbumsAndWaitUntilDone(true); // join the refreshes the copy started
    // One fetch for each copy: the waits above joined refreshes already started and did not begin
    // others. Counting before the waits could miss a fetch that had not yet begun.
    EXPECT_EQ(FakeSource::shared()->albumCalls(), 2);
}

TEST_F(ChannelManager, EveryChangeAnnouncesPlaylistsThenChannels)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    // Observes the manager as the sender, so the PlaylistUpdated notice, which a playlist posts,
    // is not in the list.
    NoticeLog notices(&manager);
    addNew(manager, QStringLiteral("A"));
    EXPECT_EQ(notices.taken(), (QStringList{QStringLiteral("PlaylistModified"), QStringLiteral("ChannelModified")}));
}

TEST_F(ChannelManager, NoLockIsHeldWhileAnnouncing)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    // An observer that asks the manager from another thread would wait forever
    // if the manager's lock were held while it posts.
    std::atomic<int> answered{0};
    pw::ObserverHandle handle(
        pw::NotificationCenter::defaultCenter(),
        pw::NotificationCenter::defaultCenter().addObserver(QString(), nullptr, [&](const pw::Notification&) {
            // The question has to come from another thread: on the posting thread a recursive lock
            // would let the call through and hide that it is held.
            auto reply = std::async(std::launch::async, [&] { return manager.playlists().size(); });
            if (reply.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
                ++answered;
        }));
    GXChannel::Ptr a = addNew(manager, QStringLiteral("A")); // PlaylistUpdated, PlaylistModified, ChannelModified
    addGroup(manager, QStringLiteral("G"), {a});              // PlaylistUpdated, PlaylistModified, ChannelModified
    // Stops observing before the count is read, so it cannot change any more.
    handle.reset();
    // Three notices for the channel and three for the group, each of them answered.
    EXPECT_EQ(answered.load(), 6);
}

TEST_F(ChannelManager, ExportDictionaries)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    GXChannel::Ptr a = addNew(manager, QStringLiteral("A"));
    GXChannel::Ptr b = addNew(manager, QStringLiteral("B"));
    GXChannel::Ptr c = addNew(manager, QStringLiteral("C"));
    GXPlaylist::Ptr one = addGroup(manager, QStringLiteral("One"), {b, a});
    GXPlaylist::Ptr two = addGroup(manager, QStringLiteral("Two"), {a, c});
    // Builds the expected record from the info alone: counter, check flag and favourite degree are
    // not part of an export.
    auto channelExport = [](const GXChannel::Ptr& ch) {
        return pw::Value(pw::Dictionary{{"channelInfo", ch->channelInfo()->exportDictionary()}});
    };
    auto groupExport = [](const QString& title, const GXPlaylist::Channels& channels) {
        pw::Array uuids;
        for (const auto& ch : channels)
            uuids.push_back(ch->uuid());
        return pw::Value(pw::Dictionary{{"title", title}, {"channels", std::move(uuids)}});
    };

    // The type tells a reader what the export holds: 0 for channels and groups, 1 for channels
    // only, 2 for chosen groups together with the channels they need.
    EXPECT_EQ(manager.exportAll(),
              pw::Value(pw::Dictionary{
                  {"channels", pw::Array{channelExport(a), channelExport(b), channelExport(c)}},
                  {"groups", pw::Array{groupExport(QStringLiteral("One"), {b, a}), groupExport(QStringLiteral("Two"), {a, c})}},
                  {"type", 0}}));
    // The channels come in the order they were passed, not in that of playlist 0, and there is no
    // "groups" key at all.
    EXPECT_EQ(manager.exportChannels({c, a}),
              pw::Value(pw::Dictionary{{"channels", pw::Array{channelExport(c), channelExport(a)}}, {"type", 1}}));

    const pw::Value groups = manager.exportGroups({one, two});
    EXPECT_EQ(groups["type"], pw::Value(2));
    EXPECT_EQ(groups["groups"],
              pw::Value(pw::Array{groupExport(QStringLiteral("One"), {b, a}), groupExport(QStringLiteral("Two"), {a, c})}));
    ASSERT_TRUE(groups["channels"].array());
    const pw::Array& members = *groups["channels"].array();
    EXPECT_EQ(members.size(), 3u); // a is in both groups and listed once
    // Only membership is checked for the channels of a group export; with the size checked above,
    // that means each of the three exactly once, in an order left open.
    for (const auto& ch : {a, b, c})
        EXPECT_NE(std::find(members.begin(), members.end(), channelExport(ch)), members.end());

    // A group's own uuid is not exported; a title-less group has no "title".
    GXPlaylist::Ptr untitled = std::make_shared<GXPlaylist>();
    untitled->addChannel(a);
    EXPECT_EQ(untitled->exportDictionary(), pw::Value(pw::Dictionary{{"channels", pw::Array{pw::Value(a->uuid())}}}));
}

TEST_F(ChannelManager, AnExportedChannelListImportsWithNewUUIDsAndRebuiltGroups)
{
    pw::Value exported;
    {
        GXChannelManager source(fakeServices(), home.dataFolder());
        GXChannel::Ptr a = addNew(source, QStringLiteral("A"));
        GXChannel::Ptr b = addNew(source, QStringLiteral("B"));
        addGroup(source, QStringLiteral("One"), {b, a});
        // Goes through XML text and back, as an exported file would, so a value that a property
        // list cannot carry would show here.
        exported = pw::parsePropertyList(pw::toXMLPropertyList(source.exportAll())).value();
    }
    ScopedHome other;
    GXChannelManager target(fakeServices(), other.dataFolder());
    // Takes the title in advance, so the imported group has to become "One (2)".
    addGroup(target, QStringLiteral("One"), {});

    // Read by a manager on the first folder and imported by one on another: the list stands on its
    // own and is not tied to its reader.
    const auto list = GXChannelManager(fakeServices(), home.dataFolder()).readChannelList(exported);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type, 0);
    target.importChannelList(*list, false);

    const auto channels = target.firstPlaylist()->channels();
    EXPECT_EQ(titlesOf(channels), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    const auto groups = target.normalPlaylists();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1]->title(), QStringLiteral("One (2)"));
    EXPECT_EQ(titlesOf(groups[1]->channels()), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    // The imported group is B, A and playlist 0 is A, B, so both positions must hold the same
    // channel object and not two equal ones.
    EXPECT_EQ(groups[1]->channels()[1], channels[0]);
    // None of the new UUIDs may occur anywhere in the exported data. The UUIDs in a list serve
    // only to tie its groups to its channels during the import, so a list can be imported twice
    // without clashes.
    for (const auto& channel : channels)
        EXPECT_FALSE(exported.debugString().contains(channel->uuid()));
    // Joins the refreshes started by the first import before the next one replaces these channels.
    for (const auto& channel : channels)
        channel->loadAlbumsAndWaitUntilDone(true);

    // Replacing everything drops what was there.
    target.importChannelList(*list, true);
    EXPECT_EQ(target.firstPlaylist()->count(), 2);
    ASSERT_EQ(target.normalPlaylists().size(), 1u);
    // The old groups are gone before titles are made unique, so the name is free again and gets no
    // number.
    EXPECT_EQ(target.normalPlaylists()[0]->title(), QStringLiteral("One"));
    for (const auto& channel : target.firstPlaylist()->channels())
        channel->loadAlbumsAndWaitUntilDone(true);
}

// However many channels and groups an import brings, observers hear one pair of notices, and what
// they then read is complete. Posting for each item would make listeners redo their work many
// times over.
TEST_F(ChannelManager, AnImportAnnouncesAndSavesOnceAtItsEnd)
{
    pw::Array channels;
    for (int i = 0; i < 6; ++i) {
        GXChannelInfo::Ptr info = fakeChannelInfo(QStringLiteral("C%1").arg(i));
        // The UUIDs need not look like real ones: they are only matched as text between the
        // channel and group records of the same list.
        info->setUuid(QStringLiteral("FILE-%1").arg(i));
        channels.push_back(GXChannel::channelWithChannelInfo(info, fakeServices())->exportDictionary());
    }
    auto groupRecord = [](const char* title, QStringList uuids) {
        pw::Array list;
        for (const QString& uuid : uuids)
            list.push_back(uuid);
        return pw::Value(pw::Dictionary{{"title", title}, {"channels", std::move(list)}});
    };
    // The three groups share one title; the second names a channel twice and the third has none.
    // They test renaming, dropping of repeats and keeping of empty groups in a single import.
    const pw::Value file(pw::Dictionary{
        {"type", 0},
        {"channels", channels},
        {"groups", pw::Array{groupRecord("Trips", {QStringLiteral("FILE-4"), QStringLiteral("FILE-1")}),
                             groupRecord("Trips", {QStringLiteral("FILE-2"), QStringLiteral("FILE-2")}),
                             groupRecord("Trips", {})}},
    });
    GXChannelManager manager(fakeServices(), home.dataFolder());
    addGroup(manager, QStringLiteral("Trips"), {addNew(manager, QStringLiteral("Kept"))});
    const auto list = manager.readChannelList(file);
    ASSERT_TRUE(list);
    // Adding comes first, while the group with Kept is still there; the replacing round then has
    // to clear away both that and the first import.
    for (bool replaceAll : {false, true}) {
        // A new log for each round, since the notices of the round before would otherwise still be
        // in it.
        NoticeLog notices(&manager);
        manager.importChannelList(*list, replaceAll);
        EXPECT_EQ(notices.taken(), (QStringList{QStringLiteral("PlaylistModified"), QStringLiteral("ChannelModified")}));

        GXChannelManager again(fakeServices(), home.dataFolder());
        const auto all = again.firstPlaylist()->channels();
        const QStringList titles{QStringLiteral("C0"), QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"),
                                 QStringLiteral("C4"), QStringLiteral("C5")};
        EXPECT_EQ(titlesOf(all), replaceAll ? titles : QStringList{QStringLiteral("Kept")} + titles);
        QStringList groupTitles;
        // Puts title and members in one string, such as "Trips (2):C4,C1", so one comparison
        // covers the order of the groups, their names and their channels.
        for (const auto& group : again.normalPlaylists())
            groupTitles << group->title() + u':' + titlesOf(group->channels()).join(u',');
        // Used for the adding round: "Trips" belongs to the group that was there, so the numbers
        // begin at 2. After replacing, the first imported group takes the plain title and the
        // others move down by one.
        const QStringList imported{QStringLiteral("Trips (2):C4,C1"), QStringLiteral("Trips (3):C2"),
                                   QStringLiteral("Trips (4):")};
        if (replaceAll)
            EXPECT_EQ(groupTitles, (QStringList{QStringLiteral("Trips:C4,C1"), QStringLiteral("Trips (2):C2"),
                                                QStringLiteral("Trips (3):")}));
        else
            EXPECT_EQ(groupTitles, QStringList{QStringLiteral("Trips:Kept")} + imported);
        for (const auto& channel : manager.firstPlaylist()->channels())
            channel->loadAlbumsAndWaitUntilDone(true); // join the refreshes the import started
    }
}

TEST_F(ChannelManager, ImportedChannelsFetchTheirAlbumsAFewAtATime)
{
    auto clock = std::make_shared<pw::ManualClock>();
    GXHostServices services = fakeServices();
    services.clock = clock;
    // A fetch takes 10 seconds of the manual clock, so none can end before the test advances it,
    // and the number begun can be read at rest.
    FakeSource::shared()->setAlbumDelay(clock, 10.0);
    GXChannelManager manager(services, home.dataFolder());
    const auto list = manager.readChannelList(pw::Dictionary{{"type", 1}, {"channels", exportedChannels(10)}});
    ASSERT_TRUE(list);
    clock->runUntilIdle();
    EXPECT_EQ(FakeSource::shared()->albumCalls(), 0); // reading the list fetches nothing

    manager.importChannelList(*list, false);
    // The fetches under way hold the source; the next ones begin as they end.
    for (int begun : {4, 8, 10}) {
        clock->runUntilIdle();
        EXPECT_EQ(FakeSource::shared()->albumCalls(), begun);
        clock->advance(10.0);
    }
    clock->runUntilIdle();
    for (const auto& channel : manager.firstPlaylist()->channels())
        EXPECT_FALSE(channel->isUpdating()) << qPrintable(channel->title());
    // Still ten after the last fetches have ended: no channel was fetched twice.
    EXPECT_EQ(FakeSource::shared()->albumCalls(), 10);
}

// The host shuts down while an import's album refreshes are under way: the
// refreshes not begun are dropped, a wait for one ends, the shut-down waits
// only as long as it is told, and a fetch still in the source afterwards ends
// without reaching the services (gone) or posting.
TEST_F(ChannelManager, RefreshesOfAnImportThatOutliveTheShutDownTouchNothingOfTheHost)
{
    auto clock = std::make_shared<pw::ManualClock>();
    // A centre of its own, so the posts counted below can come only from what uses these services.
    pw::NotificationCenter center;
    // Held by pointer so that the test can destroy the services while fetches are still under way,
    // as a host that shuts down does.
    auto services = std::make_unique<GXHostServices>(fakeServices());
    services->clock = clock;
    services->notificationCenter = &center;
    services->jobs = std::make_shared<GXBackgroundJobs>();
    // A share of the jobs is kept here, because close is called once more after the services have
    // gone.
    const std::shared_ptr<GXBackgroundJobs> jobs = services->jobs;
    // Far longer than the 5 seconds the first close may wait, so the fetches are certain to
    // outlast it.
    FakeSource::shared()->setAlbumDelay(clock, 100.0);
    auto manager = std::make_unique<GXChannelManager>(*services, home.dataFolder());
    auto list = manager->readChannelList(pw::Dictionary{{"type", 1}, {"channels", exportedChannels(10)}});
    ASSERT_TRUE(list);
    manager->importChannelList(*list, false);
    clock->runUntilIdle();
    ASSERT_EQ(FakeSource::shared()->albumCalls(), GXAlbumRefreshQueue::kAtOnce);

    std::atomic<bool> waitEnded{false};
    // Begun on this thread and handed over, so the clock already counts the waiter before its
    // thread first runs; the thread ends it once its wait is over.
    pw::Clock::Activity activity = clock->beginActivity();
    std::thread waiter([&, channel = manager->firstPlaylist()->channels().front(), activity = std::move(activity)]() mutable {
        activity.adopt();
        channel->loadAlbumsAndWaitUntilDone(true);
        waitEnded = true;
        activity.end();
    });
    std::atomic<int> posts{0};
    // Added after the import, whose own notices are thus not counted: anything counted from here
    // on comes from the shut-down or the late fetches.
    pw::ObserverHandle counting(center, center.addObserver(QString(), nullptr, [&](const pw::Notification&) { ++posts; }));

    EXPECT_FALSE(jobs->close(*clock, pw::seconds(5.0))); // four fetches are still in the source
    // The fetches still have most of their 100 seconds to go, so this join returns only because
    // close ended the wait.
    waiter.join();
    EXPECT_TRUE(waitEnded.load());
    // The list and the manager go before the services they were made with. Only then does the
    // clock let the fetches come back.
    list.reset();
    manager.reset();
    services.reset();
    // The four fetches in the source end now, when there are no services left for them to reach.
    clock->advance(100.0);
    // With those fetches ended nothing is left to wait for, so the same call that gave false now
    // gives true.
    EXPECT_TRUE(jobs->close(*clock, pw::seconds(1.0)));
    // The six refreshes that had not begun were dropped, not just put off: the end of the first
    // four started none of them.
    EXPECT_EQ(FakeSource::shared()->albumCalls(), GXAlbumRefreshQueue::kAtOnce);
    EXPECT_EQ(posts.load(), 0);
}

TEST_F(ChannelManager, AChannelListIsTypeCheckedAndWhatDoesNotFitIsSkipped)
{
    const pw::Value good(pw::Dictionary{{"channelInfo", pw::Dictionary{{"title", "Good"},
                                                                         {"pictroveUUID", "nowhere"},
                                                                         {"uuid", "OLD-1"}}}});
    // Refused as a whole: no dictionary, a type outside 0 to 2, a type given as text, and no type
    // at all. Without a valid type a list is not read even if its channels are good.
    for (const pw::Value& refused :
         {pw::Value("a string"), pw::Value(pw::Dictionary{{"type", 3}}), pw::Value(pw::Dictionary{{"type", "0"}}),
          pw::Value(pw::Dictionary{{"channels", pw::Array{good}}})})
        EXPECT_FALSE(GXChannelManager(fakeServices(), home.dataFolder()).readChannelList(refused)) << qPrintable(refused.debugString());

    // With a valid type the list is read record by record, and a bad record costs only itself. One
    // of the four channel records remains, as the others are no dictionary, have a number for
    // their info, or have no info.
    const pw::Value mixed(pw::Dictionary{
        {"type", 2},
        {"channels", pw::Array{good, pw::Value("not a record"), pw::Value(pw::Dictionary{{"channelInfo", 5}}),
                               pw::Value(pw::Dictionary{})}},
        {"groups", pw::Array{pw::Value(pw::Dictionary{{"title", 7}, {"channels", pw::Array{pw::Value("OLD-1"), pw::Value(9)}}}),
                             pw::Value("not a group"),
                             pw::Value(pw::Dictionary{{"title", "Named"}, {"channels", "OLD-1"}})}},
    });
    const auto list = GXChannelManager(fakeServices(), home.dataFolder()).readChannelList(mixed);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type, 2);
    ASSERT_EQ(list->channels.size(), 1u);
    EXPECT_EQ(list->channels[0].first, QStringLiteral("OLD-1"));
    EXPECT_EQ(list->channels[0].second->title(), QStringLiteral("Good"));
    // Two of three groups remain. The one titled 7 is kept with a null title and loses only the
    // entry 9; "Named" is kept but empty, since its channels are no array.
    ASSERT_EQ(list->groups.size(), 2u);
    EXPECT_TRUE(list->groups[0].title.isNull());
    EXPECT_EQ(list->groups[0].channelUUIDs, QStringList{QStringLiteral("OLD-1")});
    EXPECT_EQ(list->groups[1].title, QStringLiteral("Named"));
    EXPECT_TRUE(list->groups[1].channelUUIDs.isEmpty());

    // A container of the wrong type reads as an empty one, so the result is a list with nothing in
    // it and not a refusal.
    const pw::Value wrongContainers(pw::Dictionary{{"type", 1}, {"channels", "none"}, {"groups", 4}});
    const auto empty = GXChannelManager(fakeServices(), home.dataFolder()).readChannelList(wrongContainers);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->channels.empty());
    EXPECT_TRUE(empty->groups.empty());
    list->channels[0].second->loadAlbumsAndWaitUntilDone(true);
}

TEST_F(ChannelManager, AFailedWriteIsLoggedAndReported)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    addNew(manager, QStringLiteral("A"));
    ASSERT_TRUE(QFile::remove(channelFile()));
    // A directory that is not empty now has the file's name, so it can be neither opened for
    // writing nor replaced by a new file.
    ASSERT_TRUE(QDir().mkpath(channelFile() + QStringLiteral("/blocker")));
    LogCapture log;
    EXPECT_FALSE(manager.updatePlaylistsAndSaveToDisk(true));
    EXPECT_FALSE(manager.saveChannelDataToDisk());
    EXPECT_TRUE(log.contains(QStringLiteral("cannot write the channel file")));
    // A failed save takes nothing away in memory, so a later save can still write the channel.
    EXPECT_EQ(manager.firstPlaylist()->count(), 1);
}

TEST_F(ChannelManager, AChannelTheArchiveCannotHoldWholeLeavesTheFilesAsTheyWere)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    addGroup(manager, QStringLiteral("Trips"), {addNew(manager, QStringLiteral("Kept"))});
    // The bytes of both files before the failing change, as the two have to stay a matching pair.
    const QByteArray channels = readFile(channelFile());
    const QByteArray groups = readFile(playlistFile());
    LogCapture log;
    // A title with a NUL in it cannot be written whole: the archive refuses it.
    GXChannel::Ptr cut = addNew(manager, QStringLiteral("Cut") + QChar(0) + QStringLiteral("here"));
    ASSERT_TRUE(cut);
    EXPECT_FALSE(manager.saveChannelDataToDisk());
    EXPECT_TRUE(log.contains(QStringLiteral("cannot encode the channel file")));
    EXPECT_EQ(readFile(channelFile()), channels);
    // The playlist file is left alone too: written by itself it could refer to a channel that the
    // channel file does not hold.
    EXPECT_EQ(readFile(playlistFile()), groups);
    EXPECT_EQ(manager.firstPlaylist()->count(), 2); // in memory it stays
}

TEST_F(ChannelManager, SortingAPlaylistByTitleIgnoresCase)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    for (const char* title : {"beta", "Alpha", "gamma", "Beta"})
        addNew(manager, QString::fromLatin1(title));
    GXPlaylist::Ptr all = manager.firstPlaylist();
    // The first flag is true for ascending order and the second makes the comparison ignore case.
    all->sortChannelsBySortDescriptors({{QStringLiteral("title"), true, true}});
    // "beta" and "Beta" are equal without regard to case and keep the order they had, so the sort
    // has to be stable.
    EXPECT_EQ(titlesOf(all->channels()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"),
                                                      QStringLiteral("Beta"), QStringLiteral("gamma")}));
    all->sortChannelsBySortDescriptors({{QStringLiteral("title"), false, true}});
    // Descending order does not turn ties around: "beta" still comes before "Beta", which
    // reversing an ascending result would get wrong.
    EXPECT_EQ(titlesOf(all->channels()), (QStringList{QStringLiteral("gamma"), QStringLiteral("beta"),
                                                      QStringLiteral("Beta"), QStringLiteral("Alpha")}));
    // The order by this key is left open; what counts is that no channel is lost.
    all->sortChannelsBySortDescriptors({{QStringLiteral("pictroveName"), true, false}});
    EXPECT_EQ(all->count(), 4);
}

// Four threads add and save at once. Whichever save writes last has to contain the changes of all
// threads, so an older state must never overwrite a newer one.
TEST_F(ChannelManager, ConcurrentChangesAllReachTheFiles)
{
    GXChannelManager manager(fakeServices(), home.dataFolder());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                GXChannel::Ptr channel = addNew(manager, QStringLiteral("T%1-%2").arg(t).arg(i));
                channel->increaseCounter();
                // The add has already saved the channel, but with its counter at 0, so a second
                // save is needed to bring the new count to the file.
                manager.updatePlaylistsAndSaveToDisk(true);
            }
        });
    for (auto& thread : threads)
        thread.join();
    const auto onDisk = channelsOnDisk();
    ASSERT_TRUE(onDisk);
    // Four threads with ten channels each; a lost update in memory or an outdated last write would
    // leave fewer.
    EXPECT_EQ(onDisk->size(), 40u);
    for (const auto& channel : *onDisk)
        EXPECT_EQ(channel->counter(), 1);
}
