/*
 * Checks that property lists written as XML or binary read back as equal values, and that what
 * cannot be written or read is refused rather than altered. Most round trips send a value through
 * a table of the two writers and then through the one parser, which has to recognise the format
 * from the bytes. Broken, looping or oversized input comes from small helpers that assemble lists
 * by hand without checking them. Later tests compare the output with libplist and with exact
 * bytes, so that an error shared by our writer and reader still shows, and end with a large keyed
 * archive.
 */
#include "platform/KeyedArchive.h"
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <QTimeZone>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using pw::Array;
using pw::Dictionary;
using pw::Uid;
using pw::Value;

namespace {

using Writer = std::function<QByteArray(const Value&)>;

// Pairs a writer with the name used in failure messages, so that one loop can put the same value
// through both encodings.
struct Format {
    const char* name;
    Writer write;
};

const Format kFormats[] = {{"xml", pw::toXMLPropertyList}, {"binary", pw::toBinaryPropertyList}};

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// One value of each kind, with the limits and near-confusions of each: 2.0 must not turn into an
// integer, empty text and data must not turn into null, and the markup string holds a CDATA end
// and a comment. The corruption tests reuse it as a sample that contains the various object kinds.
Value everyType()
{
    return Value(Dictionary{
        {"bool-true", Value(true)},
        {"bool-false", Value(false)},
        {"int", Value(42)},
        {"int-negative", Value(-5)},
        {"int-zero", Value(0)},
        {"int-max", Value(std::numeric_limits<int64_t>::max())},
        {"int-min", Value(std::numeric_limits<int64_t>::min())},
        {"real", Value(0.12345678901234566)},
        {"real-whole", Value(2.0)},
        {"real-huge", Value(1e300)},
        {"real-negative", Value(-3.25)},
        {"string", Value("plain")},
        {"string-empty", Value("")},
        {"string-markup", Value("a<b>&\"c' ]]> <!-- -->")},
        {"string-unicode", Value(QString::fromUtf8("Ünïcødé 日本 🎞"))},
        {"data", Value(QByteArray("\x00\x01\xfe\xff", 4))},
        {"data-empty", Value(QByteArray(""))},
        {"date", Value(utc(2009, 3, 14, 15, 9, 26))},
        {"date-before-2001", Value(utc(1970, 1, 1, 0, 0, 0))},
        {"uid", Value(Uid{7})},
        {"array", Value(Array{Value(1), Value("two"), Value(3.0), Value(Array{}), Value(Dictionary{})})},
        {"nested", Value(Dictionary{{"inner", Value(Dictionary{{"deep", Value(Array{Value(true)})}})}})},
    });
}

} // namespace

TEST(PropertyList, EveryTypeSurvivesARoundTrip)
{
    const Value original = everyType();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        const QByteArray bytes = format.write(original);
        ASSERT_FALSE(bytes.isEmpty());
        // The parser is not told the format. An ASSERT guards the result because the lines below
        // dereference it.
        const auto back = pw::parsePropertyList(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, original) << back->debugString().toStdString() << "\n"
                                   << original.debugString().toStdString();
        // Every key came back with its own type, not a converted one.
        EXPECT_EQ((*back)["int"].type(), Value::Type::Integer);
        // The XML writer spells 2.0 as plain 2, so the element name alone tells this real from an
        // integer.
        EXPECT_EQ((*back)["real-whole"].type(), Value::Type::Real);
        EXPECT_EQ((*back)["bool-true"].type(), Value::Type::Bool);
        EXPECT_EQ((*back)["uid"].type(), Value::Type::Uid);
        // An empty string or data is set, not missing.
        EXPECT_FALSE((*back)["string-empty"].string()->isNull());
        EXPECT_FALSE((*back)["data-empty"].data()->isNull());
    }
}

TEST(PropertyList, ScalarRootsSurviveARoundTrip)
{
    // None of these is a dictionary, the usual root; a bare scalar has to be accepted as a whole
    // list as well.
    const Value roots[] = {Value(true), Value(-1), Value(0.5), Value("root"), Value(QByteArray("r")),
                           Value(Array{Value(1)})};
    for (const Format& format : kFormats) {
        for (const Value& root : roots) {
            SCOPED_TRACE(std::string(format.name) + " " + root.debugString().toStdString());
            const auto back = pw::parsePropertyList(format.write(root));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, root);
        }
    }
}

TEST(PropertyList, BinaryDatesKeepMilliseconds)
{
    // A binary date is a floating-point count of seconds, and .999 has no exact binary form. The
    // reader has to round to the nearest millisecond, since cutting could give .998. The fraction
    // .250 is exact.
    const Value dates(Array{Value(utc(2026, 12, 18, 23, 59, 59, 999)), Value(utc(1999, 6, 30, 12, 0, 0, 250))});
    const auto back = pw::parsePropertyList(pw::toBinaryPropertyList(dates));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, dates) << back->debugString().toStdString();
}

TEST(PropertyList, ReadsAHandWrittenXMLList)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<!-- a comment with <dict> inside -->
<dict>
	<key>Name</key><string>Holiday &amp; more</string>
	<key>Count</key><integer>12</integer>
	<key>Ratio</key><real>0.5</real>
	<key>On</key><true/>
	<key>Empty</key><array/>
	<key>When</key><date>2009-03-14T15:09:26Z</date>
	<key>Blob</key><data>AAEC</data>
	<key>Ref</key><dict><key>CF$UID</key><integer>3</integer></dict>
</dict>
</plist>)";
    const auto v = pw::parsePropertyList(xml);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->stringForKey("Name"), QString("Holiday & more"));
    EXPECT_EQ(v->integerForKey("Count"), 12);
    EXPECT_EQ(v->realForKey("Ratio"), 0.5);
    EXPECT_EQ((*v)["Ratio"].type(), Value::Type::Real);
    EXPECT_EQ(v->boolForKey("On"), true);
    // Ends the test on a null pointer, which the next line would dereference.
    ASSERT_NE(v->arrayForKey("Empty"), nullptr);
    EXPECT_TRUE(v->arrayForKey("Empty")->empty());
    EXPECT_EQ((*v)["When"], Value(utc(2009, 3, 14, 15, 9, 26)));
    // AAEC is base64 for the three bytes 0, 1 and 2. The length is given because the first byte is
    // a NUL, at which a plain C string would end.
    EXPECT_EQ(*v->dataForKey("Blob"), QByteArray("\x00\x01\x02", 3));
    // XML has no element for a UID; a dictionary whose one key is CF$UID stands for it and is read
    // as a Uid, not as a dictionary.
    EXPECT_EQ((*v)["Ref"].uid(), Uid{3});
}

