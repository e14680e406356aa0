/*
 * Runs the gallery's channel, album and photo pages. pageForItem() takes the sidebar's item, keeps
 * it in m_item, notes the matching page in m_page and fills that page's model; the other methods
 * read these two to decide what they act on. Row buttons and table menus work on the selected rows
 * of the table shown, sidebar actions on m_item, and the photo menu on the browser's selection.
 * The work itself goes to the gallery service. Updates, removals, renames, check marks and
 * download requests first ask refusedWhileMoving() and stop if it returns true.
 */
#include "ui/gallery/GXGalleryController.h"

#include "ui/common/GXLocalized.h"
#include "ui/gallery/GXPLAlbumItemCell.h"
#include "ui/gallery/GXPLAlbumPage.h"
#include "ui/gallery/GXPLChannelItemCell.h"
#include "ui/gallery/GXPLChannelPage.h"
#include "ui/gallery/GXPLImageBrowserView.h"
#include "ui/gallery/GXPLPhotoModel.h"
#include "ui/gallery/GXPLPhotoPage.h"
#include "ui/gallery/GXPLTableModel.h"
#include "ui/gallery/GXPhotoLibraryTableView.h"
#include "ui/gallery/GXPlaylistPboard.h"
#include "ui/lists/GXEmptyListHint.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"
#include "platform/Value.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QSlider>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

// Widths of the columns after "indicator" (the last one stretches).
constexpr int kColumnWidths[] = {24, 76, 300, 60, 200};

// A menu action with the number that makeTableMenu() stores as the action's data.
struct MenuItem {
    QAction* action;
    int tag;
};

} // namespace

GXGalleryController::GXGalleryController(const GXHostServices& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    // Kept as a replaceable function; openFolder() is the one place that calls it.
    m_openFolder = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    const GXPLCell::Context context{services.gallery, services.playback};

    // The pages come first, because the table and browser getters used below read their widgets
    // from them.
    m_channelPage = new GXPLChannelPage();
    m_albumPage = new GXPLAlbumPage();
    m_photoPage = new GXPLPhotoPage();

    m_channelModel = new GXPLTableModel(GXPLTableModel::Kind::Channels, services.gallery, this);
    m_albumModel = new GXPLTableModel(GXPLTableModel::Kind::Albums, services.gallery, this);
    m_channelCell = new GXPLChannelItemCell(context, this);
    m_albumCell = new GXPLAlbumItemCell(context, this);
    setUpTable(photoLibraryChannelTableView(), m_channelModel, m_channelCell);
    setUpTable(photoLibraryAlbumTableView(), m_albumModel, m_albumCell);
    new GXEmptyListHint(photoLibraryChannelTableView(), [] { return GXLocalized::text("MyGalleryIsEmptyHint"); });
    wireCell(m_channelCell);
    wireCell(m_albumCell);
    makeTableMenu(m_channelPage, true);
    makeTableMenu(m_albumPage, false);

    // The photo browser.
    m_photoModel = new GXPLPhotoModel(this);
    GXPLImageBrowserView* browser = imageBrowserView();
    browser->setModel(m_photoModel);
    Ui::GXPLPhotoPage& photoUi = m_photoPage->ui;
    photoUi.actionPlayPhoto->setText(GXLocalized::text("Play"));
    photoUi.actionRemovePhoto->setText(GXLocalized::text("Remove"));
    m_photoMenu = new QMenu(m_photoPage);
    // Has to stay the first action: the right-click handler below shows or hides the play item
    // through actions().first().
    m_photoMenu->addAction(photoUi.actionPlayPhoto);
    m_photoMenu->addAction(photoUi.actionRemovePhoto);
    // True makes the action work on the photos selected in the browser; false, used by the gallery
    // menu, means the sidebar's item.
    connect(photoUi.actionPlayPhoto, &QAction::triggered, this, [this] { playPhotoLibrary(true); });
    connect(photoUi.actionRemovePhoto, &QAction::triggered, this, [this] { removePhotoLibraryItem(true); });
    // Double-clicking plays the photo under the index, which need not be the whole selection. The
    // album test keeps clicks without effect once the item is no longer an album.
    connect(browser, &GXPLImageBrowserView::cellWasDoubleClicked, this, [this](int index) {
        if (const GXPLPhoto::Ptr photo = m_photoModel->photoAt(index); photo && itemAlbum())
            m_services.gallery->playPhotoLibraryItem(photo);
    });
    connect(browser, &GXPLImageBrowserView::cellWasRightClicked, this, [this](int, const QPoint& where) {
        if (!itemAlbum())
            return;
        // The play item is for one photo only.
        m_photoMenu->actions().first()->setVisible(imageBrowserView()->selectionIndexes().size() == 1);
        m_photoMenu->popup(where);
    });
    connect(photoUi.zoomSlider, &QSlider::valueChanged, this,
            [this](int value) { setImageBrowserViewZoomValue(double(value)); });
}

