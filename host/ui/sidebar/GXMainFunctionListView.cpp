/*
 * Draws and steers the sidebar tree: dark blocks and coloured selection bands go underneath, then
 * Qt paints the rows on top with the two cell delegates. The row numbers used by the selection and
 * lookup methods count the rows as currently expanded, so they shift when a row opens or closes,
 * and -1 means no row. Keys, context menus and drags are first resolved to a model item; renames
 * and drops then go to the delegate, while menus are adapted here. The band colours depend on
 * focus, so a focus change repaints the whole viewport.
 */
#include "ui/sidebar/GXMainFunctionListView.h"

#include "ui/common/GXImages.h"
#include "ui/sidebar/GXFunctionListModel.h"

#include "gxaddon/GXImageTextCellDelegate.h"

#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {

using Kind = GXFunctionListItem::Kind;

// Depth alone decides the height: a row without a parent is a root. Both cell delegates use this,
// so the two columns of a row agree on its height.
int heightOfRow(const QModelIndex& index)
{
    return index.parent().isValid() ? GXMainFunctionListView::kRowHeight : GXMainFunctionListView::kRootRowHeight;
}

QFont arial(int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    // A size in pixels keeps the text in proportion to the row heights, which are fixed in pixels
    // as well.
    font.setPixelSize(pixelSize);
    return font;
}

// The title column: the root's icon in large white text with a shadow, a
// folder before groups and gallery rows in smaller grey text.
class TitleCell : public GXImageTextCellDelegate {
public:
    // The view becomes the QObject parent and so owns the delegate, which needs a non-const
    // pointer; the cell code itself only reads from the view.
    TitleCell(const GXMainFunctionListView* view) : GXImageTextCellDelegate(const_cast<GXMainFunctionListView*>(view)), m_view(view)
    {
        setWillDisplayCell([this](GXImageTextCell& cell, const QModelIndex& index) { willDisplayCell(cell, index); });
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width follows the content as the base class measures it; the height is forced to the
        // row's fixed one.
        return QSize(GXImageTextCellDelegate::sizeHint(option, index).width(), heightOfRow(index));
    }

private:
    void willDisplayCell(GXImageTextCell& cell, const QModelIndex& index) const
    {
        const GXFunctionListItem item = m_view->functionModel()->itemForIndex(index);
        const bool selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(index);
        if (item.isRoot()) {
            static const QHash<Kind, QString> icons = {{Kind::OnlineChannelRoot, QStringLiteral("livechannels")},
                                                      {Kind::PhotoLibraryRoot, QStringLiteral("mygallery")},
                                                      {Kind::DeviceListRoot, QStringLiteral("device")}};
            const QString icon = icons.value(item.kind());
            // A selected root switches to the light variant of its icon, for instance "mygallery"
            // to "mygallery_light".
            cell.setImage(icon.isEmpty() ? QImage() : GXImages::imageNamed(selected ? icon + QStringLiteral("_light") : icon));
            cell.setFont(arial(19));
            GXTextAttributes shadow;
            // Alpha 191 of 255 makes the black shadow about 75 percent opaque.
            shadow.shadow = GXShadow{QPointF(1, 1), 1, QColor(0, 0, 0, 191)};
            cell.setAttributedStringValue(GXAttributedString(cell.stringValue(), shadow));
            cell.setTextColor(Qt::white);
            cell.setHighlightColor(QColor(Qt::white));
            return;
        }
        // Frames are neither playlists nor gallery objects, so they get an empty image and show
        // text only.
        const bool folder = item.kind() == Kind::Playlist || item.isGalleryObject();
        cell.setImage(folder ? GXImages::imageNamed(QStringLiteral("folder_wht")) : QImage());
        cell.setFont(arial(14));
        cell.setTextColor(QColor(204, 204, 204));
        cell.setHighlightColor(QColor(204, 204, 204));
    }

    const GXMainFunctionListView* m_view;
};

