#pragma once
// GXOutlineView: the striped outline view of the main window (the channel list
// builds on it). Rows are striped white and grey by absolute index over the
// whole visible height, and selected rows are filled with the highlight colour:
// green while the view has the focus, grey otherwise. Cells that follow presses
// (GXTrackingCell) get every press on them, with its moves and release.
//
// Threading: main thread only.

#include "ui/lists/GXCell.h"

#include <QColor>
#include <QSize>
#include <QTreeView>

class GXTrackingCell;

class GXOutlineView : public QTreeView, public GXRowHeightSource {
    Q_OBJECT
public:
    static inline const QColor kFocusedSelection = QColor(119, 184, 0);
    static inline const QColor kUnfocusedSelection = QColor(153, 153, 153);

    explicit GXOutlineView(QWidget* parent = nullptr);

    QColor highlightColor() const { return m_highlightColor; }
    void setHighlightColor(const QColor& color);

    // Row height without and with the intercell spacing.
    int defaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int height);
    QSize intercellSpacing() const { return m_intercellSpacing; }
    void setIntercellSpacing(const QSize& spacing);
    int rowHeightWithSpacing() const override { return m_rowHeight + m_intercellSpacing.height(); }

    // Stripes and selection for a viewport rectangle, in place of the
    // platform's selection bar; subclasses add their own selection drawing.
    virtual void highlightSelectionInClipRect(QPainter& painter, const QRect& clip);
    // The viewport rectangles of the visible selected rows, full width.
    QList<QRect> selectedRowRects(const QRect& clip) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_highlightColor = kFocusedSelection;
    int m_rowHeight = 17;
    QSize m_intercellSpacing = QSize(3, 2);
    GXTrackingCell* m_actingCell = nullptr;
    QModelIndex m_actingIndex;
    QPointF m_lastPoint;
};
