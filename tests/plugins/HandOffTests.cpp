/*
 * Follows channel settings from showSettings through the fake window to the delegate. Opening
 * decodes the channel's archived settings and shows them; finishing archives the edited ones into
 * a channel info for the delegate. Between the two steps the plug-in remembers the UUID of the
 * channel being edited. Much of the testing is about that pending UUID: it must reach the delegate
 * after an edit, give way to a later opening, and be gone once a window is finished.
 */
#include "FakePictrove.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pointer to the delegate's member function. It is passed along with the delegate, and one of the
// tests below leaves out either or both.
const GXSettingsDelegate::DidEndSelector kEnd = &GXSettingsDelegate::settingDidEnd;

const QString kChannelA = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString kChannelB = QStringLiteral("BBBBBBBB-0000-0000-0000-000000000002");

// Two value types, text and a number, go through the archive. FakePictrove also takes the
// channel's url from the "url" entry.
pw::Dictionary someSettings(const char* url = "http://example.org/feed")
{
    return {{"url", url}, {"israndom", 1}};
}

} // namespace

TEST(SettingsHandOff, NewChannelShowsDefaultsAndFinishesWithoutUUID)
{
    FakePictrove plugin;
    RecordingDelegate delegate;
    // A null channel info means that a new channel is being set up.
    plugin.showSettings(nullptr, &delegate, kEnd);

    ASSERT_EQ(plugin.log.shown.size(), 1u);
    EXPECT_FALSE(plugin.log.shown[0].settings) << "no settings: the window shows its defaults";
    EXPECT_TRUE(plugin.log.shown[0].channelName.isNull());

    plugin.controller()->finish(someSettings(), QStringLiteral("My feed"));
    ASSERT_EQ(delegate.infos.size(), 1u);
    const GXChannelInfo::Ptr& info = delegate.infos[0];
    EXPECT_EQ(delegate.senders[0], &plugin);
    // Without a UUID the result stands for a new channel; with one it would stand for an edit of
    // an existing channel.
    EXPECT_TRUE(info->uuid().isNull());
    EXPECT_EQ(info->title(), QStringLiteral("My feed"));
    EXPECT_EQ(info->url(), QUrl(QStringLiteral("http://example.org/feed")));
    EXPECT_TRUE(info->description().isNull());
    EXPECT_TRUE(info->pictroveUUID().isNull()) << "the host stamps the identity";
    std::optional<pw::Dictionary> settings = PTSettingsArchive::unarchive(info->userInfo());
    ASSERT_TRUE(settings);
    EXPECT_EQ(pw::Value(*settings), pw::Value(someSettings()));
}

TEST(SettingsHandOff, EditingKeepsTheChannelsUUID)
{
    FakePictrove plugin;
    RecordingDelegate delegate;
    plugin.showSettings(channelWith(kChannelA, "Old name", PTSettingsArchive::archive(someSettings())), &delegate,
                        kEnd);
    ASSERT_EQ(plugin.log.shown.size(), 1u);
    ASSERT_TRUE(plugin.log.shown[0].settings);
    EXPECT_EQ(pw::Value(*plugin.log.shown[0].settings), pw::Value(someSettings()));
    // The window receives the channel's title as the name to edit, and the name passed to finish
    // becomes the new title.
    EXPECT_EQ(plugin.log.shown[0].channelName, QStringLiteral("Old name"));

    plugin.controller()->finish(someSettings("http://example.org/other"), QStringLiteral("New name"));
    ASSERT_EQ(delegate.infos.size(), 1u);
    // The settings and title are new but the UUID is still that of the opened channel, so the edit
    // is not taken for a new channel.
    EXPECT_EQ(delegate.infos[0]->uuid(), kChannelA);
    EXPECT_EQ(delegate.infos[0]->title(), QStringLiteral("New name"));
    EXPECT_TRUE(plugin.pendingChannelUUID().isNull()) << "handed over: nothing is pending";
}

TEST(SettingsHandOff, CancellingSendsNothingAndTheNextNewChannelHasNoUUID)
{
    FakePictrove plugin;
    RecordingDelegate delegate;
    plugin.showSettings(channelWith(kChannelA, "A", PTSettingsArchive::archive(someSettings())), &delegate, kEnd);
    plugin.controller()->close(); // the user closes the window
    EXPECT_TRUE(delegate.infos.empty());

    // Channel A was opened and abandoned just before. If its UUID stayed pending past this
    // opening, finishing "Fresh" would pass for an edit of A.
    plugin.showSettings(nullptr, &delegate, kEnd);
    plugin.controller()->finish(someSettings(), QStringLiteral("Fresh"));
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_TRUE(delegate.infos[0]->uuid().isNull());
}

TEST(SettingsHandOff, UndecodableSettingsOpenAndFinishAsANewChannel)
{
    struct Case {
        const char* name;
        QByteArray userInfo;
    };
    // No bytes, two property lists that are not dictionaries, and bytes that are no property list.
    // In the last one the escape \x02 ends at the "g", which is not a hexadecimal digit.
    const std::vector<Case> cases = {
        {"nothing", QByteArray()},
        {"a list", pw::toBinaryPropertyList(pw::Value(pw::Array{"url", "x"}))},
        {"a string", pw::toBinaryPropertyList(pw::Value("http://example.org"))},
        {"garbage", QByteArray("\x01\x02garbage")},
    };
    for (const Case& c : cases) {
        FakePictrove plugin;
        RecordingDelegate delegate;
        plugin.showSettings(channelWith(kChannelA, "Broken", c.userInfo), &delegate, kEnd);
        ASSERT_EQ(plugin.log.shown.size(), 1u) << c.name;
        // All four look like a new channel to the window: it gets no settings at all, not an empty
        // dictionary.
        EXPECT_FALSE(plugin.log.shown[0].settings) << c.name;
        plugin.controller()->finish(someSettings(), QStringLiteral("Broken"));
        ASSERT_EQ(delegate.infos.size(), 1u) << c.name;
        EXPECT_TRUE(delegate.infos[0]->uuid().isNull()) << c.name << ": finishing makes a second channel";
    }
}

