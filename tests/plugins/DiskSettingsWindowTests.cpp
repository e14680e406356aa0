/*
 * Drives the disk plug-in's settings window by filling fields and triggering its actions, then
 * checks what reaches the delegate or the recorded alerts. Tests get their window from the
 * fixture's open(), which calls showSettings and returns the controller behind it. Finishing or
 * applying with complete fields hands one channel info to the delegate; with an empty field it
 * raises an alert and hands over nothing. The fixture is built anew for each test, so recorded
 * infos start out empty.
 */
#include "DiskTestSupport.h"
#include "FakePictrove.h"
#include "WizardTest.h"

#include "PTDisk.h"
#include "PTFoldOut.h"
#include "SettingController.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// PTDisk with its settings window reachable.
class WindowedDisk : public PTDisk {
public:
    WindowedDisk() : PTDisk(disktest::diskBundlePath()) {}
    // Gives null when the plug-in holds no controller of this type, which the first test asserts
    // against.
    SettingController* window() const { return dynamic_cast<SettingController*>(settingControllerObject()); }
};

class DiskSettingsWindow : public wizardtest::WizardTest {
protected:
    // Without a channel the window opens for a new one; with a channel it opens for editing.
    SettingController* open(GXChannelInfo::Ptr channel = nullptr)
    {
        disk.showSettings(std::move(channel), &delegate, &GXSettingsDelegate::settingDidEnd);
        return disk.window();
    }

    // Members are built in this order and destroyed in reverse, so the temporary home is there
    // before the plug-in is constructed and until after it is gone.
    pw::test::ScopedHome home;
    WindowedDisk disk;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(DiskSettingsWindow, ANewChannelStartsAtThePicturesFolderInFileOrder)
{
    SettingController* w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->mainWindow()->isVisible());
    EXPECT_EQ(w->imagePath()->text(), QStringLiteral("~/Pictures"));
    // The path offered to a new channel is blue; the editing test checks that a stored path is
    // not.
    EXPECT_TRUE(w->imagePath()->styleSheet().contains("blue"));
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("Pictures"));
    EXPECT_EQ(w->playingMethod()->checkedId(), 0);
    EXPECT_TRUE(w->advancedGroup()->isHidden()) << "the advanced box starts folded away";
}

// The channel's address is the expanded folder, not the literal "~/Pictures".
TEST_F(DiskSettingsWindow, FinishingHandsOverTheSettingsAndTheExpandedAddress)
{
    SettingController* w = open();
    w->playingMethod()->button(1)->setChecked(true);
    w->finish()->click();

    ASSERT_EQ(delegate.infos.size(), 1u);
    const GXChannelInfo::Ptr& info = delegate.infos[0];
    EXPECT_TRUE(info->uuid().isNull());
    EXPECT_EQ(info->title(), QStringLiteral("Pictures"));
    EXPECT_EQ(info->url(), QUrl::fromLocalFile(qEnvironmentVariable("HOME") + "/Pictures"));
    std::optional<pw::Dictionary> settings = PTSettingsArchive::unarchive(info->userInfo());
    ASSERT_TRUE(settings);
    // The archived settings keep the tilde as typed, and only the channel's address above is
    // expanded. The 1 is the id of the button checked before finishing.
    EXPECT_EQ(pw::Value(*settings), pw::Value(pw::Dictionary{{"path", "~/Pictures"}, {"playingMethod", 1}}));
    EXPECT_FALSE(w->mainWindow()->isVisible());
    EXPECT_TRUE(alerts->shown().empty());
}

