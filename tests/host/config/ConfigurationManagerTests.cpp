/*
 * Runs the settings store against a real data folder and then parses config.plist again from disk,
 * so that what was saved is checked apart from what the store holds in memory. Construction does
 * most of the work: it seeds a new folder, loads or sets aside the file and writes defaults, so a
 * test prepares files and starts capturing the log before it. Later setValue() calls save at once
 * and post a notice only when given a sender. Values fall into two kinds of failure: those the
 * file cannot hold are refused outright, while a failed write leaves the value in memory.
 */
#include "config/GXConfigurationManager.h"

#include "support/ChannelsTestSupport.h"
#include "platform/NotificationCenter.h"
#include "support/HostTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <thread>

using channelstest::asideFiles;
using channelstest::LogCapture;
using channelstest::seedFolder;
using pw::test::readFile;
using pw::test::ScopedHome;
using pw::test::writeFile;

namespace {

// Goes past the store on purpose: a value seen here has reached the disk. Content that does not
// parse becomes a null value instead of stopping the test.
pw::Value fileContents(const QString& dataFolder)
{
    std::optional<pw::Value> parsed = pw::parsePropertyList(readFile(dataFolder + QStringLiteral("/config.plist")));
    return parsed ? std::move(*parsed) : pw::Value();
}

// Collects the "ConfigurationModified" notices posted while it lives.
struct NoticeRecorder {
    // The object pointer is kept only to compare identities and is never dereferenced; the user
    // info is copied because the notification is just lent to the callback.
    struct Notice {
        const void* object;
        pw::Dictionary userInfo;
    };
    // The observer is registered without a sender filter, so notices from every object arrive. The
    // callback captures this, so the recorder must stay at its address while registered. Notices
    // posted before it was built are not seen, which is why tests choose carefully whether to
    // create it before or after the store.
    NoticeRecorder()
        : handle(pw::NotificationCenter::defaultCenter(),
                 pw::NotificationCenter::defaultCenter().addObserver(
                     QString::fromLatin1(GXConfigurationManager::kConfigurationModified), nullptr,
                     [this](const pw::Notification& n) {
                         std::lock_guard lock(mutex);
                         notices.push_back({n.object, n.userInfo});
                     }))
    {
    }
    // Returns a copy made under the lock, so a test can examine it without racing a later notice.
    std::vector<Notice> taken()
    {
        std::lock_guard lock(mutex);
        return notices;
    }
    std::mutex mutex;
    std::vector<Notice> notices;
    // Declared last so that the mutex and the list exist before the observer can run, and so that
    // the handle is destroyed before them.
    pw::ObserverHandle handle;
};

} // namespace

// The absence of the folder is what triggers seeding, so it is asserted before the store is built.
// The recorder also exists before construction, which lets the last check prove that writing the
// defaults posts nothing.
TEST(ConfigurationManager, FirstRunCreatesTheDataFolderWithDefaultFilesAndGenericSettings)
{
    ScopedHome home;
    NoticeRecorder recorder;
    ASSERT_FALSE(QFileInfo::exists(home.dataFolder()));

    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());

    ASSERT_TRUE(QFileInfo(home.dataFolder()).isDir());
    for (const QString& name : {QStringLiteral("channels.data"), QStringLiteral("playlist.data")}) {
        const QByteArray seeded = readFile(home.dataFolder() + u'/' + name);
        // Without this check two empty reads would compare equal below and hide that nothing was
        // copied.
        EXPECT_FALSE(seeded.isEmpty()) << qPrintable(name);
        EXPECT_EQ(seeded, readFile(seedFolder() + u'/' + name)) << qPrintable(name);
    }

    const pw::Value root = fileContents(home.dataFolder());
    ASSERT_TRUE(root.dictionary());
    // Only the generic category is written on a first run; others appear when something is first
    // stored in them.
    EXPECT_EQ(root.dictionary()->size(), 1u);
    const pw::Value& generic = root["Generic"];
    ASSERT_TRUE(generic.dictionary());
    EXPECT_EQ(generic.dictionary()->size(), 3u);
    const std::optional<QString> uuid = generic.stringForKey(QStringLiteral("ApplicationUUID"));
    ASSERT_TRUE(uuid);
    // The text form without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(uuid->size(), 36);
    EXPECT_EQ(generic["SmartZoomIn"], pw::Value(2));
    EXPECT_EQ(generic["DateTimeDisplay"], pw::Value(true));
    EXPECT_TRUE(recorder.taken().empty());
}