// The indicator column: the rotating sync icon, or a connected frame's eject button.
class IndicatorCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return QSize(20, heightOfRow(index));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The sync icon wins: the eject button is looked up only when the model supplies no
        // decoration. The base paint is not called, so an idle cell leaves the view's own
        // background untouched.
        QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (image.isNull() && index.data(GXFunctionListModel::EjectButtonRole).toBool())
            image = GXImages::imageNamed(QStringLiteral("eject"));
        if (image.isNull())
            return;
        // The device-independent size draws a high-resolution image at its logical size, not at
        // its pixel count.
        QRectF target(QPointF(), image.deviceIndependentSize());
        target.moveCenter(QRectF(option.rect).center());
        painter->drawImage(target, image);
    }
};

} // namespace

GXMainFunctionListView::GXMainFunctionListView(QWidget* parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    // Root rows and child rows differ in height, so Qt must not measure one row and apply the
    // result to the others.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // No click or key opens an editor by itself; F2 is handled in keyPressEvent(), which hands
    // renaming to the delegate.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setIndentation(14);
    setItemDelegateForColumn(GXFunctionListModel::ItemTitleColumn, new TitleCell(this));
    setItemDelegateForColumn(GXFunctionListModel::IndicatorColumn, new IndicatorCell(this));
    // The rows draw no selection band of their own: the view fills them.
    QPalette palette = this->palette();
    // The base class paints after the bands, so an opaque highlight colour would cover them.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(palette);
}

void GXMainFunctionListView::setFunctionModel(GXFunctionListModel* model)
{
    m_model = model;
    // The header has no sections until a model with columns is set, so the per-section settings
    // below must come after this call.
    setModel(model);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(GXFunctionListModel::ItemTitleColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(GXFunctionListModel::IndicatorColumn, QHeaderView::Fixed);
    header()->resizeSection(GXFunctionListModel::IndicatorColumn, 24);
}

void GXMainFunctionListView::setMenus(QMenu* playlistMenu, QMenu* galleryMenu, QMenu* deviceMenu, QMenu* ownMenu)
{
    m_playlistMenu = playlistMenu;
    m_galleryMenu = galleryMenu;
    m_deviceMenu = deviceMenu;
    m_ownMenu = ownMenu;
}

// ---------------------------------------------------------------------------
// Rows

int GXMainFunctionListView::numberOfRows() const
{
    // indexBelow() skips the children of collapsed rows. Three collapsed roots count as 3 rows;
    // expanding the first with two playlists makes 5, and the second root moves from row 1 to row
    // 3.
    int rows = 0;
    for (QModelIndex index = m_model ? m_model->index(0, 0) : QModelIndex(); index.isValid(); index = indexBelow(index))
        ++rows;
    return rows;
}

QModelIndex GXMainFunctionListView::indexOfRow(int row) const
{
    if (row < 0 || !m_model)
        return {};
    QModelIndex index = m_model->index(0, 0);
    // Stepping past the last row gives an invalid index, which also ends the loop early for a row
    // number that is too large.
    for (int i = 0; i < row && index.isValid(); ++i)
        index = indexBelow(index);
    return index;
}

int GXMainFunctionListView::rowOfIndex(const QModelIndex& target) const
{
    if (!target.isValid() || !m_model)
        return -1;
    // The walk below stays in column 0, so an index from the indicator column has to be brought
    // there before comparing. A row hidden under a collapsed parent is not met and gives -1.
    const QModelIndex wanted = target.siblingAtColumn(0);
    int row = 0;
    for (QModelIndex index = m_model->index(0, 0); index.isValid(); index = indexBelow(index), ++row)
        if (index == wanted)
            return row;
    return -1;
}

GXFunctionListItem GXMainFunctionListView::itemAtRow(int row) const
{
    // A row of -1 leads to an invalid index and so to a None item, which is what selectedItem()
    // returns when nothing is selected.
    return m_model ? m_model->itemForIndex(indexOfRow(row)) : GXFunctionListItem();
}

int GXMainFunctionListView::rowForItem(const GXFunctionListItem& item) const
{
    return m_model ? rowOfIndex(m_model->indexForItem(item)) : -1;
}

int GXMainFunctionListView::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // Selection is single, so the first entry is the only one.
    return rows.isEmpty() ? -1 : rowOfIndex(rows.first());
}

