// The My Gallery pane as a user drives it: the three pages and their rows,
// the row cells' buttons, the progress of a running download, keys, context
// menus, double clicks, renaming, removal and the download requests, each
// reaching the real store on a temporary gallery.

#include "GalleryPaneFixture.h"

#include "ui/gallery/GXPLAlbumItemCell.h"
#include "ui/gallery/GXPLAlbumPage.h"
#include "ui/gallery/GXPLChannelItemCell.h"
#include "ui/gallery/GXPLChannelPage.h"
#include "ui/gallery/GXPLImageBrowserView.h"
#include "ui/gallery/GXPLPhotoModel.h"
#include "ui/gallery/GXPLPhotoPage.h"
#include "ui/gallery/GXPLRowValue.h"
#include "ui/gallery/GXPLTableModel.h"
#include "ui/gallery/GXPhotoLibraryTableView.h"
#include "ui/gallery/GXPlaylistPboard.h"

#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "gallery/GXPLQueueItem.h"
#include "playback/GXPlaybackManager.h"
#include "platform/Value.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace gallerypane;
using gallerytest::ScriptedSource;

namespace {

// Builds the dictionary that stands for the gallery root in the sidebar. pageForItem maps it to
// the channel page, while a channel or album pointer leads to the album or photo page.
pw::Value photoLibraryRoot()
{
    return pw::Dictionary{{QStringLiteral("tag"), QStringLiteral("PhotoLibrary")},
                          {QStringLiteral("attrString"), QStringLiteral("My Gallery")}};
}

// Returns an empty string when the file cannot be opened. A check that a text is absent therefore
// also holds for a missing file, so a test that matters first checks that the text was there.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Cell rectangles are floating point while mouse events take whole pixels, so the centre is
// rounded.
QPoint centre(const QRectF& box)
{
    return box.center().toPoint();
}

// The event goes to the viewport because an item view receives its mouse input there, and the
// point is in viewport coordinates. Events queued by the click are processed before the caller
// checks anything.
void click(GXPhotoLibraryTableView* table, QPoint point, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, point);
    QCoreApplication::processEvents();
}

// A simulated right button press would not produce a context menu event by itself, so one is built
// here with both its local and its global position. The tests look at the open menu after this
// returns, so the view must open it without blocking.
void rightClick(QAbstractItemView* view, QPoint point)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(view->viewport(), &event);
    QCoreApplication::processEvents();
}

// Finds an action by the number in its data and returns the first match, or null. An action
// without data converts to 0 and so would match tag 0. The callers use the result unchecked.
QAction* actionTagged(QMenu* menu, int tag)
{
    for (QAction* action : menu->actions())
        if (action->data().toInt() == tag)
            return action;
    return nullptr;
}

// Recorded sidebar.
class FakeSidebar : public GXGallerySidebar {
public:
    // Keeps a shared pointer to each object, so a test can compare identities even after the store
    // has dropped the object.
    void selectGalleryObject(const std::shared_ptr<GXPLObject>& object) override { shown.push_back(object); }
    int selectedRow() const override { return row; }
    void selectRow(int r) override { selected.push_back(r); }
    void editSelectedRow() override { ++edits; }
    void reloadSidebar() override { ++reloads; }

    std::vector<std::shared_ptr<GXPLObject>> shown;
    std::vector<int> selected;
    // The value -1 stands for no selected row. A test that needs a position sets it before it
    // calls the controller.
    int row = -1;
    int edits = 0;
    int reloads = 0;
};

} // namespace

// Starts each test with two downloaded channels that hold the same two albums, A with three
// pictures and B with two. The tests rely on the order: first is row 0 and second is row 1, Alpine
// is album 0 and Beach is album 1.
class GalleryPages : public GalleryPane {
protected:
    void SetUp() override
    {
        // The base goes first because download() needs the gallery world and the library that it
        // sets up.
        GalleryPane::SetUp();
        // The albums are scripted before the downloads, since a download takes what the source
        // lists at that moment.
        ScriptedSource::shared()->setAlbum("A", "Alpine", pictures("a", 3));
        ScriptedSource::shared()->setAlbum("B", "Beach", pictures("b", 2));
        first = download(QStringLiteral("First"));
        second = download(QStringLiteral("Second"));
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // channels without checking them again.
        ASSERT_TRUE(first && second);
        ASSERT_EQ(first->albums().size(), 2u);
    }

