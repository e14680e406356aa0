/*
 * Logs and accepts a key press without calling QLineEdit, so the text stays as it is.
 */
#include "ui/lists/GXTextField.h"

#include "gxaddon/GXLog.h"

#include <QKeyEvent>

void GXTextField::keyPressEvent(QKeyEvent* event)
{
    GXLOG("TextField keyDown\n");
    event->accept();
}
