// iphoto-source's settings window driven as a user drives it: the lists read
// from the library, choosing events and albums, the play order, editing a
// channel, choosing another library folder and the alert for a missing name;
// through to the channel info handed back to the host.

#include "iPhotoTestSupport.h"
#include "../FakePictrove.h"
#include "../WizardTest.h"

#include "ui_MainSetting.h"

#include "PTCheckListModel.h"
#include "PTCheckListTable.h"
#include "PTFoldOut.h"
#include "PTiPhoto.h"
#include "iPhotoSettingController.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace iphototest;
using wizardtest::click;
using wizardtest::clickCheckBox;

namespace {

// PTiPhoto with its settings window reachable.
class WindowedIPhoto : public PTiPhoto {
public:
    WindowedIPhoto() : PTiPhoto(bundlePath()) {}
    iPhotoSettingController* window() const
    {
        // The cast gives null when there is no settings controller or it is of another class, so
        // open() can return null and a test can assert on it.
        return dynamic_cast<iPhotoSettingController*>(settingControllerObject());
    }
};

class IPhotoSettingsWindow : public wizardtest::WizardTest {
protected:
    // The base set-up runs first. HOME is read here, after the fixture's members are built, so the
    // preferences file lands in the home that is in force during the test.
    void SetUp() override
    {
        WizardTest::SetUp();
        library = makeLibrary(folder.path());
        ASSERT_FALSE(library.isEmpty());
        // The preferences name the library, as on the computer it comes from.
        ASSERT_TRUE(pw::test::writeFile(qEnvironmentVariable("HOME") + "/Library/Preferences/com.apple.iPhoto.plist",
                                        pw::toXMLPropertyList(pw::Dictionary{{"RootDirectory", library}})));
    }
    // Without a channel the window opens for a new one, with a channel it edits that one. Each
    // call fetches the window again and points ui at its widgets; if no window comes, ui keeps its
    // earlier value.
    iPhotoSettingController* open(GXChannelInfo::Ptr channel = nullptr)
    {
        source.showSettings(std::move(channel), &delegate, &GXSettingsDelegate::settingDidEnd);
        iPhotoSettingController* window = source.window();
        if (window)
            ui = &window->ui();
        return window;
    }
    // The switch toggles, so it is clicked only while the options are folded; a second click would
    // fold them again. The assertion leaves this helper only, not the test that called it.
    void openOptions()
    {
        if (ui->advancedSetting->isHidden())
            click(ui->settingModeSwitch);
        ASSERT_FALSE(ui->advancedSetting->isHidden());
    }
    static QStringList titles(const PTCheckListTable* table)
    {
        QStringList out;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            out << table->model()->index(row, PTCheckListModel::kTitleColumn).data().toString();
        return out;
    }
    // Rows are collected from top to bottom, so the result does not depend on the order of the
    // clicks. Expected values are row numbers, not album or event numbers.
    static std::vector<int> checked(const PTCheckListTable* table)
    {
        std::vector<int> rows;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, PTCheckListModel::kCheckColumn).data(Qt::CheckStateRole) == Qt::Checked)
                rows.push_back(row);
        }
        return rows;
    }
    pw::Dictionary handedSettings() const { return delegate.lastSettings(); }

    // Members are built in this order and destroyed in reverse: the home and the folder exist
    // before the source is made and outlast it.
    pw::test::ScopedHome home;
    pw::test::TempDir folder;
    QString library;
    WindowedIPhoto source;
    RecordingDelegate delegate;
    // Borrowed from the window's controller and null until open() succeeds, so a test must open
    // the window before it touches a widget.
    Ui::MainSetting* ui = nullptr;
};

} // namespace

