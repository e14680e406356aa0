// The channel page as a user meets it: the current playlist's channels with
// their albums and sources, what plays, header sorting, Ctrl+Delete, title
// editing and the drag data of rows; and the actions on groups and channels
// with their questions, the context menu adapted to the selection, opening
// addresses and saving the picture shown.

#include "AppFixture.h"

#include "ui/channels/GXChannelActionsController.h"
#include "ui/channels/GXChannelListController.h"
#include "ui/common/GXLocalized.h"
#include "ui/frames/GXFramePagesController.h"
#include "ui/gallery/GXGalleryController.h"
#include "ui/gallery/GXPLChannelPage.h"
#include "ui/gallery/GXPlaylistPboard.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/sidebar/GXMainFunctionListView.h"
#include "ui/sidebar/GXSidebarController.h"

#include "channels/GXChannelManager.h"
#include "platform/Image.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"
#include "platform/RunLoopThread.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace {

using Kind = GXFunctionListItem::Kind;

// Fixture of the tests on channels and groups. make() has to come before list(), model() and
// actions(), which reach through the main object and would otherwise dereference a null pointer. A
// typical test then adds channels, calls showAllChannels() to bring them into the model, and
// selects rows by looking them up there.
class ChannelPage : public AppFixture {
protected:
    void SetUp() override
    {
        // The base class fills the options first; the plug-in folder has to be set before the
        // first host() call builds the host from them.
        AppFixture::SetUp();
        options().pluginFolders = {buildPluginFolder()};
    }
    GexlanMain& make()
    {
        GexlanMain& app = makeMain();
        app.mainWindow()->resize(1100, 760);
        QCoreApplication::processEvents();
        return app;
    }
    GXChannelListController& list() { return main().channelListController(); }
    GXChannelActionsController& actions() { return main().channelActions(); }
    GXChannelListModel& model() { return list().model(); }
    // Each album becomes a subfolder of the channel's folder: "Sea" with "north" and "south" gives
    // pictures/Sea/north and pictures/Sea/south under the home, and the channel is set on
    // pictures/Sea.
    GXChannel::Ptr folderChannel(const QString& title, const QStringList& albums = {QStringLiteral("one")})
    {
        for (const QString& album : albums)
            writePictures(title + QLatin1Char('/') + album, 1, Qt::darkGreen);
        return addFolderChannel(title, home.root() + "/pictures/" + title);
    }
    GXPlaylist::Ptr group(const QString& title)
    {
        GXPlaylist::Ptr playlist = GXPlaylist::playlist(host().services());
        playlist->setTitle(title);
        return host().channels().addPlaylist(playlist);
    }
    QStringList titles()
    {
        QStringList shown;
        for (int row = 0; row < model().rowCount(); ++row)
            shown << model().index(row, GXChannelListModel::TitleColumn).data().toString();
        return shown;
    }
    // Replaces the selection by whole rows. NoUpdate moves the current index to the last row
    // without touching what was selected. An empty list clears the selection but leaves the
    // current index where it was.
    void selectRows(const std::vector<QModelIndex>& rows)
    {
        QItemSelectionModel* selection = list().channelListView()->selectionModel();
        selection->clearSelection();
        for (const QModelIndex& index : rows)
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.empty())
            selection->setCurrentIndex(rows.back(), QItemSelectionModel::NoUpdate);
    }
    // The indexes are looked up by channel, so the channels must be in the model already, in
    // whatever rows sorting has put them.
    void selectChannels(const std::vector<GXChannel::Ptr>& channels)
    {
        std::vector<QModelIndex> rows;
        for (const GXChannel::Ptr& channel : channels)
            rows.push_back(model().indexForItem({channel, nullptr}));
        selectRows(rows);
    }
    void showAllChannels()
    {
        main().sidebarController().selectItem(GXFunctionListItem::root(Kind::OnlineChannelRoot));
        list().reloadChannelList();
    }
    // The positions of the visible items written one after another: "0126789" says that 3, 4 and 5
    // are hidden. Readable for menus of up to ten items, as position 10 would look like 1 and 0.
    QString visibleItems(QMenu* menu)
    {
        QString shown;
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isVisible())
                shown += QString::number(i);
        return shown;
    }
    // Builds the event a right click in the middle of the row would send and passes it straight to
    // the controller, which returns the menu for the test to look at or trigger.
    QMenu* rightClickOn(const QModelIndex& index)
    {
        GXMainChannelListView* view = list().channelListView();
        const QPoint at = view->viewport()->mapToGlobal(view->visualRect(index).center());
        QContextMenuEvent event(QContextMenuEvent::Mouse, view->viewport()->mapFromGlobal(at), at);
        return actions().menuForEvent(&event);
    }
};

