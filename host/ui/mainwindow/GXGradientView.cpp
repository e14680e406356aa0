/*
 * Fills the whole widget on a paint, as its opaque paint attribute demands.
 */
#include "ui/mainwindow/GXGradientView.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

void GXGradientView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    // Only 90 runs upwards; -90 and other values run from top to bottom.
    QLinearGradient gradient = m_angle == 90 ? QLinearGradient(bounds.bottomLeft(), bounds.topLeft())
                                             : QLinearGradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setStops(m_stops);
    painter.fillRect(bounds, gradient);
}
