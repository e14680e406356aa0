// The sidebar as a user meets it: the three roots and their rows, the page a
// selection shows, renaming, the context menus, F2, and drops of channels and
// albums from the channel list (only exactly what the list writes is taken).

#include "AppFixture.h"

#include "ui/channels/GXChannelListController.h"
#include "ui/frames/GXFramePagesController.h"
#include "ui/gallery/GXGalleryController.h"
#include "ui/gallery/GXPLAlbumPage.h"
#include "ui/gallery/GXPLChannelPage.h"
#include "ui/gallery/GXPlaylistPboard.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/sidebar/GXFunctionListModel.h"
#include "ui/sidebar/GXMainFunctionListView.h"
#include "ui/sidebar/GXSidebarController.h"
#include "ui/wizards/GXImportController.h"
#include "ui_Import.h"

#include "channels/GXChannelManager.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"

#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

namespace {

using Kind = GXFunctionListItem::Kind;

// The helpers fill the model side only. A test adds its groups and gallery channels first, then
// calls reloadFuncList() to bring them into the view, and expandAll() where it addresses child
// rows by number.
class Sidebar : public AppFixture {
protected:
    // The fixed size gives the rows room, and the pending events are handled before a test asks
    // for row rectangles, which dropOn() and the context menu test use as mouse positions.
    GexlanMain& make()
    {
        GexlanMain& app = makeMain();
        app.mainWindow()->resize(980, 760);
        QCoreApplication::processEvents();
        return app;
    }
    GXSidebarController& sidebar() { return main().sidebarController(); }
    GXMainFunctionListView& view() { return *sidebar().funcOutlineView(); }
    // Returns the playlist as the manager hands it back from addPlaylist(). The sidebar is not
    // reloaded here.
    GXPlaylist::Ptr addGroup(const QString& title)
    {
        GXPlaylist::Ptr group = GXPlaylist::playlist(host().services());
        group->setTitle(title);
        return host().channels().addPlaylist(group);
    }
    // Each name serves as both title and ID of its album, so the names within one channel should
    // differ.
    GXPLChannel::Ptr addGalleryChannel(const QString& title, const QStringList& albums)
    {
        GXPLChannel::Ptr channel = GXPLChannel::channel();
        // The number of channels so far plus 10 ends the UUID: the first channel gets 10, the
        // second 11. Starting at 10 keeps the last group at twelve digits for up to 90 channels.
        channel->setUuid(QStringLiteral("6A1B2C3D-0000-4000-8000-0000000000%1").arg(host().gallery().channels().size() + 10));
        channel->setTitle(title);
        host().gallery().addChannel(channel);
        for (const QString& name : albums) {
            GXPLAlbum::Ptr album = GXPLAlbum::album();
            album->setTitle(name);
            album->setAlbumID(name);
            channel->addAlbum(album);
        }
        return channel;
    }
    // The first column from top to bottom, by the view's own row numbers, so roots, groups,
    // channels and albums come out in one flat list.
    QStringList rowTitles()
    {
        QStringList titles;
        for (int row = 0; row < view().numberOfRows(); ++row)
            titles << view().indexOfRow(row).data().toString();
        return titles;
    }
    // A drop at the middle of a row, or at its upper edge.
    bool dropOn(int row, QMimeData* data, Qt::DropActions actions, bool upperEdge = false)
    {
        const QRect rect = view().visualRect(view().indexOfRow(row));
        // The centre means on the row itself; one pixel below the top edge means between this row
        // and the one above.
        const QPoint at(rect.center().x(), upperEdge ? rect.top() + 1 : rect.center().y());
        // The same three events a real drag sends, in the same order. They go to the viewport,
        // because that is where a scroll area receives its mouse and drag events.
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view().viewport(), &enter);
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view().viewport(), &move);
        // Qt drops nothing where the last move was refused, so no drop event is sent then. False
        // therefore means refused while hovering or refused at the drop.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view().viewport(), &drop);
        return drop.isAccepted();
    }
};

