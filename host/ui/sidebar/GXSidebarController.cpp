/*
 * Keeps a tree view, its model and the page beside it in step. A selection change in the view sets
 * m_effectiveItem and then asks the page owner registered for that kind of row for a widget, which
 * goes into the split view. Handlers for changed data rebuild the tree through reloadFuncList,
 * which holds m_reloading so that its own selection changes do not rebuild the page. Edited titles
 * and drops are written to the playlist, gallery or device objects and saved through the services,
 * each checked for null before use. Page owners have to be registered before their rows can show a
 * page.
 */
#include "ui/sidebar/GXSidebarController.h"

#include "ui/gallery/GXPlaylistPboard.h"
#include "ui/mainwindow/GXMainSplitView.h"
#include "ui/sidebar/GXFunctionListModel.h"

#include "channels/GXChannelManager.h"
#include "frame-link/GXDeviceManager.h"
#include "gallery/GXPhotoLibraryManager.h"

#include <QMenu>
#include <QMimeData>

// outlets.funcOutlineView must not be null: it is used throughout without a check, and it is the
// Qt parent of the three menus. The split view may be null; then no page is swapped in.
GXSidebarController::GXSidebarController(const GXHostServices& services, pw::Array funcList, Outlets outlets,
                                         QObject* parent)
    : QObject(parent), m_services(services), m_view(outlets.funcOutlineView), m_splitView(outlets.mainSplitView),
      m_model(new GXFunctionListModel(services, std::move(funcList), this)),
      m_playlistMenu(new QMenu(m_view)), m_galleryMenu(new QMenu(m_view)), m_deviceMenu(new QMenu(m_view)),
      m_syncImageArray{QStringLiteral("sync_4_w.png"), QStringLiteral("sync_3_w.png"), QStringLiteral("sync_2_w.png"),
                       QStringLiteral("sync_1_w.png")}
{
    m_model->setSyncImage(m_syncImageArray[m_syncImageIndex]);
    m_model->setExpansionQuery([this](const QModelIndex& index) { return m_view->isExpanded(index); });
    // The edit is stored once the editor has closed: storing posts notices
    // that reload the tree under it.
    m_model->setTitleSetter([this](const GXFunctionListItem& item, const QString& title) {
        QMetaObject::invokeMethod(this, [this, item, title] { setTitle(item, title); }, Qt::QueuedConnection);
    });
    // The model goes in before the connect to selectionModel() below, because a view has a
    // selection model only once it has a model.
    m_view->setFunctionModel(m_model);
    m_view->setListDelegate(this);
    m_view->setMenus(m_playlistMenu, m_galleryMenu, m_deviceMenu);
    m_view->expandAll();
    // While m_reloading is set the signal is ignored; reloadFuncList settles the selection itself
    // at its end.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_reloading)
            outlineViewSelectionDidChange();
    });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { handleFuncListDoubleAction(); });
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == GXFunctionListModel::IndicatorColumn && index.data(GXFunctionListModel::EjectButtonRole).toBool())
            emit ejectRequested(m_model->itemForIndex(index).device());
    });
}

GXSidebarController::~GXSidebarController() = default;

const pw::Array& GXSidebarController::funcList() const
{
    return m_model->funcList();
}

// A later call for the same kind replaces the earlier owner. The pointer is stored bare, so the
// owner must stay alive as long as rows of that kind can be selected or reloaded.
void GXSidebarController::setPageOwner(std::initializer_list<Kind> kinds, GXSidebarPageOwner* owner)
{
    for (Kind kind : kinds)
        m_pageOwners[kind] = owner;
}