TEST(PropertyList, NullInsideADictionaryIsLeftOut)
{
    // Leaving an entry out of a dictionary moves no other entry, so a null is dropped here, while
    // a null inside an array makes the writers give up.
    const Value withNull(Dictionary{{"kept", Value(1)}, {"gone", Value()}});
    for (const Format& format : kFormats) {
        const auto back = pw::parsePropertyList(format.write(withNull));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, Value(Dictionary{{"kept", Value(1)}}));
    }
}

TEST(PropertyList, UnwritableValuesGiveNoBytes)
{
    // A list has no null: writing one would silently change the value.
    // A UID past 32 bits would be cut to its low bits.
    const Value cases[] = {Value(), Value(Array{Value(1), Value()}), Value(QDateTime()), Value(Uid{uint64_t(1) << 32})};
    // An empty result is how the writers report failure. It cannot be mistaken for a list, as even
    // an empty container takes some bytes in both formats. The last case, 1 shifted by 32, is
    // 4294967296, one more than the largest UID that can be written.
    for (const Format& format : kFormats) {
        for (const Value& v : cases) {
            SCOPED_TRACE(std::string(format.name) + " " + v.debugString().toStdString());
            EXPECT_TRUE(format.write(v).isEmpty());
        }
    }
}

TEST(PropertyList, GarbageAndTruncatedInputGiveNothing)
{
    const QByteArray xml = pw::toXMLPropertyList(everyType());
    const QByteArray bin = pw::toBinaryPropertyList(everyType());
    // The cases fail at different depths: no known start, a binary header with nothing behind it,
    // a header followed by a senseless trailer, and XML that is unclosed, wrongly closed or holds
    // a bad number. Cutting a single byte from the binary list is enough, because its trailer is
    // found by counting back from the end and each field then shifts.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("hello world"),
        QByteArray("\x00\x00\x00\x00", 4),
        QByteArray("bplist00"),
        QByteArray("bplist00") + QByteArray(40, '\xff'),
        QByteArray("<plist version=\"1.0\"><dict><key>a</key>"),
        QByteArray("<plist><array><integer>1</integer></dict></plist>"),
        QByteArray("<plist><integer>not a number</integer></plist>"),
        xml.left(xml.size() / 2),
        bin.left(bin.size() / 2),
        bin.left(bin.size() - 1),
        QByteArray(100000, '<'),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        EXPECT_FALSE(pw::parsePropertyList(bytes).has_value());
    }
}

TEST(PropertyList, CorruptedBinaryListsNeverCrash)
{
    // Flip every byte of a real list in turn; whatever the parser makes of it, it
    // must return (the sanitizer build catches out-of-bounds reads).
    const QByteArray bin = pw::toBinaryPropertyList(everyType());
    for (qsizetype i = 0; i < bin.size(); ++i) {
        // The three masks change a byte in different ways: 0xff inverts it, 0x80 turns a small
        // size or reference into a large one, and 0x01 moves it to a neighbour, such as the next
        // object or a count that is off by one.
        for (char flip : {char(0xff), char(0x80), char(0x01)}) {
            QByteArray bad = bin;
            bad[i] = char(bad[i] ^ flip);
            (void)pw::parsePropertyList(bad);
        }
    }
    // Results are not looked at, because some changes leave a readable list, for instance one with
    // another letter in a string. Getting this far is the test.
    SUCCEED();
}

TEST(PropertyList, CorruptedXMLListsNeverCrash)
{
    const QByteArray xml = pw::toXMLPropertyList(everyType());
    // Every third position keeps the run short. Each one is tried in two ways: with a stray tag
    // opening in the middle of the text, and with the text cut off there.
    for (qsizetype i = 0; i < xml.size(); i += 3) {
        QByteArray bad = xml;
        bad[i] = '<';
        (void)pw::parsePropertyList(bad);
        (void)pw::parsePropertyList(xml.left(i));
    }
    SUCCEED();
}

TEST(PropertyList, DeepNestingIsRefused)
{
    // The list is well formed, so its depth is the one reason to refuse it. A reader that called
    // itself once per level without a limit could run out of stack on 100,000 levels.
    QByteArray xml = "<plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i)
        xml += "<array>";
    for (int i = 0; i < 100000; ++i)
        xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(pw::parsePropertyList(xml).has_value());

    // Nesting within bounds is read.
    Value nested(Array{});
    // Wraps an empty array 100 times, giving 101 arrays one inside the other. A lower depth limit
    // in the parser or a writer would fail here.
    for (int i = 0; i < 100; ++i)
        nested = Value(Array{nested});
    for (const Format& format : kFormats) {
        const auto back = pw::parsePropertyList(format.write(nested));
        ASSERT_TRUE(back.has_value()) << format.name;
        EXPECT_EQ(*back, nested);
    }
}

namespace {

// A binary list by hand: objects given as raw bytes, references of `refSize`
// bytes (one unless asked), offsets as wide as the file needs.
QByteArray binaryList(const std::vector<QByteArray>& objects, uint64_t top = 0, int refSize = 1)
{
    // Builds header, objects, offset table and trailer in that order, noting where each object
    // begins. Nothing is checked, so callers can pass false counts and references. For the objects
    // of [1, "a"], which take 3, 2 and 2 bytes, the offsets are 8, 11 and 13 and the table starts
    // at 15.
    QByteArray out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const QByteArray& o : objects) {
        offsets.push_back(uint64_t(out.size()));
        out += o;
    }
    const uint64_t table = uint64_t(out.size());
    // The table lies behind all objects, so a width that holds its position holds each offset too.
    // A table at 255 still takes one byte per offset, one at 256 takes two.
    const int offsetSize = table > 0xffff ? 4 : table > 0xff ? 2 : 1;
    // Appends the high byte first, as the format requires whatever the machine's own order: 0x1234
    // in two bytes goes out as 12, then 34.
    auto bigEndian = [&](uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i)
            out += char((v >> (8 * i)) & 0xff);
    };
    for (uint64_t off : offsets)
        bigEndian(off, offsetSize);
    // The trailer is 32 bytes: six unused, the two widths, then the object count, the index of the
    // top object and the table position at eight bytes each. Readers start from here, so the order
    // and sizes must stay exact.
    out += QByteArray(6, '\0');
    out += char(offsetSize);
    out += char(refSize);
    bigEndian(objects.size(), 8);
    bigEndian(top, 8);
    bigEndian(table, 8);
    return out;
}

} // namespace