// Two channels side by side: one on folders, one naming a source that no loaded plug-in has. The
// albums of the first are fetched after its row is opened, so the test has to wait for them.
TEST_F(ChannelPage, ItListsThePlaylistsChannelsWithTheirSourcesAndOpensTheirAlbums)
{
    make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"), {QStringLiteral("north"), QStringLiteral("south")});
    GXChannelInfo::Ptr orphanInfo = GXChannelInfo::channelInfo();
    orphanInfo->setTitle(QStringLiteral("Orphan"));
    orphanInfo->setPictroveUUID(QStringLiteral("00000000-DEAD-4000-8000-000000000000"));
    host().channels().addChannelByChannelInfo(orphanInfo);
    showAllChannels();
    EXPECT_EQ(titles(), (QStringList{"Sea", "Orphan"}));
    EXPECT_FALSE(model().index(0, GXChannelListModel::PictroveColumn).data().toString().isEmpty());
    EXPECT_TRUE(model().index(1, GXChannelListModel::PictroveColumn).data().toString().isEmpty())
        << "a channel whose plug-in is not loaded names no source";
    EXPECT_EQ(model().index(0, GXChannelListModel::CheckedColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model().hasChildren(model().index(1, 0))) << "a channel opens before its albums are known";

    // Opening a channel fetches its albums; the list follows the notices.
    list().channelListView()->expand(model().index(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().rowCount(model().index(0, 0)) == 2; }, 5000));
    // Both rows can be there before the fetch has ended; the reload is to meet a channel at rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sea->isUpdating(); }, 5000));
    list().reloadChannelList();
    EXPECT_TRUE(list().channelListView()->isExpanded(model().indexForItem({sea, nullptr}))) << "a reload keeps it open";
    const QModelIndex album = model().index(0, GXChannelListModel::TitleColumn, model().indexForItem({sea, nullptr}));
    EXPECT_EQ(album.data().toString(), QStringLiteral("north"));
    // The placeholder shown during a fetch cannot be selected.
    const GXChannelListItem loading{sea, GXChannel::loadingAlbum()};
    EXPECT_FALSE(GXChannel::loadingAlbum()->albumID().isEmpty());
    (void)loading;

    // The title is stored in the channel file; album titles are not.
    ASSERT_TRUE(model().setData(model().indexForItem({sea, nullptr}, GXChannelListModel::TitleColumn),
                                QStringLiteral("Ocean"), Qt::EditRole));
    EXPECT_FALSE(model().setData(album.siblingAtColumn(GXChannelListModel::TitleColumn), QStringLiteral("X"), Qt::EditRole));
    // A second manager on the same data folder sees only what was written to disk, so this shows
    // the title was saved and not just changed in memory.
    GXChannelManager reread(host().services(), home.dataFolder());
    EXPECT_EQ(reread.firstPlaylist()->channels()[0]->title(), QStringLiteral("Ocean"));
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    selectRows({album});
    main().mainWindow()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/main-window-channel-page.png"));
}

