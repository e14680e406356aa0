/*
 * Adds its own selection fill to the outline view and puts a key delegate and a menu provider
 * ahead of the default handling, which still runs when they decline.
 */
#include "ui/lists/GXMainChannelListView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

GXMainChannelListView::GXMainChannelListView(QWidget* parent)
    : GXOutlineView(parent)
{
}

void GXMainChannelListView::highlightSelectionInClipRect(QPainter& painter, const QRect& clip)
{
    // The base call comes first: it paints the stripes and its own selection colour, which the
    // opaque fill then covers.
    GXOutlineView::highlightSelectionInClipRect(painter, clip);
    const QColor fill = hasFocus() ? kFocusedSelection : kUnfocusedSelection;
    for (const QRect& row : selectedRowRects(clip))
        painter.fillRect(row, fill);
}

void GXMainChannelListView::keyPressEvent(QKeyEvent* event)
{
    if (m_keyDelegate && m_keyDelegate->outlineViewDidKeyDown(this, event))
        return;
    GXOutlineView::keyPressEvent(event);
}

QMenu* GXMainChannelListView::menuForEvent(QContextMenuEvent* event)
{
    return m_menuProvider ? m_menuProvider(event) : nullptr;
}

void GXMainChannelListView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, so the menu has to outlive this call.
    if (QMenu* menu = menuForEvent(event))
        menu->popup(event->globalPos());
    else
        GXOutlineView::contextMenuEvent(event);
}
