/*
 * Adds two ways into full screen, Control+F and a double click, to the base window's input
 * handling; both only ask the delegate, so without one nothing changes.
 */
#include "ui/viewer/GXConsolePlayerWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

GXConsolePlayerWindow::GXConsolePlayerWindow(const GXHostServices& services, QWidget* parent)
    : GXPlayerWindow(services,
                     Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMinMaxButtonsHint,
                     parent)
{
}

void GXConsolePlayerWindow::keyPressEvent(QKeyEvent* event)
{
    // F is accepted with or without Control, so a plain F ends here and never reaches the base key
    // map.
    if (event->key() == Qt::Key_F) {
        if ((event->modifiers() & Qt::ControlModifier) && delegate())
            delegate()->goFullScreen(this);
        event->accept();
        return;
    }
    GXPlayerWindow::keyPressEvent(event);
}

void GXConsolePlayerWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (delegate())
        delegate()->goFullScreen(this);
    GXPlayerWindow::mouseDoubleClickEvent(event);
}
