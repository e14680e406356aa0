/*
 * Checks that objects and plain values can be written as keyed archives and read back, and that
 * damaged or hostile archives are refused. Good archives come from KeyedArchiver, mostly filled by
 * fullNote; bad ones are put together object by object with handArchive and classRecord, because
 * the archiver would not write them. Two kinds of trouble are kept apart: a field of the wrong
 * type reads as absent and leaves its object usable, while a broken reference, a cycle, too deep a
 * nesting or a foreign class makes the whole read fail. A failed read gives a null pointer or an
 * empty optional.
 */
#include "doubles/ArchivableNote.h"
#include "platform/KeyedArchive.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using pw::Array;
using pw::Dictionary;
using pw::KeyedArchiver;
using pw::KeyedUnarchiver;
using pw::Uid;
using pw::Value;

namespace {

using Note = pw::test::ArchivableNote;

// A second archivable class, whose name differs from the note's, for tests that offer a reader the
// wrong class. Its initWithCoder reads no field, so refusing it can only be a matter of its class.
struct Other : pw::KeyedArchivable {
    static constexpr const char* kArchiveClassName = "PWOther";
    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override { coder.encodeString("title", "other"); }
    static std::shared_ptr<Other> initWithCoder(pw::KeyedUnarchiver&) { return std::make_shared<Other>(); }
};

// Fills every field with a value that differs from its default, so a field lost on the way is
// noticed. Some values repeat on purpose: "a" occurs twice in tags, and the kid is both child and
// first of children, which lets the tests check that strings and objects are shared.
Note::Ptr fullNote()
{
    auto n = std::make_shared<Note>();
    n->title = "Holiday";
    // The explicit length keeps the data, since its first byte is NUL and would otherwise end it.
    n->blob = QByteArray("\x00\x01\x02", 3);
    n->url = QUrl("http://example.com/feed?x=1&y=%20z");
    // The 500 milliseconds make the archived time a fraction, so rounding to whole seconds would
    // show.
    n->when = QDateTime(QDate(2009, 3, 14), QTime(15, 9, 26, 500), Qt::UTC);
    n->counter = -12;
    n->checked = true;
    n->ratio = 0.75;
    n->tags = {"a", "b", "a"};
    n->settings = Value(Dictionary{{"list", Value(Array{Value(1), Value(2.5), Value("s"), Value(true)})},
                                   {"blob", Value(QByteArray("x"))}});
    auto kid = std::make_shared<Note>();
    kid->title = "kid";
    n->child = kid;
    n->children = {kid, std::make_shared<Note>()};
    return n;
}

// Reports unparsable bytes but goes on with a null value. ASSERT cannot be used here, as it
// returns without a value and this function has to return one.
Value parsed(const QByteArray& bytes)
{
    auto v = pw::parsePropertyList(bytes);
    EXPECT_TRUE(v.has_value());
    return v.value_or(Value());
}

// The object a UID points at in a parsed archive.
const Value& deref(const Value& archive, const Value& reference)
{
    const auto uid = reference.uid();
    return uid ? archive["$objects"].at(uid->index) : Value::null();
}

// Builds the record that a "$class" reference must point at: the class name and its chain, here
// just the class itself and NSObject.
Value classRecord(const QString& name)
{
    return Value(Dictionary{{"$classname", Value(name)}, {"$classes", Value(Array{Value(name), Value("NSObject")})}});
}

// An archive written by hand, for the refusals.
QByteArray handArchive(Array objects, uint64_t root = 1, Value version = Value(100000))
{
    // "$null" goes in front as object 0, so the first object passed in has UID 1, the second UID 2
    // and so on. The default root of 1 is thus the caller's first object.
    objects.insert(objects.begin(), Value("$null"));
    return pw::toBinaryPropertyList(Value(Dictionary{{"$archiver", Value("NSKeyedArchiver")},
                                                      {"$version", version},
                                                      {"$top", Value(Dictionary{{"root", Value(Uid{root})}})},
                                                      {"$objects", Value(std::move(objects))}}));
}

} // namespace

