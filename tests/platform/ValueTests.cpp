/*
 * The tests build pw::Value objects of each type and check their type, content, lookups, equality,
 * hashes, sharing and debug text. One rule runs through them: a value keeps the exact type it was
 * made with, and asking for another type gives a null pointer, an empty optional or a null Value.
 * The only conversion accepted is reading an integer as a real. Two helpers supply a fixed date
 * and a list with one value per type, whose order must follow the type enum.
 */
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>
#include <atomic>
#include <thread>
#include <unordered_set>

using pw::Array;
using pw::Dictionary;
using pw::Uid;
using pw::Value;

namespace {

// The date is fixed in UTC, so results don't depend on the machine's time zone.
QDateTime sampleDate()
{
    return QDateTime(QDate(2009, 3, 14), QTime(15, 9, 26, 535), Qt::UTC);
}

// One value of every type, in the order of Value::Type.
std::vector<Value> oneOfEach()
{
    // Apart from null and the date, each entry holds some form of 1, so types that were told apart
    // by content alone would be mixed up.
    return {Value(),
            Value(true),
            Value(1),
            Value(1.0),
            Value("1"),
            Value(QByteArray("1")),
            Value(sampleDate()),
            Value(Array{Value(1)}),
            Value(Dictionary{{"1", Value(1)}}),
            Value(Uid{1})};
}

} // namespace

TEST(Value, ReportsTheTypeItWasMadeWith)
{
    const auto values = oneOfEach();
    // The position is compared with the enum's number: null must be 0 and the Uid 9. A new type
    // has to enter the list at its enum position, or the entries after it fail.
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(int(values[i].type()), int(i)) << values[i].debugString().toStdString();
    EXPECT_TRUE(Value().isNull());
    EXPECT_TRUE(Value(3).isNumber());
    EXPECT_TRUE(Value(3.5).isNumber());
    EXPECT_FALSE(Value(true).isNumber());
}

TEST(Value, AccessorOfAnotherTypeGivesNothing)
{
    for (const Value& v : oneOfEach()) {
        SCOPED_TRACE(v.debugString().toStdString());
        const auto t = v.type();
        // Comparing two booleans checks both directions at once: the accessor must answer for its
        // own type and stay empty for the others.
        EXPECT_EQ(v.toBool().has_value(), t == Value::Type::Bool);
        EXPECT_EQ(v.toInteger().has_value(), t == Value::Type::Integer);
        // An integer widens to a real, but the line above shows that a real is not narrowed to an
        // integer.
        EXPECT_EQ(v.toReal().has_value(), t == Value::Type::Integer || t == Value::Type::Real);
        EXPECT_EQ(v.string() != nullptr, t == Value::Type::String);
        EXPECT_EQ(v.data() != nullptr, t == Value::Type::Data);
        EXPECT_EQ(v.date() != nullptr, t == Value::Type::Date);
        EXPECT_EQ(v.array() != nullptr, t == Value::Type::Array);
        EXPECT_EQ(v.dictionary() != nullptr, t == Value::Type::Dictionary);
        EXPECT_EQ(v.uid().has_value(), t == Value::Type::Uid);
    }
}

