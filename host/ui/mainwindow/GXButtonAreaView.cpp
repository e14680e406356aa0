#include "ui/mainwindow/GXButtonAreaView.h"

#include "gxaddon/GXGradientMidColor.h"

GXButtonAreaView::GXButtonAreaView(QWidget* parent)
    : GXGradientView(parent)
{
    const QColor a(144, 144, 150), b(162, 162, 168);
    const QColor m = GXGradientMidColor::getMiddleColorBetweenStartingColor(a, b);
    setGradient(-90, {{0.0, a}, {0.2, m}, {0.5, b}, {0.8, m}, {1.0, a}});
}