// The first store is destroyed before the second is built, so the identity can only come from the
// file. Were it generated anew on each start, the installation would look like a different one
// every time.
TEST(ConfigurationManager, LaterRunsKeepTheApplicationUUID)
{
    ScopedHome home;
    QString first;
    {
        GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
        first = *configuration.getValueForKey(QStringLiteral("ApplicationUUID"), QStringLiteral("Generic")).string();
    }
    GXConfigurationManager again(pw::test::bareServices(), home.dataFolder(), seedFolder());
    EXPECT_EQ(again.getValueForKey(QStringLiteral("ApplicationUUID"), QStringLiteral("Generic")), pw::Value(first));
}

// Seeding depends on the folder, not on the individual files: an empty folder that already exists
// gets no channels or playlist, but it still receives its settings file.
TEST(ConfigurationManager, AnExistingDataFolderIsNotSeededAgain)
{
    ScopedHome home;
    ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    EXPECT_FALSE(QFileInfo::exists(home.dataFolder() + QStringLiteral("/channels.data")));
    EXPECT_FALSE(QFileInfo::exists(home.dataFolder() + QStringLiteral("/playlist.data")));
    EXPECT_TRUE(QFileInfo::exists(home.dataFolder() + QStringLiteral("/config.plist")));
}

// Reading must have no side effects. A missing category and a missing key in an existing category
// both read as null, and looking does not add an empty category to the file.
TEST(ConfigurationManager, AnUnknownCategoryReadsAsNullAndCreatesNothing)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    EXPECT_TRUE(configuration.getValueForKey(QStringLiteral("Anything"), QStringLiteral("Nowhere")).isNull());
    EXPECT_TRUE(fileContents(home.dataFolder())["Nowhere"].isNull());
    EXPECT_TRUE(configuration.getValueForKey(QStringLiteral("Nothing"), QStringLiteral("Generic")).isNull());
}

// The sender's address serves as its identity, so the value of the integer does not matter. The
// recorder is created after the store, and exactly one notice has to follow from one call.
TEST(ConfigurationManager, SetWithSenderWritesTheNewCategoryAndPostsOneNotice)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    NoticeRecorder recorder;
    const int sender = 0;

    EXPECT_TRUE(configuration.setValue(pw::Value(3), QStringLiteral("ComposerMode"), QStringLiteral("ConsolePlayer"),
                                       &sender));

    // The file is read straight after the call without any waiting, so the save must be finished
    // when setValue() returns.
    EXPECT_EQ(fileContents(home.dataFolder())["ConsolePlayer"]["ComposerMode"], pw::Value(3));
    const auto notices = recorder.taken();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].object, &sender);
    // The notice names only the category, not the key or the value, so a receiver has to read the
    // settings again.
    EXPECT_EQ(pw::Value(notices[0].userInfo), pw::Value(pw::Dictionary{{"category", "ConsolePlayer"}}));
}

// Leaving out the sender is how a caller stores something silently; the write itself is the same.
TEST(ConfigurationManager, SetWithoutSenderWritesButPostsNothing)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    NoticeRecorder recorder;
    EXPECT_TRUE(configuration.setValue(pw::Value(7), QStringLiteral("RepeatMode"), QStringLiteral("PlaybackManager")));
    EXPECT_EQ(fileContents(home.dataFolder())["PlaybackManager"]["RepeatMode"], pw::Value(7));
    EXPECT_TRUE(recorder.taken().empty());
}

// Null stands for absent when reading, so storing it would be ambiguous. It is refused even with a
// sender, without creating the category or posting.
TEST(ConfigurationManager, ANullValueIsNotStored)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    NoticeRecorder recorder;
    const int sender = 0;
    EXPECT_FALSE(configuration.setValue(pw::Value(), QStringLiteral("Key"), QStringLiteral("Cat"), &sender));
    EXPECT_TRUE(fileContents(home.dataFolder())["Cat"].isNull());
    EXPECT_TRUE(recorder.taken().empty());
}

