/*
 * Paints a pale vertical gradient as the track, a green bar on top of it as wide as filledWidth()
 * says, and the text from progressText() last so that it stays readable over both. The two static
 * helpers hold the arithmetic and need no widget.
 */
#include "ui/frames/GXProgressBar.h"

#include <QPainter>

#include <algorithm>

namespace {

// Three stops along the bar's height (the gradient's 90 degrees).
QLinearGradient verticalGradient(const QRectF& rect, const QColor& edge, const QColor& middle)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, edge);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1, edge);
    return gradient;
}

// Shared by track and bar, so their top and bottom edges have the same colour.
const QColor kEdge(56, 93, 3);

} // namespace

GXProgressBar::GXProgressBar(QWidget* parent)
    : QWidget(parent)
{
}

double GXProgressBar::filledWidth(double visibleWidth, double current, double maximum)
{
    if (current < 0 || maximum <= 0)
        return 0;
    // Current is capped at the maximum: over a width of 200, 25 of 100 gives 50 and 150 of 100
    // gives 200.
    return visibleWidth * std::min(current, maximum) / maximum;
}

QString GXProgressBar::progressText(double current, double maximum)
{
    if (maximum == 0)
        return QStringLiteral("---/---");
    // The casts cut off fractions, so 2.9 of 10 reads "2/10".
    return QStringLiteral("%1/%2").arg(int(current)).arg(int(maximum));
}

void GXProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF visible(rect());
    painter.fillRect(visible, verticalGradient(visible, kEdge, Qt::white));
    const double filled = filledWidth(visible.width(), m_currentValue, m_maxValue);
    if (filled > 0) {
        const QRectF bar(visible.x(), visible.y(), filled, visible.height());
        painter.fillRect(bar, verticalGradient(visible, kEdge, QColor(109, 182, 4)));
    }
    painter.setPen(Qt::black);
    painter.drawText(visible, Qt::AlignCenter, progressText(m_currentValue, m_maxValue));
}