TEST(SettingsHandOff, TheLastOpenedChannelIsTheOneFinished)
{
    FakePictrove plugin;
    RecordingDelegate delegate;
    plugin.showSettings(channelWith(kChannelA, "A", PTSettingsArchive::archive(someSettings())), &delegate, kEnd);
    // No finish or close comes between the two openings, so this one has to replace the pending
    // UUID of channel A.
    plugin.showSettings(channelWith(kChannelB, "B", PTSettingsArchive::archive(someSettings())), &delegate, kEnd);
    plugin.controller()->finish(someSettings(), QStringLiteral("B"));
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.infos[0]->uuid(), kChannelB);
}

TEST(SettingsHandOff, ControllerIsMadeOnceOrOnEveryRequestAsThePlugInSays)
{
    struct Case {
        bool everyRequest;
        bool closeBeforeFilling;
        int made;
        int closes;
    };
    // The numbers are for three openings. One controller serves all three unless everyRequest is
    // set, which makes three. With closeBeforeFilling the count of closes is three and not two, so
    // the first opening closes its new controller as well. Replacing a controller does not call
    // close on the old one, hence 0 in the second case.
    for (const Case& c : {Case{false, false, 1, 0}, Case{true, false, 3, 0}, Case{false, true, 1, 3}}) {
        FakePictrove plugin;
        plugin.everyRequest = c.everyRequest;
        plugin.closeBeforeFilling = c.closeBeforeFilling;
        RecordingDelegate delegate;
        for (int i = 0; i < 3; ++i)
            plugin.showSettings(nullptr, &delegate, kEnd);
        EXPECT_EQ(plugin.log.made, c.made);
        EXPECT_EQ(plugin.log.closes, c.closes);
        EXPECT_EQ(plugin.log.shown.size(), 3u);
    }
}

TEST(SettingsHandOff, FinishingWithoutADelegateSendsNothing)
{
    // A window opened earlier with a delegate: a later opening without one must
    // not hand its result to that earlier delegate.
    FakePictrove plugin;
    RecordingDelegate earlier;
    plugin.showSettings(nullptr, &earlier, kEnd);
    plugin.controller()->finish(someSettings(), QStringLiteral("first"));
    // Shows that the earlier delegate really was connected; otherwise its unchanged count below
    // would prove nothing.
    ASSERT_EQ(earlier.infos.size(), 1u);

    struct Case {
        const char* name;
        bool withDelegate;
        bool withSelector;
    };
    // The plug-in is shared by the three cases on purpose: a delegate or UUID left over from one
    // would show up in the next.
    for (const Case& c : {Case{"no delegate, no selector", false, false}, Case{"no delegate", false, true},
                          Case{"no selector", true, false}}) {
        // Lives for one pass only, while the plug-in lives on, so finish has to be called within
        // the same pass.
        RecordingDelegate delegate;
        plugin.showSettings(channelWith(kChannelA, "A", PTSettingsArchive::archive(someSettings())),
                            c.withDelegate ? &delegate : nullptr, c.withSelector ? kEnd : nullptr);
        plugin.controller()->finish(someSettings(), QStringLiteral("second"));
        EXPECT_EQ(earlier.infos.size(), 1u) << c.name << ": sent to the earlier delegate";
        EXPECT_TRUE(delegate.infos.empty()) << c.name;
        // The opened channel had a UUID, and it must be dropped even though nobody received the
        // result.
        EXPECT_TRUE(plugin.pendingChannelUUID().isNull()) << c.name << ": nothing is left pending";
    }
}

TEST(SettingsHandOff, SettingsThatCannotBeArchivedAreNotHandedOn)
{
    // Empty bytes would replace the channel's settings with none.
    FakePictrove plugin;
    RecordingDelegate delegate;
    plugin.showSettings(channelWith(kChannelA, "A", PTSettingsArchive::archive(someSettings())), &delegate, kEnd);
    pw::Dictionary odd = someSettings();
    // The other entries are archived without trouble in the tests above, so this date alone makes
    // the archiving fail.
    odd["since"] = QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
    plugin.controller()->finish(odd, QStringLiteral("A"));
    // The delegate is not called at all, so channel A keeps the settings it had.
    EXPECT_TRUE(delegate.infos.empty());
    // A failed hand-over ends the edit just as a successful one does.
    EXPECT_TRUE(plugin.pendingChannelUUID().isNull());
}

TEST(SettingsHandOff, NameAndDescriptionComeFromThePlugInsStringTable)
{
    pw::test::TempDir dir;
    const QString bundle = dir.file("fake-source.gxds");
    // The table is written before the plug-in is created, so it is in place whenever the plug-in
    // reads it.
    ASSERT_TRUE(pw::test::writeFile(
        bundle + "/Resources/Localizable.plist",
        pw::toXMLPropertyList(pw::Value(pw::Dictionary{{"ModuleName", "Fake Source"},
                                                       {"ModuleDescription", "Pictures from nowhere."}}))));
    FakePictrove plugin(bundle);
    EXPECT_EQ(plugin.pictroveName(), QStringLiteral("Fake Source"));
    EXPECT_EQ(plugin.pictroveDescription(), QStringLiteral("Pictures from nowhere."));
    // An unknown key comes back as its own text, so a missing translation stays visible.
    EXPECT_EQ(plugin.localizedString("NoSuchKey"), QStringLiteral("NoSuchKey"));
}
