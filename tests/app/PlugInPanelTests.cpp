// The add-channel panel: the loaded plug-ins with their descriptions, a
// plug-in's settings window opened for a new channel, and what it hands back
// becoming a channel of All Channels and of the group chosen in the sidebar.

#include "AppFixture.h"

#include "ui/mainwindow/GXMainDisplayController.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/plugins/GXPictrovePlugInController.h"

#include "channels/GXChannelManager.h"
#include "playback/GXPlaybackManager.h"
#include "plugins/GXPictroveManager.h"

#include "PTPictroveUUIDs.h"

#include "ui_GXPictrovePlugInPanel.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// The line edit of the form row labelled `label` in `window`, or null.
QLineEdit* fieldLabelled(QWidget* window, const QString& label)
{
    // Looks through every form layout below the window, nested ones included, and returns at the
    // first row whose label text matches exactly. The field may be a line edit itself or a layout
    // that holds one, such as an edit beside a button.
    for (QFormLayout* form : window->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* fieldItem = form->itemAt(row, QFormLayout::FieldRole);
            // A row may have no item in the label or the field role, so both are tested for null
            // before use.
            auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
            if (!text || text->text() != label || !fieldItem)
                continue;
            if (auto* edit = qobject_cast<QLineEdit*>(fieldItem->widget()))
                return edit;
            // Null when the field is a single widget rather than a layout; the loop condition
            // below then ends the search of this row.
            QLayout* inner = fieldItem->layout();
            for (int i = 0; inner && i < inner->count(); ++i)
                if (auto* edit = qobject_cast<QLineEdit*>(inner->itemAt(i)->widget()))
                    return edit;
        }
    }
    return nullptr;
}

// A source that only answers who it is.
class NamedSource : public GXPictrove {
public:
    // Shared by pictroveUUID() and by the test that expects a new channel to carry the UUID of the
    // source that handed it back.
    static constexpr const char* kUUID = "5A5A0000-0000-4000-8000-00000000C0DE";
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Named"); }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }
};

