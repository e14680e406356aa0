// iphoto-source's reading of a photo library: where the library is found,
// events and albums (with the two kinds kept apart), content lists and items,
// and what broken or hostile library files give.

#include "iPhotoTestSupport.h"

#include "PTiPhoto.h"
#include "iPhoto.h"

#include "gxaddon/GXLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <mutex>

using namespace iphototest;

namespace {

// A plain copy of an album's id and title, so that whole lists compare by value in one
// expectation; the album pointers themselves would compare by address.
struct AlbumView {
    QString albumID;
    QString title;
    bool operator==(const AlbumView&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in AlbumView's
// namespace. Without it a failure would print raw bytes.
void PrintTo(const AlbumView& album, std::ostream* os)
{
    *os << album.albumID.toStdString() << " \"" << album.title.toStdString() << '"';
}

// Keeps the order of the albums, since the tests check order as well as content.
std::vector<AlbumView> view(const std::vector<GXAlbum::Ptr>& albums)
{
    std::vector<AlbumView> out;
    for (const GXAlbum::Ptr& album : albums)
        out.push_back({album->albumID(), album->title()});
    return out;
}

// A parameter without a photo key gives an empty string and is not dropped, so a malformed entry
// shows up in the comparison.
QStringList keysOf(const pw::Array& parameters)
{
    QStringList keys;
    for (const pw::Value& parameter : parameters)
        keys << parameter.stringForKey(QString::fromLatin1(PTiPhoto::kParameterPhotoKey)).value_or(QString());
    return keys;
}

// Every test reads its own copy of the fixture library through one PTiPhoto, with a home folder of
// its own, so tests can overwrite the library file or write preferences without touching each
// other. Log lines are collected to check what broken files report.
class IPhotoSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink captures this fixture, so TearDown() must remove it before the members are
        // destroyed. The lock keeps the list whole if lines arrive from another thread.
        GXLog::setSink([this](const QString& line) {
            std::lock_guard lock(logMutex);
            log << line;
        });
        library = makeLibrary(folder.path());
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on a
        // library being present.
        ASSERT_FALSE(library.isEmpty());
    }
    void TearDown() override { GXLog::setSink(nullptr); }

    // The path is written last and replaces any library path in the given settings.
    GXChannelInfo::Ptr libraryChannel(pw::Dictionary settings = {})
    {
        settings[QString::fromLatin1(PTiPhoto::kLibraryPathKey)] = library;
        return channel(settings);
    }
    // Retrieves the whole list again on each call and returns null if the id is absent, for
    // instance when the channel's settings filter it out.
    GXAlbum::Ptr albumWithID(const GXChannelInfo::Ptr& info, const QString& albumID)
    {
        for (const GXAlbum::Ptr& album : source.retrieveAlbums(info, 60)) {
            if (album->albumID() == albumID)
                return album;
        }
        return nullptr;
    }
    // Builds by hand the parameter the source hands out for a photo, so that content can be
    // requested without a list. The content list test compares the two forms.
    pw::Value parameter(const QString& key) const
    {
        return pw::Dictionary{{QString::fromLatin1(PTiPhoto::kParameterLibraryKey), library},
                              {QString::fromLatin1(PTiPhoto::kParameterPhotoKey), key}};
    }
    // Returns a copy made under the lock, so the caller can read it while logging goes on.
    QStringList logLines()
    {
        std::lock_guard lock(logMutex);
        return log;
    }

    // Declared before source, so it is constructed first and destroyed last; the preferences some
    // tests write lie under this home folder.
    pw::test::ScopedHome home;
    pw::test::TempDir folder;
    QString library;
    PTiPhoto source{bundlePath()};
    std::mutex logMutex;
    QStringList log;
};

} // namespace

// The library numbers events and albums separately, so both hold a 7. The "Event-" prefix keeps
// the ids distinct, which matters wherever an id alone selects an album.
TEST_F(IPhotoSource, EventsComeFirstThenAlbumsAndAnEventNeverSharesAnAlbumsID)
{
    EXPECT_EQ(source.pictroveUUID(), QStringLiteral("E2A8BF15-4B38-4F8F-8A59-17B78CEB59C1"));
    const std::vector<GXAlbum::Ptr> albums = source.retrieveAlbums(libraryChannel(), 60);
    // Event 7 and album 7: numbered apart by the library, told apart here.
    EXPECT_EQ(view(albums), (std::vector<AlbumView>{{"Event-3", "Holiday 2008"},
                                                    {"Event-7", "Trains %@ %n"},
                                                    {"7", "Favourites"},
                                                    {"12", "Everything"},
                                                    {"13", ""}}))
        << "entries without a number are left out; a name of the wrong type is empty; text stays as written";
    for (const GXAlbum::Ptr& album : albums) {
        EXPECT_TRUE(album->description().isEmpty());
        EXPECT_TRUE(album->url().isEmpty());
    }
}