    GXPhotoLibraryTableView* channelTable() { return controller->photoLibraryChannelTableView(); }
    GXPhotoLibraryTableView* albumTable() { return controller->photoLibraryAlbumTableView(); }
    // Column 0 spans all five columns of the table, so its frame covers the row. The button
    // rectangles of the cells are computed from this frame.
    QRectF frameOf(GXPhotoLibraryTableView* table, int row) { return QRectF(table->frameOfCellAtColumn(0, row)); }

    GXPLChannel::Ptr first;
    GXPLChannel::Ptr second;
};

TEST_F(GalleryPages, EachSidebarItemShowsItsPageWithItsRows)
{
    // pageForItem does more than look up a page: it also fills that page's model. That is why the
    // tests call it before they show a page or read rows.
    EXPECT_EQ(controller->pageForItem(photoLibraryRoot()), controller->photoLibraryChannelView());
    GXPLTableModel* channels = controller->channelModel();
    ASSERT_EQ(channels->rowCount(), 2);
    // One value carries everything the cell needs to draw the row, the channel and the table it is
    // drawn in.
    const QVariant value = channels->index(1, 0).data();
    ASSERT_EQ(value.userType(), qMetaTypeId<GXPLRowValue>());
    EXPECT_EQ(value.value<GXPLRowValue>().channel, second);
    EXPECT_EQ(value.value<GXPLRowValue>().tableView, channelTable());
    EXPECT_FALSE(channels->index(1, 2).data().isValid()) << "only column 0 has a value";
    // Column 0 takes the width of all five columns and the others report a span of 0, so a row is
    // drawn as a single cell.
    EXPECT_EQ(channels->spanForTableColumn(channelTable(), 0, 0), 5);
    EXPECT_EQ(channels->spanForTableColumn(channelTable(), 3, 0), 0);
    EXPECT_EQ(channels->headerData(4, Qt::Horizontal, GXPLTableModel::kIdentifierRole).toString(), "pictrove");

    EXPECT_EQ(controller->pageForItem(first), controller->photoLibraryAlbumView());
    ASSERT_EQ(controller->albumModel()->rowCount(), 2);
    EXPECT_EQ(controller->albumModel()->index(0, 0).data().value<GXPLRowValue>().album, first->albums()[0]);

    const GXPLAlbum::Ptr alpine = first->albums()[0];
    EXPECT_EQ(controller->pageForItem(alpine), controller->photoLibraryPhotoView());
    ASSERT_EQ(controller->photoModel()->rowCount(), 3);
    EXPECT_EQ(controller->photoModel()->photoAt(2), alpine->photos()[2]);
    EXPECT_EQ(controller->photoModel()->index(2, 0).data(GXPLPhotoModel::kUIDRole).toString(),
              alpine->photos()[2]->uuid());

    // Anything else: no page, and the album table has no rows.
    EXPECT_EQ(controller->pageForItem(std::any(QStringLiteral("a playlist"))), nullptr);
    // An unsupported item also empties the models filled by the earlier calls, so no rows of the
    // previous selection remain.
    EXPECT_EQ(controller->albumModel()->rowCount(), 0);
    EXPECT_EQ(controller->photoModel()->rowCount(), 0);
}