// Each row pairs a setter with the exact place it must write and the getter that must read it
// back. Date display starts switched on by default, so the row that turns it off comes first;
// otherwise turning it on would change nothing.
TEST(ConfigurationManager, TypedAccessorsWriteTheirOwnKeysAndPost)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    const int sender = 0;
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* category;
        const char* key;
        pw::Value stored;
        std::function<int()> read;
    } cases[] = {
        {"time format", [&] { configuration.setTimeFormat(1, &sender); }, "PlaybackManager", "timeFormat", pw::Value(1),
         [&] { return configuration.timeFormat(); }},
        {"date format", [&] { configuration.setDateFormat(2, &sender); }, "PlaybackManager", "DateFormat", pw::Value(2),
         [&] { return configuration.dateFormat(); }},
        {"smart zoom", [&] { configuration.setSmartZoomInMode(1, &sender); }, "Generic", "SmartZoomIn", pw::Value(1),
         [&] { return configuration.smartZoomInMode(); }},
        {"date display off", [&] { configuration.disableDateTimeDisplay(&sender); }, "Generic", "DateTimeDisplay",
         pw::Value(false), [&] { return int(configuration.isDateTimeDisplayEnabled()); }},
        {"date display on", [&] { configuration.enableDateTimeDisplay(&sender); }, "Generic", "DateTimeDisplay",
         pw::Value(true), [&] { return int(configuration.isDateTimeDisplayEnabled()); }},
    };
    for (const Case& c : cases) {
        // A new recorder for each row keeps earlier notices out of the count.
        NoticeRecorder recorder;
        c.set();
        EXPECT_EQ(fileContents(home.dataFolder())[c.category][c.key], c.stored) << c.name;
        // The getters are all wrapped to return int, so a stored boolean is turned into 0 or 1 and
        // a number is taken as it is.
        EXPECT_EQ(c.read(), c.stored.toBool() ? int(*c.stored.toBool()) : int(*c.stored.toInteger())) << c.name;
        const auto notices = recorder.taken();
        ASSERT_EQ(notices.size(), 1u) << c.name;
        EXPECT_EQ(notices[0].object, &sender) << c.name;
    }
    // The lower-case key is not the upper-case one.
    EXPECT_TRUE(configuration.getValueForKey(QStringLiteral("TimeFormat"), QStringLiteral("PlaybackManager")).isNull());
}

// The typed accessors turn null into 0 or false, so their callers cannot tell an absent key from a
// stored zero; getValueForKey() can. These two keys are absent because a first run writes no
// playback category.
TEST(ConfigurationManager, AbsentKeysReadAsZeroThroughTheTypedAccessors)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    EXPECT_EQ(configuration.dateFormat(), 0);
    EXPECT_EQ(configuration.timeFormat(), 0);
    EXPECT_EQ(GXConfigurationManager::intValue(pw::Value()), 0);
    EXPECT_FALSE(GXConfigurationManager::boolValue(pw::Value()));
}

// Strings are read by their leading number, so " 2 apples" gives 2 and "abc" gives 0; reals lose
// their fraction, so 1.7 gives 1. Raw bytes count as 0 even when they spell a digit. For booleans,
// words such as "YES" and "true" count as well as numbers.
TEST(ConfigurationManager, MistypedStoredValuesReadThroughNumericConversion)
{
    struct Case {
        pw::Value smartZoom;
        int expectedZoom;
        pw::Value dateDisplay;
        bool expectedDisplay;
    } cases[] = {
        {pw::Value("1"), 1, pw::Value("YES"), true},
        {pw::Value(" 2 apples"), 2, pw::Value("no"), false},
        {pw::Value(1.7), 1, pw::Value(1), true},
        {pw::Value(true), 1, pw::Value("0"), false},
        {pw::Value("abc"), 0, pw::Value(0.0), false},
        {pw::Value(QByteArray("1")), 0, pw::Value("true"), true},
    };
    for (const Case& c : cases) {
        ScopedHome home;
        const pw::Value file(pw::Dictionary{{"Generic", pw::Dictionary{{"ApplicationUUID", "X"},
                                                                        {"SmartZoomIn", c.smartZoom},
                                                                        {"DateTimeDisplay", c.dateDisplay}}}});
        // The file must be in place before the store is built, since that is when it is loaded.
        ASSERT_TRUE(writeFile(home.dataFolder() + QStringLiteral("/config.plist"), pw::toXMLPropertyList(file)));
        GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
        EXPECT_EQ(configuration.smartZoomInMode(), c.expectedZoom) << qPrintable(c.smartZoom.debugString());
        EXPECT_EQ(configuration.isDateTimeDisplayEnabled(), c.expectedDisplay)
            << qPrintable(c.dateDisplay.debugString());
        // A value that is there, even of another type, is not replaced by the default.
        EXPECT_EQ(configuration.getValueForKey(QStringLiteral("SmartZoomIn"), QStringLiteral("Generic")), c.smartZoom);
    }
}

