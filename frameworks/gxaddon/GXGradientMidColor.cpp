/*
 * Averages two colours component by component, after converting both to RGB so that colours given
 * in another model, such as HSV, can be mixed.
 */
#include "gxaddon/GXGradientMidColor.h"

namespace GXGradientMidColor {

QColor getMiddleColorBetweenStartingColor(const QColor& startingColor, const QColor& endingColor)
{
    const QColor a = startingColor.toRgb();
    const QColor b = endingColor.toRgb();
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2, (a.blueF() + b.blueF()) / 2,
                            (a.alphaF() + b.alphaF()) / 2);
}

} // namespace GXGradientMidColor
