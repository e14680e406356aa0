/*
 * Paints the gallery tables' selection and grid and prepares their context menu. A paint runs the
 * base table's drawing first, then lays the grid over it; the selection fill takes its colour from
 * the keyboard focus, so a focus change repaints the viewport. A right click goes through
 * menuForEvent(), which settles the selection before it decides which menu items show, because
 * that choice depends on how many rows are selected.
 */
#include "ui/gallery/GXPhotoLibraryTableView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

const QColor GXPhotoLibraryTableView::kFocusedSelection = QColor(228, 0, 121);
const QColor GXPhotoLibraryTableView::kUnfocusedSelection = QColor(239, 209, 225);

GXPhotoLibraryTableView::GXPhotoLibraryTableView(QWidget* parent)
    : GXCellSpanableTableView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void GXPhotoLibraryTableView::highlightSelectionInClipRect(QPainter& painter, const QRect& clip)
{
    GXCellSpanableTableView::highlightSelectionInClipRect(painter, clip);
    if (!selectionModel() || !model())
        return;
    const QColor colour = hasFocus() ? kFocusedSelection : kUnfocusedSelection;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        // The fill runs across the whole viewport, also past the last column.
        const QRect row(0, rowViewportPosition(index.row()), viewport()->width(), rowHeight(index.row()));
        if (row.intersects(clip))
            painter.fillRect(row, colour);
    }
}

void GXPhotoLibraryTableView::keyPressEvent(QKeyEvent* event)
{
    // The table handles the key first, so the handler sees the selection as the key has left it.
    GXCellSpanableTableView::keyPressEvent(event);
    if (m_didKeyDown)
        m_didKeyDown(this, event);
}

QMenu* GXPhotoLibraryTableView::menuForEvent(const QPoint& point)
{
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(point.y());
    QItemSelectionModel* selection = selectionModel();
    if (!selection || !model())
        return nullptr;
    // With rows 3 and 5 selected, a right click on 5 keeps both, while one on 8 or below the rows
    // clears them. This happens even when no menu is set.
    if (row < 0 || !selection->isRowSelected(row))
        selection->clearSelection();
    if (row < 0)
        return nullptr;
    if (!m_menu)
        return nullptr;
    // Counted after the clearing above: none or one means that the clicked row becomes the whole
    // selection.
    const bool several = selection->selectedRows().size() > 1;
    if (!several) {
        selection->select(model()->index(row, 0),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    for (QAction* action : m_menu->actions()) {
        const QVariant tag = action->data();
        // An untagged action, such as a separator, keeps its visibility. Without this check its
        // empty QVariant would read as 0, which is kSingleRowItemTag.
        if (!tag.isValid())
            continue;
        if (tag.toInt() == kSingleRowItemTag)
            action->setVisible(!several);
        else if (tag.toInt() == kHiddenItemTag)
            action->setVisible(false);
    }
    return m_menu;
}

void GXPhotoLibraryTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = menuForEvent(viewport()->mapFromGlobal(event->globalPos())))
        menu->popup(event->globalPos());
    // Accepted even without a menu, so the event does not go on to the parent widget.
    event->accept();
}

void GXPhotoLibraryTableView::focusInEvent(QFocusEvent* event)
{
    GXCellSpanableTableView::focusInEvent(event);
    // The selection's colour depends on hasFocus(), so selected rows anywhere in view need
    // painting again.
    viewport()->update();
}

void GXPhotoLibraryTableView::focusOutEvent(QFocusEvent* event)
{
    GXCellSpanableTableView::focusOutEvent(event);
    viewport()->update();
}

void GXPhotoLibraryTableView::paintEvent(QPaintEvent* event)
{
    GXCellSpanableTableView::paintEvent(event);
    QPainter painter(viewport());
    drawGridInClipRect(painter, event->rect());
}

void GXPhotoLibraryTableView::drawGridInClipRect(QPainter& painter, const QRect& clip)
{
    if (!model() || !spanDataSource())
        return;
    painter.setPen(QPen(m_gridColor, 1));
    const QHeaderView* header = horizontalHeader();
    // visualIndexAt() gives -1 to the right of the columns; the last column stands in, 4 in a
    // table of five.
    const int lastVisual = header->visualIndexAt(clip.right()) < 0 ? header->count() - 1
                                                                   : header->visualIndexAt(clip.right());
    // rowAt() gives -1 where there is no row, and the walk then starts at row 0.
    for (int row = std::max(0, rowAt(clip.top())); row >= 0 && row < model()->rowCount(); ++row) {
        const int top = rowViewportPosition(row);
        if (top > clip.bottom())
            break;
        // The half pixel centres the line on the row's last pixel: a row at 40 of height 20 gets
        // its line at 59.5, inside the row.
        const qreal y = top + rowHeight(row) - 0.5;
        painter.drawLine(QPointF(clip.left(), y), QPointF(clip.right() + 1, y));
    }
    const qreal height = viewport()->height();
    const auto vertical = [&](qreal x) { painter.drawLine(QPointF(x, 0), QPointF(x, height)); };
    // Columns are taken in visual order, so the lines stay in place when columns are moved. With
    // five columns and a clip reaching the last, lines fall after the first and second and on both
    // sides of the fifth, with none between the third and fourth.
    for (int visual = 0; visual <= std::min(1, lastVisual); ++visual) {
        const int logical = header->logicalIndex(visual);
        vertical(columnViewportPosition(logical) + columnWidth(logical) - 0.5);
    }
    // A header without columns leaves lastVisual at -1.
    if (lastVisual >= 0) {
        const int logical = header->logicalIndex(lastVisual);
        vertical(columnViewportPosition(logical) - 0.5);
        vertical(columnViewportPosition(logical) + columnWidth(logical) - 0.5);
    }
}