GXGalleryController::~GXGalleryController()
{
    // Pages the main window has not taken go with the controller.
    delete m_channelPage.data();
    delete m_albumPage.data();
    delete m_photoPage.data();
}

// Gives both tables the same look and behaviour; only the model and the cell for column 0 differ.
void GXGalleryController::setUpTable(GXPhotoLibraryTableView* table, GXPLTableModel* model, QStyledItemDelegate* cell)
{
    model->setTableView(table);
    table->setModel(model);
    table->setSpanDataSource(model);
    table->setItemDelegateForColumn(0, cell);
    table->setIntercellSpacing(QSize(0, 0));
    table->setDefaultRowHeight(kRowHeight);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionsMovable(false);
    // One width is read for each model column, so kColumnWidths needs at least as many entries as
    // the model has columns.
    for (int column = 0; column < model->columnCount(); ++column)
        table->setColumnWidth(column, kColumnWidths[column]);
    // The sender is passed on because both tables share the handler, which uses it to choose the
    // model.
    table->setDoubleAction([this](GXCellSpanableTableView* sender) { openPhotoLibraryItem(sender); });
    table->setDidKeyDown([this](GXPhotoLibraryTableView* sender, QKeyEvent* event) {
        return tableViewDidKeyDown(sender, event);
    });
}

// The targets take no row or object, so each handler finds its object through the table's
// selection at the time of the click.
void GXGalleryController::wireCell(GXPLCell* cell)
{
    cell->setPlayButtonTarget([this] { playPhotoLibraryTableItem(); });
    cell->setGotoButtonTarget([this] { gotoPLFolder(); });
    cell->setDownloadButtonTarget([this] { updatePhotoLibrary(); });
    cell->setPauseButtonTarget([this] { pausePLChannelDownload(); });
    cell->setStopButtonTarget([this] { stopPLChannelDownload(); });
}