// A whole-numbered real is the critical case: written as an integer, 5.0 would come back with
// another type after a restart. The inner block ends the first store so that the second one has to
// read the types from the file.
TEST(ConfigurationManager, NumbersKeepTheirTypesInTheFile)
{
    ScopedHome home;
    {
        GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
        configuration.setValue(pw::Value(5.0), QStringLiteral("SlideShowInterval"), QStringLiteral("PlaybackManager"));
        configuration.setValue(pw::Value(1), QStringLiteral("RepeatMode"), QStringLiteral("PlaybackManager"));
    }
    const QByteArray xml = readFile(home.dataFolder() + QStringLiteral("/config.plist"));
    EXPECT_TRUE(xml.contains("<real>5"));
    GXConfigurationManager again(pw::test::bareServices(), home.dataFolder(), seedFolder());
    EXPECT_EQ(again.getValueForKey(QStringLiteral("SlideShowInterval"), QStringLiteral("PlaybackManager")).type(),
              pw::Value::Type::Real);
    EXPECT_EQ(again.getValueForKey(QStringLiteral("RepeatMode"), QStringLiteral("PlaybackManager")).type(),
              pw::Value::Type::Integer);
    EXPECT_EQ(again.getValueForKey(QStringLiteral("SmartZoomIn"), QStringLiteral("Generic")).type(),
              pw::Value::Type::Integer);
}

// Four ways to be unreadable: no property list at all, a root of the wrong type, an empty file and
// one that breaks off midway. An empty file is treated as damaged, unlike a missing one.
TEST(ConfigurationManager, AnUnreadableSettingsFileIsSetAsideLoggedAndReplaced)
{
    const QByteArray cases[] = {
        QByteArray("this is not a property list"),
        pw::toXMLPropertyList(pw::Value(pw::Array{pw::Value(1)})), // root is no dictionary
        QByteArray(),
        QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Generic</key>"), // torn
    };
    for (const QByteArray& bytes : cases) {
        ScopedHome home;
        const QString path = home.dataFolder() + QStringLiteral("/config.plist");
        ASSERT_TRUE(writeFile(path, bytes));
        // Capturing starts before construction, because loading, and with it the log message,
        // happens there.
        LogCapture log;

        GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());

        const QStringList aside = asideFiles(home.dataFolder(), QStringLiteral("config.plist"));
        // Stops here if there is no copy, since the next line takes the first entry of the list.
        ASSERT_EQ(aside.size(), 1) << bytes.constData();
        // The copy must match byte for byte, so that whatever can still be recovered from the old
        // file is not lost.
        EXPECT_EQ(readFile(home.dataFolder() + u'/' + aside.first()), bytes);
        EXPECT_TRUE(log.contains(QStringLiteral("moved aside")));
        const pw::Value root = fileContents(home.dataFolder());
        EXPECT_TRUE(root["Generic"].stringForKey(QStringLiteral("ApplicationUUID")));
    }
}

// Damage in one category must not cost the others. Here one category holds an array where a
// dictionary is needed, beside a sound generic category.
TEST(ConfigurationManager, ACategoryThatIsNoDictionaryIsSkippedAndTheFileKeptAside)
{
    ScopedHome home;
    const QString path = home.dataFolder() + QStringLiteral("/config.plist");
    const QString uuid = QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    const QByteArray bytes = pw::toXMLPropertyList(pw::Value(pw::Dictionary{
        {"Generic", pw::Dictionary{{"ApplicationUUID", uuid}, {"SmartZoomIn", 1}, {"DateTimeDisplay", false}}},
        {"Solvane J8", pw::Array{pw::Value(3)}},
    }));
    ASSERT_TRUE(writeFile(path, bytes));
    LogCapture log;

    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());

    // The good categories are kept and the identity with them; the file as it
    // was is kept aside, since the next save no longer holds what was skipped.
    EXPECT_EQ(configuration.getValueForKey(QStringLiteral("ApplicationUUID"), QStringLiteral("Generic")), pw::Value(uuid));
    // 1 differs from the default of 2, so this shows that the stored value was kept and not
    // replaced by a fresh default.
    EXPECT_EQ(configuration.smartZoomInMode(), 1);
    EXPECT_TRUE(configuration.getValueForKey(QStringLiteral("transition"), QStringLiteral("Solvane J8")).isNull());
    const QStringList aside = asideFiles(home.dataFolder(), QStringLiteral("config.plist"));
    ASSERT_EQ(aside.size(), 1);
    // The original is copied as it was, including the category that was skipped, while the file in
    // use is rewritten without it.
    EXPECT_EQ(readFile(home.dataFolder() + u'/' + aside.first()), bytes);
    EXPECT_TRUE(log.contains(QStringLiteral("not a dictionary")));
    const pw::Value root = fileContents(home.dataFolder());
    EXPECT_EQ(root["Generic"]["ApplicationUUID"], pw::Value(uuid));
    EXPECT_TRUE(root["Solvane J8"].isNull());
}