TEST(PropertyList, HandMadeBinaryListIsRead)
{
    // Sanity check of the helper: [1, "a"].
    const QByteArray ok = binaryList({QByteArray("\xa2\x01\x02", 3), QByteArray("\x10\x01", 2), QByteArray("\x51" "a", 2)});
    // In the first object the marker a2 means an array of two, followed by the object numbers 1
    // and 2. Those are an integer of one byte and an ASCII string of one character.
    const auto v = pw::parsePropertyList(ok);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, Value(Array{Value(1), Value("a")}));
}

TEST(PropertyList, BinaryReferenceTricksAreRefused)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each level refers twice to the next: 2^60 nodes once expanded.
    std::vector<QByteArray> bomb;
    // Object i is an array naming object i + 1 twice, and object 60 is the integer 1. There is no
    // cycle, and the depth is below the 100 levels read elsewhere, so neither of those checks
    // stops it. Only counting the values as they expand does, since the whole list is just 283
    // bytes.
    for (int i = 0; i < 60; ++i)
        bomb.push_back(QByteArray("\xa2", 1) + char(i + 1) + char(i + 1));
    bomb.push_back(QByteArray("\x10\x01", 2));
    // Each list has a valid frame and one false claim inside. The huge count is close to 2^63, so
    // it has to be compared with the file size before memory is reserved or the count is
    // multiplied by the reference width. The long string announces 127 characters and has none,
    // and the UID takes five bytes to hold 2^32.
    const Case cases[] = {
        {"array containing itself", binaryList({QByteArray("\xa1\x00", 2)})},
        {"two arrays in a loop", binaryList({QByteArray("\xa1\x01", 2), QByteArray("\xa1\x00", 2)})},
        {"reference past the objects", binaryList({QByteArray("\xa1\x05", 2)})},
        {"dictionary value past the objects", binaryList({QByteArray("\xd1\x01\x09", 3), QByteArray("\x51k", 2)})},
        {"top object past the objects", binaryList({QByteArray("\x10\x01", 2)}, 4)},
        {"count larger than the file", binaryList({QByteArray("\xaf\x13\x7f\xff\xff\xff\xff\xff\xff\xff", 10)})},
        {"string longer than the file", binaryList({QByteArray("\x5f\x10\x7f", 3)})},
        {"expansion bomb", binaryList(bomb)},
        {"dictionary key with a NUL", binaryList({QByteArray("\xd1\x01\x02", 3), QByteArray("\x53k\x00y", 4),
                                                   QByteArray("\x10\x01", 2)})},
        {"dictionary key that is no string", binaryList({QByteArray("\xd1\x01\x01", 3), QByteArray("\x10\x01", 2)})},
        {"UID past 32 bits", binaryList({QByteArray("\x84\x01\x00\x00\x00\x00", 6)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(pw::parsePropertyList(c.bytes).has_value());
    }
}

TEST(PropertyList, SharedObjectsInBinaryListsAreRead)
{
    // Two references to one string are fine; only cycles and explosions are not.
    const QByteArray shared = binaryList({QByteArray("\xa2\x01\x01", 3), QByteArray("\x51x", 2)});
    // Object 1 is reached twice but never from within itself. A reader that refused any object it
    // had met before would turn this list down, so only objects still being read may count as a
    // loop.
    const auto v = pw::parsePropertyList(shared);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, Value(Array{Value("x"), Value("x")}));
}

namespace {

// An array object of `count` two-byte references, each to `ref`.
QByteArray arrayOfRefs(int count, uint16_t ref)
{
    // The low half of the marker af says that the count follows as an integer, and 11 announces
    // two bytes for it: 300 is written as 01 2c. The references are two bytes wide as well, so the
    // list around this object has to be built with refSize 2.
    QByteArray o("\xaf\x11", 2);
    o += char(count >> 8);
    o += char(count & 0xff);
    for (int i = 0; i < count; ++i) {
        o += char(ref >> 8);
        o += char(ref & 0xff);
    }
    return o;
}

QByteArray dateObject(double secondsSince2001)
{
    QByteArray o("\x33", 1);
    uint64_t bits = 0;
    // Copies the bits of the double into an integer, so that the shifts below put out the high
    // byte first on any machine. One second becomes 33 followed by 3f f0 and six zero bytes.
    std::memcpy(&bits, &secondsSince2001, 8);
    for (int i = 7; i >= 0; --i)
        o += char((bits >> (8 * i)) & 0xff);
    return o;
}

// The body goes in as it is, without escaping, so that cases can hold raw entities, bad nesting or
// nothing at all.
QByteArray xmlList(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

} // namespace

TEST(PropertyList, SharedReferencesThatWouldExpandPastTheBoundAreRefused)
{
    // One 64-KB string referred to 300 times: a 66-KB file that a writer, or any
    // walk over the value, would expand to 38 MB.
    const QByteArray big = QByteArray("\x5f\x12\x00\x01\x00\x00", 6) + QByteArray(65536, 'x');
    // The string's four count bytes, 00 01 00 00, say 65,536 characters, and 300 references to it
    // make 19,660,800. The file itself has only two objects, so the reader must charge the shared
    // string anew for each reference.
    EXPECT_FALSE(pw::parsePropertyList(binaryList({arrayOfRefs(300, 1), big}, 0, 2)).has_value());

    // The same shape within the bound is read, every reference the same value.
    const auto fine = pw::parsePropertyList(binaryList({arrayOfRefs(30, 1), big}, 0, 2));
    ASSERT_TRUE(fine.has_value());
    // Thirty references make 1,966,080 characters, which has to stay within the bound. A lower
    // bound would break this half of the test, a much higher one the half above.
    ASSERT_EQ(fine->array()->size(), 30u);
    EXPECT_EQ(fine->at(29), Value(QString(65536, QLatin1Char('x'))));
}

TEST(PropertyList, DatesTheWritersCannotWriteCountAsAbsent)
{
    // Whole seconds since 2001 must fit 32 bits: 1933-12-13 to 2069-01-19.
    const QByteArray binaryDict = binaryList({QByteArray("\xd3\x01\x02\x03\x04\x05\x06", 7), QByteArray("\x51" "a", 2),
                                              QByteArray("\x51" "b", 2), QByteArray("\x51" "c", 2), dateObject(1e10),
                                              dateObject(-3e9), dateObject(2147483647.0)});
    // The same three dates in XML. In the binary list the marker d3 is followed by three key
    // references and then three value references, so a, b and c belong to the dates 1e10, -3e9 and
    // 2147483647 seconds from 2001, the last being the largest signed 32-bit number.
    const QByteArray xmlDict = xmlList("<dict><key>a</key><date>3000-01-01T00:00:00Z</date>"
                                       "<key>b</key><date>1800-06-01T00:00:00Z</date>"
                                       "<key>c</key><date>2069-01-19T03:14:07Z</date></dict>");
    for (const QByteArray& bytes : {binaryDict, xmlDict}) {
        // The two dates out of range take their keys with them, and the dictionary itself
        // survives. To a caller they look like keys that were never set.
        const auto v = pw::parsePropertyList(bytes);
        ASSERT_TRUE(v.has_value()) << bytes.left(8).toStdString();
        EXPECT_EQ(*v, Value(Dictionary{{"c", Value(utc(2069, 1, 19, 3, 14, 7))}})) << v->debugString().toStdString();
        // What was read can be written back.
        for (const Format& format : kFormats)
            EXPECT_EQ(pw::parsePropertyList(format.write(*v)), *v) << format.name;
    }
    // Leaving one out of an array would move the others: the list is refused.
    EXPECT_FALSE(pw::parsePropertyList(xmlList("<array><date>3000-01-01T00:00:00Z</date></array>")).has_value());
    // A root has no container to be left out of, so an unusable date makes the whole list
    // unreadable.
    EXPECT_FALSE(pw::parsePropertyList(xmlList("<date>3000-01-01T00:00:00Z</date>")).has_value());
    EXPECT_FALSE(pw::parsePropertyList(binaryList({QByteArray("\xa1\x01", 2), dateObject(1e10)})).has_value());

    // The writers keep to the range the reader applies. Otherwise a date could be saved without
    // complaint and be gone on the next read.
    for (const Format& format : kFormats) {
        EXPECT_TRUE(format.write(Value(utc(2100, 1, 1, 0, 0, 0))).isEmpty()) << format.name;
        EXPECT_FALSE(format.write(Value(utc(1933, 12, 14, 0, 0, 0))).isEmpty()) << format.name;
    }
    EXPECT_FALSE(pw::propertyListCanHoldDate(utc(1900, 1, 1, 0, 0, 0)));
    // The fraction does not count towards the limit: 03:14:07.999 still belongs to second
    // 2147483647, the last one that fits.
    EXPECT_TRUE(pw::propertyListCanHoldDate(utc(2069, 1, 19, 3, 14, 7, 999)));
}

TEST(PropertyList, StringsTheWritersWouldCutAreRefusedNeverCut)
{
    // The explicit length of 5 carries the text past its NUL; without it the conversion would stop
    // after "ab" and nothing would be tested.
    const QString withNul = QString::fromUtf8("ab\0cd", 5);
    // U+D800 is the first half of a surrogate pair, and here a plain y follows instead of the
    // second half, so the text has no valid UTF-8 form.
    const QString loneSurrogate = QString(QChar(u'x')) + QChar(0xD800) + QChar(u'y');
    for (const QString& s : {withNul, loneSurrogate}) {
        // Tried as root, as dictionary value and as key, since a writer that checked only values
        // could still cut a key and so change or merge entries.
        for (const Format& format : kFormats) {
            SCOPED_TRACE(format.name);
            EXPECT_TRUE(format.write(Value(s)).isEmpty());
            EXPECT_TRUE(format.write(Value(Dictionary{{"k", Value(s)}})).isEmpty());
            EXPECT_TRUE(format.write(Value(Dictionary{{s, Value(1)}})).isEmpty()) << "a key";
        }
        // The predicate has to agree with the writers, so that a caller can ask first instead of
        // finding an empty result.
        EXPECT_FALSE(pw::propertyListCanHoldString(s));
    }
    EXPECT_TRUE(pw::propertyListCanHoldString(QString::fromUtf8("Ünïcødé 日本 🎞")));

    // Read from a binary list (XML cannot carry them), in every string form.
    const std::pair<const char*, QByteArray> cases[] = {
        {"ASCII with a NUL", QByteArray("\x53" "a\0b", 4)},
        {"UTF-16 with a NUL", QByteArray("\x62\x00\x61\x00\x00", 5)},
        {"UTF-16 with a lone surrogate", QByteArray("\x62\xd8\x00\x00\x61", 5)},
    };
    // Each string is placed in an array and behind a key. Unlike a date out of range, it is not
    // dropped from the dictionary: the whole list is refused.
    for (const auto& [name, string] : cases) {
        EXPECT_FALSE(pw::parsePropertyList(binaryList({QByteArray("\xa1\x01", 2), string})).has_value()) << name;
        EXPECT_FALSE(pw::parsePropertyList(binaryList({QByteArray("\xd1\x01\x02", 3), QByteArray("\x51k", 2), string}))
                         .has_value())
            << name << " as a value";
    }
    // The units D83C and DF9E form a proper pair, one character in two units, so the check for
    // lone surrogates must look at both halves together.
    EXPECT_EQ(pw::parsePropertyList(binaryList({QByteArray("\x62\xd8\x3c\xdf\x9e", 5)})), Value(QString::fromUtf8("🎞")));
}

// XML 1.0 cannot carry most control characters, nor U+FFFE and U+FFFF: an XML
// list holding one would be refused whole on the next read. The XML writer
// refuses the value instead; a binary list keeps it, and it is read from one.
TEST(PropertyList, StringsAnXMLListCannotCarryAreRefusedByTheXMLWriterOnly)
{
    // The first literal is split because \x01b would be read as a single escape. In the second the
    // tab is allowed, and only the closing 1F makes the text unfit for XML.
    const QString controls[] = {QString::fromUtf8("a\x01" "b"), QString::fromUtf8("tab\tok\x1F"),
                                QString(u'x') + QChar(0xFFFE), QString(u'x') + QChar(0xFFFF)};
    for (const QString& s : controls) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_TRUE(pw::toXMLPropertyList(Value(s)).isEmpty());
        // Two levels down, the bad string still empties the entire result. A writer that skipped
        // it would produce a list that reads well but lacks a value.
        EXPECT_TRUE(pw::toXMLPropertyList(Value(Dictionary{{"k", Value(Array{Value(s)})}})).isEmpty());
        EXPECT_TRUE(pw::toXMLPropertyList(Value(Dictionary{{s, Value(1)}})).isEmpty()) << "a key";
        const Value kept(Dictionary{{s, Value(s)}});
        EXPECT_EQ(pw::parsePropertyList(pw::toBinaryPropertyList(kept)), kept);
    }
    // What XML carries still goes through whole: a carriage return, a line break, a tab.
    const Value fine(QString::fromUtf8("line\r\nbreak\ttab \xC2\x85 \x7F \xEF\xBF\xBD"));
    // XML parsers turn a raw carriage return with its line feed into a line feed alone, so the
    // writer has to put the return out as a character reference for this text to come back equal.
    EXPECT_EQ(pw::parsePropertyList(pw::toXMLPropertyList(fine)), fine);
}

// A text that begins with U+FEFF keeps it (a UTF-8 conversion would take it
// for a byte-order mark and drop it): "\uFEFFa" and "a" stay two keys.
TEST(PropertyList, ALeadingZeroWidthNoBreakSpaceIsKept)
{
    const QString bom = QString(QChar(0xFEFF));
    // If the mark were dropped, both keys would become "a" and one entry would vanish. The doubled
    // mark shows a reader that removes just one, and the value made of the mark alone would come
    // back empty.
    const Value value(Dictionary{{bom + "a", Value(bom + bom + "text")}, {"a", Value(bom)}});
    for (const Format& format : kFormats)
        EXPECT_EQ(pw::parsePropertyList(format.write(value)), value) << format.name;
    // An ASCII-form string of a binary list holding those bytes.
    EXPECT_EQ(pw::parsePropertyList(binaryList({QByteArray("\x54\xEF\xBB\xBF" "a", 5)})), Value(bom + "a"));
}

TEST(PropertyList, XMLListsMayUseNoEntitiesOfTheirOwn)
{
    // Covers an internal entity, one that names a local file, one that was never declared, and a
    // declaration that no text uses. The last shows that the declaration alone is enough for
    // refusal, before anything is expanded.
    const QByteArray cases[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"x\">]><plist><string>&a;</string></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a SYSTEM \"file:///etc/hostname\">]>"
        "<plist><string>&a;</string></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist><string>&undeclared;</string></plist>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"x\">]><plist><string>plain</string></plist>",
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(pw::parsePropertyList(bytes).has_value()) << bytes.toStdString();
    // The five of XML itself and character references are text.
    EXPECT_EQ(pw::parsePropertyList(xmlList("<string>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;<![CDATA[<c>]]></string>")),
              Value("<&>\"'AB<c>"));
}

TEST(PropertyList, XMLListsOfEveryShapeAreReadOrRefused)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        // Empty means that the parser has to refuse the list, so one table serves both outcomes.
        std::optional<Value> expected;
    };
    // Integers are taken as 64 bits, signed or unsigned. 18446744073709551615 has all bits set and
    // reads as -1, while 18446744073709551616 needs one bit more and is refused. The CF$UID case
    // holds 2^32, too large for a Uid, so the dictionary is kept as it stands. Blanks are ignored
    // around an integer and inside base64 but belong to the text of a string.
    const Case cases[] = {
        {"a dictionary without <plist>", "<dict><key>a</key><integer>1</integer></dict>", Value(Dictionary{{"a", 1}})},
        {"a later key wins", xmlList("<dict><key>a</key><true/><key>a</key><false/></dict>"),
         Value(Dictionary{{"a", false}})},
        {"comments and blanks", xmlList("<!-- c --><array>\n\t<integer> 7 </integer><!-- d --></array>"), Value(Array{7})},
        {"blanks in a string stay", xmlList("<string> a  b </string>"), Value(" a  b ")},
        {"a key outside a dictionary is a string", xmlList("<key>k</key>"), Value("k")},
        {"a CF$UID past 32 bits stays a dictionary", xmlList("<dict><key>CF$UID</key><integer>4294967296</integer></dict>"),
         Value(Dictionary{{"CF$UID", int64_t(4294967296)}})},
        {"hex, signs and past 63 bits", xmlList("<array><integer>0x1F</integer><integer>+5</integer>"
                                                "<integer>-9223372036854775808</integer>"
                                                "<integer>18446744073709551615</integer></array>"),
         Value(Array{31, 5, std::numeric_limits<int64_t>::min(), -1})},
        {"reals of every spelling", xmlList("<array><real>1</real><real>-2.5e3</real><real>+infinity</real></array>"),
         Value(Array{1.0, -2500.0, std::numeric_limits<double>::infinity()})},
        {"data over lines", xmlList("<data>\n\tAAEC\n\tAw==\n</data>"), Value(QByteArray("\x00\x01\x02\x03", 4))},
        {"a date with a fraction", xmlList("<date>2009-03-14T15:09:26.250Z</date>"),
         Value(utc(2009, 3, 14, 15, 9, 26, 250))},
        {"Latin-1 by its declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xe9</string></plist>",
         Value(QString::fromUtf8("é"))},
        {"a key without its value", xmlList("<dict><key>a</key></dict>"), std::nullopt},
        {"a value without its key", xmlList("<dict><integer>1</integer></dict>"), std::nullopt},
        {"two keys in a row", xmlList("<dict><key>a</key><key>b</key><string>x</string></dict>"), std::nullopt},
        {"text between values", xmlList("<array><integer>1</integer> x </array>"), std::nullopt},
        {"two values in <plist>", xmlList("<true/><false/>"), std::nullopt},
        {"an empty <plist>", xmlList(""), std::nullopt},
        {"an unknown element", xmlList("<array><uid>3</uid></array>"), std::nullopt},
        {"a prefixed element", "<plist xmlns:x=\"urn:x\"><x:string>a</x:string></plist>", std::nullopt},
        {"an element inside a string", xmlList("<string>a<b/></string>"), std::nullopt},
        {"an integer past 64 bits", xmlList("<integer>18446744073709551616</integer>"), std::nullopt},
        {"an integer below 64 bits", xmlList("<integer>-9223372036854775809</integer>"), std::nullopt},
        {"an empty integer", xmlList("<integer></integer>"), std::nullopt},
        {"data that is no base64", xmlList("<data>eHl6^</data>"), std::nullopt},
        {"a date that is no date", xmlList("<date>2009-13-14T15:09:26Z</date>"), std::nullopt},
        {"a date in another form", xmlList("<date>14.03.2009</date>"), std::nullopt},
        {"not well-formed", "<plist><string>a</plist>", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto v = pw::parsePropertyList(c.bytes);
        // Must be an ASSERT: once both sides are known to hold a value or both to be empty,
        // checking v alone is enough before both are dereferenced.
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << c.name << (v ? ": " + v->debugString().toStdString() : "");
        if (v)
            EXPECT_EQ(*v, *c.expected) << c.name << ": " << v->debugString().toStdString();
    }
}

TEST(PropertyList, LargeXMLListsAreReadWhole)
{
    // The shapes that took another reader quadratic time: a long run of
    // entities in one string, and one dictionary of many keys.
    QByteArray ampersands;
    // Half a million bytes of XML that shrink to 100,000 characters. A reader that copied the text
    // so far at each entity would slow down with the square of the length.
    for (int i = 0; i < 100000; ++i)
        ampersands += "&amp;";
    const auto text = pw::parsePropertyList(xmlList("<string>" + ampersands + "</string>"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text->string(), QString(100000, QLatin1Char('&')));

    Dictionary many;
    for (int i = 0; i < 50000; ++i)
        many.emplace(QStringLiteral("key %1").arg(i), i);
    // The 50,000 keys all differ, so a reader that searched the earlier keys one by one for
    // repeats would be slow here. Going through our own writer tests its speed on many keys as
    // well.
    const auto back = pw::parsePropertyList(pw::toXMLPropertyList(Value(many)));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, Value(many));
}

namespace {

// Frees a libplist tree from its root, children included. Only roots may be held by PlistPtr; a
// node obtained by iterating belongs to its parent and would otherwise be freed twice.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// What a third-party reader (libplist) makes of a list, as our values.
std::optional<Value> fromPlist(plist_t node)
{
    // Calls itself for the elements of containers and only borrows the nodes, whereas strings and
    // data arrive as allocated copies that are freed here. An unknown type gives an empty result,
    // which each level passes up, so a partly converted value is never returned.
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return Value(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Negative numbers come back in the same 64 bits, so the cast restores them: all bits set
        // becomes -1.
        return Value(int64_t(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return Value(d);
    }
    case PLIST_STRING: {
        char* s = nullptr;
        plist_get_string_val(node, &s);
        Value v(QString::fromUtf8(s ? s : ""));
        std::free(s);
        return v;
    }
    case PLIST_DATA: {
        char* d = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &d, &length);
        // The length is passed on because data may contain NUL bytes. For a null pointer the empty
        // literal gives data that is empty but not null.
        Value v(QByteArray(d ? d : "", qsizetype(length)));
        std::free(d);
        return v;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Moves the count from 2001 to 1970 in milliseconds. For half a second before 2001, sec -1
        // and usec 500000 give -1000 + 500 = -500, which is 2000-12-31 23:59:59.500.
        const qint64 ms = qint64(sec) * 1000 + usec / 1000 + 978307200000LL;
        return Value(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_UID: {
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        return Value(Uid{uid});
    }
    case PLIST_ARRAY: {
        Array array;
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it); // by index, each look-up walks the list
        // The end is known by a null item, not by a count. The iterator is a separate allocation,
        // so the early return has to free it just as the normal exit does.
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            if (!item)
                break;
            auto element = fromPlist(item);
            if (!element) {
                std::free(it);
                return std::nullopt;
            }
            array.push_back(*element);
        }
        std::free(it);
        return Value(std::move(array));
    }
    case PLIST_DICT: {
        Dictionary dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item)
                break;
            auto element = fromPlist(item);
            // The key is an allocated copy. It is turned into a QString and freed before the
            // failure check, so that both ways out release it.
            const QString name = QString::fromUtf8(key);
            std::free(key);
            if (!element) {
                std::free(it);
                return std::nullopt;
            }
            dictionary.emplace(name, *element);
        }
        std::free(it);
        // In XML a UID has the shape of a one-entry dictionary. Turning it into a Uid, as our own
        // parser does, makes results from both formats comparable with the same expected value.
        if (dictionary.size() == 1 && dictionary.begin()->first == "CF$UID")
            return Value(Uid{uint64_t(*dictionary.begin()->second.toInteger())});
        return Value(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

std::optional<Value> readWithLibplist(const QByteArray& bytes)
{
    plist_t node = nullptr;
    // libplist is called through a separate function for each format, so the header decides here.
    // Anything that is not binary is tried as XML.
    if (bytes.startsWith("bplist00"))
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &node);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &node);
    if (!node)
        return std::nullopt;
    // Holds the tree until fromPlist has copied what it needs; the result is complete before this
    // is destroyed on return.
    PlistPtr owned(node);
    return fromPlist(node);
}

// All integers differ, so none can be shared: the binary list has count + 1 objects, the array
// included. The tests of reference widths rely on that sum.
Array counting(int count)
{
    Array a;
    for (int i = 0; i < count; ++i)
        a.emplace_back(i);
    return a;
}

// The keys differ but the values repeat after seven, so shared strings are tested too. With 256
// keys there are 264 objects: the dictionary, 256 keys and 7 values.
Dictionary keyed(int count)
{
    Dictionary d;
    for (int i = 0; i < count; ++i)
        d.emplace(QStringLiteral("k%1").arg(i), Value(QStringLiteral("v%1").arg(i % 7)));
    return d;
}

// Values at the edges of the binary encoding: counts at 14/15 (a count of its
// own past the marker) and at 255/256 and 65,536 (wider references and
// offsets), strings in both forms, integers at every width, dates before 2001.
std::vector<std::pair<const char*, Value>> edgeValues()
{
    const QString astral = QString::fromUtf8("🎞");
    // Dates have whole seconds because XML would drop a fraction. Not a number is absent, as it
    // never equals itself and would fail each comparison; the layout test reads it separately.
    // U+00E9 fits one byte in Latin-1 but is not ASCII, so that string of 14 has to take the
    // UTF-16 form.
    return {
        {"containers of 14 and 15", Value(Array{Value(counting(14)), Value(counting(15)), Value(keyed(14)), Value(keyed(15))})},
        {"array of 255", Value(counting(255))},
        {"array of 256", Value(counting(256))},
        {"dictionary of 256", Value(keyed(256))},
        {"array of 65,536", Value(counting(65536))},
        {"strings of 14 and 15", Value(Array{Value(QString(14, 'a')), Value(QString(15, 'b')), Value(QString(14, QChar(0xE9))),
                                             Value(QString(15, QChar(0x65E5))), Value(QString(256, 'c'))})},
        {"non-ASCII and astral", Value(Dictionary{{QString::fromUtf8("ключ"), Value(astral + "x" + astral)},
                                                  {astral, Value(QString::fromUtf8("\x7F caf\xC3\xA9"))}})},
        {"integers", Value(Array{0, 255, 256, 65535, 65536, int64_t(4294967295), int64_t(4294967296),
                                 std::numeric_limits<int64_t>::max(), -1, -256, std::numeric_limits<int64_t>::min()})},
        {"reals", Value(Array{0.1, -0.0, 5e-324, 1e300, -2.5, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()})},
        {"dates", Value(Array{utc(1933, 12, 14, 0, 0, 0), utc(1969, 7, 20, 20, 17, 40), utc(2000, 12, 31, 23, 59, 59),
                              utc(2001, 1, 1, 0, 0, 0), utc(2069, 1, 19, 3, 14, 7)})},
        {"data", Value(Array{Value(QByteArray("")), Value(QByteArray(15, '\x01')), Value(QByteArray(200, '\xfe'))})},
        {"UIDs", Value(Array{Uid{0}, Uid{255}, Uid{256}, Uid{65536}, Uid{4294967295}})},
        {"markup and line ends", Value(Dictionary{{"<&>", Value("a\r\nb\rc\t]]>&amp;")}})},
        {"empty containers", Value(Dictionary{{"a", Value(Array{})}, {"d", Value(Dictionary{})}, {"n", Value(Dictionary{{"x", Value()}})}})},
    };
}

} // namespace

TEST(PropertyListWriters, EdgeValuesSurviveBothWritersAndBothReaders)
{
    for (const auto& [name, value] : edgeValues()) {
        // A dictionary of only Null entries is written as an empty one.
        const Value expected = std::string(name) == "empty containers"
            ? Value(Dictionary{{"a", Value(Array{})}, {"d", Value(Dictionary{})}, {"n", Value(Dictionary{})}})
            : value;
        for (const Format& format : kFormats) {
            SCOPED_TRACE(std::string(name) + " " + format.name);
            const QByteArray bytes = format.write(value);
            ASSERT_FALSE(bytes.isEmpty());
            EXPECT_EQ(pw::parsePropertyList(bytes), expected);
            // Our parser could accept a mistake that our writer makes in the same way; a reader
            // with other code shows whether the bytes mean the same elsewhere.
            EXPECT_EQ(readWithLibplist(bytes), expected) << "libplist";
        }
    }
}

// The XML is laid out as the platform's tools lay it out: a list written by the
// third-party writer from what its reader took is the same bytes.
TEST(PropertyListWriters, XMLLayoutIsTheStandardOne)
{
    for (const auto& [name, value] : edgeValues()) {
        if (std::string(name) == "reals")
            continue; // that writer spells reals with 17 digits, ours with the fewest that read back
        SCOPED_TRACE(name);
        // Our XML is read by libplist and written again by it, so a difference in indentation,
        // order, escaping or line breaks shows up as unequal text.
        const QByteArray ours = pw::toXMLPropertyList(value);
        plist_t node = nullptr;
        plist_from_xml(ours.constData(), uint32_t(ours.size()), &node);
        ASSERT_NE(node, nullptr);
        PlistPtr owned(node);
        char* xml = nullptr;
        uint32_t length = 0;
        plist_to_xml(node, &xml, &length);
        // Copies the text with its length before libplist frees its buffer.
        QByteArray theirs(xml, qsizetype(length));
        plist_to_xml_free(xml);
        theirs.replace("\r", "&#13;"); // it writes a carriage return as it is
        EXPECT_EQ(ours.toStdString(), theirs.toStdString());
    }
    // Spells out the reals that the loop skips, along with the header and indentation. Whole
    // numbers carry no decimal point, and negative zero keeps its sign.
    EXPECT_EQ(pw::toXMLPropertyList(Value(Array{0.1, 1e300, 2.0, -0.0})),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n<array>\n\t<real>0.1</real>\n\t<real>1e+300</real>\n\t<real>2</real>\n"
              "\t<real>-0</real>\n</array>\n</plist>\n");
    // Not a number reads back as one.
    const auto nan = pw::parsePropertyList(pw::toXMLPropertyList(Value(std::numeric_limits<double>::quiet_NaN())));
    ASSERT_TRUE(nan && nan->toReal());
    // An equality check would fail even for a correct result, since not a number differs from
    // itself.
    EXPECT_TRUE(std::isnan(*nan->toReal()));
}

TEST(PropertyListWriters, XMLDatesKeepTheEarlierWholeSecond)
{
    // The second date lies 31622400.5 seconds before 2001. Cutting the fraction towards zero would
    // move it on to midnight of 2000-01-01, so the writer has to round down, not merely drop
    // digits.
    const Value dates(Array{Value(utc(2009, 3, 14, 15, 9, 26, 999)), Value(utc(1999, 12, 31, 23, 59, 59, 500))});
    const QByteArray xml = pw::toXMLPropertyList(dates);
    EXPECT_TRUE(xml.contains("<date>2009-03-14T15:09:26Z</date>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<date>1999-12-31T23:59:59Z</date>")) << xml.toStdString();
}

namespace {

// The objects of a binary list (between the header and the offset table).
QByteArray binaryObjects(const QByteArray& list)
{
    // The last eight bytes hold the table position, high byte first, which is the order of hex
    // digits too. For the list [1] the table is at 12, and the four bytes from 8 to 11 are
    // returned.
    const uint64_t table = uint64_t(QByteArray(list.right(8)).toHex().toULongLong(nullptr, 16));
    return list.mid(8, qsizetype(table) - 8);
}

struct Trailer {
    int offsetSize, refSize;
    uint64_t count;
};

// Reads the last 32 bytes, with the two widths at 6 and 7 and the object count from 8. The input
// has to be a complete list, as nothing is checked.
Trailer trailerOf(const QByteArray& list)
{
    const QByteArray t = list.right(32);
    return {t[6], t[7], t.mid(8, 8).toHex().toULongLong(nullptr, 16)};
}

} // namespace

TEST(PropertyListWriters, BinaryObjectsTakeTheirSmallestForm)
{
    // Integers use 1, 2 or 4 bytes without a sign, so -1 needs all eight. UID 65536 jumps from two
    // bytes to four. In the dictionary, objects are numbered key, value, key, value, but the keys'
    // references 1 and 3 come before the values' 2 and 4, and "a" comes first although "b" was
    // given first.
    const std::pair<Value, const char*> cases[] = {
        {Value(false), "08"},
        {Value(true), "09"},
        {Value(0), "1000"},
        {Value(255), "10ff"},
        {Value(256), "110100"},
        {Value(65536), "1200010000"},
        {Value(int64_t(4294967296)), "130000000100000000"},
        {Value(-1), "13ffffffffffffffff"},
        {Value(0.5), "233fe0000000000000"},
        {Value(utc(2001, 1, 1, 0, 0, 1)), "333ff0000000000000"},
        {Value(utc(2000, 12, 31, 23, 59, 59, 500)), "33bfe0000000000000"},
        {Value(QByteArray("\x01\x02", 2)), "420102"},
        {Value(QByteArray(15, '\x07')), "4f100f070707070707070707070707070707"},
        {Value("abc"), "53616263"},
        {Value(QString(15, 'x')), "5f100f787878787878787878787878787878"},
        {Value(QString::fromUtf8("é🎞")), "6300e9d83cdf9e"},
        {Value(Uid{255}), "80ff"},
        {Value(Uid{256}), "810100"},
        {Value(Uid{65536}), "8300010000"},
        {Value(Array{Value(1)}), "a1011001"},
        {Value(Dictionary{{"b", 2}, {"a", 1}}), "d201030204516110015162100""2"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.debugString().toStdString());
        EXPECT_EQ(binaryObjects(pw::toBinaryPropertyList(value)).toHex(), QByteArray(expected));
    }
}

TEST(PropertyListWriters, BinaryReferencesAndOffsetsAreAsNarrowAsReadersAllow)
{
    // 255 objects take one-byte references; at 256 a reader wants two.
    const Trailer small = trailerOf(pw::toBinaryPropertyList(Value(counting(254))));
    EXPECT_EQ(small.count, 255u);
    EXPECT_EQ(small.refSize, 1);
    // The 254 integers alone take 508 bytes, so the table lies past 255 and its offsets need two
    // bytes although references still fit in one.
    EXPECT_EQ(small.offsetSize, 2);
    const Trailer wider = trailerOf(pw::toBinaryPropertyList(Value(counting(255))));
    EXPECT_EQ(wider.count, 256u);
    EXPECT_EQ(wider.refSize, 2);
    const Trailer tiny = trailerOf(pw::toBinaryPropertyList(Value(Array{Value(1)})));
    EXPECT_EQ(tiny.refSize, 1);
    // The single objects end at byte 12, where the table starts, so one byte per offset is enough.
    EXPECT_EQ(tiny.offsetSize, 1);

    // Equal strings, keys and values alike, are written once.
    Array records;
    for (int i = 0; i < 1000; ++i)
        records.emplace_back(Dictionary{{"name", Value("same")}, {"index", Value(i)}, {"same", Value(true)}});
    const QByteArray list = pw::toBinaryPropertyList(Value(records));
    // The text "same" is a key in each record and also the value of "name", yet counts once.
    // Booleans are not shared: each record has a flag object of its own, which gives 3,004 objects
    // in total.
    EXPECT_EQ(trailerOf(list).count, 1u + 1000 * 3 + 3); // the array; each record, its index and flag; 3 strings
    // 54 is the marker of an ASCII string of four characters, so this counts string objects and
    // not just the letters.
    EXPECT_EQ(list.count("\x54name"), 1);
    EXPECT_EQ(pw::parsePropertyList(list), Value(records));
}

namespace {

// A small archivable record. The keys used for encoding have to match those used for decoding, and
// the fixed date is not a field but a check that dates pass through the archive with their
// milliseconds.
struct Entry : pw::KeyedArchivable {
    static constexpr const char* kArchiveClassName = "PWEntry";
    QString title;
    int64_t index = 0;

    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override
    {
        coder.encodeString("title", title);
        coder.encodeInteger("index", index);
        coder.encodeDate("added", utc(2000, 12, 31, 23, 59, 59, 250));
    }
    static std::shared_ptr<Entry> initWithCoder(pw::KeyedUnarchiver& coder)
    {
        auto e = std::make_shared<Entry>();
        e->title = coder.decodeString("title").value_or(QString());
        // Defaults to -1, an index the test never writes, so a lost number cannot pass for entry
        // 0.
        e->index = coder.decodeInteger("index").value_or(-1);
        // An absent or altered date gives a null object in place of the entry. An empty optional
        // is unequal to the date, so both cases take the same path.
        return coder.decodeDate("added") == utc(2000, 12, 31, 23, 59, 59, 250) ? e : nullptr;
    }
};

} // namespace

// An archive past 65,536 objects (wider references) is read back whole, by our
// reader and by a third-party one.
TEST(PropertyListWriters, LargeKeyedArchivesAreReadBackByBothReaders)
{
    std::vector<std::shared_ptr<Entry>> entries;
    for (int i = 0; i < 30000; ++i) {
        auto e = std::make_shared<Entry>();
        // Odd entries share one title and even ones have their own, so the archive mixes repeated
        // strings with 15,000 distinct ones.
        e->title = i % 2 ? QStringLiteral("odd") : QStringLiteral("entry %1").arg(i);
        e->index = i;
        entries.push_back(e);
    }
    const QByteArray bytes = pw::KeyedArchiver::archivedDataWithArray(entries);
    ASSERT_FALSE(bytes.isEmpty());
    // Confirms that the archive is as large as the test needs: references go from two bytes
    // straight to four once the object count is too large for two.
    EXPECT_EQ(trailerOf(bytes).refSize, 4);

    const auto back = pw::KeyedUnarchiver::unarchiveArray<Entry>(bytes);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), entries.size());
    // The step is odd, so the samples alternate between shared and distinct titles while covering
    // the whole range.
    for (size_t i = 0; i < entries.size(); i += 997) {
        EXPECT_EQ((*back)[i]->title, entries[i]->title);
        EXPECT_EQ((*back)[i]->index, entries[i]->index);
    }
    const auto ours = pw::parsePropertyList(bytes);
    ASSERT_TRUE(ours.has_value());
    // The sampled entries above are a spot check; this compares the whole archive, object by
    // object, between the two readers.
    EXPECT_EQ(readWithLibplist(bytes), ours);
    // The archive keeps "$null" as its first object, so reference 0 can stand for no object.
    EXPECT_EQ((*ours)["$objects"].at(0), Value("$null"));
    EXPECT_EQ((*ours)["$version"], Value(100000));
}
