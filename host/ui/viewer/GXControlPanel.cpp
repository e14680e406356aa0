/*
 * Paints a vertical gradient that is darkest at the top and bottom edges and lightest halfway
 * down. The full-screen flag picks the greys and the opacity becomes the colours' alpha; both
 * setters end in update(), so a change shows at the next paint.
 */
#include "ui/viewer/GXControlPanel.h"

#include "gxaddon/GXGradientMidColor.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

GXControlPanel::GXControlPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GXControlPanel::setIsFullScreenMode(bool fullScreen)
{
    m_isFullScreenMode = fullScreen;
    update();
}

void GXControlPanel::setAlphaValue(double alpha)
{
    // The clamp keeps the alpha computed from this value within 0 to 255; 0.85, for example, gives
    // 216.75 and rounds to 217.
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    update();
}

QColor GXControlPanel::outerColor() const
{
    const int grey = m_isFullScreenMode ? 0 : 20;
    return QColor(grey, grey, grey, int(std::lround(m_alpha * 255)));
}

QColor GXControlPanel::innerColor() const
{
    const int grey = m_isFullScreenMode ? 28 : 42;
    return QColor(grey, grey, grey, int(std::lround(m_alpha * 255)));
}

void GXControlPanel::paintEvent(QPaintEvent*)
{
    const QColor outer = outerColor();
    const QColor inner = innerColor();
    const QColor middle = GXGradientMidColor::getMiddleColorBetweenStartingColor(outer, inner);
    // Top to bottom: outer, middle, inner in the middle, middle, outer.
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
    gradient.setColorAt(0.0, outer);
    gradient.setColorAt(0.3, middle);
    gradient.setColorAt(0.5, inner);
    gradient.setColorAt(0.7, middle);
    gradient.setColorAt(1.0, outer);
    QPainter painter(this);
    // Source mode replaces the pixels, alpha included, instead of blending the translucent
    // gradient over them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), gradient);
}