TEST(ConfigurationManager, ASettingOfABinaryFileThatTheXMLFileCannotHoldIsSkippedAndTheFileKeptAside)
{
    // A binary file (written elsewhere) may hold a control character, which the
    // XML file this store writes cannot: taken, it would make every save fail.
    ScopedHome home;
    const QString path = home.dataFolder() + QStringLiteral("/config.plist");
    const QString uuid = QStringLiteral("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    // A control character is placed in each position that can hold text: a value, a key and the
    // name of a category. XML 1.0 cannot represent any of the three characters.
    const QByteArray bytes = pw::toBinaryPropertyList(pw::Value(pw::Dictionary{
        {"Generic", pw::Dictionary{{"ApplicationUUID", uuid}, {"Name", QString::fromUtf8("bell\x07")},
                                   {QString::fromUtf8("key\x01"), 1}}},
        {QString::fromUtf8("Category\x02"), pw::Dictionary{{"a", 1}}},
    }));
    ASSERT_TRUE(writeFile(path, bytes));
    LogCapture log;

    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());

    EXPECT_EQ(configuration.getValueForKey(QStringLiteral("ApplicationUUID"), QStringLiteral("Generic")), pw::Value(uuid));
    EXPECT_TRUE(configuration.getValueForKey(QStringLiteral("Name"), QStringLiteral("Generic")).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("cannot be stored in the settings file")));
    const QStringList aside = asideFiles(home.dataFolder(), QStringLiteral("config.plist"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(home.dataFolder() + u'/' + aside.first()), bytes);
    EXPECT_EQ(fileContents(home.dataFolder())["Generic"]["ApplicationUUID"], pw::Value(uuid));
    // This is the point of skipping at load time: an ordinary setting can still be saved
    // afterwards, because nothing left in memory makes the whole file unwritable.
    EXPECT_TRUE(configuration.setValue(pw::Value(2), QStringLiteral("Fine"), QStringLiteral("Generic")));
    EXPECT_EQ(fileContents(home.dataFolder())["Generic"]["Fine"], pw::Value(2));
}

// The folder exists but holds no settings file, which is a normal start and not damage, so nothing
// is moved and nothing is logged about it.
TEST(ConfigurationManager, AMissingSettingsFileIsNotSetAside)
{
    ScopedHome home;
    ASSERT_TRUE(QDir().mkpath(home.dataFolder()));
    LogCapture log;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    EXPECT_TRUE(asideFiles(home.dataFolder(), QStringLiteral("config.plist")).isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("moved aside")));
}

TEST(ConfigurationManager, AFailedWriteIsLoggedAndReportedAndTheValueStaysInMemory)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    // A folder in place of the file makes every write fail, whoever runs the test.
    const QString path = home.dataFolder() + QStringLiteral("/config.plist");
    // The removal has to succeed, which also proves that construction had already written the
    // file.
    ASSERT_TRUE(QFile::remove(path));
    // The inner folder keeps the one at the file's path from being empty, so it cannot simply be
    // removed to make room for the file.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocker")));
    LogCapture log;

    // False here means not saved, yet the value remains readable for the rest of the run. For
    // values the file cannot hold, false means that nothing was stored at all.
    EXPECT_FALSE(configuration.setValue(pw::Value(4), QStringLiteral("RotateMode"), QStringLiteral("PlaybackManager")));
    EXPECT_TRUE(log.contains(QStringLiteral("cannot write the settings file")));
    EXPECT_EQ(configuration.getValueForKey(QStringLiteral("RotateMode"), QStringLiteral("PlaybackManager")),
              pw::Value(4));
}