// A page owner that records what it was asked.
struct RecordingOwner : GXSidebarPageOwner {
    QWidget page;
    std::vector<GXFunctionListItem> shown;
    std::vector<GXFunctionListItem> reloaded;
    // One and the same page for every item, so a test can compare the window's right side with
    // &page and read from `shown` which item asked for it.
    QWidget* pageForItem(const GXFunctionListItem& item) override
    {
        shown.push_back(item);
        return &page;
    }
    void reloadPage(const GXFunctionListItem& item) override { reloaded.push_back(item); }
};

TEST_F(Sidebar, ItListsTheRootsTheGroupsAfterAllChannelsAndTheGalleryWithItsAlbums)
{
    GexlanMain& app = make();
    // The roots are there without any content, and nothing stands below them yet.
    EXPECT_EQ(rowTitles(), (QStringList{"Online Channels", "My Gallery", "Frames"}));
    EXPECT_FALSE(view().functionModel()->hasChildren(view().indexOfRow(0))) << "playlist 0 alone is no child";

    addGroup(QStringLiteral("Family"));
    addGroup(QStringLiteral("Travel"));
    addGalleryChannel(QStringLiteral("Holidays"), {QStringLiteral("Beach"), QStringLiteral("Hills")});
    app.reloadFuncList();
    view().expandAll();
    // Rows from 0 to 7; the numbers used below refer to this order.
    EXPECT_EQ(rowTitles(), (QStringList{"Online Channels", "Family", "Travel", "My Gallery", "Holidays", "Beach",
                                        "Hills", "Frames"}));
    EXPECT_EQ(view().visualRect(view().indexOfRow(0)).height(), GXMainFunctionListView::kRootRowHeight);
    EXPECT_EQ(view().visualRect(view().indexOfRow(1)).height(), GXMainFunctionListView::kRowHeight);
    // Row 5 is "Beach", an album two levels down: its channel is row 4 and its root, My Gallery,
    // is row 3.
    EXPECT_EQ(view().findRootItemOfRow(5), GXFunctionListItem::root(Kind::PhotoLibraryRoot));
    // A root with its rows is one block.
    const QRect block = view().collectBlocksForRootItem(GXFunctionListItem::root(Kind::OnlineChannelRoot));
    EXPECT_EQ(block.top(), view().visualRect(view().indexOfRow(0)).top());
    EXPECT_EQ(block.bottom(), view().visualRect(view().indexOfRow(2)).bottom());
    // My Gallery's rows show the gallery pane's pages.
    ASSERT_TRUE(sidebar().selectItem(GXFunctionListItem::root(Kind::PhotoLibraryRoot)));
    EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), (QWidget*)app.galleryController().photoLibraryChannelView());
    // A gallery channel shows the page of its albums, while the root above it shows the page of
    // channels.
    ASSERT_TRUE(sidebar().selectItem(host().gallery().channels()[0]));
    EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), (QWidget*)app.galleryController().photoLibraryAlbumView());
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    sidebar().selectItem(GXFunctionListItem::root(Kind::OnlineChannelRoot));
    app.mainWindow()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/main-window-sidebar.png"));
}