TEST(Value, AccessorsGiveTheStoredValue)
{
    // The accessor returns an optional that holds false. An empty optional would compare unequal,
    // so "no" and "not a flag" stay distinct.
    EXPECT_EQ(Value(false).toBool(), false);
    EXPECT_EQ(Value(-7).toInteger(), -7);
    // The smallest 64-bit number must survive unchanged, also where long long and int64_t are
    // different types.
    EXPECT_EQ(Value(std::numeric_limits<long long>::min()).toInteger(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Value(2.5).toReal(), 2.5);
    EXPECT_EQ(Value(4).toReal(), 4.0);
    EXPECT_EQ(*Value("é").string(), QString::fromUtf8("é"));
    // The explicit length keeps the leading zero byte; taken as a C string, the array would end
    // before it.
    EXPECT_EQ(*Value(QByteArray("\0x", 2)).data(), QByteArray("\0x", 2));
    EXPECT_EQ(*Value(sampleDate()).date(), sampleDate());
    EXPECT_EQ(Value(Uid{42}).uid()->index, 42u);
}

TEST(Value, TypedKeyLookupsTreatAWrongTypeAsAbsent)
{
    const Value d(Dictionary{{"s", Value("text")},
                             {"i", Value(3)},
                             {"r", Value(1.5)},
                             {"b", Value(true)},
                             {"d", Value(QByteArray("x"))},
                             {"a", Value(Array{})},
                             {"m", Value(Dictionary{})}});
    EXPECT_EQ(d.stringForKey("s"), QString("text"));
    EXPECT_EQ(d.stringForKey("i"), std::nullopt);
    EXPECT_EQ(d.integerForKey("i"), 3);
    // 1.5 is not cut to 1; the lookup finds nothing instead.
    EXPECT_EQ(d.integerForKey("r"), std::nullopt);
    EXPECT_EQ(d.integerForKey("b"), std::nullopt); // a flag is no number
    EXPECT_EQ(d.realForKey("r"), 1.5);
    EXPECT_EQ(d.realForKey("i"), 3.0);
    EXPECT_EQ(d.realForKey("s"), std::nullopt);
    EXPECT_EQ(d.boolForKey("b"), true);
    EXPECT_EQ(d.boolForKey("i"), std::nullopt); // a number is no flag
    ASSERT_NE(d.dataForKey("d"), nullptr);
    EXPECT_EQ(d.dataForKey("s"), nullptr);
    // An empty array is still found: the pointer is null only for a missing key or another type.
    EXPECT_NE(d.arrayForKey("a"), nullptr);
    EXPECT_EQ(d.arrayForKey("m"), nullptr);
    EXPECT_NE(d.dictionaryForKey("m"), nullptr);
    EXPECT_EQ(d.dictionaryForKey("a"), nullptr);
    EXPECT_EQ(d.stringForKey("missing"), std::nullopt);
}

TEST(Value, LookupsOnTheWrongKindGiveNull)
{
    const Value array(Array{Value(1), Value(2)});
    const Value dict(Dictionary{{"k", Value(1)}});
    EXPECT_TRUE(array["k"].isNull());
    EXPECT_TRUE(Value("k")["k"].isNull());
    EXPECT_TRUE(dict.at(0).isNull());
    // Two elements have positions 0 and 1, so 2 is the first one past the end.
    EXPECT_TRUE(array.at(2).isNull());
    EXPECT_EQ(array.at(1), Value(2));
    EXPECT_EQ(dict["k"], Value(1));
    // A missing key gives a null Value that accepts further lookups, so a chain needs no check at
    // each step.
    EXPECT_TRUE(dict["missing"]["deeper"].at(3).isNull());
    EXPECT_EQ(dict.stringForKey("k"), std::nullopt);
    EXPECT_EQ(array.integerForKey("k"), std::nullopt);
}

TEST(Value, IntegerRealAndBoolAreDistinctValues)
{
    const Value one(1), oneReal(1.0), yes(true), zero(0), no(false), zeroReal(0.0);
    EXPECT_NE(one, oneReal);
    EXPECT_NE(one, yes);
    EXPECT_NE(oneReal, yes);
    EXPECT_NE(zero, no);
    EXPECT_NE(zero, zeroReal);
    EXPECT_NE(Value("1"), one);
    EXPECT_NE(Value(QByteArray("1")), Value("1"));
    EXPECT_NE(Value(Uid{1}), one);
    EXPECT_NE(Value(), Value(Array{}));
    EXPECT_NE(Value(Array{}), Value(Dictionary{}));
    // The set uses both the hash and equality. Even if two hashes collided, inequality would keep
    // the three entries apart.
    std::unordered_set<Value> set{one, oneReal, yes};
    EXPECT_EQ(set.size(), 3u);
}

TEST(Value, EqualValuesAreEqualAndHashAlike)
{
    const auto make = [] {
        return Value(Dictionary{{"list", Value(Array{Value(1), Value(2.5), Value("x")})},
                                {"when", Value(sampleDate())},
                                {"blob", Value(QByteArray("abc"))},
                                {"flag", Value(true)}});
    };
    const Value a = make();
    const Value b = make(); // built separately: no shared storage
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(std::hash<Value>{}(a), std::hash<Value>{}(b));
    // The same instant in another time zone is the same date.
    const Value local(sampleDate().toTimeZone(QTimeZone(3600)));
    // At an offset of 3600 seconds the clock shows 16:09:26 instead of 15:09:26, but the instant
    // is the same. Equality and hash must therefore both go by the instant.
    EXPECT_EQ(local, Value(sampleDate()));
    EXPECT_EQ(local.hash(), Value(sampleDate()).hash());
    EXPECT_EQ(Value(0.0), Value(-0.0));
    // The two zeros compare equal but differ in their sign bit. A hash over the raw bits would
    // break the rule that equal values hash alike, and unordered containers depend on it.
    EXPECT_EQ(Value(0.0).hash(), Value(-0.0).hash());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Plain doubles say NaN differs from itself; under that rule a stored NaN could never be found
    // again in a set.
    EXPECT_EQ(Value(nan), Value(nan)); // every value equals itself
}

TEST(Value, DifferencesDeepInsideMakeValuesUnequal)
{
    const Value a(Array{Value(Dictionary{{"k", Value(1)}})});
    // The variants change one thing at a time: the inner number, the key, then the array's length.
    // The last check swaps the order of two elements.
    EXPECT_NE(a, Value(Array{Value(Dictionary{{"k", Value(2)}})}));
    EXPECT_NE(a, Value(Array{Value(Dictionary{{"j", Value(1)}})}));
    EXPECT_NE(a, Value(Array{Value(Dictionary{{"k", Value(1)}}), Value()}));
    EXPECT_NE(Value(Array{Value(1), Value(2)}), Value(Array{Value(2), Value(1)}));
}

TEST(Value, CopiesShareTheirCollections)
{
    Array big(10000, Value("element"));
    const Value original(std::move(big));
    const Value copy = original; // NOLINT: the copy is the point
    // This compares addresses, not contents: both values must point to the same array of 10000
    // elements, which a deep copy would not.
    EXPECT_EQ(original.array(), copy.array());
    EXPECT_EQ(original, copy);
}

TEST(Value, CanBeReadFromManyThreadsAtOnce)
{
    const Value shared(Dictionary{{"list", Value(Array(100, Value(7)))}});
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // The copy shares its collections with the original, so the threads take and
                // release the same storage while others read it.
                Value copy = shared;
                // Mismatches are counted in an atomic and checked after the joins, which keeps the
                // assertion on the test's own thread.
                if (copy["list"].at(99) != Value(7) || copy.hash() != shared.hash())
                    ++mismatches;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(Value, DebugStringShowsTypeAndContent)
{
    EXPECT_EQ(Value().debugString(), "null");
    EXPECT_EQ(Value(1).debugString(), "1");
    // The ".0" keeps a real apart from the integer 1 above.
    EXPECT_EQ(Value(1.0).debugString(), "1.0");
    EXPECT_EQ(Value(true).debugString(), "true");
    // The text a"b comes out in quotes with its inner quote escaped by a backslash.
    EXPECT_EQ(Value("a\"b").debugString(), "\"a\\\"b\"");
    // Each byte becomes two lower-case hex digits, so the byte 1 is written as 01.
    EXPECT_EQ(Value(QByteArray("\x01\xff", 2)).debugString(), "<01ff>");
    EXPECT_EQ(Value(Uid{3}).debugString(), "UID(3)");
    EXPECT_EQ(Value(Dictionary{{"k", Value(Array{Value(1), Value("x")})}}).debugString(), "{\"k\": [1, \"x\"]}");
}