// Each thread writes its own category, so no key is contested; what they share is the store and
// the single file that every save rewrites. All 6 × 20 = 120 values must be there at the end.
TEST(ConfigurationManager, SetsFromManyThreadsAllReachTheFile)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Passing a sender makes each call post a notice too, so posting is exercised from
            // several threads as well.
            for (int i = 0; i < 20; ++i)
                configuration.setValue(pw::Value(i), QStringLiteral("key%1").arg(i), QStringLiteral("cat%1").arg(t),
                                       &configuration);
        });
    // All threads must have finished before the file is read, or it could still lack their last
    // saves.
    for (std::thread& t : threads)
        t.join();
    // Checked on disk and not in memory, because an older state saved last would lose keys only
    // there.
    const pw::Value root = fileContents(home.dataFolder());
    for (int t = 0; t < 6; ++t)
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(root[QStringLiteral("cat%1").arg(t)][QStringLiteral("key%1").arg(i)], pw::Value(i));
}

TEST(ConfigurationManager, ADateTheFileCannotHoldIsReadAsAbsentAndTheRestIsKept)
{
    // A date far from 2001 in a hand-edited or foreign file: read, it would have
    // made the first save write an empty file and a new identity on the next start.
    ScopedHome home;
    // The identity is a recognisable text instead of a real UUID, so a newly generated one could
    // not be mistaken for it.
    ASSERT_TRUE(writeFile(home.dataFolder() + QStringLiteral("/config.plist"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>Generic</key><dict><key>ApplicationUUID</key><string>KEPT-UUID</string>"
                          "<key>LastUpdateCheck</key><date>3000-01-01T00:00:00Z</date></dict></dict></plist>"));
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    EXPECT_TRUE(configuration.getValueForKey(QStringLiteral("LastUpdateCheck"), QStringLiteral("Generic")).isNull());
    // The first save after loading is the critical step: a date that had been taken over would
    // make it fail. The checks below depend on it, so the test stops if it does.
    ASSERT_TRUE(configuration.setValue(pw::Value(1), QStringLiteral("RotateMode"), QStringLiteral("PlaybackManager")));

    const pw::Value root = fileContents(home.dataFolder());
    EXPECT_EQ(root["Generic"].stringForKey(QStringLiteral("ApplicationUUID")), QStringLiteral("KEPT-UUID"));
    EXPECT_EQ(root["PlaybackManager"]["RotateMode"], pw::Value(1));
    EXPECT_TRUE(asideFiles(home.dataFolder(), QStringLiteral("config.plist")).isEmpty()) << "nothing was set aside";
}

TEST(ConfigurationManager, AValueTheFileCannotHoldIsRefusedAndTheFileStaysAsItWas)
{
    ScopedHome home;
    GXConfigurationManager configuration(pw::test::bareServices(), home.dataFolder(), seedFolder());
    // The bytes are kept for comparison; the check that they are not empty prevents two failed
    // reads from passing as an unchanged file.
    const QByteArray before = readFile(home.dataFolder() + QStringLiteral("/config.plist"));
    ASSERT_FALSE(before.isEmpty());
    LogCapture log;
    // The explicit length is needed to keep the zero character, at which the text would otherwise
    // end. The literal with \x01 is split because the b would be read as another hexadecimal
    // digit. The last case hides a null inside an array, so the check has to look into containers.
    const pw::Value cases[] = {
        pw::Value(QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC)),
        pw::Value(QString::fromUtf8("a\0b", 3)),
        pw::Value(QString::fromUtf8("a\x01" "b")),
        pw::Value(pw::Array{pw::Value(1), pw::Value()}),
    };
    for (const pw::Value& value : cases) {
        EXPECT_FALSE(configuration.setValue(value, QStringLiteral("Odd"), QStringLiteral("Generic"), nullptr))
            << value.debugString().toStdString();
        // A refused value must not stay in memory either, or every later save would fail because
        // of it.
        EXPECT_TRUE(configuration.getValueForKey(QStringLiteral("Odd"), QStringLiteral("Generic")).isNull());
        EXPECT_EQ(readFile(home.dataFolder() + QStringLiteral("/config.plist")), before);
    }
    EXPECT_TRUE(log.contains(QStringLiteral("cannot be stored in the settings file")));
    // Keys are held to the same rule as values, even when the value itself is harmless.
    EXPECT_FALSE(configuration.setValue(pw::Value(1), QString::fromUtf8("k\0ey", 4), QStringLiteral("Generic")))
        << "a key the file cannot hold";
    // Later saves are not held back by what was refused.
    EXPECT_TRUE(configuration.setValue(pw::Value(2), QStringLiteral("Fine"), QStringLiteral("Generic")));
    EXPECT_EQ(fileContents(home.dataFolder())["Generic"]["Fine"], pw::Value(2));
}