TEST_F(GalleryPages, RowCellButtonsActOnTheRowAndFireOnlyWhenPressAndReleaseMeet)
{
    controller->pageForItem(photoLibraryRoot());
    show(controller->photoLibraryChannelView());
    GXPhotoLibraryTableView* table = channelTable();
    const QRectF row1 = frameOf(table, 1);
    // The point 200 pixels right of the centre is clear of the buttons, so this click only
    // selects. Other tests use the same offset for the same reason.
    click(table, row1.center().toPoint() + QPoint(200, 0)); // selects row 1
    ASSERT_TRUE(table->selectionModel()->isRowSelected(1));

    click(table, centre(GXPLCell::gotoButtonRect(table, row1)));
    // Comparing the whole list shows that the folder was opened once and that the selecting click
    // had not opened one.
    EXPECT_EQ(openedFolders, QStringList{second->folderPath()});

    // Pressed on play, released on go-to: nothing.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, centre(GXPLCell::playButtonRect(table, row1)));
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, centre(GXPLCell::gotoButtonRect(table, row1)));
    EXPECT_EQ(openedFolders.size(), 1);
    // The playlist must still be null here, or the wait for playback further down would prove
    // nothing about the completed click.
    EXPECT_EQ(playback->engine().currentPlaylist(), nullptr);

    click(table, centre(GXPLCell::playButtonRect(table, row1)));
    // Playback starts some time after the click, so virtual time is advanced until the engine has
    // a channel. The wait gives up at its limit and fails the test.
    ASSERT_TRUE(world.advanceUntil([&] { return playback->engine().currentChannel() != nullptr; }, 30));
    EXPECT_EQ(playback->engine().currentPlaylist()->title(), "MyGallery");
    // Both channels hold the same albums, so checking the two of them shows that the mark goes by
    // channel and not by content.
    EXPECT_TRUE(controller->channelCell()->isPlaying(second));
    EXPECT_FALSE(controller->channelCell()->isPlaying(first));

    // The download button updates the selected channel.
    const int listed = ScriptedSource::shared()->listCalls();
    click(table, centre(GXPLCell::downloadButtonRect(table, row1)));
    ASSERT_TRUE(waitForEmptyQueue());
    // The scripted albums have not changed, so the gallery would look the same afterwards. A
    // higher count of list calls is what shows that the source was asked again.
    EXPECT_GT(ScriptedSource::shared()->listCalls(), listed);
}

// Holds a download at the source's gate, so that its status stays put while the page is drawn and
// the buttons are clicked.
TEST_F(GalleryPages, RunningDownloadShowsItsProgressAndObeysPauseAndStop)
{
    // The new album gives the update pictures that the gallery does not have yet.
    ScriptedSource::shared()->setAlbum("C", "Cliffs", pictures("c", 4));
    // The gate must close before the update is requested, otherwise the download could finish
    // before the page is drawn.
    ScriptedSource::shared()->closeGate();
    library->updateChannels({first});
    // The request is handled asynchronously. Waiting for it makes sure the queue item exists when
    // it is looked up below.
    library->waitForPendingRequests();
    ASSERT_TRUE(ScriptedSource::shared()->waitForContentCalls(1));
    const GXPLQueueItem::Ptr task = library->getQueueItemByPLChannel(first);
    ASSERT_TRUE(task);
    // A content call at the source does not mean that the task already reports the new status, so
    // that is waited for separately.
    ASSERT_TRUE(world.advanceUntil([&] { return task->status() == GXPLQueueItem::Downloading; }, 5));

    controller->pageForItem(photoLibraryRoot());
    show(controller->photoLibraryChannelView());
    GXPhotoLibraryTableView* table = channelTable();
    // Not selected, yet the bar shows: its left end is the bar's dark green.
    const QRectF bar = GXPLCell::progressBarRect(table, frameOf(table, 0));
    const QImage drawn = table->viewport()->grab().toImage();
    // Samples one pixel in from the left on the bar's top edge, where the bar is filled even at
    // little progress.
    const QColor barEnd = drawn.pixelColor(QPoint(int(bar.x()) + 1, int(bar.y())));
    // The two conditions describe a dark green loosely: red below 120 and green above red. Small
    // differences in blending between platforms do not matter.
    EXPECT_LT(barEnd.red(), 120);
    EXPECT_GT(barEnd.green(), barEnd.red());
    EXPECT_EQ(controller->channelCell()->prefixForStatus(task->status()), "Downloading");
    // A status without a text of its own gives an empty prefix.
    EXPECT_EQ(controller->albumCell()->prefixForStatus(GXPLQueueItem::Created), QString());

    click(table, centre(GXPLCell::pauseButtonRect(table, frameOf(table, 0))));
    // The click only records a request. The download is held in the source and cannot reach Paused
    // yet.
    EXPECT_EQ(task->status(), GXPLQueueItem::PauseRequested);
    click(table, centre(GXPLCell::stopButtonRect(table, frameOf(table, 0))));
    // A stop is accepted while the pause is still pending and replaces it.
    EXPECT_EQ(task->status(), GXPLQueueItem::StopRequested);
    // The held download can act on the stop only once the gate is open, so the queue could not
    // empty before this.
    ScriptedSource::shared()->openGate();
    EXPECT_TRUE(waitForEmptyQueue());
}

