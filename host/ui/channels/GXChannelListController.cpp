/*
 * Ties a tree of channels and their albums to the channel manager's current playlist. Choosing a
 * sidebar item makes its playlist the current one, and a header click sorts that playlist itself;
 * both then call reloadChannelList(), because the model holds a snapshot that does not follow the
 * playlist by itself. A reload destroys the model's nodes, so open rows, selection and current row
 * are carried across as channel and album pointers instead of indexes. The selection queries read
 * the view's selection model and hand back such items, which stay usable after the next reload.
 */
#include "ui/channels/GXChannelListController.h"

#include "ui/common/GXLocalized.h"
#include "ui/lists/GXActionButtonsCell.h"
#include "ui/lists/GXChannelListDataCell.h"
#include "ui/lists/GXEmptyListHint.h"

#include "channels/GXChannelManager.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

GXChannelListController::GXChannelListController(const GXHostServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_channelView(new GXChannelPage()),
      m_model(new GXChannelListModel(services, this))
{
    GXMainChannelListView* list = channelListView();
    // Has to come before the header and selection calls below: setModel() gives the header its
    // sections and creates the selection model whose selectionChanged signal is connected at the
    // end.
    list->setModel(m_model);
    list->setKeyDelegate(this);
    new GXEmptyListHint(list, [this] {
        const GXChannelManager* channels = m_services.channels;
        const bool group = channels && channels->currentPlaylist() && channels->currentPlaylist() != channels->firstPlaylist();
        return GXLocalized::text(group ? "NoChannelsInGroupHint" : "NoChannelsHint");
    });
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    list->setDefaultDropAction(Qt::LinkAction);
    list->setExpandsOnDoubleClick(false);
    // The disclosure arrow goes with the title, the check box stays in its own column.
    list->setTreePosition(GXChannelListModel::TitleColumn);
    list->header()->setSectionsMovable(false);
    list->header()->setSectionsClickable(true);
    list->setIntercellSpacing(QSize(0, 1));
    list->setDefaultRowHeight(20);
    // The playing mark and the action buttons depend on whether a row is selected or open, which
    // only the view knows, so the model asks back through these two functions.
    m_model->setViewQueries(
        [list](const QModelIndex& index) { return list->selectionModel() && list->selectionModel()->isSelected(index); },
        [list](const QModelIndex& index) { return list->isExpanded(index); });

    // Cells: the text columns in Arial 12, the action buttons on the selected row.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(12);
    for (int column : {GXChannelListModel::TitleColumn, GXChannelListModel::PictroveColumn,
                       GXChannelListModel::DescriptionColumn}) {
        auto* cell = new GXChannelListDataCell(list);
        // The description column keeps the cell's own font; title and source get Arial at 12
        // pixels.
        if (column != GXChannelListModel::DescriptionColumn)
            cell->setFont(arial);
        list->setItemDelegateForColumn(column, cell);
    }
    list->setItemDelegateForColumn(GXChannelListModel::ActionColumn, new GXActionButtonsCell(list));
    QHeaderView* header = list->header();
    // Off, so that the last column keeps its 60 pixels and the description column, set to Stretch
    // below, takes the spare width. That per-column mode must follow the call for all columns,
    // which would overwrite it.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->resizeSection(GXChannelListModel::CheckedColumn, 28);
    header->resizeSection(GXChannelListModel::TitleColumn, 260);
    header->resizeSection(GXChannelListModel::PictroveColumn, 140);
    header->setSectionResizeMode(GXChannelListModel::DescriptionColumn, QHeaderView::Stretch);
    header->resizeSection(GXChannelListModel::IndicatorColumn, 28);
    header->resizeSection(GXChannelListModel::ActionColumn, 60);
    // The two columns the list sorts by, each remembering its direction.
    m_sortableColumns.emplace(GXChannelListModel::TitleColumn, GXSortableTableColumn(QStringLiteral("title")));
    m_sortableColumns.emplace(GXChannelListModel::PictroveColumn, GXSortableTableColumn(QStringLiteral("pictrove")));
    for (auto& [column, sortable] : m_sortableColumns)
        sortable.setAscending(true);
    connect(header, &QHeaderView::sectionClicked, this, &GXChannelListController::mouseDownInHeaderOfTableColumn);

    // A channel fetches its albums when it is opened (unless it did lately).
    connect(list, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        // Runs for rows reopened by reloadChannelList() as well, since setExpanded() emits the
        // same signal. The load is asked for without waiting, so the row opens with the albums
        // known so far.
        const GXChannelListItem item = m_model->itemForIndex(index);
        if (item.channel && !item.album)
            item.channel->loadAlbumsAndWaitUntilDone(false);
    });
    // The action buttons follow the selection.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list->viewport(),
            qOverload<>(&QWidget::update));
}