// Fixes the layout of the written bytes by parsing them as a property list, without the
// unarchiver. A matching mistake in writer and reader would pass the round-trip tests, but not
// this one.
TEST(KeyedArchive, LayoutIsThePlatformsKeyedArchive)
{
    const QByteArray bytes = KeyedArchiver::archivedData(*fullNote());
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    const Value a = parsed(bytes);
    EXPECT_EQ(a.stringForKey("$archiver"), QString("NSKeyedArchiver"));
    EXPECT_EQ(a.integerForKey("$version"), 100000);
    ASSERT_NE(a.arrayForKey("$objects"), nullptr);
    EXPECT_EQ(a["$objects"].at(0), Value("$null"));
    const Value& root = deref(a, a["$top"]["root"]);
    ASSERT_NE(root.dictionary(), nullptr);

    // The class record names the class and its chain.
    const Value& cls = deref(a, root["$class"]);
    EXPECT_EQ(cls.stringForKey("$classname"), QString("PWNote"));
    // The chain runs from the class itself through its base class to NSObject, in that order.
    EXPECT_EQ(cls["$classes"], Value(Array{Value("PWNote"), Value("PWBase"), Value("NSObject")}));

    // Strings are plain strings, numbers and flags inline, data as data.
    EXPECT_EQ(deref(a, root["title"]), Value("Holiday"));
    // These three are compared without deref, because they lie in the record itself and not in
    // "$objects".
    EXPECT_EQ(root["counter"], Value(-12));
    EXPECT_EQ(root["checked"], Value(true));
    EXPECT_EQ(root["ratio"], Value(0.75));
    EXPECT_EQ(deref(a, root["blob"]), Value(QByteArray("\x00\x01\x02", 3)));

    // NSURL: no base, the string as relative part.
    const Value& url = deref(a, root["url"]);
    EXPECT_EQ(deref(a, url["$class"]).stringForKey("$classname"), QString("NSURL"));
    // UID 0 refers to "$null", so this says that the address has no base.
    EXPECT_EQ(url["NS.base"], Value(Uid{0}));
    EXPECT_EQ(deref(a, url["NS.relative"]), Value("http://example.com/feed?x=1&y=%20z"));

    // NSDate: seconds since 2001-01-01.
    const Value& when = deref(a, root["when"]);
    EXPECT_EQ(deref(a, when["$class"]).stringForKey("$classname"), QString("NSDate"));
    // From 2001-01-01 to 2009-03-14 are 2994 days, or 258681600 seconds; 15:09:26.5 adds 54566.5,
    // which gives the value here.
    EXPECT_EQ(when["NS.time"], Value(258736166.5));

    // Arrays and dictionaries of the standard classes.
    const Value& tags = deref(a, root["tags"]);
    EXPECT_EQ(deref(a, tags["$class"]).stringForKey("$classname"), QString("NSArray"));
    ASSERT_NE(tags.arrayForKey("NS.objects"), nullptr);
    // There are three references even though only two strings differ; the scan below checks that
    // "a" itself is stored once.
    EXPECT_EQ(tags.arrayForKey("NS.objects")->size(), 3u);
    EXPECT_EQ(deref(a, tags["NS.objects"].at(0)), Value("a"));
    const Value& settings = deref(a, root["settings"]);
    EXPECT_EQ(deref(a, settings["$class"]).stringForKey("$classname"), QString("NSDictionary"));
    ASSERT_NE(settings.arrayForKey("NS.keys"), nullptr);
    // Keys and objects are parallel arrays, paired by index. "blob" comes first although fullNote
    // names "list" first.
    EXPECT_EQ(deref(a, settings["NS.keys"].at(0)), Value("blob"));
    EXPECT_EQ(deref(a, settings["NS.objects"].at(0)), Value(QByteArray("x")));

    // One class record per class, one string object per distinct string, and
    // nil as a reference to "$null".
    int noteClasses = 0, arrayClasses = 0, holidayStrings = 0;
    // Walks over all stored objects to count duplicates, which following the references from the
    // root would not reveal.
    for (const Value& o : *a.arrayForKey("$objects")) {
        if (o.stringForKey("$classname") == QString("PWNote"))
            ++noteClasses;
        if (o.stringForKey("$classname") == QString("NSArray"))
            ++arrayClasses;
        // Despite the counter's name this counts the string "a", which tags holds twice and which
        // must be stored only once.
        if (o == Value("a"))
            ++holidayStrings;
    }
    EXPECT_EQ(noteClasses, 1);
    EXPECT_EQ(arrayClasses, 1);
    EXPECT_EQ(holidayStrings, 1);
    const Value& kid = deref(a, root["child"]);
    EXPECT_EQ(kid["child"], Value(Uid{0}));
    // Even a short string is stored as a reference, not in the record.
    EXPECT_EQ(kid["title"].uid().has_value(), true);
}

