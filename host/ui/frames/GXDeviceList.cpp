/*
 * Gives a table view the parts its row cell and its page rely on: the shown columns in visual
 * order, the selection rule for the context menu and the fill behind selected rows. A right click
 * settles the selection first and only then opens the menu, so the menu's actions find the clicked
 * row selected.
 */
#include "ui/frames/GXDeviceList.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>

GXDeviceList::GXDeviceList(QWidget* parent)
    : GXCellSpanableTableView(parent)
{
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

std::vector<std::pair<QString, int>> GXDeviceList::shownColumns() const
{
    std::vector<std::pair<QString, int>> columns;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Identifiers and widths are kept by logical index, while the loop runs by position on
        // screen; if the user drags logical column 2 to the front, it is listed first.
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        columns.emplace_back(columnIdentifier(logical), header->sectionSize(logical));
    }
    return columns;
}

QMenu* GXDeviceList::menuForEvent(const QPoint& viewportPoint)
{
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(viewportPoint.y());
    if (row < 0 || !model())
        return nullptr;
    // A click inside the selection leaves it alone, so the menu can apply to several rows.
    if (!selectionModel()->isRowSelected(row, QModelIndex())) {
        const QModelIndex first = model()->index(row, 0);
        const QModelIndex last = model()->index(row, std::max(0, model()->columnCount() - 1));
        selectionModel()->select(QItemSelection(first, last),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return m_menu;
}

void GXDeviceList::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = menuForEvent(viewport()->mapFrom(this, event->pos())))
        menu->popup(event->globalPos());
}

void GXDeviceList::highlightSelectionInClipRect(QPainter& painter, const QRect& clip)
{
    GXCellSpanableTableView::highlightSelectionInClipRect(painter, clip);
    if (!model() || !selectionModel())
        return;
    const QColor fill = hasFocus() ? QColor(111, 195, 2) : QColor(218, 235, 201);
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        // The band spans the whole viewport, so the fill also covers the space right of the last
        // column.
        const QRect band(0, rowViewportPosition(index.row()), viewport()->width(), rowHeight(index.row()));
        if (band.intersects(clip))
            painter.fillRect(band, fill);
    }
}
