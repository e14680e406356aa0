/*
 * Paints the row stripes first and lets QTableView draw the cells over them. The constructor
 * therefore makes the base and highlight colours transparent, or they would cover the stripes. Row
 * height and spacing meet in rowHeightWithSpacing(), which sets both the header's section size and
 * the stripe period, so each setter ends in applyRowHeight().
 */
#include "ui/lists/GXTableView.h"

#include "ui/lists/GXListStripes.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

GXTableView::GXTableView(QWidget* parent)
    : QTableView(parent)
{
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setShowGrid(false);
    setAlternatingRowColors(false);
    // The stripes take the scroll bar's value as an offset in pixels, which it is only in this
    // mode.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setItemDelegate(new GXCell(this));
    applyRowHeight();
}

void GXTableView::setDefaultRowHeight(int height)
{
    m_rowHeight = height;
    applyRowHeight();
}

void GXTableView::setIntercellSpacing(const QSize& spacing)
{
    m_intercellSpacing = spacing;
    applyRowHeight();
}

void GXTableView::applyRowHeight()
{
    // The header holds sections to its minimum size, so a low row needs this lowered first. By
    // default a section is 17 + 2 = 19 pixels.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(rowHeightWithSpacing());
}

void GXTableView::highlightSelectionInClipRect(QPainter& painter, const QRect& clip)
{
    GXListStripes::draw(painter, clip, viewport()->rect(), rowHeightWithSpacing(), verticalScrollBar()->value());
}

void GXTableView::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport.
        QPainter painter(viewport());
        highlightSelectionInClipRect(painter, event->rect());
    }
    QTableView::paintEvent(event);
}