TEST_F(GalleryPages, PausingFromTheAlbumPagePausesTheWholeChannel)
{
    ScriptedSource::shared()->closeGate();
    library->updateChannels({first});
    library->waitForPendingRequests();
    ASSERT_TRUE(ScriptedSource::shared()->waitForContentCalls(1));
    const GXPLQueueItem::Ptr task = library->getQueueItemByPLChannel(first);
    // The condition tests the pointer as well, so a missing queue item ends in a failed assertion
    // and not in a null access.
    ASSERT_TRUE(world.advanceUntil([&] { return task && task->status() == GXPLQueueItem::Downloading; }, 5));

    controller->pageForItem(first);
    show(controller->photoLibraryAlbumView());
    // Only the album being downloaded shows the bar.
    const GXPLQueueItem::AlbumInfoPtr current = task->albumInfo();
    ASSERT_TRUE(current);
    // No album row has been selected. The pause still reaches the queue item of the channel whose
    // album page is shown.
    controller->pausePLChannelDownload();
    EXPECT_EQ(task->status(), GXPLQueueItem::PauseRequested);
    ScriptedSource::shared()->openGate();
    // The request turns into Paused only after the gate opens and the download moves on, which
    // takes virtual time.
    ASSERT_TRUE(world.advanceUntil([&] { return task->status() == GXPLQueueItem::Paused; }, 30));
    // The paused download is stopped as the last step, which lets the queue empty before the
    // fixture is torn down.
    controller->stopPLChannelDownload();
    EXPECT_TRUE(waitForEmptyQueue());
}

// Goes through the conditions one at a time: no selection, no Ctrl, a refused question and at last
// a confirmed one. Only the last may change the store, the index file or the table.
TEST_F(GalleryPages, CtrlDeleteRemovesTheSelectedChannelsAfterTheQuestion)
{
    controller->pageForItem(photoLibraryRoot());
    show(controller->photoLibraryChannelView());
    GXPhotoLibraryTableView* table = channelTable();
    const QString index = library->photoLibraryPath() + "/channels.xml";
    // Shows that the index names the channel beforehand, which gives the later check for its
    // absence a meaning.
    ASSERT_TRUE(fileText(index).contains(first->uuid()));

    QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier); // no selection
    EXPECT_TRUE(alerts->shown().empty());
    click(table, frameOf(table, 0).center().toPoint() + QPoint(200, 0));
    QTest::keyClick(table, Qt::Key_Delete); // without Ctrl
    EXPECT_TRUE(alerts->shown().empty());
    QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier); // asked; the default button keeps it
    EXPECT_EQ(alerts->shown().size(), 1u);
    // The scripted presenter has been given no answer yet, so the question ends with its default
    // button and both channels stay.
    EXPECT_EQ(library->channels().size(), 2u);

    // The answer is set before the key is pressed, because the question is asked and answered
    // while the key is being handled.
    alerts->answer(GXAlertButton::Alternate);
    // Backspace with Ctrl works like Delete with Ctrl.
    QTest::keyClick(table, Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_EQ(library->channels().size(), 1u);
    EXPECT_EQ(library->channels()[0], second);
    // Removal reaches the disk too: both the channel's folder and its entry in the index are gone.
    EXPECT_FALSE(QFileInfo::exists(first->folderPath()));
    EXPECT_FALSE(fileText(index).contains(first->uuid()));
    EXPECT_EQ(controller->channelModel()->rowCount(), 1);
    // The remaining channel moves up to row 0. With the selection cleared, pressing the keys again
    // would not remove it by accident.
    EXPECT_FALSE(table->selectionModel()->hasSelection());
}

TEST_F(GalleryPages, RemovingAlbumsRewritesTheChannelsIndexAndReloadsTheSidebar)
{
    FakeSidebar sidebar;
    // The controller gets a plain pointer to this local object, so the sidebar has to live as long
    // as the calls below that report to it.
    controller->setSidebar(&sidebar);
    controller->pageForItem(first);
    show(controller->photoLibraryAlbumView());
    GXPhotoLibraryTableView* table = albumTable();
    // The pointer is copied before the removal, because index 1 no longer exists in the album list
    // afterwards while the uuid is still needed.
    const GXPLAlbum::Ptr beach = first->albums()[1];
    click(table, frameOf(table, 1).center().toPoint() + QPoint(200, 0));
    alerts->answer(GXAlertButton::Alternate);
    // Works on the rows selected in the table of the page shown, here the single row of Beach.
    controller->removePhotoLibraryTableItem();
    ASSERT_EQ(first->albums().size(), 1u);
    EXPECT_FALSE(fileText(first->folderPath() + "/albums.xml").contains(beach->uuid()));
    // One removal causes exactly one reload.
    EXPECT_EQ(sidebar.reloads, 1);
    EXPECT_EQ(controller->albumModel()->rowCount(), 1);
}

