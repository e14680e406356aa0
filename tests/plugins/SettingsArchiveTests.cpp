/*
 * Pins down the bytes that channel settings are saved as: archive turns a dictionary into a binary
 * property list, unarchive accepts only such a list back, and archiveInto writes it into a
 * channel. Failure is reported by value, as empty bytes, no dictionary or false, and a channel
 * then keeps what it had.
 */
#include "PTSettingsArchive.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

// Shared by several tests, one of which compares its archive with fixed bytes, so another key or
// value here would break that comparison.
pw::Dictionary diskSettings()
{
    return {{"path", "~/Pictures"}, {"playingMethod", 0}};
}

} // namespace

TEST(SettingsArchive, RoundTripsEverySettingsShape)
{
    const QUrl feed(QStringLiteral("http://example.org/feed?a=1&b=%20x"));
    // The empty dictionary is valid settings and must not come back as a failure. 1 << 40 does not
    // fit into 32 bits, and the blob starts with a zero byte, so its length of 3 is given
    // explicitly.
    const std::vector<pw::Dictionary> cases = {
        {},
        diskSettings(),
        {{"url", feed.toString(QUrl::FullyEncoded)}, {"israndom", 1}},
        {{"albums", pw::Array{"1234", "5678"}}, {"ids", pw::Array{1, 2, 3}}, {"mode", -7}},
        {{"name", QStringLiteral("Ålesund – 写真 ✓")}, {"empty", ""}},
        {{"nested", pw::Dictionary{{"inner", pw::Array{pw::Dictionary{{"k", 1}}}}}}},
        {{"big", int64_t(1) << 40}, {"flag", true}, {"ratio", 0.5}, {"blob", QByteArray("\0\1\2", 3)}},
    };
    for (const pw::Dictionary& settings : cases) {
        const QByteArray bytes = PTSettingsArchive::archive(settings);
        std::optional<pw::Dictionary> back = PTSettingsArchive::unarchive(bytes);
        ASSERT_TRUE(back) << pw::Value(settings).debugString().toStdString();
        EXPECT_EQ(pw::Value(*back), pw::Value(settings)) << pw::Value(settings).debugString().toStdString();
    }
}

TEST(SettingsArchive, UrlsTravelAsStringsAndComeBackAsTheSameAddress)
{
    for (const QUrl& address : {QUrl::fromLocalFile(QStringLiteral("/home/me/My Pictures/")),
                                QUrl(QStringLiteral("http://example.org/feed?q=a%20b&x=%C3%A5#top"))}) {
        pw::Dictionary settings;
        PTSettingsArchive::setURL(settings, "channelURL", address);
        EXPECT_TRUE(settings.at("channelURL").string()) << "kept as a string";
        std::optional<pw::Dictionary> back = PTSettingsArchive::unarchive(PTSettingsArchive::archive(settings));
        ASSERT_TRUE(back);
        EXPECT_EQ(PTSettingsArchive::urlForKey(*back, "channelURL"), address);
    }
    // None of these is an error to the caller: a number, a text that is no address, here an IPv6
    // host without its closing bracket, and a missing key all give an empty URL.
    const pw::Dictionary odd{{"number", 3}, {"empty", ""}, {"broken", "http://[::1"}};
    for (const char* key : {"number", "empty", "broken", "missing"})
        EXPECT_TRUE(PTSettingsArchive::urlForKey(odd, key).isEmpty()) << key;
}

// Saved channels and exported lists hold these bytes: the format must not drift.
TEST(SettingsArchive, FormatIsAPlainBinaryPropertyListOfTheDictionary)
{
    const QByteArray bytes = PTSettingsArchive::archive(diskSettings());
    EXPECT_TRUE(bytes.startsWith("bplist00"));
    std::optional<pw::Value> plain = pw::parsePropertyList(bytes);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, pw::Value(diskSettings()));
    // The bytes a disk channel saved today holds.
    EXPECT_EQ(bytes.toHex(), QByteArray("62706c6973743030d20103020454706174685a7e2f50696374757265735d706c6179696e67"
                                        "4d6574686f641000080d121d2b0000000000000101000000000000000500000000000000"
                                        "00000000000000002d"));
}