TEST_F(Sidebar, TheSelectionDecidesThePageAndWhatTheActionsWorkOn)
{
    GexlanMain& app = make();
    GXPlaylist::Ptr family = addGroup(QStringLiteral("Family"));
    GXPLChannel::Ptr holidays = addGalleryChannel(QStringLiteral("Holidays"), {QStringLiteral("Beach")});
    RecordingOwner gallery;
    // Takes the three gallery kinds over from the application's own pages, so the calls for them
    // are recorded instead; the other kinds keep their owners.
    sidebar().setPageOwner({Kind::PhotoLibraryRoot, Kind::GalleryChannel, Kind::GalleryAlbum}, &gallery);
    app.reloadFuncList();
    view().expandAll();

    ASSERT_TRUE(sidebar().selectItem(family));
    // Selecting a group also makes it the channel manager's current playlist, so the selection
    // reaches beyond the page shown.
    EXPECT_EQ(host().channels().currentPlaylist(), family);
    EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), app.channelView());
    EXPECT_EQ(app.effectiveFunctionViewItem(), GXFunctionListItem(family));

    ASSERT_TRUE(sidebar().selectItem(holidays));
    ASSERT_EQ(gallery.shown.size(), 1u);
    EXPECT_EQ(gallery.shown[0], GXFunctionListItem(holidays));
    EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), &gallery.page);
    // Must reach the owner of the page on show as reloadPage(), not as another pageForItem().
    app.reloadPLTables();
    ASSERT_EQ(gallery.reloaded.size(), 1u) << "the shown gallery page follows the downloads";

    ASSERT_TRUE(sidebar().selectItem(GXFunctionListItem::root(Kind::OnlineChannelRoot)));
    // The online root stands for playlist 0, which has no row of its own.
    EXPECT_EQ(host().channels().currentPlaylist(), host().channels().firstPlaylist());
    EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), app.channelView());
    // The frame root shows the frame-list page.
    ASSERT_TRUE(sidebar().selectItem(GXFunctionListItem::root(Kind::DeviceListRoot)));
    EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), app.framePages().deviceView());

    // A reload keeps the selection and opened rows without switching pages again.
    ASSERT_TRUE(sidebar().selectItem(holidays));
    app.reloadFuncList();
    EXPECT_EQ(view().selectedItem(), GXFunctionListItem(holidays));
    // Two calls for the two times this test selected the channel; the reload in between added
    // none.
    EXPECT_EQ(gallery.shown.size(), 2u);
    EXPECT_TRUE(view().isExpanded(view().functionModel()->indexForItem(holidays)));
}

TEST_F(Sidebar, TheImportWizardEndsOnTheOnlineChannelsWhetherCancelledOrDone)
{
    GexlanMain& app = make();
    GXPLChannel::Ptr holidays = addGalleryChannel(QStringLiteral("Holidays"), {QStringLiteral("Beach")});
    app.reloadFuncList();
    const QString path = home.root() + "/everything.pwgm";
    // The smallest file the wizard takes here: type 0 with an empty channel list.
    ASSERT_TRUE(pw::test::writeFile(path, pw::toXMLPropertyList(pw::Dictionary{{"type", 0}, {"channels", pw::Array{}}})));

    // Both rounds start from a gallery channel, so that ending on the online root is a real change
    // of selection and page.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "imported");
        ASSERT_TRUE(sidebar().selectItem(holidays));
        app.setFileToOpen(path);
        app.openImportPanel();
        GXImportController* wizard = app.importController();
        ASSERT_TRUE(wizard && wizard->window()->isVisible());
        if (cancel) {
            QTest::mouseClick(wizard->ui().restoreModeCancel, Qt::LeftButton);
        } else {
            // Answers are queued before the click, since the dialogs come up while the import
            // runs. There are two, in the order in which they appear.
            alerts->answer(GXAlertButton::Default); // the question
            alerts->answer(GXAlertButton::Default); // "ImportCompleted"
            // The import thread hands the lists' notices to the main thread: wait there.
            QSignalSpy closed(wizard, &GXImportController::closed);
            QTest::mouseClick(wizard->ui().restoreModeImport, Qt::LeftButton);
            // wait() sees only signals that come after it starts, so the count is looked at first;
            // otherwise a wizard already closed would cost ten seconds and fail.
            ASSERT_TRUE(closed.count() > 0 || closed.wait(10000));
        }
        EXPECT_FALSE(wizard->window()->isVisible());
        EXPECT_EQ(view().selectedItem(), GXFunctionListItem::root(Kind::OnlineChannelRoot));
        EXPECT_EQ(app.mainWindow()->ui.mainSplitView->subview(1), app.channelView());
    }
}

