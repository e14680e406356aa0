#include "platform/Value.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>
#include <limits>

using pw::Array;
using pw::Dictionary;
using pw::Uid;
using pw::Value;

namespace {

using Writer = std::function<QByteArray(const Value&)>;

struct Format {
    const char* name;
    Writer write;
};

const Format kFormats[] = {{"xml", pw::toXMLPropertyList}, {"binary", pw::toBinaryPropertyList}};

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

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
        const auto back = pw::parsePropertyList(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, original) << back->debugString().toStdString() << "\n"
                                   << original.debugString().toStdString();
        // Every key came back with its own type, not a converted one.
        EXPECT_EQ((*back)["int"].type(), Value::Type::Integer);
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
    ASSERT_NE(v->arrayForKey("Empty"), nullptr);
    EXPECT_TRUE(v->arrayForKey("Empty")->empty());
    EXPECT_EQ((*v)["When"], Value(utc(2009, 3, 14, 15, 9, 26)));
    EXPECT_EQ(*v->dataForKey("Blob"), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ((*v)["Ref"].uid(), Uid{3});
}

TEST(PropertyList, NullInsideADictionaryIsLeftOut)
{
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
    const Value cases[] = {Value(), Value(Array{Value(1), Value()}), Value(QDateTime())};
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
        for (char flip : {char(0xff), char(0x80), char(0x01)}) {
            QByteArray bad = bin;
            bad[i] = char(bad[i] ^ flip);
            (void)pw::parsePropertyList(bad);
        }
    }
    SUCCEED();
}

TEST(PropertyList, CorruptedXMLListsNeverCrash)
{
    const QByteArray xml = pw::toXMLPropertyList(everyType());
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
    QByteArray xml = "<plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i)
        xml += "<array>";
    for (int i = 0; i < 100000; ++i)
        xml += "</array>";
    xml += "</plist>";
    EXPECT_FALSE(pw::parsePropertyList(xml).has_value());

    // Nesting within bounds is read.
    Value nested(Array{});
    for (int i = 0; i < 100; ++i)
        nested = Value(Array{nested});
    for (const Format& format : kFormats) {
        const auto back = pw::parsePropertyList(format.write(nested));
        ASSERT_TRUE(back.has_value()) << format.name;
        EXPECT_EQ(*back, nested);
    }
}

namespace {

// A binary list by hand: objects given as raw bytes, one-byte offsets and refs.
QByteArray binaryList(const std::vector<QByteArray>& objects, uint8_t top = 0)
{
    QByteArray out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const QByteArray& o : objects) {
        offsets.push_back(uint64_t(out.size()));
        out += o;
    }
    const uint64_t table = uint64_t(out.size());
    const int offsetSize = table > 0xff ? 2 : 1;
    for (uint64_t off : offsets) {
        if (offsetSize == 2)
            out += char(off >> 8);
        out += char(off & 0xff);
    }
    QByteArray trailer(32, '\0');
    trailer[6] = char(offsetSize);
    trailer[7] = 1;
    trailer[15] = char(objects.size());
    trailer[23] = char(top);
    for (int i = 0; i < 8; ++i)
        trailer[24 + i] = char((table >> (8 * (7 - i))) & 0xff);
    return out + trailer;
}

} // namespace

TEST(PropertyList, HandMadeBinaryListIsRead)
{
    // Sanity check of the helper: [1, "a"].
    const QByteArray ok = binaryList({QByteArray("\xa2\x01\x02", 3), QByteArray("\x10\x01", 2), QByteArray("\x51" "a", 2)});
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
    for (int i = 0; i < 60; ++i)
        bomb.push_back(QByteArray("\xa2", 1) + char(i + 1) + char(i + 1));
    bomb.push_back(QByteArray("\x10\x01", 2));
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
    const auto v = pw::parsePropertyList(shared);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, Value(Array{Value("x"), Value("x")}));
}
