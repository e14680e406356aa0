/*
 * Checks the records that describe a channel, an album and a piece of content, and the function
 * that makes new UUIDs. Most channel tests take the record from fullInfo, send it through a keyed
 * archive, an export dictionary or a copy, and compare the outcome with expectSameFields or
 * expectAllNil. The archive's layout is checked apart from its reader, by parsing the bytes as a
 * property list and following references with deref. A missing or mistyped field is expected to
 * come back nil without spoiling the rest of the record. Each test builds its own records, so the
 * tests need no order.
 */
#include "pictrove/GXAlbum.h"
#include "pictrove/GXChannelInfo.h"
#include "pictrove/GXContent.h"
#include "pictrove/GXUUID.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <set>
#include <thread>

using pw::Array;
using pw::Dictionary;
using pw::Uid;
using pw::Value;

namespace {

// Sets all six stored fields, each to a value of its own, so that two fields swapped on the way
// show up in a comparison. The user object stays unset; a test that needs one adds it.
GXChannelInfo::Ptr fullInfo()
{
    auto info = GXChannelInfo::channelInfo();
    info->setTitle("Holiday photos");
    info->setDescription("Summer 2009");
    info->setUuid("0F2B8A54-3C1D-4E5F-9A6B-7C8D9E0F1A2B");
    info->setPictroveUUID("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");
    // The length must be given because the first byte is NUL: 1 + 8 + 1 = 10 bytes. Without it the
    // literal would be taken to end at once and the data would be empty.
    info->setUserInfo(QByteArray("\x00settings\xff", 10));
    // The "%20" in the query shows whether the percent encoding survives when the address is
    // written as a string and read again.
    info->setUrl(QUrl("http://example.com/feeds/photos.rss?user=a%20b&x=1"));
    return info;
}

// Compares the six stored fields and leaves the user object out. EXPECT is used throughout, so one
// run reports every field that differs.
void expectSameFields(const GXChannelInfo& a, const GXChannelInfo& b)
{
    EXPECT_EQ(a.title(), b.title());
    EXPECT_EQ(a.description(), b.description());
    EXPECT_EQ(a.uuid(), b.uuid());
    EXPECT_EQ(a.pictroveUUID(), b.pictroveUUID());
    EXPECT_EQ(a.userInfo(), b.userInfo());
    EXPECT_EQ(a.url(), b.url());
}

// Strings and data are tested with isNull, because Qt tells a null string from an empty one and
// only the null one stands for nil here. The address is tested with isEmpty instead.
void expectAllNil(const GXChannelInfo& info)
{
    EXPECT_TRUE(info.title().isNull());
    EXPECT_TRUE(info.description().isNull());
    EXPECT_TRUE(info.uuid().isNull());
    EXPECT_TRUE(info.pictroveUUID().isNull());
    EXPECT_TRUE(info.userInfo().isNull());
    EXPECT_TRUE(info.url().isEmpty());
    EXPECT_FALSE(info.userObject().has_value());
}

// Follows a UID into the "$objects" array. A value that is no UID gives null, so a missing field
// fails the comparison that uses it. The result can refer into the archive, which must therefore
// stay alive as long as the result is used.
const Value& deref(const Value& archive, const Value& reference)
{
    const auto uid = reference.uid();
    return uid ? archive["$objects"].at(uid->index) : Value::null();
}

} // namespace

TEST(GXChannelInfo, NewInfoHasEveryFieldNil)
{
    expectAllNil(*GXChannelInfo::channelInfo());
}

TEST(GXChannelInfo, FullInfoSurvivesAKeyedArchiveRoundTrip)
{
    const auto original = fullInfo();
    const QByteArray bytes = pw::KeyedArchiver::archivedData(*original);
    QString error;
    const auto back = pw::KeyedUnarchiver::unarchiveObject<GXChannelInfo>(bytes, &error);
    ASSERT_NE(back, nullptr) << error.toStdString();
    expectSameFields(*back, *original);
}