TEST_F(DiskSettingsWindow, EditingFillsTheWindowAndKeepsTheChannel)
{
    GXChannelInfo::Ptr channel = disktest::diskChannel("/data/holiday", 1);
    channel->setTitle("Holiday 2008");
    SettingController* w = open(channel);
    EXPECT_EQ(w->imagePath()->text(), QStringLiteral("/data/holiday"));
    EXPECT_FALSE(w->imagePath()->styleSheet().contains("blue"));
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("Holiday 2008"));
    EXPECT_EQ(w->playingMethod()->checkedId(), 1);
    w->apply();
    ASSERT_EQ(delegate.infos.size(), 1u);
    // The identifier has to survive editing so that the result still refers to the same channel.
    EXPECT_EQ(delegate.infos[0]->uuid(), channel->uuid());
    EXPECT_EQ(delegate.infos[0]->url(), QUrl::fromLocalFile("/data/holiday"));
}

TEST_F(DiskSettingsWindow, EmptyFieldsAlertAndKeepTheWindowOpen)
{
    SettingController* w = open();
    w->imagePath()->clear();
    w->apply();
    // Restoring the path leaves the name as the only empty field, so the two calls to apply()
    // raise one alert each, for different reasons.
    w->imagePath()->setText("/data/x");
    w->channelName()->clear();
    w->apply();

    const std::vector<GXAlert> shown = alerts->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Alert"));
    EXPECT_EQ(shown[0].message, QStringLiteral("The image path must be set!"));
    EXPECT_EQ(shown[0].defaultButton, QStringLiteral("Ok")) << "fixed texts, not looked up";
    EXPECT_EQ(shown[1].title, disk.localizedString("ChannelNameNotSet"));
    EXPECT_EQ(shown[1].message, disk.localizedString("PleaseSetChannelName"));
    EXPECT_EQ(shown[1].defaultButton, disk.localizedString("Ok"));
    EXPECT_NE(shown[1].title, QStringLiteral("ChannelNameNotSet")) << "the plug-in's string table has the text";
    EXPECT_TRUE(delegate.infos.empty());
    EXPECT_TRUE(w->mainWindow()->isVisible());
}

TEST_F(DiskSettingsWindow, TheFolderChooserFillsPathAndNameOnlyOnOK)
{
    SettingController* w = open();
    w->openPanelDidEnd(0, "/media/card/DCIM");
    EXPECT_EQ(w->imagePath()->text(), QStringLiteral("~/Pictures"));
    // Code 1 accepts the choice and 0 leaves the fields alone. The name is taken from the last
    // part of the path, here DCIM.
    w->openPanelDidEnd(1, "/media/card/DCIM");
    EXPECT_EQ(w->imagePath()->text(), QStringLiteral("/media/card/DCIM"));
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("DCIM"));

    w->channelName()->setText("Something else");
    w->resetChannelName();
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("DCIM"));
}

TEST_F(DiskSettingsWindow, TheSwitchOpensAndFoldsTheAdvancedBox)
{
    SettingController* w = open();
    // Measured while folded, so the last checks prove that folding undoes exactly what opening
    // added.
    const int height = w->mainWindow()->height();
    const QString foldedTitle = w->modeSwitch()->text();
    w->switchMode();
    EXPECT_FALSE(w->advancedGroup()->isHidden());
    EXPECT_GT(w->mainWindow()->height(), height);
    EXPECT_NE(w->modeSwitch()->text(), foldedTitle);
    w->switchMode();
    EXPECT_TRUE(w->advancedGroup()->isHidden());
    EXPECT_EQ(w->mainWindow()->height(), height);
    EXPECT_EQ(w->modeSwitch()->text(), foldedTitle);
}

TEST_F(DiskSettingsWindow, ReturnInAFieldFinishes)
{
    SettingController* w = open();
    emit w->channelName()->returnPressed();
    EXPECT_EQ(delegate.infos.size(), 1u);
}

TEST_F(DiskSettingsWindow, TheWindowIsMadeOnceAndReused)
{
    SettingController* first = open();
    // Closing must not discard the controller: the next open() returns the same one, with its
    // fields filled from the new channel.
    first->close();
    SettingController* second = open(disktest::diskChannel("/data/x"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->imagePath()->text(), QStringLiteral("/data/x"));
}