GXChannelListController::~GXChannelListController()
{
    // Created without a parent, so it is deleted here. The model is a child of this object and
    // goes later, in the QObject destructor, so the view is gone before its model.
    delete m_channelView;
}

// Sets the current playlist first and reloads second, because the model reads its rows from the
// current playlist. An item that is neither the online root nor has a playlist gives nullptr and
// leaves the current playlist alone. Without a channel manager the page comes back for any item,
// not reloaded.
QWidget* GXChannelListController::pageForItem(const GXFunctionListItem& item)
{
    GXChannelManager* channels = m_services.channels;
    if (!channels)
        return m_channelView;
    if (item.kind() == GXFunctionListItem::Kind::OnlineChannelRoot)
        channels->setCurrentPlaylist(channels->firstPlaylist());
    else if (const GXPlaylist::Ptr playlist = item.playlist())
        channels->setCurrentPlaylist(playlist);
    else
        return nullptr;
    reloadChannelList();
    return m_channelView;
}

// Takes down the view's state, resets the model, then puts the state back. The reset makes all
// indexes invalid and clears expansion and selection, so everything must be read before
// m_model->reload(). Channels no longer in the playlist give an invalid index, which setExpanded()
// ignores.
void GXChannelListController::reloadChannelList()
{
    GXMainChannelListView* list = channelListView();
    // What was open and selected stays so (albums by their ID: a fetch makes new ones).
    std::vector<GXChannel::Ptr> expanded;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (list->isExpanded(index))
            expanded.push_back(m_model->itemForIndex(index).channel);
    }
    const std::vector<GXChannelListItem> selected = selectedItems();
    const GXChannelListItem current = m_model->itemForIndex(list->currentIndex());
    m_model->reload();
    for (const GXChannel::Ptr& channel : expanded)
        list->setExpanded(m_model->indexForItem({channel, nullptr}), true);
    // Looks for the same objects first, then for an album with the same ID in the same channel. If
    // a selected album with ID 42 was replaced by a fetch, the pointer search fails, the channel
    // returns its new album 42, and that row is used. An album that is gone gives an invalid index
    // and is dropped.
    const auto find = [this](const GXChannelListItem& item) {
        QModelIndex index = m_model->indexForItem(item);
        if (!index.isValid() && item.album)
            if (const GXAlbum::Ptr again = item.channel->findAlbumByAlbumID(item.album->albumID()))
                index = m_model->indexForItem({item.channel, again});
        return index;
    };
    QItemSelection selection;
    for (const GXChannelListItem& item : selected)
        if (const QModelIndex index = find(item); index.isValid())
            selection.select(index, index.siblingAtColumn(GXChannelListModel::ColumnCount - 1));
    // NoUpdate moves the current row without selecting it; otherwise a row that was current but
    // not selected would come back selected.
    if (const QModelIndex index = find(current); index.isValid())
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // ClearAndSelect with an empty selection leaves nothing selected, which is right when none of
    // the former rows remain.
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->viewport()->update();
}

std::vector<GXChannelListItem> GXChannelListController::selectedItems() const
{
    QModelIndexList rows = channelListView()->selectionModel()->selectedRows();
    // In the list's order: channels by row, albums after their channel.
    const auto order = [](const QModelIndex& index) {
        // Pairs of channel row and place within the channel: the channel in row 2 gets (2, 0), its
        // second album (2, 2) and the next channel (3, 0), so albums fall between their channel
        // and the next.
        return index.parent().isValid() ? std::make_pair(index.parent().row(), index.row() + 1)
                                        : std::make_pair(index.row(), 0);
    };
    std::sort(rows.begin(), rows.end(), [&](const QModelIndex& a, const QModelIndex& b) { return order(a) < order(b); });
    std::vector<GXChannelListItem> items;
    for (const QModelIndex& index : rows)
        items.push_back(m_model->itemForIndex(index));
    return items;
}