TEST(KeyedArchive, ArrayRootIsAnNSArrayOfRecords)
{
    auto first = std::make_shared<Note>();
    auto second = std::make_shared<Note>();
    const Value a = parsed(KeyedArchiver::archivedDataWithArray(std::vector<Note::Ptr>{first, second}));
    const Value& root = deref(a, a["$top"]["root"]);
    EXPECT_EQ(deref(a, root["$class"]).stringForKey("$classname"), QString("NSArray"));
    ASSERT_NE(root.arrayForKey("NS.objects"), nullptr);
    ASSERT_EQ(root.arrayForKey("NS.objects")->size(), 2u);
    // Each element takes two steps: from the reference to the note's record, and from its "$class"
    // to the class record.
    for (const Value& ref : *root.arrayForKey("NS.objects"))
        EXPECT_EQ(deref(a, deref(a, ref)["$class"]).stringForKey("$classname"), QString("PWNote"));
}

// Compares a note with its copy field by field, then checks the links between objects, which equal
// field values alone would not prove.
TEST(KeyedArchive, ObjectsSurviveARoundTrip)
{
    const auto original = fullNote();
    QString error;
    const auto back = KeyedUnarchiver::unarchiveObject<Note>(KeyedArchiver::archivedData(*original), &error);
    ASSERT_NE(back, nullptr) << error.toStdString();
    EXPECT_EQ(back->title, original->title);
    EXPECT_EQ(back->blob, original->blob);
    EXPECT_EQ(back->url, original->url);
    EXPECT_EQ(back->when, original->when);
    EXPECT_EQ(back->counter, original->counter);
    EXPECT_EQ(back->checked, original->checked);
    EXPECT_EQ(back->ratio, original->ratio);
    EXPECT_EQ(back->tags, original->tags);
    EXPECT_EQ(back->settings, original->settings);
    ASSERT_NE(back->child, nullptr);
    EXPECT_EQ(back->child->title, "kid");
    ASSERT_EQ(back->children.size(), 2u);
    // One object archived twice is one object again.
    EXPECT_EQ(back->children[0], back->child);
    // The second element was a separate empty note, so sharing must not merge objects that were
    // distinct.
    EXPECT_NE(back->children[1], back->child);
    EXPECT_TRUE(error.isEmpty());
}

// Archives a note with only its defaults. The strings must come back null and not empty, and the
// date invalid, so that unset can still be told from set.
TEST(KeyedArchive, NilFieldsReadAsAbsent)
{
    const auto back = KeyedUnarchiver::unarchiveObject<Note>(KeyedArchiver::archivedData(Note{}));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->title.isNull());
    EXPECT_TRUE(back->blob.isNull());
    EXPECT_TRUE(back->url.isEmpty());
    EXPECT_FALSE(back->when.isValid());
    EXPECT_TRUE(back->settings.isNull());
    EXPECT_EQ(back->child, nullptr);
    EXPECT_TRUE(back->children.empty());
}

