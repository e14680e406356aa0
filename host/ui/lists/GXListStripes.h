#pragma once
// GXListStripes: the white and grey row stripes of the main window's lists,
// counted by absolute row index so that a scrolled list keeps each row's colour,
// and drawn over the whole visible height, below the last row too.
//
// Threading: main thread (drawing).

#include <QColor>
#include <QRect>

class QPainter;

namespace GXListStripes {

inline const QColor kOddRow = QColor(236, 236, 236);
inline const QColor kEvenRow = QColor(255, 255, 255);

// Stripes of height `rowHeight` (row height plus intercell spacing) for the
// viewport rectangle `clip` of a list scrolled down by `scrollOffset` pixels,
// as wide as the viewport's `visible` rectangle.
void draw(QPainter& painter, const QRect& clip, const QRect& visible, int rowHeight, int scrollOffset);
// The colour of the stripe with that index.
QColor colourForIndex(int index);

} // namespace GXListStripes