TEST(GXChannelInfo, ArchiveRecordHoldsTheSixKeysWithTheirKinds)
{
    // If the bytes cannot be parsed, value_or supplies a null value, so the checks below fail
    // instead of an empty optional being read.
    const Value a = pw::parsePropertyList(pw::KeyedArchiver::archivedData(*fullInfo())).value_or(Value());
    // "$top" holds only a reference under "root"; the record itself lies in "$objects", as do the
    // values its fields refer to.
    const Value& record = deref(a, a["$top"]["root"]);
    EXPECT_EQ(deref(a, record["$class"]).stringForKey("$classname"), QString("GXChannelInfo"));
    EXPECT_EQ(deref(a, record["$class"])["$classes"], Value(Array{Value("GXChannelInfo"), Value("NSObject")}));
    EXPECT_EQ(deref(a, record["title"]), Value("Holiday photos"));
    EXPECT_EQ(deref(a, record["description"]), Value("Summer 2009"));
    EXPECT_EQ(deref(a, record["uuid"]), Value("0F2B8A54-3C1D-4E5F-9A6B-7C8D9E0F1A2B"));
    EXPECT_EQ(deref(a, record["pictroveUUID"]), Value("A1B2C3D4-E5F6-4789-ABCD-EF0123456789"));
    EXPECT_EQ(deref(a, record["userInfo"]), Value(QByteArray("\x00settings\xff", 10)));
    // The address is an NSURL object, not its string.
    const Value& url = deref(a, record["url"]);
    EXPECT_EQ(deref(a, url["$class"]).stringForKey("$classname"), QString("NSURL"));
    EXPECT_EQ(deref(a, url["NS.relative"]), Value("http://example.com/feeds/photos.rss?user=a%20b&x=1"));
    EXPECT_EQ(record.dictionary()->size(), 7u); // six fields and "$class"
}

TEST(GXChannelInfo, NilFieldsArchiveAsNilAndReadBackNil)
{
    auto info = GXChannelInfo::channelInfo();
    info->setTitle("Only a title");
    info->setUserObject(std::any(42)); // never archived
    const QByteArray bytes = pw::KeyedArchiver::archivedData(*info);
    const Value a = pw::parsePropertyList(bytes).value_or(Value());
    const Value& record = deref(a, a["$top"]["root"]);
    // A nil field keeps its key and refers to object 0, the "$null" entry. This differs from the
    // export dictionary, where an unset field has no key.
    for (const char* key : {"description", "uuid", "pictroveUUID", "userInfo", "url"})
        EXPECT_EQ(record[key], Value(Uid{0})) << key;
    const auto back = pw::KeyedUnarchiver::unarchiveObject<GXChannelInfo>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(), "Only a title");
    // Once the title is cleared as well, expectAllNil can check everything at once, including that
    // the user object 42 did not come back.
    back->setTitle(QString());
    expectAllNil(*back);
}

TEST(GXChannelInfo, MistypedArchiveFieldsReadAsNil)
{
    // title is a number, userInfo a string, url a plain string.
    const Value archive(Dictionary{
        {"$archiver", Value("NSKeyedArchiver")},
        {"$version", Value(100000)},
        {"$top", Value(Dictionary{{"root", Value(Uid{1})}})},
        {"$objects", Value(Array{Value("$null"),
                                 Value(Dictionary{{"$class", Value(Uid{2})},
                                                  {"title", Value(Uid{3})},
                                                  {"uuid", Value(Uid{4})},
                                                  {"userInfo", Value(Uid{4})},
                                                  {"url", Value(Uid{4})}}),
                                 Value(Dictionary{{"$classname", Value("GXChannelInfo")},
                                                  {"$classes", Value(Array{Value("GXChannelInfo"), Value("NSObject")})}}),
                                 Value(12), Value("http://example.com/")})}});
    // Counting from "$null" as object 0, the record is 1, its class 2, the number 12 is 3 and the
    // string is 4. So title resolves to a number, while uuid, userInfo and url all share the one
    // string, which only uuid can take.
    const auto back = pw::KeyedUnarchiver::unarchiveObject<GXChannelInfo>(pw::toBinaryPropertyList(archive));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->title().isNull());
    EXPECT_EQ(back->uuid(), "http://example.com/");
    EXPECT_TRUE(back->userInfo().isNull());
    EXPECT_TRUE(back->url().isEmpty());
}

TEST(GXChannelInfo, ExportHoldsOnlyTheSetFields)
{
    auto info = GXChannelInfo::channelInfo();
    info->setTitle("Feed");
    info->setPictroveUUID("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");
    EXPECT_EQ(info->exportDictionary(), Value(Dictionary{{"title", Value("Feed")},
                                                         {"pictroveUUID", Value("A1B2C3D4-E5F6-4789-ABCD-EF0123456789")}}));
    // With nothing set the export is an empty dictionary, not a null value, so it can still be
    // imported.
    EXPECT_EQ(GXChannelInfo::channelInfo()->exportDictionary(), Value(Dictionary{}));
}

