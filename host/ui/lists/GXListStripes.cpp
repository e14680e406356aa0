/*
 * Fills the stripes that cross the clip rectangle, finding them in list coordinates and shifting
 * them back by the scroll offset.
 */
#include "ui/lists/GXListStripes.h"

#include <QPainter>

namespace GXListStripes {

QColor colourForIndex(int index)
{
    return index % 2 ? kOddRow : kEvenRow;
}

void draw(QPainter& painter, const QRect& clip, const QRect& visible, int rowHeight, int scrollOffset)
{
    // A row height of 0 would divide by zero below.
    if (rowHeight <= 0 || clip.isEmpty())
        return;
    // In the list's own coordinates, where row i starts at i × rowHeight.
    const int top = clip.top() + scrollOffset;
    const int bottom = clip.top() + clip.height() + scrollOffset;
    // Starts at the top of the row that holds the clip's upper edge: with height 19 and top 50, y
    // is 38, row 2.
    for (int y = (top / rowHeight) * rowHeight; y < bottom; y += rowHeight) {
        const int index = (y + rowHeight / 2) / rowHeight;
        const QRect stripe(visible.left(), y - scrollOffset, visible.width(), rowHeight);
        painter.fillRect(stripe.intersected(clip), colourForIndex(index));
    }
}

} // namespace GXListStripes