TEST_F(IPhotoSettingsWindow, ANewChannelShowsTheLibrarysListsWithNothingChosen)
{
    iPhotoSettingController* window = open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->mainWindow()->isVisible());
    EXPECT_EQ(ui->libraryFolder->text(), library) << "the folder the preferences name";
    EXPECT_EQ(ui->channelName->text(), QStringLiteral("iPhoto"));
    EXPECT_TRUE(ui->advancedSetting->isHidden()) << "the options start folded away";
    // The second name holds format placeholders; it has to come through unchanged, which it would
    // not if a title were used as a format string.
    EXPECT_EQ(titles(ui->eventList), (QStringList{"Holiday 2008", "Trains %@ %n"})) << "names shown as written";
    // An album with an empty name keeps its row, so row numbers still match the library's albums.
    EXPECT_EQ(titles(ui->albumList), (QStringList{"Favourites", "Everything", ""}));
    EXPECT_TRUE(checked(ui->eventList).empty());
    EXPECT_TRUE(checked(ui->albumList).empty());
    EXPECT_FALSE(ui->albumList->isEnabled()) << "all albums";
    EXPECT_FALSE(ui->eventList->isEnabled());

    click(ui->finishButton);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const GXChannelInfo::Ptr& info = delegate.infos[0];
    EXPECT_TRUE(info->uuid().isNull());
    EXPECT_EQ(info->title(), QStringLiteral("iPhoto"));
    EXPECT_TRUE(info->url().isEmpty()) << "an iPhoto channel has no address";
    // The whole dictionary is compared, so this also shows that no albumIDs or eventIDs key is
    // written while both check modes are 0.
    EXPECT_EQ(handedSettings(), (pw::Dictionary{{"albumCheckMode", 0}, {"eventCheckMode", 0}, {"playMode", 0},
                                                {"libraryPath", library}}));
    EXPECT_FALSE(window->mainWindow()->isVisible());
}

TEST_F(IPhotoSettingsWindow, ChosenEventsAndAlbumsGoOutByTheirNumbersInListOrder)
{
    open();
    openOptions();
    click(ui->eCheckModeChosen);
    EXPECT_TRUE(ui->eventList->isEnabled());
    clickCheckBox(ui->eventList, 1);
    click(ui->checkModeChosen);
    // Row 2 is clicked first and last, so it ends unchecked. Rows 0 and 1 remain, and they go out
    // as albums 7 and 12 in list order, not click order.
    clickCheckBox(ui->albumList, 2);
    clickCheckBox(ui->albumList, 0);
    clickCheckBox(ui->albumList, 1);
    clickCheckBox(ui->albumList, 2); // and back out
    EXPECT_EQ(checked(ui->albumList), (std::vector<int>{0, 1}));
    click(ui->playModeRandom);
    ui->channelName->setText("Our trips");
    click(ui->finishButton);

    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.infos[0]->title(), QStringLiteral("Our trips"));
    EXPECT_EQ(handedSettings(),
              (pw::Dictionary{{"albumCheckMode", 1}, {"albumIDs", pw::Array{7, 12}}, {"eventCheckMode", 1},
                              {"eventIDs", pw::Array{7}}, {"playMode", 1}, {"libraryPath", library}}));

    // What was handed over plays: event 7 and albums 7 and 12, event first.
    std::vector<QString> ids;
    for (const GXAlbum::Ptr& album : source.retrieveAlbums(delegate.infos[0], 60))
        ids.push_back(album->albumID());
    // Event 7 and album 7 share a number; the prefix in the event's album ID keeps the two apart.
    EXPECT_EQ(ids, (std::vector<QString>{"Event-7", "7", "12"}));
}

TEST_F(IPhotoSettingsWindow, EditingAChannelShowsItsStoredChoiceAndKeepsItsUUID)
{
    const QString uuid = QStringLiteral("1F0E0000-0000-0000-0000-000000000001");
    // Album 12 sits in row 1 and event 3 in row 0. The library has no album 99, so that number can
    // match no row.
    GXChannelInfo::Ptr stored = channel({{"albumCheckMode", 1}, {"albumIDs", pw::Array{12, 99}}, {"eventCheckMode", 1},
                                         {"eventIDs", pw::Array{3}}, {"playMode", 1}, {"libraryPath", library}},
                                        uuid);
    stored->setTitle("Trips");
    open(stored); // the window's first opening
    EXPECT_EQ(ui->channelName->text(), QStringLiteral("Trips"));
    EXPECT_EQ(checked(ui->eventList), (std::vector<int>{0}));
    EXPECT_EQ(checked(ui->albumList), (std::vector<int>{1})) << "an album that is gone is dropped";
    EXPECT_TRUE(ui->albumList->isEnabled());
    EXPECT_EQ(ui->playMode->checkedId(), 1);
    click(ui->finishButton);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.infos[0]->uuid(), uuid) << "the host replaces the channel";
    // Finishing writes what the list shows, so the missing 99 is gone from the stored choice as
    // well, although the user changed nothing.
    EXPECT_EQ(handedSettings()["albumIDs"], pw::Value(pw::Array{12}));

    // A new channel afterwards starts without choice and without UUID; the
    // options, opened meanwhile, are folded again.
    openOptions();
    // The second opening must clear what the first left behind: the name, the checks, the unfolded
    // options and the UUID. A leftover UUID would make the host replace the earlier channel
    // instead of adding one.
    open();
    EXPECT_TRUE(ui->advancedSetting->isHidden());
    EXPECT_FALSE(ui->settingModeSwitch->isChecked());
    EXPECT_EQ(ui->channelName->text(), QStringLiteral("iPhoto"));
    EXPECT_TRUE(checked(ui->eventList).empty());
    click(ui->finishButton);
    ASSERT_EQ(delegate.infos.size(), 2u);
    EXPECT_TRUE(delegate.infos[1]->uuid().isNull());
}

