/*
 * Sets up the strip's gradient once in the constructor and builds caption strings on request,
 * without needing an instance.
 */
#include "ui/mainwindow/GXButtonAreaView.h"

#include "gxaddon/GXGradientMidColor.h"

GXButtonAreaView::GXButtonAreaView(QWidget* parent)
    : GXGradientView(parent)
{
    const QColor a(144, 144, 150), b(162, 162, 168);
    const QColor m = GXGradientMidColor::getMiddleColorBetweenStartingColor(a, b);
    // The stops mirror each other around 0.5, so the band is darkest at both edges and looks the
    // same from either direction.
    setGradient(-90, {{0.0, a}, {0.2, m}, {0.5, b}, {0.8, m}, {1.0, a}});
}

GXAttributedString GXButtonAreaView::caption(const QString& text)
{
    QFont font(QStringLiteral("Arial"));
    // Sized in pixels, so the caption does not grow with the screen's resolution.
    font.setPixelSize(11);
    GXTextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = QColor(Qt::black);
    attributes.paragraphStyle = GXParagraphStyle{Qt::AlignHCenter, GXLineBreakMode::Clip};
    // The design's shadow offset (2, -2) points down in our y-down drawing.
    attributes.shadow = GXShadow{QPointF(2, 2), 1, QColor(255, 255, 255, 191)};
    return GXAttributedString(text, attributes);
}