// A selected album does not stand for its channel: with only album rows selected the result is
// empty although numberOfSelectedRows() is above zero.
std::vector<GXChannel::Ptr> GXChannelListController::selectedChannels() const
{
    std::vector<GXChannel::Ptr> channels;
    for (const GXChannelListItem& item : selectedItems())
        if (!item.album && item.channel)
            channels.push_back(item.channel);
    return channels;
}

// The current row can be unselected, for example after a Ctrl+click that takes it out of the
// selection, so it counts only when selected. Otherwise the topmost selected row is used, and with
// no selection an item whose pointers are null.
GXChannelListItem GXChannelListController::selectedItem() const
{
    const GXMainChannelListView* list = channelListView();
    const QModelIndex current = list->currentIndex();
    if (current.isValid() && list->selectionModel()->isSelected(current.siblingAtColumn(0)))
        return m_model->itemForIndex(current);
    const std::vector<GXChannelListItem> items = selectedItems();
    return items.empty() ? GXChannelListItem{} : items.front();
}

int GXChannelListController::numberOfSelectedRows() const
{
    return int(channelListView()->selectionModel()->selectedRows().size());
}

void GXChannelListController::editSelectedChannelTitle()
{
    const GXChannelListItem item = selectedItem();
    // The list has no edit triggers, so this explicit call is what opens the editor. Album rows
    // are passed over, as the model does not let them be edited.
    if (item.channel && !item.album)
        channelListView()->edit(m_model->indexForItem(item, GXChannelListModel::TitleColumn));
}

void GXChannelListController::collapseItem(const GXChannelListItem& item)
{
    channelListView()->collapse(m_model->indexForItem(item));
}

// Gives nullptr for a column that does not sort. The pointer stays good because the map is filled
// in the constructor and not changed afterwards.
GXSortableTableColumn* GXChannelListController::sortableColumn(int column)
{
    const auto found = m_sortableColumns.find(column);
    return found == m_sortableColumns.end() ? nullptr : &found->second;
}

// Flips the direction only when the column is already the sorted one. A first click on the title
// sorts ascending, a second descending; a click on the source column then sorts ascending by its
// own state, and going back to the title keeps descending, since the column changed and nothing is
// flipped.
void GXChannelListController::mouseDownInHeaderOfTableColumn(int column)
{
    GXSortableTableColumn* sortable = sortableColumn(column);
    if (!sortable)
        return;
    // A second click on the same column sorts the other way.
    if (m_sortIndicatorColumn == column)
        sortable->setAscending(!sortable->ascending());
    m_sortIndicatorColumn = column;
    QHeaderView* header = channelListView()->header();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, sortable->ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    const GXPlaylist::Ptr playlist = m_services.channels ? m_services.channels->currentPlaylist() : nullptr;
    if (playlist) {
        GXPlaylist::SortDescriptor descriptor;
        descriptor.ascending = sortable->ascending();
        if (column == GXChannelListModel::TitleColumn) {
            descriptor.key = QStringLiteral("title");
            descriptor.caseInsensitive = true;
        } else {
            descriptor.key = QStringLiteral("pictroveName");
        }
        // Reorders the playlist itself; the model still has its nodes in the old order until the
        // reload below.
        playlist->sortChannelsBySortDescriptors({descriptor});
    }
    reloadChannelList(); // nothing is saved
}

// True means the key was handled. Ctrl+Delete is taken even with nothing selected, but the signal
// is sent only when a row is. Album rows count here too, so a receiver must expect
// selectedChannels() to be empty.
bool GXChannelListController::outlineViewDidKeyDown(QTreeView* outlineView, QKeyEvent* event)
{
    if (outlineView != channelListView())
        return false;
    const bool deleteKey = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (!deleteKey || !(event->modifiers() & Qt::ControlModifier))
        return false;
    if (numberOfSelectedRows() > 0)
        emit deleteChannelsRequested();
    return true;
}