TEST(GXChannelInfo, ExportWritesEveryFieldWithTheURLAsItsString)
{
    // The address becomes a plain string here, where the archive writes an NSURL object, and the
    // user info stays data. Both kinds must then survive the XML form.
    const auto info = fullInfo();
    const Value exported = info->exportDictionary();
    EXPECT_EQ(exported, Value(Dictionary{
                            {"title", Value("Holiday photos")},
                            {"description", Value("Summer 2009")},
                            {"uuid", Value("0F2B8A54-3C1D-4E5F-9A6B-7C8D9E0F1A2B")},
                            {"pictroveUUID", Value("A1B2C3D4-E5F6-4789-ABCD-EF0123456789")},
                            {"userInfo", Value(QByteArray("\x00settings\xff", 10))},
                            {"url", Value("http://example.com/feeds/photos.rss?user=a%20b&x=1")},
                        }));
    // The export is a property list: it survives the file formats.
    const auto back = pw::parsePropertyList(pw::toXMLPropertyList(exported));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, exported);
}

TEST(GXChannelInfo, ImportOfAnExportGivesEqualFields)
{
    const auto original = fullInfo();
    const auto back = GXChannelInfo::channelInfoFromDictionary(original->exportDictionary());
    ASSERT_NE(back, nullptr);
    // This compares pointers: the import has to make an object of its own, whose contents are then
    // compared field by field.
    EXPECT_NE(back, original);
    expectSameFields(*back, *original);
}

TEST(GXChannelInfo, ImportOfANonDictionaryGivesNothing)
{
    EXPECT_EQ(GXChannelInfo::channelInfoFromDictionary(Value()), nullptr);
    EXPECT_EQ(GXChannelInfo::channelInfoFromDictionary(Value("title")), nullptr);
    EXPECT_EQ(GXChannelInfo::channelInfoFromDictionary(Value(Array{})), nullptr);
    // An empty dictionary is a valid import with no field set, whereas a value of another type
    // gives no info at all.
    const auto empty = GXChannelInfo::channelInfoFromDictionary(Value(Dictionary{}));
    ASSERT_NE(empty, nullptr);
    expectAllNil(*empty);
}

// Imports one key at a time. A value of the wrong type leaves its field nil but still yields an
// info, which is why the pointer is asserted in every case, kept or not.
TEST(GXChannelInfo, ImportTakesEachKeyOnlyWithItsType)
{
    struct Case {
        const char* key;
        Value value;
        bool kept;
    };
    // Empty values differ by field: empty data counts as set, because it is not null, while an
    // empty address counts as unset, because its URL is empty.
    const Case cases[] = {
        {"title", Value("T"), true},
        {"title", Value(5), false},
        {"title", Value(Array{Value("T")}), false},
        {"description", Value("D"), true},
        {"description", Value(QByteArray("D")), false},
        {"uuid", Value("U"), true},
        {"uuid", Value(true), false},
        {"uuid", Value(Dictionary{}), false},
        {"pictroveUUID", Value("P"), true},
        {"pictroveUUID", Value(1.5), false},
        {"userInfo", Value(QByteArray("bytes")), true},
        {"userInfo", Value(QByteArray("")), true},
        {"userInfo", Value("bytes"), false},
        {"userInfo", Value(Dictionary{{"k", Value(1)}}), false},
        {"url", Value("http://example.com/a"), true},
        {"url", Value(""), false},
        {"url", Value("http://exa mple.com/"), false}, // no URL
        {"url", Value(QByteArray("http://example.com/")), false},
        {"url", Value(7), false},
    };
    for (const Case& c : cases) {
        // Names the key and value in any failure below, which the loop would otherwise leave
        // unclear.
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.debugString().toStdString());
        const auto info = GXChannelInfo::channelInfoFromDictionary(Value(Dictionary{{c.key, c.value}}));
        ASSERT_NE(info, nullptr);
        const QString key = QString::fromLatin1(c.key);
        // A key added to the table needs a branch here. Without one, set stays false and a case
        // that expects the value to be dropped would pass unchecked.
        bool set = false;
        if (key == "title")
            set = !info->title().isNull();
        else if (key == "description")
            set = !info->description().isNull();
        else if (key == "uuid")
            set = !info->uuid().isNull();
        else if (key == "pictroveUUID")
            set = !info->pictroveUUID().isNull();
        else if (key == "userInfo")
            set = !info->userInfo().isNull();
        else if (key == "url")
            set = !info->url().isEmpty();
        EXPECT_EQ(set, c.kept);
        if (c.kept && key == "url") {
            EXPECT_EQ(info->url(), QUrl(*c.value.string()));
        }
        if (c.kept && key == "userInfo") {
            EXPECT_EQ(info->userInfo(), *c.value.data());
        }
    }
}