// Every test here calls makeMain() itself, after SetUp() has named the plug-in folder, and then
// works on the one panel that the application owns.
class PlugInPanel : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Set before a test builds the application, since the tests expect the plug-ins to be
        // loaded as soon as makeMain() returns.
        options().pluginFolders = {buildPluginFolder()};
    }
    GXPictrovePlugInController& panel() { return main().ptPlugInController(); }
    // Replaces the whole selection; an empty list leaves nothing selected. It goes through the
    // selection model and not through clicks, so two rows can be selected whatever selection mode
    // the view has.
    void select(const std::vector<int>& rows)
    {
        QItemSelectionModel* selection = panel().ui().plugInTable->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(panel().ui().plugInTable->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The index in the manager's list serves as the table row, which holds because the table lists
    // the plug-ins in that order; the first test checks this. A UUID that is not loaded gives -1,
    // an invalid model index, and select() then selects nothing.
    int rowOf(const char* uuid)
    {
        const auto plugins = host().plugins().plugins();
        for (size_t i = 0; i < plugins.size(); ++i)
            if (plugins[i]->pictroveUUID() == QLatin1String(uuid))
                return int(i);
        return -1;
    }
    // Plays the part of what a settings window hands back. An empty UUID stands for a new channel;
    // the UUID of an existing channel makes the result an edit of it.
    GXChannelInfo::Ptr result(const QString& title, const QString& uuid = {})
    {
        GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
        info->setTitle(title);
        info->setUuid(uuid);
        return info;
    }
    NamedSource source;
};

TEST_F(PlugInPanel, ItListsTheLoadedPlugInsAndDescribesTheSelectedOne)
{
    makeMain();
    const auto plugins = host().plugins().plugins();
    // Without this check an empty plug-in folder would let the loop below pass with nothing
    // compared, and plugins[0] would be out of range.
    ASSERT_FALSE(plugins.empty());
    QAbstractItemModel* table = panel().ui().plugInTable->model();
    ASSERT_EQ(table->rowCount(), int(plugins.size()));
    for (size_t i = 0; i < plugins.size(); ++i)
        EXPECT_EQ(table->index(int(i), 0).data().toString(), plugins[i]->pictroveName());
    select({0});
    EXPECT_EQ(panel().ui().plugInDescription->text(), plugins[0]->pictroveDescription());
    select({});
    EXPECT_TRUE(panel().ui().plugInDescription->text().isEmpty());
}

TEST_F(PlugInPanel, ConfirmingNeedsExactlyOnePlugIn)
{
    makeMain();
    panel().openPanel(nullptr);
    // The second case below selects rows 0 and 1, so at least two plug-ins must be there.
    ASSERT_GE(panel().ui().plugInTable->model()->rowCount(), 2);
    // Too few and too many: no row, then two rows.
    for (const std::vector<int>& rows : {std::vector<int>{}, std::vector<int>{0, 1}}) {
        select(rows);
        EXPECT_FALSE(panel().ui().continueButton->isEnabled()) << rows.size() << " selected";
        // The button and the Return key are separate ways to confirm, so both are tried; neither
        // may close the panel.
        QTest::mouseClick(panel().ui().continueButton, Qt::LeftButton);
        QTest::keyClick(panel().ui().plugInTable, Qt::Key_Return);
        EXPECT_TRUE(panel().window()->isVisible()) << rows.size() << " selected: the panel stays";
    }
    select({0});
    EXPECT_TRUE(panel().ui().continueButton->isEnabled());
    QTest::keyClick(panel().ui().plugInTable, Qt::Key_Escape);
    EXPECT_FALSE(panel().window()->isVisible()) << "Escape cancels";
}

TEST_F(PlugInPanel, TheKeyboardChoosesASourceAndReturnConfirms)
{
    makeMain();
    panel().openPanel(nullptr);
    QTableView* table = panel().ui().plugInTable;
    // Asks the window for its focus widget rather than the application, so the check holds even
    // when the window is not the active one.
    EXPECT_EQ(panel().window()->focusWidget(), table);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows()[0].row(), 0) << "the first source, chosen at opening";
    EXPECT_EQ(panel().ui().plugInDescription->text(), host().plugins().plugins()[0]->pictroveDescription());
    EXPECT_TRUE(panel().ui().continueButton->isEnabled());
    // Down moves from row 0 to row 1 and Up goes back, so Return confirms the first source.
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows()[0].row(), 1);
    QTest::keyClick(table, Qt::Key_Up);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_FALSE(panel().window()->isVisible()) << "the plug-in's window takes over";
    // Confirming has opened a settings window that this test does not use; whatever is still
    // visible besides the main window is closed, so that nothing stays open when the test ends.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != main().mainWindow() && window->isVisible())
            window->close();
}

TEST_F(PlugInPanel, AFolderChannelMadeFromTheAddButtonJoinsAllChannels)
{
    GexlanMain& app = makeMain();
    QTest::mouseClick(app.mainWindow()->ui.subscribeButton, Qt::LeftButton);
    ASSERT_TRUE(panel().window()->isVisible());
    // Picked by UUID, because the place of the disk source in the list depends on which plug-ins
    // are loaded.
    select({rowOf(pt::kDiskPictroveUUID)});
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    panel().window()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/plug-in-panel.png"));
    QTest::mouseClick(panel().ui().continueButton, Qt::LeftButton);
    EXPECT_FALSE(panel().window()->isVisible()) << "the plug-in's window takes over";

    // The folder window of disk-source: a folder and a name, then Finish.
    QWidget* settings = nullptr;
    // The settings window is known only by its traits: visible, holding a line edit and not the
    // main window. The panel was just seen to be hidden, so it cannot be taken by mistake.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->findChild<QLineEdit*>() && window != app.mainWindow())
            settings = window;
    ASSERT_TRUE(settings);
    // Each field by its label, as a person finds it: the window's own order
    // of fields is no guide.
    QLineEdit* folderField = fieldLabelled(settings, QStringLiteral("Picture folder:"));
    QLineEdit* nameField = fieldLabelled(settings, QStringLiteral("Channel name:"));
    ASSERT_TRUE(folderField && nameField);
    const QString folder = writePictures(QStringLiteral("garden"), 2, Qt::darkGreen);
    folderField->setText(folder);
    nameField->setText(QStringLiteral("Garden"));
    QPushButton* finish = nullptr;
    // Either trait is enough, being the default button or having "Finish" in its text; the last
    // button that fits is used.
    for (QPushButton* button : settings->findChildren<QPushButton*>())
        if (button->isDefault() || button->text().contains(QStringLiteral("Finish")))
            finish = button;
    ASSERT_TRUE(finish);
    QTest::mouseClick(finish, Qt::LeftButton);

    const auto channels = host().channels().firstPlaylist()->channels();
    // The first playlist is All Channels, and it was empty before the wizard finished.
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0]->pictroveUUID(), QString::fromLatin1(pt::kDiskPictroveUUID)) << "bound to its plug-in";
    EXPECT_FALSE(channels[0]->uuid().isEmpty());
    EXPECT_EQ(channels[0]->title(), QStringLiteral("Garden"));

    // Play: its pictures reach the preview.
    QTest::mouseClick(app.mainWindow()->ui.playPause, Qt::LeftButton);
    // Pictures arrive while the event loop runs, so the test keeps it turning for up to 15 seconds
    // and goes on as soon as one is shown.
    ASSERT_TRUE(processEventsUntil([&] { return app.displayController().currentContent() != nullptr; }, 15000))
        << "no picture of the folder was shown";
    EXPECT_EQ(host().playback().currentChannel(), channels[0]);
    // Ends playback before the fixture is taken down.
    host().playback().stop();
}

