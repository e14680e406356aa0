/*
 * Handles selection, column spans and mouse tracking for a table whose column 0 cell acts for the
 * row. A press first sets the selection, then goes to that cell, which also gets the moves and the
 * release while m_tracking is set. Spans are copied from the data source into the table when the
 * model changes, whereas frameOfCellAtColumn asks the source afresh. m_targetRow keeps the last
 * pressed row, from which a Shift range starts.
 */
#include "ui/lists/GXCellSpanableTableView.h"

#include "ui/lists/GXTrackingCell.h"

#include <QItemSelection>
#include <QMouseEvent>

#include <algorithm>
#include <set>

GXCellSpanableTableView::GXCellSpanableTableView(QWidget* parent)
    : GXTableView(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void GXCellSpanableTableView::setSpanDataSource(GXSpanDataSource* source)
{
    m_spanDataSource = source;
    reloadSpans();
}

void GXCellSpanableTableView::setModel(QAbstractItemModel* newModel)
{
    // Done while model() is still the old one; after the base call this would cut the base class's
    // connections to the new model.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    GXTableView::setModel(newModel);
    if (newModel) {
        connect(newModel, &QAbstractItemModel::modelReset, this, &GXCellSpanableTableView::reloadSpans);
        connect(newModel, &QAbstractItemModel::rowsInserted, this, &GXCellSpanableTableView::reloadSpans);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &GXCellSpanableTableView::reloadSpans);
        connect(newModel, &QAbstractItemModel::layoutChanged, this, &GXCellSpanableTableView::reloadSpans);
    }
    reloadSpans();
}

void GXCellSpanableTableView::reloadSpans()
{
    // Cleared before the early return, so that removing the source or the model also removes the
    // old spans.
    clearSpans();
    if (!m_spanDataSource || !model())
        return;
    const int columns = model()->columnCount();
    for (int row = 0; row < model()->rowCount(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const int span = m_spanDataSource->spanForTableColumn(this, column, row);
            // A 0 needs no call, since the neighbour's span already covers that cell. The span is
            // cut at the last column: 5 from column 1 of 4 columns becomes 3.
            if (span >= 2)
                setSpan(row, column, 1, std::min(span, columns - column));
        }
    }
}

QRect GXCellSpanableTableView::ordinaryFrame(int column, int row) const
{
    return QRect(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column), rowHeight(row));
}

QRect GXCellSpanableTableView::frameOfCellAtColumn(int column, int row) const
{
    const QRect ordinary = ordinaryFrame(column, row);
    if (!m_spanDataSource)
        return ordinary;
    const int span = m_spanDataSource->spanForTableColumn(this, column, row);
    if (span == 0)
        return QRect(0, 0, 0, 0);
    if (span < 2)
        return ordinary;
    // Column 1 with span 3 ends at column 3, or at 2 if the table has only three columns. Without
    // a model the loop does not run and the ordinary frame is returned.
    const int last = std::min(column + span - 1, model() ? model()->columnCount() - 1 : column);
    QRect frame = ordinary;
    for (int c = column + 1; c <= last; ++c)
        frame = frame.united(ordinaryFrame(c, row));
    return frame;
}

int GXCellSpanableTableView::selectForPress(QMouseEvent* event)
{
    // Only the height of the press counts, so a press to the right of the last column still finds
    // its row.
    const int row = rowAt(int(event->position().y()));
    if (!selectionModel() || !model())
        return row;
    std::set<int> selected;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected.insert(index.row());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ControlModifier) {
        // erase returns the number of rows removed: 1 means the row was selected and is now off, 0
        // means it has to be added.
        if (row >= 0 && !selected.erase(row))
            selected.insert(row);
    } else if (modifiers & Qt::ShiftModifier) {
        // The range runs either way: from row 5 a Shift press on row 2 adds 2 to 5.
        // mousePressEvent updates m_targetRow only after this, so the earlier row is still the
        // start.
        if (row >= 0)
            for (int r = std::min(m_targetRow, row); r <= std::max(m_targetRow, row); ++r)
                selected.insert(r);
    } else {
        // A plain press below the last row therefore clears the selection.
        selected.clear();
        if (row >= 0)
            selected.insert(row);
    }
    QItemSelection selection;
    const int lastColumn = std::max(0, model()->columnCount() - 1);
    for (int r : selected)
        selection.select(model()->index(r, 0), model()->index(r, lastColumn));
    // This replaces the old selection, which is why the set was filled with the rows to keep.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return row;
}

void GXCellSpanableTableView::mousePressEvent(QMouseEvent* event)
{
    const int row = selectForPress(event);
    // Reset before the early returns, so that a press outside the rows does not send later moves
    // to the previous cell.
    m_tracking = false;
    if (row < 0 || !model())
        return;
    m_actingCell = dynamic_cast<GXTrackingCell*>(itemDelegateForIndex(model()->index(row, 0)));
    m_targetRow = row;
    if (!m_actingCell)
        return;
    m_tracking = true;
    m_lastPoint = event->position();
    m_actingCell->trackMouse(event->position(), QRectF(frameOfCellAtColumn(0, row)), this, model()->index(row, 0));
}

void GXCellSpanableTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click: the selection as for a press, then
    // the double action; the cell does not act on it.
    selectForPress(event);
    // With tracking off, the release that ends the double click is ignored too.
    m_tracking = false;
    if (m_doubleAction)
        m_doubleAction(this);
}

void GXCellSpanableTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking || !m_actingCell)
        return;
    m_actingCell->continueTracking(m_lastPoint, event->position(), this);
    m_lastPoint = event->position();
}

void GXCellSpanableTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking || !m_actingCell)
        return;
    // Cleared first, so the gesture is already over for whatever stopTracking sets off.
    m_tracking = false;
    m_actingCell->stopTracking(m_lastPoint, event->position(), this, true);
}