// Covers the three places a right click can land: on an unselected row, on a row of a larger
// selection and below the rows. The selection is settled before the menu opens, and the visible
// items depend on it.
TEST_F(GalleryPages, ContextMenuFollowsTheSelection)
{
    controller->pageForItem(photoLibraryRoot());
    show(controller->photoLibraryChannelView());
    GXPhotoLibraryTableView* table = channelTable();
    QMenu* menu = table->menu();
    ASSERT_TRUE(menu);

    // Outside the selection: that row alone, the single-row item shown.
    rightClick(table, frameOf(table, 1).center().toPoint());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(table->selectionModel()->isRowSelected(1));
    EXPECT_TRUE(actionTagged(menu, 0)->isVisible());
    EXPECT_FALSE(actionTagged(menu, 2)->isVisible());
    // The menu is hidden by hand so that the next visibility check can only see a menu that was
    // opened anew.
    menu->hide();

    // Both selected: the selection stays and the single-row item hides.
    click(table, frameOf(table, 0).center().toPoint() + QPoint(200, 0), Qt::ControlModifier);
    // The right click had selected row 1, and the Ctrl click adds row 0 to it.
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 2);
    rightClick(table, frameOf(table, 0).center().toPoint());
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 2);
    // With two rows selected the item tagged 0 disappears, while the one tagged 2 stays hidden as
    // it was for a single row.
    EXPECT_FALSE(actionTagged(menu, 0)->isVisible());
    EXPECT_FALSE(actionTagged(menu, 2)->isVisible());
    menu->hide();

    // Below the last row: no selection, no menu.
    rightClick(table, QPoint(100, int(frameOf(table, 1).bottom()) + 30));
    // The click on the empty area also clears the two rows that were selected until now.
    EXPECT_FALSE(table->selectionModel()->hasSelection());
    EXPECT_FALSE(menu->isVisible());
}

// Covers both routes of a double click. Without a sidebar the controller asks for the page by
// signal, and with one it passes the object to the sidebar.
TEST_F(GalleryPages, DoubleClickOpensTheRowInTheSidebarOrShowsItsPage)
{
    controller->pageForItem(photoLibraryRoot());
    show(controller->photoLibraryChannelView());
    // No sidebar has been set at this point, so the signal is the expected route.
    QSignalSpy pages(controller.get(), &GXGalleryController::pageRequested);
    QTest::mouseDClick(channelTable()->viewport(), Qt::LeftButton, {},
                       frameOf(channelTable(), 0).center().toPoint() + QPoint(200, 0));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0][0].value<QWidget*>(), controller->photoLibraryAlbumView());
    // The album model is already filled for the channel when the page is requested, so whoever
    // shows the page need not load it.
    EXPECT_EQ(controller->albumModel()->channel(), first);

    FakeSidebar sidebar;
    controller->setSidebar(&sidebar);
    show(controller->photoLibraryAlbumView());
    QTest::mouseDClick(albumTable()->viewport(), Qt::LeftButton, {},
                       frameOf(albumTable(), 1).center().toPoint() + QPoint(200, 0));
    ASSERT_EQ(sidebar.shown.size(), 1u);
    // The sidebar receives the very object from the store, not a copy or an identifier.
    EXPECT_EQ(sidebar.shown[0], first->albums()[1]);
}