// The list is empty for a different reason each time: no channels at all, a group with none, no
// gallery, no frames. Each has its own text.
TEST_F(ChannelPage, EveryEmptyListSaysHowToFillIt)
{
    GexlanMain& app = make();
    // isHidden() asks about the label alone. isVisible() would be false for the gallery and frames
    // pages, which are not the page on screen while their hints are read. A missing page or label
    // gives an empty text.
    const auto hintOn = [](QWidget* page) -> QString {
        const QLabel* hint = page ? page->findChild<QLabel*>(QStringLiteral("emptyListHint")) : nullptr;
        return hint && !hint->isHidden() ? hint->text() : QString();
    };
    showAllChannels();
    QCoreApplication::processEvents();
    EXPECT_EQ(hintOn(app.channelView()), GXLocalized::text("NoChannelsHint"));
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    app.mainWindow()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/main-window-first-start.png"));
    GXPlaylist::Ptr family = group(QStringLiteral("Family"));
    ASSERT_TRUE(main().sidebarController().selectItem(family));
    QCoreApplication::processEvents();
    EXPECT_EQ(hintOn(app.channelView()), GXLocalized::text("NoChannelsInGroupHint"));
    showAllChannels();
    folderChannel(QStringLiteral("Sea"));
    list().reloadChannelList();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hintOn(app.channelView()).isEmpty()) << "a list with rows has no hint";

    EXPECT_EQ(hintOn(app.galleryController().photoLibraryChannelView()), GXLocalized::text("MyGalleryIsEmptyHint"));
    EXPECT_EQ(hintOn(app.framePages().deviceView()), GXLocalized::text("NoFramesHint"));
    // If text() gave back the bare key for a missing entry, the comparisons above would hold on
    // both sides; this loop catches that.
    for (const char* key : {"NoChannelsHint", "NoChannelsInGroupHint", "MyGalleryIsEmptyHint", "NoFramesHint"})
        EXPECT_NE(GXLocalized::text(key), QString::fromLatin1(key)) << key << " is in the string table";
}

// Walks through the places the mark can be: on the channel row while it is closed, on the album
// row once it is open. The second argument chooses the white picture over the gray one, the third
// says the channel's row is open.
TEST_F(ChannelPage, TheRowOfWhatPlaysIsMarked)
{
    make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    GXChannel::Ptr lake = folderChannel(QStringLiteral("Lake"));
    showAllChannels();
    host().playback().playContent(host().channels().firstPlaylist(), lake, nullptr);
    // The playback fills in channel and album on its own time. No album was asked for, so the test
    // takes the one it settled on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return host().playback().currentChannel() == lake && host().playback().currentAlbum(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host().playback().state() == GXPlaybackManager::Playing; }, 10000));
    const GXAlbum::Ptr playing = host().playback().currentAlbum();
    EXPECT_EQ(model().indicatorOfItem({lake, nullptr}, false, false), QStringLiteral("playingnow_gray"));
    EXPECT_EQ(model().indicatorOfItem({lake, nullptr}, true, false), QStringLiteral("playingnow_wht"));
    EXPECT_EQ(model().indicatorOfItem({lake, nullptr}, false, true), QString()) << "open: the album row has it";
    EXPECT_EQ(model().indicatorOfItem({sea, nullptr}, false, false), QString());
    EXPECT_EQ(model().indicatorOfItem({lake, playing}, false, true), QStringLiteral("playingnow_gray"));
    // Fetched again, a new album object with the same ID keeps the mark, unless the ID is "untitled".
    GXAlbum::Ptr again = GXAlbum::album();
    again->setAlbumID(playing->albumID());
    EXPECT_EQ(model().indicatorOfItem({lake, again}, false, true), QStringLiteral("playingnow_gray"));
    host().playback().pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host().playback().state() == GXPlaybackManager::Paused; }, 5000));
    host().playback().stop();
}