TEST(KeyedArchive, ArraysSurviveARoundTrip)
{
    std::vector<Note::Ptr> notes{fullNote(), std::make_shared<Note>(), fullNote()};
    const auto back = KeyedUnarchiver::unarchiveArray<Note>(KeyedArchiver::archivedDataWithArray(notes));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 3u);
    EXPECT_EQ((*back)[0]->title, "Holiday");
    EXPECT_TRUE((*back)[1]->title.isNull());

    // An array without elements is a successful read: the optional holds an empty vector. Only a
    // refusal leaves the optional empty, so callers must test the two apart.
    const auto empty = KeyedUnarchiver::unarchiveArray<Note>(KeyedArchiver::archivedDataWithArray(std::vector<Note::Ptr>{}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

// Covers each kind of plain value, alone and nested. The first case is null, which has to come
// back as a value present in the optional, so that an archived nil is not taken for a failed read.
TEST(KeyedArchive, PlainValuesSurviveARoundTrip)
{
    const Value cases[] = {
        Value(),
        Value("text"),
        Value(7),
        Value(2.5),
        Value(false),
        Value(QByteArray("bytes")),
        Value(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)),
        Value(Array{Value(1), Value(Array{Value("x")}), Value(Dictionary{{"k", Value(true)}})}),
        Value(Dictionary{{"a", Value(1)}, {"b", Value(Dictionary{})}}),
    };
    for (const Value& v : cases) {
        SCOPED_TRACE(v.debugString().toStdString());
        const auto back = KeyedUnarchiver::unarchiveValue(KeyedArchiver::archivedDataWithValue(v));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v);
    }
}

TEST(KeyedArchive, ReadsMutableVariantsOfTheStandardClasses)
{
    // Other writers use the mutable classes and wrap strings and data in records.
    const QByteArray bytes = handArchive({
        Value(Dictionary{{"$class", Value(Uid{2})}, {"NS.objects", Value(Array{Value(Uid{3}), Value(Uid{5})})}}),
        classRecord("NSMutableArray"),
        Value(Dictionary{{"$class", Value(Uid{4})}, {"NS.string", Value("mutable")}}),
        classRecord("NSMutableString"),
        Value(Dictionary{{"$class", Value(Uid{6})}, {"NS.bytes", Value(QByteArray("raw"))}}),
        classRecord("NSMutableData"),
    });
    // Object 1 is the array, of class 2, and refers to objects 3 and 5. These are wrapper records
    // for a string and for data, of classes 4 and 6, and they must come out as a bare string and
    // bare data.
    const auto back = KeyedUnarchiver::unarchiveValue(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, Value(Array{Value("mutable"), Value(QByteArray("raw"))}));
}

TEST(KeyedArchive, ObjectOfAnotherClassIsRefused)
{
    const QByteArray other = KeyedArchiver::archivedData(Other{});
    QString error;
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject<Note>(other, &error), nullptr);
    // The message must name the class that was found, which tells whoever reads it what the
    // archive really holds.
    EXPECT_TRUE(error.contains("PWOther")) << error.toStdString();
    // The same bytes are read without trouble as their own class, so the refusal above is due to
    // the requested type and not to a faulty archive.
    EXPECT_NE(KeyedUnarchiver::unarchiveObject<Other>(other), nullptr);
    // Reading as a plain value takes no custom class either.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(other).has_value());

    // An array holding one foreign object is refused as a whole.
    std::vector<const pw::KeyedArchivable*> mixed;
    Note note;
    Other stranger;
    // The vector holds bare pointers and owns nothing, so note and stranger must live until the
    // archive has been made.
    mixed.push_back(&note);
    mixed.push_back(&stranger);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveArray<Note>(KeyedArchiver::archivedDataWithObjects(mixed)).has_value());

    // A single object is no array, and an array no single object.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveArray<Note>(KeyedArchiver::archivedData(note)).has_value());
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject<Note>(
                  KeyedArchiver::archivedDataWithArray(std::vector<Note::Ptr>{std::make_shared<Note>()})),
              nullptr);
}