void GXMainFunctionListView::selectRow(int row)
{
    const QModelIndex index = indexOfRow(row);
    // A row that does not exist, such as -1 from rowForItem(), clears the selection instead of
    // leaving the old one.
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

GXFunctionListItem GXMainFunctionListView::selectedItem() const
{
    return itemAtRow(selectedRow());
}

QModelIndex GXMainFunctionListView::rootIndexOf(const QModelIndex& index) const
{
    QModelIndex root = index.siblingAtColumn(0);
    // Climbs until there is no parent. An invalid index has none either and comes back invalid.
    while (root.parent().isValid())
        root = root.parent();
    return root;
}

GXFunctionListItem GXMainFunctionListView::findRootItemOfRow(int row) const
{
    return m_model ? m_model->itemForIndex(rootIndexOf(indexOfRow(row))) : GXFunctionListItem();
}

QRect GXMainFunctionListView::rowRect(const QModelIndex& index) const
{
    QRect rect = visualRect(index.siblingAtColumn(0));
    // Widened to the full viewport so that fills also cover the indentation and the indicator
    // column. QRect's right edge is inclusive, hence width minus 1. For an index that is not laid
    // out the height stays empty, so the rectangle remains invalid.
    rect.setLeft(0);
    rect.setRight(viewport()->width() - 1);
    return rect;
}

QRect GXMainFunctionListView::collectBlocksForRootItem(const GXFunctionListItem& root) const
{
    const QModelIndex rootIndex = m_model ? m_model->indexForItem(root) : QModelIndex();
    if (!rootIndex.isValid())
        return {};
    QRect block = rowRect(rootIndex);
    // A root's descendants follow it directly in display order, so the block ends at the first row
    // that belongs to another root.
    for (QModelIndex index = indexBelow(rootIndex); index.isValid() && rootIndexOf(index) == rootIndex;
         index = indexBelow(index))
        block = block.united(rowRect(index));
    return block;
}

QColor GXMainFunctionListView::focusedColor(Kind rootKind)
{
    switch (rootKind) {
    case Kind::OnlineChannelRoot:
        return QColor(5, 164, 239);
    case Kind::PhotoLibraryRoot:
        return QColor(228, 0, 121);
    case Kind::DeviceListRoot:
        return QColor(111, 195, 2);
    default:
        // The same grey as the block fill in highlightSelectionInClipRect(), so a selected row
        // without a known root gets no visible band.
        return QColor(51, 51, 51);
    }
}

QColor GXMainFunctionListView::unfocusedColor(Kind rootKind)
{
    switch (rootKind) {
    case Kind::OnlineChannelRoot:
        return QColor(68, 84, 100);
    case Kind::PhotoLibraryRoot:
        return QColor(84, 57, 71);
    case Kind::DeviceListRoot:
        return QColor(82, 91, 71);
    default:
        return QColor(51, 51, 51);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void GXMainFunctionListView::highlightSelectionInClipRect(QPainter& painter, const QRect& clip)
{
    if (!m_model)
        return;
    // Each root with its visible rows is one dark block.
    QList<QModelIndex> roots;
    // Starts at the row under the top of the clip and goes down until a row lies below it. Going
    // through rootIndexOf() finds the block even when only child rows need repainting, and each
    // root is collected once.
    for (QModelIndex index = indexAt(QPoint(1, clip.top())); index.isValid(); index = indexBelow(index)) {
        const QRect row = rowRect(index);
        if (row.top() > clip.bottom())
            break;
        const QModelIndex root = rootIndexOf(index);
        if (!roots.contains(root))
            roots << root;
    }
    for (const QModelIndex& root : roots) {
        // The one-pixel inset leaves a gap between neighbouring blocks. The further half pixel
        // centres the outline on whole pixels: a block 200 wide from x = 0 is outlined from 1.5 to
        // 198.5, which covers pixels 1 to 198.
        const QRect block = collectBlocksForRootItem(m_model->itemForIndex(root)).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::black);
        painter.setBrush(QColor(51, 51, 51));
        painter.drawRect(QRectF(block).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Selected rows in their root's colour.
    if (!selectionModel())
        return;
    for (const QModelIndex& selected : selectionModel()->selectedRows()) {
        QRect row = rowRect(selected);
        if (!row.isValid() || !row.intersects(clip))
            continue;
        // The height tells a root from a child row. A root's band is cut by 10 pixels at the top
        // and bottom, so it is 20 lower than the row; a child row's band keeps the full height.
        row = row.height() == kRootRowHeight ? row.adjusted(1, 10, -1, -10) : row.adjusted(1, 0, -1, 0);
        const Kind root = m_model->itemForIndex(selected).rootKind();
        painter.fillRect(row, hasFocus() ? focusedColor(root) : unfocusedColor(root));
    }
}

void GXMainFunctionListView::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before QTreeView opens its own on the same viewport,
        // since a paint device allows one active painter at a time. Painting first puts the bands
        // behind the text.
        QPainter painter(viewport());
        highlightSelectionInClipRect(painter, event->rect());
    }
    QTreeView::paintEvent(event);
}

void GXMainFunctionListView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (!m_model || !m_model->hasChildren(index))
        return;
    const GXFunctionListItem item = m_model->itemForIndex(index);
    QString colour;
    if (selectionModel() && selectionModel()->isSelected(index))
        colour = QStringLiteral("wht");
    else if (item.rootKind() == Kind::OnlineChannelRoot)
        colour = QStringLiteral("blue");
    else if (item.rootKind() == Kind::PhotoLibraryRoot)
        colour = QStringLiteral("pink");
    else if (item.rootKind() == Kind::DeviceListRoot)
        colour = QStringLiteral("green");
    // Left empty only for an unselected row whose kind has no root; Qt then draws its own branch.
    if (colour.isEmpty()) {
        QTreeView::drawBranches(painter, rect, index);
        return;
    }
    const QString direction = isExpanded(index) ? QStringLiteral("down") : QStringLiteral("right");
    // For example, an expanded, unselected online root uses "pulldown_arrow_blue_down".
    const QImage arrow = GXImages::imageNamed(QStringLiteral("pulldown_arrow_%1_%2").arg(colour, direction));
    // The arrow sits in the indentation column next to the row's text.
    const QRect slot(rect.right() - indentation() + 1, rect.top(), indentation(), rect.height());
    // The slot is the last indentation step of the branch area. With a rect from 0 to 27 and an
    // indentation of 14 it starts at 27 - 14 + 1 = 14 and ends at 27.
    QRectF target(QPointF(), arrow.deviceIndependentSize());
    target.moveCenter(QRectF(slot).center());
    painter->drawImage(target, arrow);
}

void GXMainFunctionListView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // The selection band switches between focusedColor() and unfocusedColor(), so it must be
    // painted again.
    viewport()->update();
}