TEST_F(GalleryPages, RenamingAndCheckingWriteTheIndexFiles)
{
    const GXPLAlbum::Ptr alpine = first->albums()[0];
    EXPECT_TRUE(controller->setTitle(first, QStringLiteral("Renamed channel")));
    EXPECT_TRUE(controller->setTitle(alpine, QStringLiteral("Renamed album")));
    // Each title is stored one level above its object: a channel's in the library's index, an
    // album's in the index inside its channel's folder.
    EXPECT_TRUE(fileText(library->photoLibraryPath() + "/channels.xml").contains("Renamed channel"));
    EXPECT_TRUE(fileText(first->folderPath() + "/albums.xml").contains("Renamed album"));
    // Photos cannot be renamed this way, and the false result tells the caller that nothing was
    // changed.
    EXPECT_FALSE(controller->setTitle(alpine->photos()[0], QStringLiteral("a photo")));

    FakeSidebar sidebar;
    controller->setSidebar(&sidebar);
    controller->pageForItem(first);
    // Renaming does not change a title itself. It starts editing in the sidebar, for the item last
    // given to pageForItem.
    controller->renamePLItems();
    EXPECT_EQ(sidebar.edits, 1);
    controller->pageForItem(photoLibraryRoot());
    controller->renamePLItems();
    EXPECT_EQ(sidebar.edits, 1) << "the root is not renamed";

    show(controller->photoLibraryChannelView());
    click(channelTable(), frameOf(channelTable(), 1).center().toPoint() + QPoint(200, 0));
    // A downloaded channel starts out checked, so the single call below has to turn the mark off.
    ASSERT_TRUE(second->checked());
    controller->checkPLChannel();
    EXPECT_FALSE(second->checked());
    // The new state is written at once, with N standing for unchecked.
    EXPECT_TRUE(fileText(library->photoLibraryPath() + "/channels.xml").contains("checked=\"N\""));
}

// The row above is worked out from the row selected in the sidebar: with 4 selected, row 4 - 1 = 3
// is selected after the removal.
TEST_F(GalleryPages, RemovingFromTheSidebarSelectsTheRowAbove)
{
    FakeSidebar sidebar;
    sidebar.row = 4;
    controller->setSidebar(&sidebar);
    // Makes the second channel the current item. The removal below acts on that item and not on
    // rows selected in a table.
    controller->pageForItem(second);
    alerts->answer(GXAlertButton::Alternate);
    controller->removePhotoLibraryItem(false);
    EXPECT_EQ(library->channels().size(), 1u);
    EXPECT_EQ(sidebar.selected, std::vector<int>{3});
}

TEST_F(GalleryPages, PhotoBrowserReadsThumbnailsOffTheMainThreadAndOffersItsMenu)
{
    const GXPLAlbum::Ptr alpine = first->albums()[0];
    controller->pageForItem(alpine);
    show(controller->photoLibraryPhotoView());
    GXPLImageBrowserView* browser = controller->imageBrowserView();
    EXPECT_EQ(browser->palette().color(QPalette::Base), QColor(221, 221, 224));
    GXPLPhotoModel* model = controller->photoModel();
    // Without clearing, a thumbnail could already be in the cache and the first request below
    // would not come back empty.
    model->thumbnails().clear(); // drawing the page asked already
    QSignalSpy redrawn(model, &QAbstractItemModel::dataChanged);
    // The first request returns nothing and starts a read in the background, so drawing is not
    // held up by the file.
    EXPECT_FALSE(model->index(0, 0).data(Qt::DecorationRole).isValid()) << "asked for, not read yet";
    model->thumbnails().waitForDone();
    // The end of the read reaches the model through the event loop, so waiting for the readers
    // alone would not give the redraw signal.
    QCoreApplication::processEvents();
    EXPECT_GE(redrawn.size(), 1) << "a read thumbnail redraws its item";
    const QImage thumbnail = model->index(0, 0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(thumbnail.size(), QSize(48, 32)) << "small photos are not enlarged";

    // Two selected: the menu without its play item; the background: nothing.
    browser->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select);
    browser->selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select);
    rightClick(browser, browser->visualRect(model->index(2, 0)).center());
    QMenu* menu = controller->imageBrowserViewItemMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->actions()[0]->isVisible());
    menu->hide();
    // The three small thumbnails do not reach the bottom right corner, so five pixels in from it
    // is background.
    rightClick(browser, QPoint(browser->viewport()->width() - 5, browser->viewport()->height() - 5));
    EXPECT_FALSE(menu->isVisible());

    // Remove from the menu: both photos go, photos.xml follows.
    const GXPLPhoto::Ptr kept = alpine->photos()[1];
    const GXPLPhoto::Ptr gone = alpine->photos()[2];
    alerts->answer(GXAlertButton::Alternate);
    // The right click on the background left the selection as it was, and the removal depends on
    // that. Triggering the action works although the menu is hidden.
    menu->actions()[1]->trigger();
    ASSERT_EQ(alpine->photos().size(), 1u);
    EXPECT_EQ(alpine->photos()[0], kept);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(gone->path()));
    EXPECT_FALSE(fileText(alpine->folderPath() + "/photos.xml").contains(gone->uuid()));

    // A double click plays the photo.
    QTest::mouseDClick(browser->viewport(), Qt::LeftButton, {}, browser->visualRect(model->index(0, 0)).center());
    ASSERT_TRUE(world.advanceUntil([&] { return playback->engine().currentAlbum() != nullptr; }, 30));
    EXPECT_TRUE(controller->albumCell()->isPlaying(alpine));

    controller->photoLibraryPhotoView()->ui.zoomSlider->setValue(150);
    // The slider counts in percent, so 150 becomes a zoom of 1.5.
    EXPECT_DOUBLE_EQ(browser->zoomValue(), 1.5);
}

