#pragma once
// GXMainWindow: the main window as its interface file builds it: the split
// view with the left column (button strip, sidebar, preview pane) and the
// page, the status line, and the application menu. Its widgets are the
// outlets of GexlanMain (ui.<name>). Closing the window, and the window
// becoming or resigning key, are reported to GexlanMain, which decides.
//
// Threading: main thread only.

#include "gxaddon/GXWindow.h"

#include "ui_GXMainWindow.h"

class GXMainWindow : public GXWindow {
    Q_OBJECT
public:
    explicit GXMainWindow(QWidget* parent = nullptr);

    Ui::GXMainWindow ui;

signals:
    // The user asked to close the window; it stays open unless the receiver
    // closes it.
    void closeRequested();
    void becameKey();
    void resignedKey();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
};