// Check mode 1 means chosen; any other value, such as the 2 below, shows everything and ignores
// the ids. The two modes are independent, so limiting the events leaves all albums in place.
TEST_F(IPhotoSource, CheckModesKeepOnlyTheChosenEventsAndAlbumsInLibraryOrder)
{
    struct Case {
        const char* name;
        pw::Dictionary settings;
        std::vector<QString> albumIDs;
    };
    // Of {12, "7", 99}, 12 matches, "7" is a string and not a number, and 99 names no album, so
    // album 12 is left. Events named as 7, 3 still come out as 3, 7. Chosen mode without a list
    // chooses nothing, not everything.
    const Case cases[] = {
        {"all", {}, {"Event-3", "Event-7", "7", "12", "13"}},
        {"chosen events, named out of order", {{"eventCheckMode", 1}, {"eventIDs", pw::Array{7, 3}}},
         {"Event-3", "Event-7", "7", "12", "13"}},
        {"one chosen event", {{"eventCheckMode", 1}, {"eventIDs", pw::Array{7}}}, {"Event-7", "7", "12", "13"}},
        {"chosen albums, ids of the wrong type ignored",
         {{"albumCheckMode", 1}, {"albumIDs", pw::Array{12, "7", 99}}}, {"Event-3", "Event-7", "12"}},
        {"chosen mode without a list", {{"albumCheckMode", 1}, {"eventCheckMode", 1}}, {}},
        {"ids without the chosen mode", {{"albumCheckMode", 2}, {"albumIDs", pw::Array{12}}},
         {"Event-3", "Event-7", "7", "12", "13"}},
    };
    for (const Case& c : cases) {
        std::vector<QString> ids;
        for (const GXAlbum::Ptr& album : source.retrieveAlbums(libraryChannel(c.settings), 60))
            ids.push_back(album->albumID());
        EXPECT_EQ(ids, c.albumIDs) << c.name;
    }
}

TEST_F(IPhotoSource, TheContentListIsTheKeyListOfPhotosThatExistAndRandomOrderShufflesIt)
{
    const GXChannelInfo::Ptr info = libraryChannel();
    EXPECT_EQ(keysOf(source.retrieveContentParameterList(info, albumWithID(info, "Event-7"), 60)),
              QStringList{"103"})
        << "a key naming no photo and a key of the wrong type are skipped";
    // The order is that of the album's own key list, not a sorted one.
    EXPECT_EQ(keysOf(source.retrieveContentParameterList(info, albumWithID(info, "7"), 60)),
              (QStringList{"102", "101"}));
    EXPECT_TRUE(source.retrieveContentParameterList(info, albumWithID(info, "13"), 60).empty())
        << "a key list of the wrong type";
    // An album whose id is not in the library, and below no album at all, give an empty list
    // instead of an error.
    GXAlbum::Ptr placeholder = GXAlbum::album();
    placeholder->setAlbumID("Loading");
    EXPECT_TRUE(source.retrieveContentParameterList(info, placeholder, 60).empty());
    EXPECT_TRUE(source.retrieveContentParameterList(info, nullptr, 60).empty());

    const pw::Array ordered = source.retrieveContentParameterList(info, albumWithID(info, "12"), 60);
    // 104 and 105 are listed although their pictures cannot be loaded, as a later test shows: the
    // list checks that the photo entry exists, not its file.
    EXPECT_EQ(keysOf(ordered), (QStringList{"101", "102", "103", "104", "105"}));
    EXPECT_EQ(ordered[0], parameter("101")) << "parameters of one photo compare equal";
    const GXChannelInfo::Ptr random = libraryChannel({{"playMode", 1}});
    QStringList shuffled = keysOf(source.retrieveContentParameterList(random, albumWithID(random, "12"), 60));
    // Sorted before comparing, because a shuffle may leave the original order and a test for a
    // different order would fail now and then. The keys have equal length, so sorting them as text
    // restores 101 to 105.
    shuffled.sort();
    EXPECT_EQ(shuffled, keysOf(ordered)) << "the same photos in some order";
}