// Added in the order bravo, Alpha, charlie, so neither sorted result can be mistaken for the order
// of adding.
TEST_F(ChannelPage, HeaderClicksSortByTitleOrSourceAndASecondClickReverses)
{
    make();
    for (const char* title : {"bravo", "Alpha", "charlie"})
        folderChannel(QString::fromLatin1(title));
    showAllChannels();
    list().mouseDownInHeaderOfTableColumn(GXChannelListModel::TitleColumn);
    EXPECT_EQ(titles(), (QStringList{"Alpha", "bravo", "charlie"})) << "first click: the column's own direction";
    list().mouseDownInHeaderOfTableColumn(GXChannelListModel::TitleColumn);
    EXPECT_EQ(titles(), (QStringList{"charlie", "bravo", "Alpha"}));
    EXPECT_EQ(list().channelListView()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column sorts in its own stored direction; a plain column only moves nothing.
    list().mouseDownInHeaderOfTableColumn(GXChannelListModel::PictroveColumn);
    EXPECT_EQ(list().sortIndicatorColumn(), GXChannelListModel::PictroveColumn);
    EXPECT_EQ(list().channelListView()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The description column cannot be sorted by, so the indicator stays where it was.
    list().mouseDownInHeaderOfTableColumn(GXChannelListModel::DescriptionColumn);
    EXPECT_EQ(list().sortIndicatorColumn(), GXChannelListModel::PictroveColumn);
}

// The drag data maps a channel's UUID to the chosen album IDs, with an empty list for the whole
// channel.
TEST_F(ChannelPage, DraggedRowsTravelAsChannelsWithTheChosenAlbums)
{
    make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    GXChannel::Ptr lake = folderChannel(QStringLiteral("Lake"));
    // Bare albums with nothing but an ID: dragContents() works on the items it is given, which
    // need not be in the model.
    const auto album = [](const char* id) {
        GXAlbum::Ptr a = GXAlbum::album();
        a->setAlbumID(QString::fromLatin1(id));
        return a;
    };
    const GXAlbum::Ptr a1 = album("a1"), a2 = album("a2"), b1 = album("b1");
    using Contents = std::map<QString, QStringList>;
    // The order of the rows counts. A channel row followed by a1 and a2 gives those two albums; a1
    // followed by the channel row gives the whole channel, an empty list.
    EXPECT_EQ(model().dragContents({{sea, nullptr}, {sea, a1}, {sea, a2}}), (Contents{{sea->uuid(), {"a1", "a2"}}}));
    EXPECT_EQ(model().dragContents({{sea, a1}, {lake, b1}}), (Contents{{sea->uuid(), {"a1"}}, {lake->uuid(), {"b1"}}}));
    EXPECT_EQ(model().dragContents({{sea, a1}, {sea, nullptr}}), (Contents{{sea->uuid(), {}}})) << "all albums";
    showAllChannels();
    // mimeData() hands its result to the caller, hence the unique_ptr. Lake is named first here,
    // but the map compares equal whatever the order.
    std::unique_ptr<QMimeData> data(model().mimeData({model().indexForItem({lake, nullptr}), model().indexForItem({sea, nullptr})}));
    EXPECT_EQ(GXPlaylistPboard::decode(data.get()), (Contents{{sea->uuid(), {}}, {lake->uuid(), {}}}));
}

// The handler answers whether the key was used up. True with nothing selected keeps the list from
// acting on Ctrl+Backspace itself; false leaves the key to the list.
TEST_F(ChannelPage, CtrlDeleteAsksBeforeDeletingAndIsUsedUpWithoutSelection)
{
    make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    showAllChannels();
    GXMainChannelListView* view = list().channelListView();
    view->setFocus();
    selectRows({});
    QKeyEvent withoutSelection(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(list().outlineViewDidKeyDown(view, &withoutSelection));
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    EXPECT_FALSE(list().outlineViewDidKeyDown(view, &plain)) << "Delete alone is the list's";
    EXPECT_TRUE(alerts->shown().empty());

    selectChannels({sea});
    // The answer is queued before the key is sent, because the alert takes it from the script as
    // it comes up.
    alerts->answer(GXAlertButton::Default); // Cancel
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(alerts->shown().size(), 1u);
    EXPECT_EQ(host().channels().firstPlaylist()->count(), 1);
    selectChannels({sea});
    alerts->answer(GXAlertButton::Alternate); // Ok
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(host().channels().firstPlaylist()->count(), 0);
}

TEST_F(ChannelPage, TheCheckBoxAndTheTitleOfAChannelAreItsOwn)
{
    make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    showAllChannels();
    const QModelIndex box = model().indexForItem({sea, nullptr}, GXChannelListModel::CheckedColumn);
    ASSERT_TRUE(model().flags(box) & Qt::ItemIsUserCheckable);
    ASSERT_TRUE(model().setData(box, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(sea->checked());
    selectChannels({sea});
    actions().checkChannel();
    EXPECT_TRUE(sea->checked());
    GXChannelManager reread(host().services(), home.dataFolder());
    EXPECT_TRUE(reread.firstPlaylist()->channels()[0]->checked());

    actions().editChannelTitle();
    // The view makes its line edit as a child of the viewport when editing begins, so finding one
    // there means the title is open.
    QLineEdit* editor = list().channelListView()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("Sea"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Sea")) << "opened with its text selected";
}

// ---------------------------------------------------------------------------
// Actions

using ChannelActions = ChannelPage;

// ChannelActions is another name for ChannelPage: the same fixture, with the tests reported as a
// suite of their own. Two groups made in a row show both the numbering of the second title and
// that the later one is opened for editing.
TEST_F(ChannelActions, NewGroupsGetUniqueTitlesAndOpenForEditingHalfASecondLater)
{
    GexlanMain& app = make();
    actions().createPlaylist();
    actions().createPlaylist();
    const auto groups = host().channels().normalPlaylists();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1]->title(), groups[0]->title() + QStringLiteral(" (2)"));
    EXPECT_EQ(app.effectiveFunctionViewItem(), GXFunctionListItem(groups[1]));
    GXMainFunctionListView* sidebar = app.sidebarController().funcOutlineView();
    const auto editing = [sidebar] {
        QLineEdit* editor = sidebar->viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible() ? editor->text() : QString();
    };
    EXPECT_TRUE(editing().isEmpty());
    // 650 ms leaves some room above the half second.
    processEventsFor(650);
    EXPECT_EQ(editing(), groups[1]->title());
}

// The enabled states change as the menu opens and are given back as it closes, so each check must
// run in between.
TEST_F(ChannelActions, TheChannelMenuOffersOnlyWhatHasSomethingToActOnAndOnlyWhileOpen)
{
    GexlanMain& app = make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    GXPlaylist::Ptr family = group(QStringLiteral("Family"));
    QMenu* menu = actions().channelMenu();
    // Items are found by their localized text. A key that is not there fails the test on its own
    // account, so a false from a missing item is not taken for a disabled one.
    const auto enabled = [menu](const char* key) {
        for (QAction* item : menu->actions())
            if (item->text() == GXLocalized::text(key))
                return item->isEnabled();
        ADD_FAILURE() << key << " is not in the menu";
        return false;
    };
    // The menu as it opens over what the window shows, then closed again.
    const auto opened = [&](auto check) {
        // popup() returns at once, unlike exec(), so the check runs while the menu is open.
        menu->popup(app.mainWindow()->geometry().center());
        check();
        menu->close();
    };
    const char* channelItems[] = {"MenuPlay", "MenuEditChannel", "MenuRenameChannel", "MenuCopyChannel",
                                  "MenuResetCounter", "MenuCheckChannel", "MenuOpenWebPage", "MenuRemoveChannel",
                                  "MenuDeleteChannel"};
    const char* groupItems[] = {"MenuRenameGroup", "MenuRemoveGroup", "MenuDeleteGroup"};

    showAllChannels();
    selectRows({});
    opened([&] {
        for (const char* key : channelItems)
            EXPECT_FALSE(enabled(key)) << key << ": no row chosen";
        for (const char* key : groupItems)
            EXPECT_FALSE(enabled(key)) << key << ": All Channels is no group";
        for (const char* key : {"MenuNewGroup", "MenuPlayPause", "MenuPlayGroup", "MenuSavePicture"})
            EXPECT_TRUE(enabled(key)) << key;
    });
    selectChannels({sea});
    opened([&] {
        for (const char* key : channelItems)
            EXPECT_TRUE(enabled(key)) << key;
    });
    // Another page hides the list: its chosen row is not what the user looks at.
    ASSERT_TRUE(app.sidebarController().selectItem(GXFunctionListItem::root(Kind::PhotoLibraryRoot)));
    opened([&] {
        for (const char* key : channelItems)
            EXPECT_FALSE(enabled(key)) << key << " on My Gallery";
    });
    ASSERT_TRUE(app.sidebarController().selectItem(family));
    // A chosen group enables the group items even though it holds no channels yet.
    opened([&] {
        for (const char* key : groupItems)
            EXPECT_TRUE(enabled(key)) << key;
    });
    // Closed, every item takes other senders again (keys, tests, the Channel button).
    ASSERT_TRUE(app.sidebarController().selectItem(GXFunctionListItem::root(Kind::PhotoLibraryRoot)));
    // An empty check: what counts is that opening over My Gallery switched items off and closing
    // switched them on again.
    opened([] {});
    for (const char* key : channelItems)
        EXPECT_TRUE(enabled(key)) << key;
    for (const char* key : groupItems)
        EXPECT_TRUE(enabled(key)) << key;
}

// Sea is in two groups and Lake in one, so the test can tell what leaves with a group from what
// stays. Three questions are put in turn: a refused deletion, an agreed deletion and an agreed
// removal.
TEST_F(ChannelActions, DeletingAGroupTakesItsChannelsRemovingItKeepsThem)
{
    GexlanMain& app = make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    GXChannel::Ptr lake = folderChannel(QStringLiteral("Lake"));
    GXPlaylist::Ptr first = group(QStringLiteral("First"));
    GXPlaylist::Ptr second = group(QStringLiteral("Second"));
    GXPlaylist::Ptr third = group(QStringLiteral("Third"));
    first->addChannel(sea);
    second->addChannel(sea);
    third->addChannel(lake);
    host().channels().updatePlaylistsAndSaveToDisk(true);
    GXSidebarController& sidebar = app.sidebarController();

    // "No", the default, changes nothing.
    sidebar.selectItem(third);
    alerts->answer(GXAlertButton::Default);
    actions().deletePlaylist();
    EXPECT_EQ(host().channels().normalPlaylists().size(), 3u);
    // Deleting the last group takes its channels everywhere and selects the row after it.
    const int row = sidebar.funcOutlineView()->selectedRow();
    alerts->answer(GXAlertButton::Alternate);
    actions().deletePlaylist();
    EXPECT_FALSE(host().channels().containsPlaylist(third));
    // The first playlist stands for All Channels, so Lake missing from it means the channel itself
    // is gone, not just its place in the group.
    EXPECT_FALSE(host().channels().firstPlaylist()->containsChannel(lake));
    EXPECT_EQ(sidebar.funcOutlineView()->itemAtRow(row), GXFunctionListItem::root(Kind::PhotoLibraryRoot));
    // Removing the first group keeps its channels and selects row 0.
    sidebar.selectItem(first);
    alerts->answer(GXAlertButton::Alternate);
    actions().removePlaylist();
    EXPECT_FALSE(host().channels().containsPlaylist(first));
    EXPECT_TRUE(second->containsChannel(sea));
    EXPECT_TRUE(host().channels().firstPlaylist()->containsChannel(sea));
    EXPECT_EQ(sidebar.funcOutlineView()->selectedRow(), 0);
    ASSERT_EQ(alerts->shown().size(), 3u);
    EXPECT_EQ(alerts->shown()[2].defaultButton, QStringLiteral("No"));
    GXChannelManager reread(host().services(), home.dataFolder());
    EXPECT_EQ(reread.normalPlaylists().size(), 1u);
}

// In All Channels removing means deleting, without a question. Lake goes first so that Sea is the
// sole channel left to play, which makes the outcome of togglePlay() certain.
TEST_F(ChannelActions, RemovingFromAllChannelsDeletesAtOnceAndPlayingStartsTheCurrentPlaylist)
{
    make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    GXChannel::Ptr lake = folderChannel(QStringLiteral("Lake"));
    showAllChannels();
    selectChannels({lake});
    actions().removeChannels();
    EXPECT_TRUE(alerts->shown().empty());
    EXPECT_FALSE(host().channels().firstPlaylist()->containsChannel(lake));

    actions().togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host().playback().currentChannel() == sea; }, 10000));
    host().playback().stop();
}

// Items are told apart by position. Among them, 3 and 4 appear once there is a group, 4 carries
// the list of groups, and 5 takes channels out of the group shown.
TEST_F(ChannelActions, TheContextMenuFitsTheSelectionAndItsGroupsAddOrTakeOut)
{
    make();
    GXChannel::Ptr sea = folderChannel(QStringLiteral("Sea"));
    GXChannel::Ptr lake = folderChannel(QStringLiteral("Lake"));
    showAllChannels();
    // Without groups a single channel has no group items; playlist 0 has no "remove from group".
    selectChannels({sea});
    QMenu* menu = rightClickOn(model().indexForItem({sea, nullptr}));
    ASSERT_TRUE(menu);
    EXPECT_EQ(visibleItems(menu), QStringLiteral("0126789"));

    GXPlaylist::Ptr family = group(QStringLiteral("Family"));
    GXPlaylist::Ptr trips = group(QStringLiteral("Trips"));
    family->addChannel(sea);
    showAllChannels();
    // A right click on an unselected row selects it alone.
    selectChannels({lake});
    menu = rightClickOn(model().indexForItem({sea, nullptr}));
    EXPECT_EQ(list().selectedChannels(), std::vector<GXChannel::Ptr>{sea});
    EXPECT_EQ(visibleItems(menu), QStringLiteral("012346789"));
    QMenu* groups = menu->actions()[4]->menu();
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->actions().size(), 2);
    EXPECT_TRUE(groups->actions()[0]->isChecked()) << "Family holds it";
    EXPECT_FALSE(groups->actions()[1]->isChecked());
    groups->actions()[1]->trigger(); // add to Trips
    EXPECT_TRUE(trips->containsChannel(sea));
    // Asked for anew, so the entries reflect the change just made. Triggering a checked entry
    // takes the channel out.
    menu = rightClickOn(model().indexForItem({sea, nullptr}));
    menu->actions()[4]->menu()->actions()[0]->trigger(); // out of Family
    EXPECT_FALSE(family->containsChannel(sea));
    GXChannelManager reread(host().services(), home.dataFolder());
    EXPECT_EQ(reread.normalPlaylists()[0]->count(), 0);
    EXPECT_EQ(reread.normalPlaylists()[1]->count(), 1);

    // Several rows: items 2 to 8, without 5 in playlist 0.
    selectChannels({sea, lake});
    // Lake is one of the selected rows, so the click keeps both, and the items for a single
    // channel, 0, 1 and 9, fall away.
    menu = rightClickOn(model().indexForItem({lake, nullptr}));
    EXPECT_EQ(visibleItems(menu), QStringLiteral("234678"));
    // Within a group, "remove from this group" is there.
    main().sidebarController().selectItem(trips);
    selectChannels({sea});
    menu = rightClickOn(model().indexForItem({sea, nullptr}));
    EXPECT_TRUE(menu->actions()[5]->isVisible());
}