// The import keeps a stored UUID as it stands, even one that is not in the usual form, and makes
// up none when the key is missing. A caller that needs one has to set it.
TEST(GXChannelInfo, ImportKeepsTheStoredUUIDOrNone)
{
    const auto with = GXChannelInfo::channelInfoFromDictionary(Value(Dictionary{{"uuid", Value("SOME-UUID")}}));
    EXPECT_EQ(with->uuid(), "SOME-UUID");
    const auto without = GXChannelInfo::channelInfoFromDictionary(Value(Dictionary{{"title", Value("x")}}));
    EXPECT_TRUE(without->uuid().isNull());
}

TEST(GXChannelInfo, CopyIsADistinctInfoWithTheSameSixFields)
{
    const auto original = fullInfo();
    // The user object is not one of the six fields, and this test does not fix whether a copy
    // carries it.
    original->setUserObject(std::any(7));
    const auto copy = GXChannelInfo::channelInfoWithChannelInfo(*original);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), original.get());
    expectSameFields(*copy, *original);
    // Clearing the field in the copy must leave the original's value alone, so the two may not
    // share their state.
    copy->setUuid(QString());
    EXPECT_TRUE(copy->uuid().isNull());
    EXPECT_EQ(original->uuid(), "0F2B8A54-3C1D-4E5F-9A6B-7C8D9E0F1A2B");
}

// One thread replaces the title 2000 times while this one reads it. The title starts non-null and
// each new one is non-null too, so a null read would mean that a half-made change was seen.
TEST(GXChannelInfo, FieldsMayBeReadWhileAnotherThreadReplacesThem)
{
    const auto info = fullInfo();
    // Atomic because the writer sets it while the loop below polls it; a plain bool would itself
    // be a data race.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            info->setTitle(QString::number(i));
        stop = true;
    });
    int reads = 0;
    while (!stop) {
        EXPECT_FALSE(info->title().isNull());
        ++reads;
    }
    // Joining comes before the last read, so the final title is settled: i runs from 0 to 1999. It
    // is also needed before the thread object is destroyed, as destroying a joinable std::thread
    // ends the program.
    writer.join();
    EXPECT_EQ(info->title(), "1999");
}

TEST(GXContent, NewContentIsEmptyAndNotCopyrighted)
{
    const auto content = GXContent::content();
    EXPECT_FALSE(content->isCopyrighted());
    EXPECT_EQ(content->mainImage(), nullptr);
    EXPECT_TRUE(content->title().isNull());
    EXPECT_TRUE(content->description().isNull());
    EXPECT_TRUE(content->url().isEmpty());
    EXPECT_TRUE(content->exif().isNull());
    EXPECT_FALSE(content->date().isValid());
    EXPECT_TRUE(content->uniqueID().isNull());
    EXPECT_FALSE(content->userInfo().has_value());
}

// Shows that a new album's ID and title are null rather than empty, and that setting one does not
// disturb the other.
TEST(GXAlbum, NewAlbumIsEmptyAndKeepsWhatIsSet)
{
    const auto album = GXAlbum::album();
    EXPECT_TRUE(album->albumID().isNull());
    EXPECT_TRUE(album->title().isNull());
    EXPECT_FALSE(album->userInfo().has_value());
    album->setTitle("Untitled");
    album->setAlbumID("untitled");
    EXPECT_EQ(album->title(), "Untitled");
    EXPECT_EQ(album->albumID(), "untitled");
}

TEST(StringWithNewUUID, GivesDistinctCanonicalUpperCaseUUIDs)
{
    // Only capital hex digits match, in groups of 8, 4, 4, 4 and 12; with the four hyphens that
    // makes the 36 characters checked below.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    std::set<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = stringWithNewUUID();
        EXPECT_EQ(uuid.size(), 36);
        EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        EXPECT_EQ(uuid, uuid.toUpper());
        seen.insert(uuid);
    }
    // The set drops duplicates, so its size reaches 100 only if all the UUIDs made in the loop
    // differ.
    EXPECT_EQ(seen.size(), 100u);
}
