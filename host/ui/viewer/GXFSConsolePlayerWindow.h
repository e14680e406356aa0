#pragma once
// GXFSConsolePlayerWindow: the slide viewer's borderless full-screen window.
// Escape, F and a double click return to the window; F4 does nothing here.
// The viewer makes it in code when full screen starts and releases it when
// full screen ends.
//
// Threading: main thread only.

#include "ui/viewer/GXPlayerWindow.h"

class GXFSConsolePlayerWindow : public GXPlayerWindow {
    Q_OBJECT
public:
    explicit GXFSConsolePlayerWindow(const GXHostServices& services, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
