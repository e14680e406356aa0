/*
 * Keeps a hover flag in step with the mouse: enter and leave events change it, request a repaint
 * and then go on to QPushButton.
 */
#include "gxaddon/GXButton.h"

#include <QEnterEvent>

GXButton::GXButton(QWidget* parent) : QPushButton(parent) {}

GXButton::GXButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void GXButton::mouseEntered()
{
    m_isMouseOver = true;
    update();
}

void GXButton::mouseExited()
{
    m_isMouseOver = false;
    update();
}

void GXButton::enterEvent(QEnterEvent* event)
{
    mouseEntered();
    QPushButton::enterEvent(event);
}

void GXButton::leaveEvent(QEvent* event)
{
    mouseExited();
    QPushButton::leaveEvent(event);
}
