/*
 * Handles the ways out of full screen by asking the delegate for window mode, and keeps mouse
 * presses and F4 from the base window; other keys go on to the shared key map.
 */
#include "ui/viewer/GXFSConsolePlayerWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

GXFSConsolePlayerWindow::GXFSConsolePlayerWindow(const GXHostServices& services, QWidget* parent)
    : GXPlayerWindow(services, Qt::Window | Qt::FramelessWindowHint, parent)
{
}

void GXFSConsolePlayerWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // The base key map would post the direction notice for F4, so the key has to end here.
    case Qt::Key_F4:
        event->accept();
        return;
    case Qt::Key_Escape:
    case Qt::Key_F:
        if (delegate())
            delegate()->goWindowMode(this);
        event->accept();
        return;
    default:
        GXPlayerWindow::keyPressEvent(event);
    }
}

void GXFSConsolePlayerWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (delegate())
        delegate()->goWindowMode(this);
    event->accept();
}

void GXFSConsolePlayerWindow::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // presses stay here
}