TEST(SettingsArchive, AnythingButADictionaryOfPlainValuesIsNoSettings)
{
    const pw::Value withReference(pw::Dictionary{{"root", pw::Uid{1}}});
    const pw::Value withNestedReference(pw::Dictionary{{"list", pw::Array{"a", pw::Uid{3}}}});
    const QByteArray binaryDict = pw::toBinaryPropertyList(pw::Value(diskSettings()));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Several of these are sound property lists that still are no settings: the roots other than a
    // dictionary, the two with a Uid, and the XML form of the very same dictionary. Leaving off 9
    // bytes cuts into the trailer, which takes up the last 32 bytes of a binary list.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("not an archive at all \xff\xfe", 24)},
        {"magic only", QByteArray("bplist00")},
        {"truncated", binaryDict.left(binaryDict.size() - 9)},
        {"array root", pw::toBinaryPropertyList(pw::Value(pw::Array{"path", "~/Pictures"}))},
        {"string root", pw::toBinaryPropertyList(pw::Value("~/Pictures"))},
        {"integer root", pw::toBinaryPropertyList(pw::Value(7))},
        {"archive reference", pw::toBinaryPropertyList(withReference)},
        {"nested archive reference", pw::toBinaryPropertyList(withNestedReference)},
        {"XML property list", pw::toXMLPropertyList(pw::Value(diskSettings()))},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(PTSettingsArchive::unarchive(c.bytes)) << c.name;
}

TEST(SettingsArchive, FlippedBytesNeverCrashTheDecoder)
{
    const QByteArray bytes = PTSettingsArchive::archive(
        {{"path", "/data/pictures"}, {"albums", pw::Array{"a", "b", "c"}}, {"playingMethod", 1}});
    // Starts after the 8 bytes of bplist00. Each round damages one byte of a fresh copy by its
    // lowest bit, its highest or all eight: 0x61 becomes 0x60, 0xe1 or 0x9e.
    for (qsizetype i = 8; i < bytes.size(); ++i) {
        for (char flip : {char(0x01), char(0x80), char(0xff)}) {
            QByteArray damaged = bytes;
            damaged[i] = char(damaged[i] ^ flip);
            std::optional<pw::Dictionary> result = PTSettingsArchive::unarchive(damaged);
            if (result)
                (void)pw::Value(*result).debugString(); // whatever came back is a usable value
        }
    }
    // Damage may go unnoticed, as in a changed letter, so the result itself is not checked;
    // getting here without a crash is the whole test.
    SUCCEED();
}

TEST(SettingsArchive, SettingsAPropertyListCannotKeepAreNotArchivedAndTheOldBytesStay)
{
    const std::vector<pw::Dictionary> cases = {
        {{"since", QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC)}},
        {{"name", QString::fromUtf8("a\0b", 3)}},
        {{"list", pw::Array{"a", pw::Value()}}},
    };
    for (const pw::Dictionary& settings : cases) {
        EXPECT_TRUE(PTSettingsArchive::archive(settings).isEmpty()) << pw::Value(settings).debugString().toStdString();
        GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
        const QByteArray old = PTSettingsArchive::archive(diskSettings());
        info->setUserInfo(old);
        // archiveInto must notice the empty result before it touches the channel, or a failed save
        // would wipe the older settings.
        EXPECT_FALSE(PTSettingsArchive::archiveInto(*info, settings));
        EXPECT_EQ(info->userInfo(), old);
    }
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    ASSERT_TRUE(PTSettingsArchive::archiveInto(*info, diskSettings()));
    EXPECT_EQ(PTSettingsArchive::unarchive(info->userInfo()), diskSettings());
}