TEST(KeyedArchive, FieldOfAnotherTypeReadsAsAbsent)
{
    // A note whose fields all hold the wrong kind of thing.
    const QByteArray bytes = handArchive({
        Value(Dictionary{{"$class", Value(Uid{2})},
                         {"title", Value(Uid{3})},    // a number, not a string
                         {"blob", Value(Uid{4})},     // a string, not data
                         {"url", Value(Uid{4})},      // a string, not an NSURL
                         {"when", Value(Uid{3})},     // a number, not an NSDate
                         {"counter", Value(true)},    // a flag, not an integer
                         {"checked", Value(1)},       // an integer, not a flag
                         {"ratio", Value("0.5")},     // a string, not a number
                         {"tags", Value(Uid{4})},     // a string, not an array
                         {"settings", Value("inline")}}),
        classRecord("PWNote"),
        Value(5),
        Value("text"),
    });
    // The note is object 1, its class 2, the number 5 is object 3 and "text" is object 4. All
    // references are sound and only the types are wrong, so the note itself must be read, with
    // every field at its default.
    const auto back = KeyedUnarchiver::unarchiveObject<Note>(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->title.isNull());
    EXPECT_TRUE(back->blob.isNull());
    EXPECT_TRUE(back->url.isEmpty());
    EXPECT_FALSE(back->when.isValid());
    // The types are matched strictly: the flag true does not become the counter 1, and below the
    // integer 1 does not set the flag.
    EXPECT_EQ(back->counter, 0);
    EXPECT_FALSE(back->checked);
    EXPECT_EQ(back->ratio, 0);
    EXPECT_TRUE(back->tags.isEmpty());
    EXPECT_TRUE(back->settings.isNull());
}

// Unlike a field of the wrong type, a reference that leads nowhere, to the wrong kind of object or
// back to its own holder makes the whole read fail, even when it sits in a child.
TEST(KeyedArchive, BadReferencesAreRefused)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The UIDs follow handArchive's count. With one object passed in, only 0 and 1 exist, so a
    // root of 9 lies outside. In the last case the children array is object 3 and holds the bare
    // number 1 where a UID belongs.
    const Case cases[] = {
        {"root outside the objects", handArchive({Value("x")}, 9)},
        {"root is a string", handArchive({Value("x")})},
        {"root is nil", handArchive({Value("x")}, 0)},
        {"class reference outside the objects", handArchive({Value(Dictionary{{"$class", Value(Uid{77})}})})},
        {"class record without a name", handArchive({Value(Dictionary{{"$class", Value(Uid{2})}}), Value(Dictionary{})})},
        {"record without a class", handArchive({Value(Dictionary{{"title", Value(Uid{0})}})})},
        {"child outside the objects",
         handArchive({Value(Dictionary{{"$class", Value(Uid{2})}, {"child", Value(Uid{1000})}}), classRecord("PWNote")})},
        {"child is itself",
         handArchive({Value(Dictionary{{"$class", Value(Uid{2})}, {"child", Value(Uid{1})}}), classRecord("PWNote")})},
        {"children hold a non-reference",
         handArchive({Value(Dictionary{{"$class", Value(Uid{2})}, {"children", Value(Uid{3})}}), classRecord("PWNote"),
                      Value(Dictionary{{"$class", Value(Uid{4})}, {"NS.objects", Value(Array{Value(1)})}}),
                      classRecord("NSArray")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyedUnarchiver::unarchiveObject<Note>(c.bytes), nullptr);
    }
}

TEST(KeyedArchive, CyclesAreRefused)
{
    // Two notes that are each other's child.
    const QByteArray loop = handArchive({
        Value(Dictionary{{"$class", Value(Uid{3})}, {"child", Value(Uid{2})}}),
        Value(Dictionary{{"$class", Value(Uid{3})}, {"child", Value(Uid{1})}}),
        classRecord("PWNote"),
    });
    // The root is object 1, whose child is object 2, whose child is object 1 again. A reader that
    // only followed references would not come to an end.
    QString error;
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject<Note>(loop, &error), nullptr);
    // The wording is checked so that a refusal for another reason, such as the depth limit, does
    // not pass for the detection of a cycle.
    EXPECT_TRUE(error.contains("itself")) << error.toStdString();

    // An array that holds itself.
    const QByteArray selfArray = handArchive({
        Value(Dictionary{{"$class", Value(Uid{2})}, {"NS.objects", Value(Array{Value(Uid{1})})}}),
        classRecord("NSArray"),
    });
    // Plain arrays are read without any note being involved, so they need the same protection
    // against holding themselves.
    EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(selfArray).has_value());

    // Archiving a cycle terminates; reading it back refuses it.
    auto a = std::make_shared<Note>();
    // The note now owns itself through its shared pointer. The archiver must still end, because it
    // writes an object it has already met as a reference.
    a->child = a;
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject<Note>(KeyedArchiver::archivedData(*a)), nullptr);
    // Breaks the ownership loop; otherwise the count would not reach zero and the note would not
    // be freed.
    a->child.reset();
}

