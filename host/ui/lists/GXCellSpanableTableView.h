#pragma once
// GXCellSpanableTableView: a striped table whose row cells may cover several
// columns (asked of its span data source) and act as small controls. It
// replaces the platform's click handling: a press selects rows (Ctrl toggles
// one, Shift adds the range from the last clicked row), a double click sends
// the double action, and every other press on a row is followed by the cell of
// its column 0 (a spanning cell covers the whole row) until release. The gallery
// tables and the frame list build on it.
//
// Threading: main thread only.

#include "ui/lists/GXTableView.h"

#include <QRect>

#include <functional>

class GXCellSpanableTableView;
class GXTrackingCell;

// Optional data-source extension of spanning tables.
class GXSpanDataSource {
public:
    virtual ~GXSpanDataSource() = default;
    // How many columns, from this one on, the cell of this row and column
    // covers: 1 its own, 0 none (a neighbour covers it), 2 or more the columns
    // from this one onwards.
    virtual int spanForTableColumn(const GXCellSpanableTableView* table, int column, int row) const = 0;
};

class GXCellSpanableTableView : public GXTableView {
    Q_OBJECT
public:
    explicit GXCellSpanableTableView(QWidget* parent = nullptr);

    void setSpanDataSource(GXSpanDataSource* source);
    GXSpanDataSource* spanDataSource() const { return m_spanDataSource; }
    // The frame of a cell with its span (viewport coordinates): an empty
    // rectangle at the origin for a covered cell.
    QRect frameOfCellAtColumn(int column, int row) const;
    // Applies the data source's spans to the drawing; the table does it when
    // its model resets or gains rows.
    void reloadSpans();

    // Sent with the table when a row is double-clicked.
    void setDoubleAction(std::function<void(GXCellSpanableTableView*)> action) { m_doubleAction = std::move(action); }

    GXTrackingCell* actingCell() const { return m_actingCell; }
    void setActingCell(GXTrackingCell* cell) { m_actingCell = cell; }
    int targetRow() const { return m_targetRow; }

    void setModel(QAbstractItemModel* model) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect ordinaryFrame(int column, int row) const;
    // Steps 1-3 of a press: the new selection; the clicked row or -1.
    int selectForPress(QMouseEvent* event);

    GXSpanDataSource* m_spanDataSource = nullptr;
    std::function<void(GXCellSpanableTableView*)> m_doubleAction;
    GXTrackingCell* m_actingCell = nullptr;
    int m_targetRow = 0;
    bool m_tracking = false;
    QPointF m_lastPoint;
};