TEST_F(PlugInPanel, ANewChannelJoinsTheGroupOfThePanelAndAnEditJoinsNone)
{
    GexlanMain& app = makeMain();
    GXPlaylist::Ptr group = host().channels().addPlaylist(GXPlaylist::playlist(host().services()));
    // The effective sidebar item decides the panel's group: opening the panel from here must hand
    // it this playlist.
    app.setEffectiveFunctionViewItem(group);
    app.openPictrovePlugInMenu();
    EXPECT_EQ(panel().playlist(), group);

    // Calls the delegate method directly, as if a settings window had just ended. The result has
    // no UUID, so a channel is created, bound to the source and put into both lists.
    panel().settingDidEnd(result(QStringLiteral("Balcony")), &source);
    const auto all = host().channels().firstPlaylist()->channels();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->pictroveUUID(), QString::fromLatin1(NamedSource::kUUID));
    EXPECT_TRUE(group->containsChannel(all[0]));
    // Both on disk at once.
    GXChannelManager reread(host().services(), home.dataFolder());
    ASSERT_EQ(reread.firstPlaylist()->channels().size(), 1u);
    ASSERT_EQ(reread.normalPlaylists().size(), 1u);
    EXPECT_EQ(reread.normalPlaylists()[0]->channels().size(), 1u);

    // An edit of a channel outside the group changes it but adds it nowhere.
    GXPlaylist::Ptr other = host().channels().addPlaylist(GXPlaylist::playlist(host().services()));
    // The panel gets a group that lacks the channel; if an edit were treated like a new channel,
    // it would turn up there.
    panel().setPlaylist(other);
    // The UUID belongs to an existing channel, so that same object takes the new title.
    panel().settingDidEnd(result(QStringLiteral("Balcony at night"), all[0]->uuid()), &source);
    EXPECT_EQ(all[0]->title(), QStringLiteral("Balcony at night"));
    EXPECT_FALSE(other->containsChannel(all[0]));
    // A result for a channel that is gone is dropped.
    panel().settingDidEnd(result(QStringLiteral("Gone"), QStringLiteral("0DDBA11-0000-4000-8000-000000000000")), &source);
    EXPECT_EQ(host().channels().firstPlaylist()->channels().size(), 1u);
}

TEST_F(PlugInPanel, WithTheOnlineRootSelectedANewChannelJoinsAllChannelsOnly)
{
    GexlanMain& app = makeMain();
    // This group is never selected; it is there so that the last check can show that it stayed
    // empty.
    host().channels().addPlaylist(GXPlaylist::playlist(host().services()));
    app.setEffectiveFunctionViewItem(GXFunctionListItem::root(GXFunctionListItem::Kind::OnlineChannelRoot));
    app.openPictrovePlugInMenu();
    // Null means no group: the new channel then goes into All Channels alone.
    EXPECT_EQ(panel().playlist(), nullptr);
    panel().settingDidEnd(result(QStringLiteral("Porch")), &source);
    EXPECT_EQ(host().channels().firstPlaylist()->channels().size(), 1u);
    EXPECT_TRUE(host().channels().normalPlaylists()[0]->channels().empty());
}

} // namespace