TEST(KeyedArchive, NestingIsBounded)
{
    // Builds a chain of the given number of notes, each the child of the one before. The head
    // counts as the first, so the loop starts at 1 and chain(50) has 49 links.
    auto chain = [](int length) {
        auto head = std::make_shared<Note>();
        auto node = head;
        for (int i = 1; i < length; ++i) {
            node->child = std::make_shared<Note>();
            node = node->child;
        }
        return head;
    };
    EXPECT_NE(KeyedUnarchiver::unarchiveObject<Note>(KeyedArchiver::archivedData(*chain(50))), nullptr);
    QString error;
    // The length is taken from kMaxDepth, so the test follows if the limit changes. The message is
    // checked next, which shows that the archive was written and was refused for its depth.
    EXPECT_EQ(KeyedUnarchiver::unarchiveObject<Note>(
                  KeyedArchiver::archivedData(*chain(KeyedUnarchiver::kMaxDepth + 10)), &error),
              nullptr);
    EXPECT_TRUE(error.contains("deeper")) << error.toStdString();
}

TEST(KeyedArchive, SharedValuesAreReadOnce)
{
    // Each level refers twice to the next: read naively this is 2^40 elements.
    Array objects;
    const int levels = 40;
    for (int i = 0; i < levels; ++i) {
        // Level i is object i + 1 and refers to object i + 2. For i = 38 that is 40, the last
        // array; for i = 39 it would be 41, which is the class record, so the last level skips to
        // 42, the leaf.
        const uint64_t next = uint64_t(i) + 2 < uint64_t(levels) + 1 ? uint64_t(i) + 2 : uint64_t(levels) + 2;
        Array refs(2, Value(Uid{next}));
        Dictionary record;
        record.emplace("$class", Value(Uid{uint64_t(levels) + 1}));
        record.emplace("NS.objects", Value(std::move(refs)));
        objects.emplace_back(std::move(record));
    }
    // The order matters: the class record must become object 41 and the leaf object 42, as the
    // references above assume.
    objects.push_back(classRecord("NSArray"));
    objects.push_back(Value("leaf"));
    const auto back = KeyedUnarchiver::unarchiveValue(handArchive(objects));
    ASSERT_TRUE(back.has_value());
    // Only the outermost array is measured. Comparing or printing the whole result would visit
    // shared parts again and again and bring back the 2^40 steps that this test is about.
    EXPECT_EQ(back->array()->size(), 2u);
}