TEST_F(Sidebar, RenamedTitlesAreStored)
{
    GexlanMain& app = make();
    GXPlaylist::Ptr family = addGroup(QStringLiteral("Family"));
    GXPLChannel::Ptr holidays = addGalleryChannel(QStringLiteral("Holidays"), {QStringLiteral("Beach")});
    app.reloadFuncList();
    view().expandAll();

    GXFunctionListModel& model = *view().functionModel();
    // Goes through the model with the edit role, the way an editor in the view commits its text.
    ASSERT_TRUE(model.setData(model.indexForItem(family), QStringLiteral("Kin"), Qt::EditRole));
    const GXPLAlbum::Ptr beach = holidays->albums()[0];
    ASSERT_TRUE(model.setData(model.indexForItem(beach), QStringLiteral("Shore"), Qt::EditRole));
    // A root has a fixed title, so the model must refuse the change.
    EXPECT_FALSE(model.setData(model.indexForItem(GXFunctionListItem::root(Kind::PhotoLibraryRoot)), QStringLiteral("X"),
                               Qt::DisplayRole));
    // Lets queued work run before the titles and the stored file are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(family->title(), QStringLiteral("Kin"));
    EXPECT_EQ(beach->title(), QStringLiteral("Shore"));
    // Reads the data folder afresh, which shows that the new name was saved and not just set on
    // the object in memory.
    GXChannelManager reread(host().services(), home.dataFolder());
    ASSERT_EQ(reread.normalPlaylists().size(), 1u);
    EXPECT_EQ(reread.normalPlaylists()[0]->title(), QStringLiteral("Kin"));
    // Row 1 is the group, right below the online root; the view must show the new name without
    // another reloadFuncList().
    EXPECT_EQ(rowTitles().mid(1, 1), QStringList{"Kin"});
}

TEST_F(Sidebar, F2RenamesGroupsAndGalleryRowsOnly)
{
    GexlanMain& app = make();
    addGroup(QStringLiteral("Family"));
    // No albums, so the gallery has a single row that can be renamed and one signal is the right
    // count.
    GXPLChannel::Ptr holidays = addGalleryChannel(QStringLiteral("Holidays"), {});
    app.reloadFuncList();
    QSignalSpy groups(&sidebar(), &GXSidebarController::renamePlaylistRequested);
    QSignalSpy gallery(&sidebar(), &GXSidebarController::renamePLItemsRequested);
    // Every row gets the key, roots included. One signal of each kind in total shows that the
    // roots ask for no renaming.
    for (int row = 0; row < view().numberOfRows(); ++row) {
        view().selectRow(row);
        QTest::keyClick(&view(), Qt::Key_F2);
    }
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(gallery.count(), 1);
}

TEST_F(Sidebar, TheContextMenuSelectsTheRowAndHidesWhatDoesNotFitIt)
{
    GexlanMain& app = make();
    GXPlaylist::Ptr family = addGroup(QStringLiteral("Family"));
    addGalleryChannel(QStringLiteral("Holidays"), {QStringLiteral("Beach")});
    app.reloadFuncList();
    view().expandAll();
    // Replaces a menu's items by numbered ones, so that the visible set reads as a string of
    // positions. This works because the sidebar hides items by position and not by their text.
    const auto fill = [](QMenu* menu, int count) {
        menu->clear();
        for (int i = 0; i < count; ++i)
            menu->addAction(QString::number(i));
    };
    fill(sidebar().playlistMenu(), 9);
    fill(sidebar().galleryMenu(), 8);
    fill(sidebar().deviceMenu(), 4);
    const auto visible = [](QMenu* menu) {
        QString shown;
        for (QAction* action : menu->actions())
            if (action->isVisible())
                shown += action->text();
        return shown;
    };
    // The digits are the positions that stay visible. For a group "01245678" means that only item
    // 3 of the nine is hidden; for the gallery root "0125" hides items 3, 4, 6 and 7 of its eight.
    // The rows count from Online Channels as 0 through Family, My Gallery, Holidays and Beach to
    // Frames as 5.
    const struct {
        int row;
        QMenu* menu;
        const char* shown;
    } cases[] = {
        {1, sidebar().playlistMenu(), "01245678"}, // a group
        {0, sidebar().playlistMenu(), "0123"},     // the online root
        {3, sidebar().galleryMenu(), "0123567"},   // a gallery channel
        {4, sidebar().galleryMenu(), "0124567"},   // a gallery album
        {2, sidebar().galleryMenu(), "0125"},      // the gallery root
        {5, sidebar().deviceMenu(), "2"},          // the frame root
    };
    for (const auto& c : cases) {
        // Clears the selection first, so that the row found selected afterwards can only come from
        // asking for the menu.
        view().selectRow(-1);
        // Asked for at the centre of the row, as a right click there would; the returned menu
        // already has its items shown or hidden for that row.
        QMenu* menu = view().menuForEvent(view().visualRect(view().indexOfRow(c.row)).center());
        EXPECT_EQ(view().selectedRow(), c.row) << "a right click selects the row first";
        ASSERT_EQ(menu, c.menu) << c.row;
        EXPECT_EQ(visible(menu), QString::fromLatin1(c.shown)) << c.row;
    }
    // The last case was row 5, the frame root, so the item that the actions work on has followed
    // the right clicks as well.
    EXPECT_EQ(app.effectiveFunctionViewItem(), GXFunctionListItem::root(Kind::DeviceListRoot));
}