void GXMainFunctionListView::focusOutEvent(QFocusEvent* event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// ---------------------------------------------------------------------------
// Keys and menus

void GXMainFunctionListView::keyPressEvent(QKeyEvent* event)
{
    // The selected kind picks the rename call; roots and frames have none. The event is accepted
    // even then, so F2 never reaches the base class.
    if (event->key() == kF2KeyCode) {
        const GXFunctionListItem item = selectedItem();
        if (m_delegate && item.kind() == Kind::Playlist)
            m_delegate->renamePlaylist();
        else if (m_delegate && item.isGalleryObject())
            m_delegate->renamePLItems();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

QMenu* GXMainFunctionListView::menuForEvent(const QPoint& viewportPoint)
{
    setFocus(Qt::PopupFocusReason);
    const QModelIndex under = indexAt(viewportPoint);
    // A click on an unselected row selects it first, so the menu acts on the row under the
    // pointer. A click on empty space keeps the selection.
    if (under.isValid() && !selectionModel()->isSelected(under.siblingAtColumn(0)))
        selectRow(rowOfIndex(under));

    // The menus are shared between kinds and keep what the last call hid, so all their actions are
    // shown again before some are hidden.
    for (QMenu* menu : {m_playlistMenu.data(), m_galleryMenu.data(), m_deviceMenu.data()})
        if (menu)
            for (QAction* action : menu->actions())
                action->setVisible(true);
    // Hides actions by position. Separators count as positions too, so inserting or moving an
    // entry in a menu means adjusting the lists below. Positions beyond the end are skipped.
    const auto adapt = [](QMenu* menu, std::initializer_list<int> hidden) -> QMenu* {
        if (!menu)
            return nullptr;
        const QList<QAction*> actions = menu->actions();
        for (int position : hidden)
            if (position < actions.size())
                actions[position]->setVisible(false);
        return menu;
    };
    // Read after the selection may have changed above, so it matches the clicked row.
    const GXFunctionListItem item = selectedItem();
    switch (item.kind()) {
    case Kind::Playlist:
        return adapt(m_playlistMenu, {3});
    case Kind::OnlineChannelRoot:
        return adapt(m_playlistMenu, {4, 5, 6, 7, 8});
    case Kind::GalleryChannel:
        // Channels and albums share one menu and differ by a single entry: a channel hides
        // position 4, an album position 3, and the gallery root hides both and two more.
        return adapt(m_galleryMenu, {4});
    case Kind::GalleryAlbum:
        return adapt(m_galleryMenu, {3});
    case Kind::PhotoLibraryRoot:
        return adapt(m_galleryMenu, {3, 4, 6, 7});
    case Kind::Device:
        return adapt(m_deviceMenu, {2});
    case Kind::DeviceListRoot:
        return adapt(m_deviceMenu, {0, 1, 3});
    case Kind::None:
        break;
    }
    // Nothing selected, or a row of no known kind.
    return m_ownMenu;
}

void GXMainFunctionListView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = menuForEvent(viewport()->mapFromGlobal(event->globalPos()));
    // Separators do not count: with nothing else left visible the menu is not opened.
    bool anyVisible = false;
    if (menu)
        for (QAction* action : menu->actions())
            anyVisible = anyVisible || (action->isVisible() && !action->isSeparator());
    if (anyVisible)
        menu->popup(event->globalPos());
    // Accepted even when no menu opens, so the event does not travel on to the parent widget.
    event->accept();
}

// ---------------------------------------------------------------------------
// Drops

std::pair<GXFunctionListItem, int> GXMainFunctionListView::proposedDrop(const QPoint& point) const
{
    // The result pairs an item with a child position: -1 means onto the item itself, n means
    // between its children, before child n. A None item stands for the top level.
    if (!m_model)
        return {{}, -1};
    const QModelIndex index = indexAt(point).siblingAtColumn(0);
    // Below the last row the drop is proposed after the last root.
    if (!index.isValid())
        return {{}, m_model->rowCount()};
    // Near a row's upper or lower edge the drop goes between rows.
    const QRect row = rowRect(index);
    // For a row from y = 100 to 129, points 100 to 103 mean above it and 126 to 129 mean below it;
    // the rest means onto it.
    constexpr int kEdge = 4;
    const QModelIndex parent = index.parent();
    if (point.y() < row.top() + kEdge)
        return {m_model->itemForIndex(parent), index.row()};
    // Under an expanded row comes its first child, not its next sibling, so there the lower edge
    // counts as onto the row.
    if (point.y() > row.bottom() - kEdge && !(isExpanded(index) && m_model->hasChildren(index)))
        return {m_model->itemForIndex(parent), index.row() + 1};
    return {m_model->itemForIndex(index), -1};
}

// Qt sends no move events for a drag whose enter event was ignored, so this accepts without
// looking at the data.
void GXMainFunctionListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Acceptance is decided where the drag moves.
    event->accept();
}

void GXMainFunctionListView::dragMoveEvent(QDragMoveEvent* event)
{
    const auto [item, childIndex] = proposedDrop(event->position().toPoint());
    // Drags that began in this view are refused. source() is null for a drag from another
    // application, so those still reach the delegate.
    const Qt::DropAction action = m_delegate && event->source() != this
                                      ? m_delegate->validateDrop(event->mimeData(), item, childIndex)
                                      : Qt::IgnoreAction;
    // The delegate's choice must also be among the actions the drag source offers.
    if (action == Qt::IgnoreAction || !(event->possibleActions() & action)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void GXMainFunctionListView::dropEvent(QDropEvent* event)
{
    const auto [item, childIndex] = proposedDrop(event->position().toPoint());
    // The drop is resolved and validated again at its own position; nothing is carried over from
    // the last move event.
    const Qt::DropAction action = m_delegate && event->source() != this
                                      ? m_delegate->validateDrop(event->mimeData(), item, childIndex)
                                      : Qt::IgnoreAction;
    // An action other than IgnoreAction implies that the delegate is set. The drop counts as taken
    // only if acceptDrop() agrees as well; otherwise the source sees it ignored.
    if (action != Qt::IgnoreAction && m_delegate->acceptDrop(event->mimeData(), item, childIndex)) {
        event->setDropAction(action);
        event->accept();
        return;
    }
    event->ignore();
}