// Checks the order of reading without relying on timing: the single reader is blocked until all
// the requests are in.
TEST(GalleryThumbnails, OneTurnsRequestsAreReadInTheirOrderAndALaterTurnsAheadOfThem)
{
    // One reader, held on the first read while the rest queue up.
    QSemaphore holding, release;
    // The read function runs on the reader's thread and uses the semaphores by reference. They are
    // declared before the cache so that they outlive it.
    GXPLThumbnailCache cache(nullptr, 96ll << 20, 1, [&](const QString& path) {
        if (path == QLatin1String("a")) {
            // Tells the test that the reader is busy with a, then blocks until the test lets it
            // go.
            holding.release();
            release.acquire();
        }
        return QImage(4, 4, QImage::Format_RGB32);
    });
    QStringList ready;
    QObject::connect(&cache, &GXPLThumbnailCache::thumbnailReady, [&](const QString& uuid) { ready << uuid; });
    cache.thumbnail("a", "a");
    // Requests made before the reader has taken a could be sorted in with it. The time limit turns
    // a reader that does not start into a failure instead of a hang.
    ASSERT_TRUE(holding.tryAcquire(1, 10000));
    for (const char* item : {"b", "c", "d"}) // one drawing, top left first
        cache.thumbnail(item, item);
    // Running the event loop ends the turn, which makes b, c and d one group and e and f the next.
    QCoreApplication::processEvents();
    for (const char* item : {"e", "f"}) // the next, after a scroll
        cache.thumbnail(item, item);
    release.release();
    cache.waitForDone();
    // Results still waiting in the event loop are delivered before the order is compared.
    QCoreApplication::processEvents();
    // While a was being read, b, c, d and then e, f were queued. The later group goes first, and
    // within each group the order of the requests is kept.
    EXPECT_EQ(ready, QStringList({"a", "e", "f", "b", "c", "d"}));
}

TEST_F(GalleryPages, ChannelListRequestsBuildOneDownloadRequest)
{
    ScriptedSource::shared()->setAlbum("C", "Cliffs", pictures("c", 1));
    GXChannel::Ptr third = world.addOnlineChannel(QStringLiteral("Third"));
    // The album list is loaded up front because the requests below name single albums of it.
    third->loadAlbumsAndWaitUntilDone(true);
    const auto albums = third->albums();
    ASSERT_EQ(albums.size(), 3u);
    // A channel row and one of its albums selected together: only that album.
    controller->download({{third, nullptr}, {third, albums[2]}});
    ASSERT_TRUE(waitForEmptyQueue());
    // The gallery channel carries the uuid of its online channel, which is how the two are
    // matched.
    const GXPLChannel::Ptr gallery = library->findChannelByUUID(third->uuid());
    ASSERT_TRUE(gallery);
    ASSERT_EQ(gallery->albums().size(), 1u);
    EXPECT_EQ(gallery->albums()[0]->albumID(), "C");

    // The action cell's button on an album row.
    controller->downloadItem({third, albums[0]});
    ASSERT_TRUE(waitForEmptyQueue());
    // The second request adds to the gallery channel that already exists: C from the first one and
    // now A, which makes two.
    EXPECT_EQ(gallery->albums().size(), 2u);
}

