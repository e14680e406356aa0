/*
 * Turns window system events into signals for the main window's owner.
 */
#include "ui/mainwindow/GXMainWindow.h"

#include <QCloseEvent>

GXMainWindow::GXMainWindow(QWidget* parent)
    : GXWindow(parent)
{
    ui.setupUi(this);
}

void GXMainWindow::closeEvent(QCloseEvent* event)
{
    // Spontaneous events come from the window system, such as a click on the close button; close()
    // called in code is not spontaneous and goes through.
    if (!event->spontaneous()) {
        event->accept(); // closed by the program itself
        return;
    }
    event->ignore();
    emit closeRequested();
}

bool GXMainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        emit becameKey();
    else if (event->type() == QEvent::WindowDeactivate)
        emit resignedKey();
    return GXWindow::event(event);
}