GXSidebarPageOwner* GXSidebarController::pageOwner(Kind kind) const
{
    const auto found = m_pageOwners.find(kind);
    return found == m_pageOwners.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------
// Selection and pages

void GXSidebarController::outlineViewSelectionDidChange()
{
    // The item is stored before the page is requested, so an owner that reads
    // effectiveFunctionViewItem() while preparing its page already sees the new row.
    m_effectiveItem = m_view->selectedItem();
    showPageOf(m_effectiveItem);
}

void GXSidebarController::showPageOf(const GXFunctionListItem& item)
{
    // With no item or no registered owner the page on screen stays as it is.
    GXSidebarPageOwner* owner = item.isNone() ? nullptr : pageOwner(item.kind());
    if (!owner)
        return;
    if (QWidget* page = owner->pageForItem(item); page && m_splitView)
        m_splitView->replaceSubview(1, page);
}

void GXSidebarController::reloadPageOf(const GXFunctionListItem& item)
{
    if (GXSidebarPageOwner* owner = item.isNone() ? nullptr : pageOwner(item.kind()))
        owner->reloadPage(item);
}

// The std::any holds exactly the pointer type returned here, so std::any_cast must name that same
// type: an album comes out as GXPLAlbum::Ptr, not as a pointer to its base GXPLObject.
std::any GXSidebarController::anyForItem(const GXFunctionListItem& item) const
{
    if (item.isRoot())
        return m_model->recordForRoot(item);
    if (GXPlaylist::Ptr playlist = item.playlist())
        return playlist;
    if (GXPLChannel::Ptr channel = item.galleryChannel())
        return channel;
    if (GXPLAlbum::Ptr album = item.galleryAlbum())
        return album;
    if (GXDevice::Ptr device = item.device())
        return device;
    return {};
}

// Shows no page itself: that follows from the view's selectionChanged signal. If the row is
// already the only one selected, nothing changes and the page is not requested again.
bool GXSidebarController::selectItem(const GXFunctionListItem& item)
{
    const int row = m_view->rowForItem(item);
    if (row < 0)
        return false;
    m_view->selectRow(row);
    return true;
}

// ---------------------------------------------------------------------------
// Renaming

void GXSidebarController::setTitle(const GXFunctionListItem& item, const QString& title)
{
    // Each kind changes its object first and then saves through whatever stores it. Roots and
    // empty items fall to the default and return without a repaint.
    switch (item.kind()) {
    case Kind::Playlist:
        item.playlist()->setTitle(title);
        if (m_services.channels)
            m_services.channels->updatePlaylistsAndSaveToDisk(true);
        break;
    case Kind::GalleryChannel:
        item.galleryChannel()->setTitle(title);
        if (m_services.gallery)
            m_services.gallery->saveChannels();
        break;
    case Kind::GalleryAlbum:
        item.galleryAlbum()->setTitle(title);
        // An album is saved by its channel; without one the title changes in memory only.
        if (const GXPLChannel::Ptr channel = item.galleryAlbum()->channel())
            channel->saveAlbums();
        break;
    case Kind::Device:
        item.device()->setName(title);
        if (m_services.devices)
            m_services.devices->saveDevices();
        // The frame page shows the new name.
        reloadPageOf(item);
        break;
    default:
        return;
    }
    m_view->viewport()->update();
}

void GXSidebarController::editSelectedTitle()
{
    const QModelIndex index = m_view->indexOfRow(m_view->selectedRow());
    if (index.isValid())
        m_view->edit(index.siblingAtColumn(GXFunctionListModel::ItemTitleColumn));
}

// ---------------------------------------------------------------------------
// Drops

Qt::DropAction GXSidebarController::validateDrop(const QMimeData* data, const GXFunctionListItem& item, int)
{
    // Only the format's presence is checked while dragging; the contents are decoded in
    // acceptDrop.
    if (!data || !data->hasFormat(QString::fromLatin1(GXPlaylistPboard::kType)))
        return Qt::IgnoreAction;
    // The first playlist takes no drops. Other groups answer with a link, the gallery root below
    // with a copy.
    if (const GXPlaylist::Ptr playlist = item.playlist())
        return m_services.channels && playlist != m_services.channels->firstPlaylist() ? Qt::LinkAction : Qt::IgnoreAction;
    if (item.kind() == Kind::PhotoLibraryRoot)
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool GXSidebarController::acceptDrop(const QMimeData* data, const GXFunctionListItem& item, int)
{
    // The gallery handler gets the raw data, so this comes before decoding. An unset handler
    // refuses the drop.
    if (item.kind() == Kind::PhotoLibraryRoot)
        return m_galleryDrop && m_galleryDrop(data);
    // Only exactly what the channel list writes is used; anything else changes nothing.
    const std::optional<GXPlaylistPboard::Items> contents = GXPlaylistPboard::decode(data);
    if (!contents)
        return false;
    if (const GXPlaylist::Ptr playlist = item.playlist()) {
        if (!m_services.channels || playlist == m_services.channels->firstPlaylist())
            return false;
        // Whole channels: the albums dragged with them do not matter to a group.
        QStringList uuids;
        for (const auto& [uuid, albumIDs] : *contents)
            uuids << uuid;
        playlist->addChannelsByChannelUUIDs(uuids, *m_services.channels);
        m_services.channels->updatePlaylistsAndSaveToDisk(true);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Double click and the sync icon

void GXSidebarController::handleFuncListDoubleAction()
{
    // Works on the stored item, not on the index that was double-clicked; an item without a place
    // in the model does nothing.
    const QModelIndex index = m_model->indexForItem(m_effectiveItem);
    if (!index.isValid())
        return;
    if (m_view->isExpanded(index))
        m_view->collapse(index);
    else
        m_view->expand(index);
}

void GXSidebarController::syncImageRotater()
{
    // Wraps after the last of the four frames: from index 3, (3 + 1) % 4 gives 0.
    m_syncImageIndex = (m_syncImageIndex + 1) % int(m_syncImageArray.size());
    m_model->setSyncImage(m_syncImageArray[m_syncImageIndex]);
    m_view->viewport()->update();
}

// ---------------------------------------------------------------------------
// Notices

void GXSidebarController::reloadFuncList()
{
    // The tree is read again; what was open and selected stays so.
    std::vector<GXFunctionListItem> expanded;
    // Walks the whole tree with a stack, starting from the invalid index that stands for the
    // invisible top. Children of collapsed rows are visited too, so their own expanded state
    // survives. Items are collected rather than indexes, since an index does not outlast the
    // reload.
    std::vector<QModelIndex> pending = {QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = 0; row < m_model->rowCount(parent); ++row) {
            const QModelIndex index = m_model->index(row, 0, parent);
            if (m_view->isExpanded(index))
                expanded.push_back(m_model->itemForIndex(index));
            pending.push_back(index);
        }
    }
    const GXFunctionListItem selected = m_view->selectedItem();
    m_reloading = true;
    m_model->reload();
    // Items that are gone have no valid index and are skipped. Expanding comes before reselecting
    // because selectItem finds visible rows only.
    for (const GXFunctionListItem& item : expanded)
        if (const QModelIndex index = m_model->indexForItem(item); index.isValid())
            m_view->expand(index);
    const bool reselected = !selected.isNone() && selectItem(selected);
    m_reloading = false;
    // Runs after the flag is cleared and only when the selected item has no row any more: the
    // effective item then becomes whatever the view now has selected. If the row was found again,
    // its page is left untouched.
    if (!selected.isNone() && !reselected)
        outlineViewSelectionDidChange();
}

void GXSidebarController::reloadPLTables()
{
    // Gallery data matters only to a gallery page, so any other selected row is left alone.
    if (m_effectiveItem.isGalleryObject() || m_effectiveItem.kind() == Kind::PhotoLibraryRoot)
        reloadPageOf(m_effectiveItem);
}

void GXSidebarController::reloadDeviceList()
{
    // Addresses the owner of the frame root, whichever row is selected.
    if (GXSidebarPageOwner* owner = pageOwner(Kind::DeviceListRoot))
        owner->reloadPage(GXFunctionListItem::root(Kind::DeviceListRoot));
}

void GXSidebarController::deviceDidPaired(const pw::Notification& notice)
{
    // The tree is rebuilt and the frame root opened first, so that the new frame has a visible row
    // to select below.
    reloadFuncList();
    const QModelIndex root = m_model->indexForItem(GXFunctionListItem::root(Kind::DeviceListRoot));
    m_view->expand(root);
    // A frame the manager reconnected on its own leaves the selection alone.
    const auto sender = notice.userInfo.find(QStringLiteral("sender"));
    // The sender is carried as an integer holding the object's address, so it is compared with the
    // device manager's address in the same form.
    const bool byManager = sender != notice.userInfo.end()
                           && sender->second.toInteger() == int64_t(reinterpret_cast<uintptr_t>(m_services.devices));
    if (byManager)
        return;
    // Takes the last visible row as the new frame: with 9 rows, row 8. This relies on the frames
    // being the last root and the new frame its last child.
    m_view->selectRow(m_view->numberOfRows() - 1);
    m_view->setFocus(Qt::OtherFocusReason);
}

void GXSidebarController::deviceDidUnpaired()
{
    reloadFuncList();
    reloadDeviceList();
}

// ---------------------------------------------------------------------------
// What the gallery pane asks of the sidebar

void GXSidebarController::selectGalleryObject(const std::shared_ptr<GXPLObject>& object)
{
    // Opens the path from the top down, since a row under a collapsed parent cannot be selected:
    // for an album first the gallery root, then its channel; for a channel just the root.
    GXFunctionListItem item;
    GXFunctionListItem parent = GXFunctionListItem::root(Kind::PhotoLibraryRoot);
    if (auto channel = std::dynamic_pointer_cast<GXPLChannel>(object)) {
        item = channel;
    } else if (auto album = std::dynamic_pointer_cast<GXPLAlbum>(object)) {
        item = album;
        parent = album->channel();
        m_view->expand(m_model->indexForItem(GXFunctionListItem::root(Kind::PhotoLibraryRoot)));
    }
    m_view->expand(m_model->indexForItem(parent));
    selectItem(item);
}

int GXSidebarController::selectedRow() const
{
    return m_view->selectedRow();
}

void GXSidebarController::selectRow(int row)
{
    m_view->selectRow(row);
}

void GXSidebarController::editSelectedRow()
{
    editSelectedTitle();
}

// Expanded rows and the selection are kept, and the page is not reloaded while the selected item
// still exists.
void GXSidebarController::reloadSidebar()
{
    reloadFuncList();
}