// Builds the context menu of one table page from the actions in its form. The flag must match the
// page's type: the cast to the other type gives null, and the flag decides which pointer is used.
QMenu* GXGalleryController::makeTableMenu(QWidget* page, bool channels)
{
    auto* channelPage = qobject_cast<GXPLChannelPage*>(page);
    auto* albumPage = qobject_cast<GXPLAlbumPage*>(page);
    QAction* open = channels ? channelPage->ui.actionOpen : albumPage->ui.actionOpen;
    QAction* play = channels ? channelPage->ui.actionPlay : albumPage->ui.actionPlay;
    QAction* check = channels ? channelPage->ui.actionCheck : albumPage->ui.actionCheck;
    QAction* update = channels ? channelPage->ui.actionUpdate : albumPage->ui.actionUpdate;
    QAction* folder = channels ? channelPage->ui.actionGotoFolder : albumPage->ui.actionGotoFolder;
    QAction* remove = channels ? channelPage->ui.actionRemove : albumPage->ui.actionRemove;
    GXPhotoLibraryTableView* table = channels ? photoLibraryChannelTableView() : photoLibraryAlbumTableView();

    auto* menu = new QMenu(page);
    for (const MenuItem& item : {MenuItem{open, 0}, MenuItem{play, 1}, MenuItem{check, 2}, MenuItem{update, 3},
                                 MenuItem{folder, 4}, MenuItem{remove, 5}}) {
        // The text set in the form is the lookup key and is replaced by its translation, so this
        // must run just once for an action.
        item.action->setText(GXLocalized::text(item.action->text()));
        item.action->setData(item.tag);
        menu->addAction(item.action);
    }
    // Bound to this page's own table, whereas the play, update, folder and remove handlers look up
    // the table shown when they run.
    connect(open, &QAction::triggered, this, [this, table] { openPhotoLibraryItem(table); });
    connect(play, &QAction::triggered, this, &GXGalleryController::playPhotoLibraryTableItem);
    // Each page needs its own handler, since channel marks are saved by the gallery and album
    // marks by the album's channel.
    connect(check, &QAction::triggered, this, channels ? &GXGalleryController::checkPLChannel
                                                       : &GXGalleryController::checkPLAlbum);
    connect(update, &QAction::triggered, this, &GXGalleryController::updatePhotoLibrary);
    connect(folder, &QAction::triggered, this, &GXGalleryController::gotoPLFolder);
    connect(remove, &QAction::triggered, this, &GXGalleryController::removePhotoLibraryTableItem);
    table->setMenu(menu);
    return menu;
}

// --- pages ------------------------------------------------------------------

GXPLChannelPage* GXGalleryController::photoLibraryChannelView() const
{
    return m_channelPage;
}

GXPLAlbumPage* GXGalleryController::photoLibraryAlbumView() const
{
    return m_albumPage;
}

GXPLPhotoPage* GXGalleryController::photoLibraryPhotoView() const
{
    return m_photoPage;
}

// Null when there is no channel page; selectedRows() and selectedRow() accept that and report no
// selection.
GXPhotoLibraryTableView* GXGalleryController::photoLibraryChannelTableView() const
{
    return m_channelPage ? m_channelPage->ui.photoLibraryChannelTableView : nullptr;
}

GXPhotoLibraryTableView* GXGalleryController::photoLibraryAlbumTableView() const
{
    return m_albumPage ? m_albumPage->ui.photoLibraryAlbumTableView : nullptr;
}

GXPLImageBrowserView* GXGalleryController::imageBrowserView() const
{
    return m_photoPage ? m_photoPage->ui.imageBrowserView : nullptr;
}

// The root is a record whose "tag" is "PhotoLibrary". The pointer form of any_cast gives null for
// any other content instead of throwing, so channels, albums and an empty item are simply not the
// root.
bool GXGalleryController::isPhotoLibraryRoot(const std::any& item)
{
    const auto* record = std::any_cast<pw::Value>(&item);
    const std::optional<QString> tag = record ? record->stringForKey(QStringLiteral("tag")) : std::nullopt;
    return tag && *tag == QLatin1String("PhotoLibrary");
}

// Makes the item current and returns the page to show for it, or null when it is not a gallery
// item. The item is stored first because itemChannel() and itemAlbum() read m_item.
QWidget* GXGalleryController::pageForItem(const std::any& item)
{
    m_item = item;
    if (isPhotoLibraryRoot(item)) {
        m_page = Page::Channels;
        m_channelModel->reload();
        return m_channelPage;
    }
    if (const GXPLChannel::Ptr channel = itemChannel()) {
        m_page = Page::Albums;
        // Compared before setChannel() replaces the old channel. Rows selected for another channel
        // would point at unrelated albums, while coming back to the same channel keeps the
        // selection.
        if (channel != m_albumModel->channel())
            photoLibraryAlbumTableView()->clearSelection();
        m_albumModel->setChannel(channel);
        return m_albumPage;
    }
    if (const GXPLAlbum::Ptr album = itemAlbum()) {
        m_page = Page::Photos;
        m_photoModel->setAlbum(album);
        return m_photoPage;
    }
    // Reached for an empty item, a foreign one, or one that holds a null channel or album. Both
    // models let go of what they showed.
    m_page = Page::None;
    m_albumModel->setChannel(nullptr);
    m_photoModel->setAlbum(nullptr);
    return nullptr;
}

