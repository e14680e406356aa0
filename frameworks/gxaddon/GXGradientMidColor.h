#pragma once
// The middle colour of a gradient: the colour whose red, green, blue and alpha
// are the means of the two colours' components (used for gradient stops).
//
// Threading: pure function; call from any thread.

#include <QColor>

namespace GXGradientMidColor {

QColor getMiddleColorBetweenStartingColor(const QColor& startingColor, const QColor& endingColor);

} // namespace GXGradientMidColor
