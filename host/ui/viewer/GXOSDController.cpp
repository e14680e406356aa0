/*
 * Draws a translucent panel with a rounded outline that can be dragged with the left button and
 * faded. A press records the pointer and the panel's position, and each move places the panel
 * relative to those two. The enter and leave events keep the flag that setHidden() tests.
 */
#include "ui/viewer/GXOSDController.h"

#include "ui/viewer/GXViewFade.h"

#include <QMouseEvent>
#include <QPainter>

GXOSDController::GXOSDController(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
}

void GXOSDController::setHidden(bool hidden, bool fade, bool blocking)
{
    if (hidden && m_alwaysShow)
        return;
    GXViewFade::setHidden(this, hidden, fade, blocking, kFadeSeconds);
}

void GXOSDController::mousePressEvent(QMouseEvent* event)
{
    m_mouseDownPoint = mapTo(window(), event->position().toPoint());
    m_dragStarPoint = pos();
    QWidget::mousePressEvent(event);
}

void GXOSDController::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Window coordinates stay steady while the panel moves under the pointer. With the panel at
    // (20, 10), a press at (100, 50) and the pointer now at (130, 45), it goes to (50, 5).
    move(m_dragStarPoint + (mapTo(window(), event->position().toPoint()) - m_mouseDownPoint));
    event->accept();
}

void GXOSDController::enterEvent(QEnterEvent* event)
{
    m_alwaysShow = true;
    QWidget::enterEvent(event);
}

void GXOSDController::leaveEvent(QEvent* event)
{
    m_alwaysShow = false;
    QWidget::leaveEvent(event);
}

void GXOSDController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, 153));
    painter.setPen(QPen(Qt::gray, 4));
    painter.setBrush(Qt::NoBrush);
    // The inset of 2 is half the pen width of 4, so the outline lies wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
}