TEST_F(Sidebar, ChannelsDroppedOnAGroupJoinItWholeAndOnMyGalleryAreDownloaded)
{
    GexlanMain& app = make();
    GXPlaylist::Ptr family = addGroup(QStringLiteral("Family"));
    const QString folder = writePictures(QStringLiteral("sea"), 2, Qt::blue);
    GXChannel::Ptr sea = addFolderChannel(QStringLiteral("Sea"), folder);
    GXChannel::Ptr lake = addFolderChannel(QStringLiteral("Lake"), folder);
    addGalleryChannel(QStringLiteral("Holidays"), {});
    app.reloadFuncList();
    view().expandAll(); // rows: online, Family, gallery, Holidays, frames

    // The caller owns the returned object. A drop event only borrows its data, so each test keeps
    // it in a unique_ptr, and one object can serve several drops.
    const auto drag = [](const GXPlaylistPboard::Items& items) {
        auto* data = new QMimeData();
        data->setData(QString::fromLatin1(GXPlaylistPboard::kType), GXPlaylistPboard::encode(items));
        return data;
    };
    // Albums dragged with a channel do not matter to a group.
    std::unique_ptr<QMimeData> data(drag({{sea->uuid(), {QStringLiteral("a1")}}, {lake->uuid(), {}}}));
    // Row 1 is Family. Both channels must join, although only one of them was dragged with an
    // album.
    EXPECT_TRUE(dropOn(1, data.get(), Qt::CopyAction | Qt::LinkAction));
    EXPECT_TRUE(family->containsChannel(sea));
    EXPECT_TRUE(family->containsChannel(lake));
    // A fresh manager over the same folder sees just what is on disk.
    GXChannelManager reread(host().services(), home.dataFolder());
    EXPECT_EQ(reread.normalPlaylists()[0]->channels().size(), 2u) << "saved at once";

    // The online root (all channels) and a gallery channel refuse drops.
    EXPECT_FALSE(dropOn(0, data.get(), Qt::CopyAction | Qt::LinkAction));
    EXPECT_FALSE(dropOn(3, data.get(), Qt::CopyAction | Qt::LinkAction));
    // Asks the controller without the view, so the refusal does not rest on the hover check alone.
    EXPECT_FALSE(sidebar().acceptDrop(data.get(), host().channels().firstPlaylist(), -1));

    // On My Gallery, also between its channels: a download.
    std::unique_ptr<QMimeData> download(drag({{sea->uuid(), {}}}));
    // The same row refused a drop at its middle just above; at its upper edge the target is My
    // Gallery itself, and the drop is taken.
    EXPECT_TRUE(dropOn(3, download.get(), Qt::CopyAction | Qt::LinkAction, true)) << "between gallery channels";
    // (The store's notices wait for this thread: no blocking wait here.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return host().gallery().findChannelByUUID(sea->uuid()) != nullptr; }, 10000));
}