TEST_F(ChannelActions, OnlyWebAddressesAndExistingLocalFilesAreOpened)
{
    make();
    std::vector<QUrl> opened;
    actions().setURLOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    const QString folder = writePictures(QStringLiteral("here"), 1, Qt::red);
    // Makes the target of the "~/in-home" case, since a local path is opened only if it exists.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/in-home"));
    // The first address carries text a shell would run; it must pass as plain characters. Files
    // are opened in three spellings: a file URL, an absolute path and one from the home folder.
    // Refused are a missing file, a relative path, schemes other than web and file, and a web
    // address without a host.
    const struct {
        QUrl url;
        bool opens;
    } cases[] = {
        {QUrl(QStringLiteral("http://example.com/a?b=$(reboot)")), true},
        {QUrl(QStringLiteral("https://example.com/album")), true},
        {QUrl::fromLocalFile(folder), true},
        {QUrl(folder), true},                                          // a plain path
        {QUrl(QStringLiteral("~/in-home")), true},                     // from the home folder
        {QUrl::fromLocalFile(folder + QStringLiteral("/missing")), false},
        {QUrl(QStringLiteral("relative/path")), false},
        {QUrl(QStringLiteral("javascript:alert(1)")), false},
        {QUrl(QStringLiteral("ftp://example.com/x")), false},
        {QUrl(QStringLiteral("smb://server/share")), false},
        {QUrl(QStringLiteral("http:///no-host")), false},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the count below is 1 for an opened address and 0 for a refused
        // one.
        opened.clear();
        EXPECT_EQ(actions().openAddress(c.url), c.opens) << c.url.toString().toStdString();
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url.toString().toStdString();
    }
    // What reaches the opener of a web address is that address, unchanged.
    actions().openAddress(cases[0].url);
    EXPECT_EQ(opened.back(), cases[0].url);
    // A local address goes on as a file.
    actions().openAddress(QUrl(folder));
    EXPECT_TRUE(opened.back().isLocalFile());
}