TEST(KeyedArchive, NotAKeyedArchiveIsRefused)
{
    const Value good = parsed(KeyedArchiver::archivedData(Note{}));
    // Copies the good archive and changes one top-level key: without a replacement the key is
    // removed, otherwise its value is exchanged. Each case then differs from a readable archive in
    // that point alone.
    auto without = [&](const char* key, Value replacement = Value()) {
        Dictionary d = *good.dictionary();
        if (replacement.isNull())
            d.erase(key);
        else
            d[key] = replacement;
        return pw::toBinaryPropertyList(Value(d));
    };
    // Besides bytes that are no archive at all, this covers a wrong version number, the right
    // version as a string, an object list without even "$null", a root that is a number instead of
    // a reference, and an archive cut off after 30 bytes.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("garbage"),
        pw::toBinaryPropertyList(Value(Array{Value(1)})),
        without("$archiver"),
        without("$archiver", Value("SomethingElse")),
        without("$version", Value(99)),
        without("$version", Value("100000")),
        without("$objects"),
        without("$objects", Value(Array{})),
        without("$top"),
        without("$top", Value(Dictionary{{"root", Value(1)}})),
        KeyedArchiver::archivedData(Note{}).left(30),
    };
    for (const QByteArray& bytes : cases) {
        // Declared inside the loop, so each case has to supply a message of its own.
        QString error;
        EXPECT_EQ(KeyedUnarchiver::unarchiveObject<Note>(bytes, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(KeyedUnarchiver::unarchiveArray<Note>(bytes).has_value());
        EXPECT_FALSE(KeyedUnarchiver::unarchiveValue(bytes).has_value());
    }
}

TEST(KeyedArchive, CorruptedArchivesNeverCrash)
{
    const QByteArray bytes = KeyedArchiver::archivedData(*fullNote());
    // Damages one byte at a time, over the whole length, and always starts from the intact bytes.
    // XOR with a value other than zero changes the byte in every case.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray bad = bytes;
        bad[i] = char(bad[i] ^ 0x5a);
        (void)KeyedUnarchiver::unarchiveObject<Note>(bad);
        (void)KeyedUnarchiver::unarchiveValue(bad);
    }
    // The results are ignored because some changes, for instance to a letter in a title, still
    // leave a readable archive. The test passes by reaching this line.
    SUCCEED();
}

TEST(KeyedArchive, AStringThatWouldBeCutMakesNoArchive)
{
    // The length is given as 8, that is 4 letters, the NUL and 3 letters; without it the string
    // would already end after "Holi".
    const QString withNul = QString::fromUtf8("Holi\0day", 8);
    // This is the second half of a surrogate pair without its first half, so it stands for no
    // character and has no valid UTF-8 form.
    const QString loneSurrogate = QString(QChar(0xDC00));
    // Puts each bad string in turn into a field, an array element, a child, a dictionary key and a
    // plain array. Wherever it sits, the whole archive comes out empty, so the caller must check
    // for that before storing the bytes.
    for (const QString& bad : {withNul, loneSurrogate}) {
        auto inTitle = fullNote();
        inTitle->title = bad;
        EXPECT_TRUE(KeyedArchiver::archivedData(*inTitle).isEmpty());
        auto inTags = fullNote();
        inTags->tags = {"a", bad};
        EXPECT_TRUE(KeyedArchiver::archivedDataWithArray(std::vector<Note::Ptr>{fullNote(), inTags}).isEmpty());
        auto inChild = fullNote();
        // The kid is also the first of children, so the bad string is reached through both fields.
        inChild->child->title = bad;
        EXPECT_TRUE(KeyedArchiver::archivedData(*inChild).isEmpty()) << "deep inside";
        EXPECT_TRUE(KeyedArchiver::archivedDataWithValue(Value(Dictionary{{bad, Value(1)}})).isEmpty()) << "a key";
        EXPECT_TRUE(KeyedArchiver::archivedDataWithValue(Value(Array{Value(bad)})).isEmpty());
    }
    // The same note without a bad string does give an archive, so the empty results above come
    // from the string alone.
    EXPECT_FALSE(KeyedArchiver::archivedData(*fullNote()).isEmpty());
}

TEST(KeyedArchive, AnArchiveHoldingAStringThatWouldBeCutIsRefused)
{
    // A written archive with one string changed, in place, to hold a NUL.
    auto note = fullNote();
    note->title = "PLACEHOLDER";
    QByteArray bytes = KeyedArchiver::archivedData(*note);
    // Plain ASCII text is stored in a binary property list with one byte for each character, so it
    // can be found directly in the bytes.
    const qsizetype at = bytes.indexOf("PLACEHOLDER");
    // Has to be an ASSERT: if the text were not found, the index would be -1 and the next line
    // would overwrite an unrelated byte.
    ASSERT_GE(at, 0);
    // Turns the "H" at index 5 into a NUL. The length stays the same, so all offsets in the file
    // remain valid and only the string's content can be the reason for the refusal.
    bytes[at + 5] = '\0';
    QString error;
    EXPECT_EQ(pw::KeyedUnarchiver::unarchiveObject<Note>(bytes, &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
