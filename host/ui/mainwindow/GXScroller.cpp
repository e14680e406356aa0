/*
 * Paints the scroll bar by hand, taking just the knob's rectangle from the current style.
 */
#include "ui/mainwindow/GXScroller.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

void GXScroller::drawKnob(QPainter& painter, const QRectF& slot, const QRectF& knob)
{
    const QColor grey(50, 50, 50);
    painter.fillRect(slot, grey);
    // An empty knob leaves the bare slot.
    if (knob.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(knob.adjusted(1, 1, -1, -1), 5, 5);
    painter.fillPath(rounded, QColor(104, 105, 109));
    painter.setPen(QPen(grey, 1));
    painter.drawPath(rounded);
    const QPointF centre = knob.center();
    // Qt's y axis points down, so the dot is light at its lower edge and dark at its upper edge.
    QLinearGradient dot(QPointF(centre.x(), centre.y() + 3), QPointF(centre.x(), centre.y() - 3));
    dot.setColorAt(0, QColor(140, 140, 140));
    dot.setColorAt(1, QColor(35, 35, 35));
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(centre, 3, 3);
}

void GXScroller::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // With minimum equal to maximum there is nothing to scroll, and an empty rectangle suppresses
    // the knob.
    drawKnob(painter, QRectF(rect()), minimum() == maximum() ? QRectF() : QRectF(knob));
}
