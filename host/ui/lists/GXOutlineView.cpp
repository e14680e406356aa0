/*
 * Paints stripes and selection beneath the tree's own items and passes left-button gestures to
 * tracking cells. The stripe height is the one GXCell reports for the rows, so both stay aligned,
 * and a transparent palette lets the painted ground show through. A press stores the acting cell,
 * moves then go to it instead of the tree, and the release clears it.
 */
#include "ui/lists/GXOutlineView.h"

#include "ui/lists/GXListStripes.h"
#include "ui/lists/GXTrackingCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// The platform draws no selection or background of its own under our stripes.
void clearPlatformSelection(QAbstractItemView& view)
{
    QPalette palette = view.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    // Set without a colour group, so this also covers the disabled state, which the loop leaves
    // out.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::AlternateBase, Qt::transparent);
    view.setPalette(palette);
    view.viewport()->setAutoFillBackground(false);
}

} // namespace

GXOutlineView::GXOutlineView(QWidget* parent)
    : QTreeView(parent)
{
    clearPlatformSelection(*this);
    setAlternatingRowColors(false);
    // Lets the tree measure one row for the whole list, which holds because GXCell gives its rows
    // one height.
    setUniformRowHeights(true);
    // Makes the scroll bar's value a pixel offset, as the stripe drawing needs it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view does not take ownership of a delegate, so the parent is what deletes it.
    setItemDelegate(new GXCell(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void GXOutlineView::setHighlightColor(const QColor& color)
{
    m_highlightColor = color;
    viewport()->update();
}

void GXOutlineView::setDefaultRowHeight(int height)
{
    m_rowHeight = height;
    // Row heights come from the delegate's size hint, so the rows must be laid out again; the
    // delayed form joins several changes into one layout.
    scheduleDelayedItemsLayout();
}

void GXOutlineView::setIntercellSpacing(const QSize& spacing)
{
    m_intercellSpacing = spacing;
    scheduleDelayedItemsLayout();
}

QList<QRect> GXOutlineView::selectedRowRects(const QRect& clip) const
{
    QList<QRect> rects;
    if (!selectionModel())
        return rects;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        QRect row = visualRect(index);
        // Rows without a place on screen, such as those under a collapsed parent, have no valid
        // rectangle.
        if (!row.isValid())
            continue;
        // The order matters: setLeft keeps the right edge, so setting the width 300 first on a row
        // at x 20 would end up 320 wide.
        row.setLeft(0);
        row.setWidth(viewport()->width());
        if (row.intersects(clip))
            rects.append(row);
    }
    return rects;
}

void GXOutlineView::highlightSelectionInClipRect(QPainter& painter, const QRect& clip)
{
    GXListStripes::draw(painter, clip, viewport()->rect(), rowHeightWithSpacing(), verticalScrollBar()->value());
    for (const QRect& row : selectedRowRects(clip))
        painter.fillRect(QRectF(row).adjusted(0, 0.5, 0, -0.5), m_highlightColor);
}

void GXOutlineView::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before QTreeView opens its own, as a widget can have only
        // one active painter at a time.
        QPainter painter(viewport());
        highlightSelectionInClipRect(painter, event->rect());
    }
    QTreeView::paintEvent(event);
}

void GXOutlineView::focusInEvent(QFocusEvent* event)
{
    // This repaints the whole viewport, so the visible selected rows change colour together with
    // the focus.
    setHighlightColor(kFocusedSelection);
    QTreeView::focusInEvent(event);
}

void GXOutlineView::focusOutEvent(QFocusEvent* event)
{
    setHighlightColor(kUnfocusedSelection);
    QTreeView::focusOutEvent(event);
}

// A press on a cell that acts like a control goes to that cell until release.
void GXOutlineView::mousePressEvent(QMouseEvent* event)
{
    // The tree handles the press first, so its selection is up to date when the cell starts
    // tracking.
    QTreeView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton)
        return;
    auto* cell = dynamic_cast<GXTrackingCell*>(itemDelegateForIndex(index));
    if (!cell)
        return;
    m_actingCell = cell;
    m_actingIndex = index;
    m_lastPoint = event->position();
    cell->trackMouse(event->position(), QRectF(visualRect(index)), this, index);
}

void GXOutlineView::mouseMoveEvent(QMouseEvent* event)
{
    // While a cell follows the mouse, the tree sees no moves and so starts no drag selection.
    if (!m_actingCell) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    m_actingCell->continueTracking(m_lastPoint, event->position(), this);
    m_lastPoint = event->position();
}

void GXOutlineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (GXTrackingCell* cell = m_actingCell) {
        // Cleared before stopTracking, so the gesture is over for whatever the click sets off. The
        // tree still gets the release below, to match the press it was given.
        m_actingCell = nullptr;
        cell->stopTracking(m_lastPoint, event->position(), this, true);
    }
    QTreeView::mouseReleaseEvent(event);
}