TEST_F(GalleryPages, DropsOfChannelsAreDecodedStrictly)
{
    // This channel is online but not in the gallery, so a drop that is accepted shows up as a new
    // gallery channel.
    GXChannel::Ptr third = world.addOnlineChannel(QStringLiteral("Third"));
    const QString uuid = third->uuid();
    const QString type = QString::fromLatin1(GXPlaylistPboard::kType);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool accepted;
    };
    // Each refused case breaks the format one level deeper: the encoding, the root, the key, the
    // album list and then the single ID. The last case is well formed and is the only one that may
    // start a download.
    const std::vector<Case> cases = {
        {"not a property list", QByteArray("hello"), false},
        {"an XML property list", QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>"), false},
        {"an array root", pw::toBinaryPropertyList(pw::Value(pw::Array{QStringLiteral("x")})), false},
        {"a key that is no UUID", pw::toBinaryPropertyList(pw::Value(pw::Dictionary{{"../../etc", pw::Array{}}})), false},
        {"albums that are no list", pw::toBinaryPropertyList(pw::Value(pw::Dictionary{{uuid, QStringLiteral("A")}})), false},
        {"an album ID that is no string", pw::toBinaryPropertyList(pw::Value(pw::Dictionary{{uuid, pw::Array{1}}})), false},
        {"an empty album ID", pw::toBinaryPropertyList(pw::Value(pw::Dictionary{{uuid, pw::Array{QString()}}})), false},
        {"one album of a channel", GXPlaylistPboard::encode({{uuid, {QStringLiteral("B")}}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData data;
        data.setData(type, c.bytes);
        // Accepting is not only a check: an accepted drop also requests the download that is
        // waited for below.
        EXPECT_EQ(controller->acceptDrop(&data), c.accepted);
    }
    QMimeData other;
    // A valid uuid offered as plain text is still refused, since only the pasteboard type counts.
    other.setText(uuid);
    EXPECT_FALSE(controller->acceptDrop(&other));

    ASSERT_TRUE(waitForEmptyQueue());
    const GXPLChannel::Ptr gallery = library->findChannelByUUID(uuid);
    ASSERT_TRUE(gallery);
    // A single album, B, shows that the refused drops requested nothing, although one of them
    // named this channel together with A.
    ASSERT_EQ(gallery->albums().size(), 1u);
    EXPECT_EQ(gallery->albums()[0]->albumID(), "B");
    EXPECT_EQ(library->channels().size(), 3u);
}

TEST_F(GalleryPages, RowCellsShowTheSourceNameOnlyWhileTheOnlineChannelExists)
{
    // The text joins the name of the source and the title of the online channel.
    EXPECT_EQ(controller->channelCell()->sourceName(first), "Scripted: First");
    // Removes only the online channel. The gallery channel of the same uuid stays and now has no
    // counterpart.
    world.channels().removeChannels({world.channels().findChannelByChannelUUID(first->uuid())});
    EXPECT_TRUE(controller->channelCell()->sourceName(first).isNull());
}

TEST_F(GalleryPages, TheSidebarsGalleryMenuActsOnTheSelectedSidebarItem)
{
    QMenu menu;
    int moves = 0;
    controller->fillGalleryMenu(&menu, [&] { ++moves; });
    const QList<QAction*> items = menu.actions();
    // The items are addressed by position from here on, so adding or moving an entry in the menu
    // means changing the indices below.
    ASSERT_EQ(items.size(), 8);

    controller->pageForItem(photoLibraryRoot());
    items[1]->trigger(); // show in folder
    EXPECT_EQ(openedFolders, QStringList{library->photoLibraryPath()});
    // This item runs the callback given to fillGalleryMenu, so its effect is left to the owner of
    // the menu.
    items[5]->trigger();
    EXPECT_EQ(moves, 1);

    // The same menu follows the new item without being filled again: the folder opened next is the
    // album's, not the library's.
    controller->pageForItem(first->albums()[1]);
    items[1]->trigger();
    EXPECT_EQ(openedFolders.last(), first->albums()[1]->folderPath());
    // Taken just before the update, so that only a list call made by the update can raise it.
    const int listed = ScriptedSource::shared()->listCalls();
    items[4]->trigger(); // update the album
    ASSERT_TRUE(waitForEmptyQueue());
    EXPECT_GT(ScriptedSource::shared()->listCalls(), listed);
    items[0]->trigger(); // play it
    ASSERT_TRUE(world.advanceUntil([&] { return playback->engine().currentAlbum() != nullptr; }, 30));
    EXPECT_TRUE(controller->albumCell()->isPlaying(first->albums()[1]));
}