TEST_F(IPhotoSource, AContentItemCarriesThePhotosFactsAndItsPicture)
{
    const GXContent::Ptr beach = source.retrieveContent(parameter("101"), 60);
    ASSERT_TRUE(beach) << "a picture path of the library's old computer is found inside the library";
    EXPECT_TRUE(beach->mainImage());
    EXPECT_EQ(beach->title(), QStringLiteral("Beach"));
    EXPECT_EQ(beach->description(), QStringLiteral("A sunny day"));
    EXPECT_EQ(beach->url(), QUrl::fromLocalFile(library + "/Masters/2008/05/12/beach.jpg"));
    // The id is the photo's long identifier from the library, not the short key 101 that the
    // parameter carries.
    EXPECT_EQ(beach->uniqueID(), QStringLiteral("5E1C0A9B-0101-4000-8000-000000000101"));
    EXPECT_TRUE(beach->exif().dictionary());
    EXPECT_EQ(beach->date(), QDateTime(QDate(2008, 5, 12), QTime(13, 45, 10)));
    EXPECT_FALSE(beach->userInfo().has_value());

    const GXContent::Ptr hotel = source.retrieveContent(parameter("102"), 60);
    ASSERT_TRUE(hotel);
    // An empty comment and, further down, a missing one give the same marker in place of a
    // description.
    EXPECT_EQ(hotel->description(), QStringLiteral("<YieldToExif>")) << "an empty comment";
    EXPECT_FALSE(hotel->date().isValid()) << "no taking date, and it still plays";

    const GXContent::Ptr train = source.retrieveContent(parameter("103"), 60);
    ASSERT_TRUE(train) << "a path relative to the library";
    EXPECT_EQ(train->description(), QStringLiteral("<YieldToExif>")) << "no comment";
    EXPECT_EQ(train->url(), QUrl::fromLocalFile(library + "/Masters/2009/train.png"));
}

// Each entry fails at a different point: the file's contents, its kind, the type of its path,
// where the path leads, the type of the entry, or the parameter itself.
TEST_F(IPhotoSource, WithoutPhotoOrPictureThereIsNoContent)
{
    // A picture file that is no picture, and a fifo named like one (never opened).
    ASSERT_TRUE(pw::test::writeFile(library + "/Masters/text.jpg", "not a picture"));
    // Opening a fifo for reading blocks until something writes to it, so a source that opened this
    // one would hang here and not merely fail.
    ASSERT_EQ(mkfifo(QFile::encodeName(library + "/Masters/fifo.jpg").constData(), 0600), 0);
    pw::Dictionary master;
    master["201"] = pw::Dictionary{{"ImagePath", library + "/Masters/text.jpg"}};
    master["202"] = pw::Dictionary{{"ImagePath", library + "/Masters/fifo.jpg"}};
    master["203"] = pw::Dictionary{{"ImagePath", library + "/Masters"}};
    master["204"] = pw::Dictionary{{"ImagePath", 42}};
    // Begins like a path from another computer's library, the kind that is looked up inside this
    // one, and then climbs out of it. Moving it into the library must not let the ".." parts
    // through.
    master["205"] = pw::Dictionary{{"ImagePath", "/Users/ann/Pictures/iPhoto Library/../../outside.jpg"}};
    master["206"] = "not a photo";
    // Replaces the fixture's library file, so 201 to 206 are the only photos left.
    ASSERT_TRUE(pw::test::writeFile(library + "/AlbumData.xml",
                                    pw::toXMLPropertyList(pw::Dictionary{{"Master Image List", master}})));

    const struct {
        const char* name;
        pw::Value parameter;
    } cases[] = {
        {"no picture", parameter("201")},
        {"a fifo", parameter("202")},
        {"a folder", parameter("203")},
        {"a path of the wrong type", parameter("204")},
        {"a path leaving the library", parameter("205")},
        {"a photo of the wrong type", parameter("206")},
        {"a key the library does not hold", parameter("999")},
        {"a parameter of the wrong type", pw::Value("201")},
        {"a parameter without library", pw::Dictionary{{"photoKey", "201"}}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(source.retrieveContent(c.parameter, 5)) << c.name;
}

TEST_F(IPhotoSource, TheOriginalLibrarysPicturesOutsideItAreNotRead)
{
    // The fixture's "105" names "../outside.jpg", which exists beside the library.
    EXPECT_FALSE(source.retrieveContent(parameter("105"), 5));
    // The entry itself is in the library, as album 12 lists it, so it is the missing file that
    // leaves it without content.
    EXPECT_FALSE(source.retrieveContent(parameter("104"), 5)) << "a picture that is gone";
}

// The same source object reads one broken file after another, so anything kept from an earlier
// good file would appear as albums or content.
TEST_F(IPhotoSource, ABrokenLibraryGivesNoAlbumsAndALogLine)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated", pw::test::readFile(fixture("Truncated.xml"))},
        {"no property list", "<html>not a library</html>"},
        {"empty", ""},
        {"a list, not a dictionary", pw::toXMLPropertyList(pw::Array{1, 2})},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pw::test::writeFile(library + "/AlbumData.xml", c.bytes));
        { std::lock_guard lock(logMutex); log.clear(); }
        EXPECT_TRUE(source.retrieveAlbums(libraryChannel(), 60).empty()) << c.name;
        EXPECT_FALSE(source.retrieveContent(parameter("101"), 5)) << c.name;
        // The log was emptied for this case, so the line naming the file comes from these two
        // reads.
        EXPECT_TRUE(logLines().join('\n').contains("AlbumData.xml")) << c.name;
    }

    // Lists of the wrong type count as absent; the rest of the library stays usable.
    pw::Dictionary wrongTypes{{"List of Rolls", "three"},
                              {"List of Albums", pw::Array{pw::Dictionary{{"AlbumId", 1}, {"AlbumName", "Kept"}}}},
                              {"Master Image List", pw::Array{}}};
    // The file is a valid dictionary this time. The text in place of the events list costs just
    // the events, and the one good album still appears with its number as id.
    ASSERT_TRUE(pw::test::writeFile(library + "/AlbumData.xml", pw::toXMLPropertyList(wrongTypes)));
    EXPECT_EQ(view(source.retrieveAlbums(libraryChannel(), 60)), (std::vector<AlbumView>{{"1", "Kept"}}));

    QFile::remove(library + "/AlbumData.xml");
    EXPECT_TRUE(source.retrieveAlbums(libraryChannel(), 60).empty()) << "no file";
}

