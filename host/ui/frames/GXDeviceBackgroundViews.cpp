/*
 * Paints three flat grey backgrounds; the status view adds a black line along its bottom edge, the
 * info view one along its top.
 */
#include "ui/frames/GXDeviceBackgroundViews.h"

#include <QPainter>

void GXDeviceStatusView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(199, 199, 204));
    painter.setPen(Qt::black);
    // Rows count from 0, so the last one is height() - 1.
    painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

void GXDeviceInfoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(236, 236, 236));
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, width() - 1, 0);
}

void GXDeviceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(200, 199, 204));
}