// any_cast matches the stored type exactly, so the item must hold a GXPLChannel::Ptr; a channel
// stored as a pointer to GXPLObject would not be found.
GXPLChannel::Ptr GXGalleryController::itemChannel() const
{
    const auto* channel = std::any_cast<GXPLChannel::Ptr>(&m_item);
    return channel ? *channel : nullptr;
}

GXPLAlbum::Ptr GXGalleryController::itemAlbum() const
{
    const auto* album = std::any_cast<GXPLAlbum::Ptr>(&m_item);
    return album ? *album : nullptr;
}

// Null on the photo page and when no gallery page is current, which is how the table actions know
// to do nothing.
GXPhotoLibraryTableView* GXGalleryController::tableShown() const
{
    switch (m_page) {
    case Page::Channels:
        return photoLibraryChannelTableView();
    case Page::Albums:
        return photoLibraryAlbumTableView();
    default:
        return nullptr;
    }
}

// Row numbers in ascending order, since the selection model promises no order. A null table gives
// an empty list, so callers can pass tableShown() without testing it.
std::vector<int> GXGalleryController::selectedRows(const GXPhotoLibraryTableView* table) const
{
    std::vector<int> rows;
    if (table && table->selectionModel())
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Returns pointers of its own, so the list stays valid while the caller removes channels from the
// gallery. Rows for which the model has no channel are left out.
std::vector<GXPLChannel::Ptr> GXGalleryController::selectedChannels() const
{
    std::vector<GXPLChannel::Ptr> channels;
    for (int row : selectedRows(photoLibraryChannelTableView()))
        if (GXPLChannel::Ptr channel = m_channelModel->channelAtRow(row))
            channels.push_back(std::move(channel));
    return channels;
}

std::vector<GXPLAlbum::Ptr> GXGalleryController::selectedAlbums() const
{
    std::vector<GXPLAlbum::Ptr> albums;
    for (int row : selectedRows(photoLibraryAlbumTableView()))
        if (GXPLAlbum::Ptr album = m_albumModel->albumAtRow(row))
            albums.push_back(std::move(album));
    return albums;
}

int GXGalleryController::selectedRow(const GXPhotoLibraryTableView* table) const
{
    // The row selected last.
    if (!table || !table->selectionModel() || !table->selectionModel()->hasSelection())
        return -1;
    // The current row can be one that is not selected, for example after a Ctrl-click took it out
    // of the selection, hence the second test.
    const QModelIndex current = table->selectionModel()->currentIndex();
    if (current.isValid() && table->selectionModel()->isRowSelected(current.row()))
        return current.row();
    // Falls back to the lowest row on screen: with rows 2, 5 and 7 selected and row 4 current, the
    // result is 7.
    return selectedRows(table).back();
}

// The one object that play and show-in-folder act on, even when several rows are selected. Callers
// must expect null.
std::shared_ptr<GXPLObject> GXGalleryController::selectedObject() const
{
    const GXPhotoLibraryTableView* table = tableShown();
    if (!table)
        return nullptr;
    const int row = selectedRow(table);
    return m_page == Page::Channels ? m_channelModel->objectAtRow(row) : m_albumModel->objectAtRow(row);
}

// False for an empty path or when no opener is set; otherwise the opener's own answer.
bool GXGalleryController::openFolder(const QString& path)
{
    if (path.isEmpty() || !m_openFolder)
        return false;
    return m_openFolder(path);
}

// Returns true, after telling the user, while the gallery is being moved; the caller must then
// leave everything unchanged. It shows a panel itself, so ask once for each action and, where
// possible, after the checks that need no message.
bool GXGalleryController::refusedWhileMoving() const
{
    if (!m_services.gallery || !m_services.gallery->isMoving())
        return false;
    GXRunAlertPanel(GXLocalized::applicationBundle(), QStringLiteral("MyGalleryIsMoving"),
                    QStringLiteral("PlzWaitUntilMyGalleryHasBeenMoved"), QStringLiteral("Ok"), std::nullopt,
                    std::nullopt);
    return true;
}

// True only for the result 0, which is taken as the second button, Remove. The order of the
// buttons and this comparison belong together: changing one alone could make Cancel delete.
bool GXGalleryController::confirmRemoval() const
{
    // The safe button is the default one.
    return GXRunAlertPanel(GXLocalized::applicationBundle(), QStringLiteral("RemoveFromMyGallery"),
                           QStringLiteral("ThisActionWillDeleteTheSelectedItemsFromMyGallery"),
                           QStringLiteral("Cancel"), QStringLiteral("Remove"), std::nullopt) == 0;
}

// With a sidebar, the selection is moved there and no page is requested here. Without one, the
// page is worked out directly and announced through pageRequested().
void GXGalleryController::showObject(const std::shared_ptr<GXPLObject>& object)
{
    if (m_sidebar) {
        m_sidebar->selectGalleryObject(object);
        return;
    }
    // The object is stored under its concrete pointer type, because itemChannel() and itemAlbum()
    // look for exactly that. Anything else leaves the item empty and requests a null page.
    std::any item;
    if (auto channel = std::dynamic_pointer_cast<GXPLChannel>(object))
        item = channel;
    else if (auto album = std::dynamic_pointer_cast<GXPLAlbum>(object))
        item = album;
    emit pageRequested(pageForItem(item));
}

// --- row-cell buttons -------------------------------------------------------

void GXGalleryController::playPhotoLibraryTableItem()
{
    if (const std::shared_ptr<GXPLObject> object = selectedObject())
        m_services.gallery->playPhotoLibraryItem(object);
}

// Opens the folder of the selected row; gotoPLFolders() does the same for the sidebar's item.
void GXGalleryController::gotoPLFolder()
{
    const std::shared_ptr<GXPLObject> object = selectedObject();
    if (const auto channel = std::dynamic_pointer_cast<GXPLChannel>(object))
        openFolder(channel->path());
    else if (const auto album = std::dynamic_pointer_cast<GXPLAlbum>(object))
        openFolder(album->path());
}

// Updates all selected rows, not just the one selected last.
void GXGalleryController::updatePhotoLibrary()
{
    const GXPhotoLibraryTableView* table = tableShown();
    if (!table || refusedWhileMoving())
        return;
    if (m_page == Page::Channels) {
        const GXPhotoLibraryManager::Channels channels = selectedChannels();
        if (!channels.empty())
            m_services.gallery->updateChannels(channels);
        return;
    }
    // On the album page the channel is the sidebar's item, and the selected albums are handed over
    // together with it.
    const GXPLChannel::Ptr channel = itemChannel();
    const std::vector<GXPLAlbum::Ptr> albums = selectedAlbums();
    if (channel && !albums.empty())
        m_services.gallery->updateAlbums(albums, channel);
}

// Finds the channel whose download the pause and stop buttons control. On the album page the
// selected row plays no part, so pausing from one album pauses its whole channel.
GXPLChannel::Ptr GXGalleryController::downloadingChannel() const
{
    if (m_page == Page::Channels)
        return m_channelModel->channelAtRow(selectedRow(photoLibraryChannelTableView()));
    if (m_page == Page::Albums)
        return itemChannel(); // the whole channel's download
    return nullptr;
}

void GXGalleryController::pausePLChannelDownload()
{
    if (const GXPLChannel::Ptr channel = downloadingChannel())
        m_services.gallery->pauseQueueItemDownload(channel);
    // Runs with or without a channel, so the row shows the present state after each press.
    reloadPLTables();
}

void GXGalleryController::stopPLChannelDownload()
{
    if (const GXPLChannel::Ptr channel = downloadingChannel())
        m_services.gallery->stopQueueItemDownload(channel);
    reloadPLTables();
}

// --- table actions ----------------------------------------------------------

void GXGalleryController::openPhotoLibraryItem(GXCellSpanableTableView* sender)
{
    // The sender decides which model is asked. The album table counts only while its page is
    // current; an unknown sender or a row without an object opens nothing.
    std::shared_ptr<GXPLObject> object;
    if (sender && sender == photoLibraryChannelTableView())
        object = m_channelModel->objectAtRow(selectedRow(photoLibraryChannelTableView()));
    else if (sender && sender == photoLibraryAlbumTableView() && m_page == Page::Albums)
        object = m_albumModel->objectAtRow(selectedRow(photoLibraryAlbumTableView()));
    if (object)
        showObject(object);
}

void GXGalleryController::removePhotoLibraryTableItem()
{
    GXPhotoLibraryTableView* table = tableShown();
    const std::vector<int> rows = selectedRows(table);
    // The order matters: nothing selected ends quietly, a move in progress shows its message, and
    // the question comes only when a removal can follow.
    if (rows.empty() || refusedWhileMoving() || !confirmRemoval())
        return;
    GXPhotoLibraryManager& library = *m_services.gallery;
    if (m_page == Page::Channels) {
        // The list is built once before the loop, so removing a channel cannot disturb the rows
        // still to be handled.
        for (const GXPLChannel::Ptr& channel : selectedChannels())
            library.removeChannel(channel);
        m_channelModel->reload();
        table->clearSelection();
        return;
    }
    for (const GXPLAlbum::Ptr& album : selectedAlbums())
        library.removeAlbum(album);
    if (m_sidebar)
        m_sidebar->reloadSidebar();
    m_albumModel->reload();
    table->clearSelection();
}

void GXGalleryController::checkPLChannel()
{
    if (m_page != Page::Channels || refusedWhileMoving())
        return;
    // Flips the mark of one row, the one selected last, and saves at once.
    if (const GXPLChannel::Ptr channel = m_channelModel->channelAtRow(selectedRow(photoLibraryChannelTableView()))) {
        channel->setChecked(!channel->checked());
        m_services.gallery->saveChannels();
    }
}

void GXGalleryController::checkPLAlbum()
{
    if (m_page != Page::Albums || refusedWhileMoving())
        return;
    if (const GXPLAlbum::Ptr album = m_albumModel->albumAtRow(selectedRow(photoLibraryAlbumTableView()))) {
        album->setChecked(!album->checked());
        // Album marks are stored with the channel that owns the album, so that channel does the
        // saving.
        if (const GXPLChannel::Ptr channel = album->channel())
            channel->saveAlbums();
    }
}

// Takes Ctrl with Backspace or Delete, and only for the table shown with rows selected; plain
// Delete does nothing here. The result is also true when the user then cancels the removal, since
// the key has been used.
bool GXGalleryController::tableViewDidKeyDown(GXPhotoLibraryTableView* table, QKeyEvent* event)
{
    const bool removeKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (!removeKey || !(event->modifiers() & Qt::ControlModifier) || table != tableShown() ||
        selectedRows(table).empty())
        return false;
    removePhotoLibraryTableItem();
    return true;
}

// --- sidebar-item actions ---------------------------------------------------

void GXGalleryController::renamePLItems()
{
    // Only opens the sidebar's editor; setTitle() is what stores a title. The moving test stands
    // last, so its message appears only when there is something to rename.
    if ((itemChannel() || itemAlbum()) && m_sidebar && !refusedWhileMoving())
        m_sidebar->editSelectedRow();
}

// Renames a channel or album and saves it straight away, the channel through the gallery and the
// album through its owner. Returns false, with nothing changed, for null, for other kinds of
// object and during a move.
bool GXGalleryController::setTitle(const std::shared_ptr<GXPLObject>& object, const QString& title)
{
    if (!object || refusedWhileMoving())
        return false;
    if (const auto channel = std::dynamic_pointer_cast<GXPLChannel>(object)) {
        channel->setTitle(title);
        m_services.gallery->saveChannels();
    } else if (const auto album = std::dynamic_pointer_cast<GXPLAlbum>(object)) {
        album->setTitle(title);
        if (const GXPLChannel::Ptr owner = album->channel())
            owner->saveAlbums();
    } else {
        return false;
    }
    // Shows the new title in the page that is open.
    reloadPLTables();
    return true;
}

void GXGalleryController::gotoPLFolders()
{
    if (isPhotoLibraryRoot(m_item))
        openFolder(m_services.gallery->photoLibraryPath());
    else if (const GXPLChannel::Ptr channel = itemChannel())
        openFolder(channel->path());
    else if (const GXPLAlbum::Ptr album = itemAlbum())
        openFolder(album->path());
}

// Serves both the channel and the album entry of the gallery menu; the kind of the item, not the
// entry chosen, decides what is updated.
void GXGalleryController::updatePLItems()
{
    if (!(itemChannel() || itemAlbum()) || refusedWhileMoving())
        return;
    if (const GXPLChannel::Ptr channel = itemChannel())
        m_services.gallery->updateChannels({channel});
    else if (const GXPLAlbum::Ptr album = itemAlbum())
        m_services.gallery->updateAlbums(std::vector<GXPLAlbum::Ptr>{album}, album->channel());
}

void GXGalleryController::playPhotoLibrary(bool fromPhotoMenu)
{
    GXPhotoLibraryManager& library = *m_services.gallery;
    if (fromPhotoMenu) {
        const std::vector<int> selection = imageBrowserView()->selectionIndexes();
        if (!itemAlbum() || selection.empty())
            return;
        // Plays a single photo, the first index in the selection.
        if (const GXPLPhoto::Ptr photo = m_photoModel->photoAt(selection.front()))
            library.playPhotoLibraryItem(photo);
        return;
    }
    // For the root, or any item that is neither channel nor album, null is passed to the library.
    if (const GXPLChannel::Ptr channel = itemChannel())
        library.playPhotoLibraryItem(channel);
    else if (const GXPLAlbum::Ptr album = itemAlbum())
        library.playPhotoLibraryItem(album);
    else
        library.playPhotoLibraryItem(nullptr);
}

void GXGalleryController::removePhotoLibraryItem(bool fromPhotoMenu)
{
    GXPhotoLibraryManager& library = *m_services.gallery;
    if (fromPhotoMenu) {
        const std::vector<int> selection = imageBrowserView()->selectionIndexes();
        if (!itemAlbum() || selection.empty() || refusedWhileMoving() || !confirmRemoval())
            return;
        // The indexes are positions in the model, so all photos are fetched before the first
        // removal could shift them.
        std::vector<GXPLPhoto::Ptr> photos;
        for (int index : selection)
            if (GXPLPhoto::Ptr photo = m_photoModel->photoAt(index))
                photos.push_back(std::move(photo));
        for (const GXPLPhoto::Ptr& photo : photos)
            library.removePhoto(photo);
        imageBrowserView()->clearSelection();
        m_photoModel->reload();
        return;
    }
    const GXPLChannel::Ptr channel = itemChannel();
    const GXPLAlbum::Ptr album = itemAlbum();
    if ((!channel && !album) || refusedWhileMoving() || !confirmRemoval())
        return;
    // Read before the removal, which may change the sidebar's rows.
    const int row = m_sidebar ? m_sidebar->selectedRow() : -1;
    if (channel)
        library.removeChannel(channel);
    else
        library.removeAlbum(album);
    // Moves to the row above the removed one: row 5 leads to 4, while row 0 or no selection (-1)
    // leads to 0. Without a sidebar an empty item is used, which clears the models and requests a
    // null page.
    if (m_sidebar)
        m_sidebar->selectRow(std::max(0, row - 1));
    else
        emit pageRequested(pageForItem(std::any()));
}

void GXGalleryController::updateAllPLChannels()
{
    if (!refusedWhileMoving())
        m_services.gallery->updateAllChannels();
}

void GXGalleryController::setImageBrowserViewZoomValue(double value)
{
    // The slider counts in percent, so 50 becomes a zoom of 0.5.
    imageBrowserView()->setZoomValue(value / 100.0);
}

// Fills the menu for the sidebar's item. The move action comes from the caller, and its entry is
// disabled when none is given.
void GXGalleryController::fillGalleryMenu(QMenu* menu, std::function<void()> moveGallery)
{
    if (!menu)
        return;
    // Emptied first, so the same menu can be filled again without doubling its entries.
    menu->clear();
    menu->addAction(GXLocalized::text("Play"), this, [this] { playPhotoLibrary(false); });
    menu->addAction(GXLocalized::text("ShowInFolder"), this, &GXGalleryController::gotoPLFolders);
    menu->addAction(GXLocalized::text("UpdateAll"), this, &GXGalleryController::updateAllPLChannels);
    menu->addAction(GXLocalized::text("UpdateChannel"), this, &GXGalleryController::updatePLItems);
    menu->addAction(GXLocalized::text("UpdateAlbum"), this, &GXGalleryController::updatePLItems);
    QAction* move = menu->addAction(GXLocalized::text("MoveMyGallery"));
    // The function is copied into the handler, so it may outlive the caller's own.
    connect(move, &QAction::triggered, this, [moveGallery] {
        if (moveGallery)
            moveGallery();
    });
    move->setEnabled(bool(moveGallery));
    menu->addAction(GXLocalized::text("Rename"), this, &GXGalleryController::renamePLItems);
    menu->addAction(GXLocalized::text("Remove"), this, [this] { removePhotoLibraryItem(false); });
}

// --- download requests ------------------------------------------------------

void GXGalleryController::requestDownload(const std::vector<DownloadItem>& items)
{
    // Asked before the request is built; downloadItem(), download() and downloadAll() all pass
    // through here and need no test of their own.
    if (refusedWhileMoving())
        return;
    // Albums grouped by channel uuid, where an empty list stands for the whole channel. Items (c,
    // a1), (c, a2) give c two albums; a following (c, none) clears them, and c is asked for as a
    // whole. Items without a channel are skipped.
    GXPhotoLibraryManager::DownloadRequest request;
    for (const DownloadItem& item : items) {
        if (!item.channel)
            continue;
        if (!item.album)
            request[item.channel->uuid()].clear(); // the whole channel, replacing albums asked before
        else
            request[item.channel->uuid()].emplace_back(item.album);
    }
    m_services.gallery->downloadItems(std::move(request));
}

void GXGalleryController::downloadItem(const DownloadItem& item)
{
    requestDownload({item});
}

void GXGalleryController::download(const std::vector<DownloadItem>& items)
{
    requestDownload(items);
}

void GXGalleryController::downloadAll()
{
    std::vector<DownloadItem> items;
    // Each channel of the first playlist is added without an album, which asks for the whole
    // channel. Without a channel service or playlist the list stays empty.
    if (const GXPlaylist::Ptr all = m_services.channels ? m_services.channels->firstPlaylist() : nullptr)
        for (const GXChannel::Ptr& channel : all->channels())
            items.push_back({channel, nullptr});
    requestDownload(items);
}

bool GXGalleryController::acceptDrop(const QMimeData* data)
{
    const std::optional<GXPlaylistPboard::Items> items = GXPlaylistPboard::decode(data);
    // Decoding comes first, so dragged data of another kind is turned down without the moving
    // message. The test is needed here because a drop builds its own request and bypasses
    // requestDownload().
    if (!items || refusedWhileMoving())
        return false;
    m_services.gallery->downloadItems(GXPlaylistPboard::downloadRequest(*items));
    return true;
}

// --- refresh ----------------------------------------------------------------

void GXGalleryController::reloadPLTables()
{
    // Only the current page is reloaded; pageForItem() sets up the others when they are next
    // shown.
    switch (m_page) {
    case Page::Channels:
        m_channelModel->reload();
        break;
    case Page::Albums:
        m_albumModel->reload();
        break;
    case Page::Photos:
        m_photoModel->reload();
        break;
    case Page::None:
        break;
    }
}

void GXGalleryController::updatePhotoLibraryInfo()
{
    // Refreshes the photo page alone; the channel and album tables are left to reloadPLTables().
    if (m_page == Page::Photos)
        m_photoModel->reload();
}