TEST_F(IPhotoSettingsWindow, AnotherLibraryFolderIsReadAtOnceAndItsChecksStartEmpty)
{
    pw::test::TempDir other;
    // This library holds a single album and no list of events, so the event list must come out
    // empty rather than keep the first library's events.
    ASSERT_TRUE(pw::test::writeFile(other.path() + "/AlbumData.xml",
                                    pw::toXMLPropertyList(pw::Dictionary{
                                        {"List of Albums", pw::Array{pw::Dictionary{{"AlbumId", 1}, {"AlbumName", "Cats"}}}}})));
    iPhotoSettingController* window = open();
    openOptions();
    click(ui->checkModeChosen);
    clickCheckBox(ui->albumList, 0);

    // The first argument is the chooser's result: 0 is a cancel, and the path passed with it must
    // be ignored; 1 accepts the path.
    window->libraryPanelDidEnd(0, other.path());
    EXPECT_EQ(titles(ui->albumList).size(), 3) << "a cancelled chooser changes nothing";
    window->libraryPanelDidEnd(1, other.path());
    EXPECT_EQ(ui->libraryFolder->text(), other.path());
    EXPECT_EQ(titles(ui->albumList), QStringList{"Cats"});
    EXPECT_TRUE(titles(ui->eventList).isEmpty());
    // Row 0 was checked in the first library. The check must not pass to "Cats", which now stands
    // in the same row.
    EXPECT_TRUE(checked(ui->albumList).empty());

    // A folder typed in is read when the field is left; one without a library gives empty lists.
    ui->libraryFolder->setFocus();
    // Selecting everything makes the typed path replace the old one instead of being added to it.
    ui->libraryFolder->selectAll();
    QTest::keyClicks(ui->libraryFolder, folder.path() + "/nothing here");
    // Return ends the edit in a QLineEdit just as leaving the field does, so the folder is read
    // without moving the focus.
    QTest::keyClick(ui->libraryFolder, Qt::Key_Return);
    EXPECT_TRUE(titles(ui->albumList).isEmpty());
    ui->channelName->setText("Cats");
    click(ui->finishButton);
    // The typed path is handed over as it stands, even though no library was found there.
    EXPECT_EQ(handedSettings()["libraryPath"], pw::Value(folder.path() + "/nothing here"));
}

TEST_F(IPhotoSettingsWindow, AnEmptyNameAlertsAndSendsNothingAndResetBringsTheDefaultBack)
{
    open();
    ui->channelName->clear();
    click(ui->finishButton);
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(alerts->shown()[0].title, source.localizedString("ChannelNameNotSet"));
    EXPECT_EQ(alerts->shown()[0].message, source.localizedString("PleaseSetChannelName"));
    // A refused finish has two sides: nothing reaches the delegate, and the window stays open so
    // that the name can be put right.
    EXPECT_TRUE(delegate.infos.empty());
    EXPECT_TRUE(source.window()->mainWindow()->isVisible()) << "the window stays";

    click(ui->resetChannelName);
    EXPECT_EQ(ui->channelName->text(), QStringLiteral("iPhoto"));
    click(ui->cancelButton);
    EXPECT_FALSE(source.window()->mainWindow()->isVisible());
    EXPECT_TRUE(delegate.infos.empty()) << "cancelling sends nothing";
}

TEST_F(IPhotoSettingsWindow, WithoutALibraryTheListsAreEmpty)
{
    // SetUp has already written this file, so it has to go before open(), which reads the
    // library's lists.
    QFile::remove(qEnvironmentVariable("HOME") + "/Library/Preferences/com.apple.iPhoto.plist");
    open();
    EXPECT_TRUE(ui->libraryFolder->text().isEmpty());
    EXPECT_TRUE(titles(ui->albumList).isEmpty());
    EXPECT_TRUE(titles(ui->eventList).isEmpty());
    click(ui->finishButton);
    // An empty folder field leaves the key out altogether; an empty path is not stored in its
    // place.
    EXPECT_EQ(handedSettings().count("libraryPath"), 0u) << "the channel follows the preferences";
}