// Without a folder of the channel's own, the preferences name the library.
TEST_F(IPhotoSource, TheLibraryIsTheChannelsFolderOrTheOneThePreferencesName)
{
    const QString homeFolder = qEnvironmentVariable("HOME");
    const QString preferences = homeFolder + "/Library/Preferences/com.apple.iPhoto.plist";
    // Asked before any preferences are written; the cases below then replace the file one after
    // another.
    EXPECT_FALSE(iPhoto::libraryFolder()) << "no preferences: no library";
    EXPECT_TRUE(source.retrieveAlbums(channel({}), 60).empty());
    // A folder passed in is used without preferences, with "~" replaced by the home folder.
    EXPECT_EQ(iPhoto::libraryFolder("~/Elsewhere"), homeFolder + "/Elsewhere");

    // Preferences that can be read but name no usable folder fall back to the default place under
    // Pictures, while preferences that cannot be read give no library at all.
    const struct {
        const char* name;
        QByteArray preferences;
        std::optional<QString> folder;
    } cases[] = {
        {"a folder under the home folder",
         pw::toBinaryPropertyList(pw::Dictionary{{"RootDirectory", "~/Pictures/Trips Library"}}),
         homeFolder + "/Pictures/Trips Library"},
        {"an absolute folder", pw::toXMLPropertyList(pw::Dictionary{{"RootDirectory", library}}), library},
        {"no folder named", pw::toBinaryPropertyList(pw::Dictionary{{"Other", 1}}),
         homeFolder + "/Pictures/iPhoto Library"},
        {"a folder of the wrong type", pw::toXMLPropertyList(pw::Dictionary{{"RootDirectory", 5}}),
         homeFolder + "/Pictures/iPhoto Library"},
        {"broken preferences", "garbage", std::nullopt},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pw::test::writeFile(preferences, c.preferences));
        EXPECT_EQ(iPhoto::libraryFolder(), c.folder) << c.name;
    }

    // Needed because the last case left unreadable preferences behind.
    ASSERT_TRUE(pw::test::writeFile(preferences, pw::toXMLPropertyList(pw::Dictionary{{"RootDirectory", library}})));
    const std::vector<GXAlbum::Ptr> albums = source.retrieveAlbums(channel({}), 60);
    // Two events and three albums, the same five that a channel with its own path gets.
    ASSERT_EQ(albums.size(), 5u) << "the library the preferences name";
    // The content request takes no channel, so the parameter must carry the library's path itself,
    // here one that came from the preferences.
    EXPECT_TRUE(source.retrieveContent(
        source.retrieveContentParameterList(channel({}), albums[0], 60).at(0), 60))
        << "its content names that library";
}

// Settings that cannot be decoded count as none: no library path, so the preferences decide, and
// no check modes, so all five albums are shown.
TEST_F(IPhotoSource, UndecodableSettingsShowTheWholeLibraryOfThePreferences)
{
    ASSERT_TRUE(pw::test::writeFile(qEnvironmentVariable("HOME") + "/Library/Preferences/com.apple.iPhoto.plist",
                                    pw::toXMLPropertyList(pw::Dictionary{{"RootDirectory", library}})));
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setUserInfo(QByteArray("no archive"));
    EXPECT_EQ(source.retrieveAlbums(info, 60).size(), 5u);
}