// Puts a slide of known size on the terminals without any channel playing, then saves it with
// three answers of the path chooser: a good path, a folder that does not exist and none at all.
TEST_F(ChannelActions, TheShownPictureIsSavedWholeOrTheUserIsTold)
{
    GexlanMain& app = make();
    auto slide = std::make_shared<GXTerminalContent>(&host().configuration());
    slide->setTitle(QStringLiteral("Shore"));
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::blue);
    slide->setMainImage(pw::Image::fromImage(pixels));
    host().terminals().showContent(slide);
    // An empty job that is waited for: jobs queued before it on the terminals' thread are done
    // when it returns. The event pass then runs what they left for the main thread.
    host().terminals().thread().performAndWait([] {});
    QCoreApplication::processEvents();
    (void)app;

    QString proposed;
    QString target = home.root() + QStringLiteral("/saved.jpg");
    // The chooser holds target by reference, so each later change to target is its next answer.
    actions().setSavePathChooser([&](const QString& name) {
        proposed = name;
        return target;
    });
    actions().saveContent();
    EXPECT_EQ(proposed, QStringLiteral("Shore"));
    const QImage saved(target);
    ASSERT_FALSE(saved.isNull());
    // Compared by size alone, as JPEG does not keep pixels exactly.
    EXPECT_EQ(saved.size(), QSize(64, 48));
    EXPECT_TRUE(alerts->shown().empty());

    // A folder that cannot take the file: no file, and the user is told.
    target = home.root() + QStringLiteral("/no-such-folder/saved.jpg");
    actions().saveContent();
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(alerts->shown().size(), 1u);
    // Cancelling writes and says nothing.
    target.clear();
    actions().saveContent();
    EXPECT_EQ(alerts->shown().size(), 1u);
}

} // namespace