TEST_F(Sidebar, ADropThatIsNotExactlyWhatTheChannelListWritesChangesNothing)
{
    GexlanMain& app = make();
    GXPlaylist::Ptr family = addGroup(QStringLiteral("Family"));
    GXChannel::Ptr sea = addFolderChannel(QStringLiteral("Sea"), writePictures(QStringLiteral("sea"), 1, Qt::blue));
    app.reloadFuncList();

    const QByteArray type = GXPlaylistPboard::kType;
    // What the list writes is a binary property list: a dictionary from channel UUID to an array
    // of album ID strings. Each case breaks this in one way: the format, the outer type, the type
    // of an entry, the type of an album ID or the length. The mixed case shows that one bad entry
    // spoils the whole drop, so the good channel beside it must not join either.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("not a list")},
        {"an XML list", pw::toXMLPropertyList(pw::Value(pw::Dictionary{{sea->uuid(), pw::Array{}}}))},
        {"an array", pw::toBinaryPropertyList(pw::Value(pw::Array{sea->uuid()}))},
        {"a channel without an array", pw::toBinaryPropertyList(pw::Value(pw::Dictionary{{sea->uuid(), 1}}))},
        {"an album ID that is no string",
         pw::toBinaryPropertyList(pw::Value(pw::Dictionary{{sea->uuid(), pw::Array{pw::Value(7)}}}))},
        {"one good entry beside a bad one",
         pw::toBinaryPropertyList(pw::Value(pw::Dictionary{{sea->uuid(), pw::Array{}}, {"x", pw::Dictionary{}}}))},
        {"truncated", GXPlaylistPboard::encode({{sea->uuid(), {}}}).left(20)},
    };
    // Every case goes to row 1, the group, which would accept a well-formed drop.
    for (const auto& c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(type), c.bytes);
        EXPECT_FALSE(dropOn(1, &data, Qt::CopyAction | Qt::LinkAction)) << c.what;
    }
    QMimeData foreign;
    // The right UUID, but as plain text: the type decides, not the content.
    foreign.setText(sea->uuid());
    EXPECT_FALSE(dropOn(1, &foreign, Qt::CopyAction | Qt::LinkAction)) << "a foreign type";
    // Looked at once after all the drops, so a channel that slipped in with one of them would show
    // here.
    EXPECT_TRUE(family->channels().empty());
}

TEST_F(Sidebar, APairedFrameIsSelectedUnlessTheManagerReconnectedIt)
{
    GexlanMain& app = make();
    addGroup(QStringLiteral("Family"));
    app.reloadFuncList();
    sidebar().selectItem(GXFunctionListItem::root(Kind::OnlineChannelRoot));
    // The notice carries its sender's address as an integer. The device manager's own address
    // marks a reconnection; another address stands for a dialog in which the user did the pairing.
    const auto paired = [&](const void* sender) {
        pw::Notification notice{QStringLiteral("DeviceDidPaired"), &host().devices(), {}};
        notice.userInfo[QStringLiteral("sender")] = int64_t(reinterpret_cast<uintptr_t>(sender));
        app.deviceDidPaired(notice);
    };
    paired(&host().devices());
    EXPECT_EQ(view().selectedRow(), 0) << "reconnected by the manager";
    // Only the address of this variable counts; its value is not used.
    int dialog = 0;
    paired(&dialog);
    // The last row belongs to Frames, while the manager's own notice had left row 0 selected.
    EXPECT_EQ(view().selectedRow(), view().numberOfRows() - 1);
    // A widget has the focus only in an active window, and the test's window may not be active, so
    // the focus is demanded only when it is.
    EXPECT_TRUE(view().hasFocus() || !view().window()->isActiveWindow());
}

TEST_F(Sidebar, TheSyncIconTurnsThroughItsFourFrames)
{
    GexlanMain& app = make();
    // Counts from wherever the icon stands. Starting at 2, the four turns give 3, 0, 1 and 2, so
    // the wrap is passed whatever the start.
    const int start = app.syncImageIndex();
    for (int i = 1; i <= 4; ++i) {
        app.syncImageRotater();
        EXPECT_EQ(app.syncImageIndex(), (start + i) % 4);
    }
    // Nothing downloads: no row shows it.
    for (int row = 0; row < view().numberOfRows(); ++row)
        EXPECT_TRUE(view().indexOfRow(row).siblingAtColumn(1).data(Qt::DecorationRole).isNull()) << row;
}

} // namespace
