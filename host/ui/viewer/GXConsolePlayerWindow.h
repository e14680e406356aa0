#pragma once
// GXConsolePlayerWindow: the slide viewer's titled, resizable window. Besides
// the key map of GXPlayerWindow, Control+F and a double click on the slide
// enter full screen. The viewer makes it in code and owns it.
//
// Threading: main thread only.

#include "ui/viewer/GXPlayerWindow.h"

class GXConsolePlayerWindow : public GXPlayerWindow {
    Q_OBJECT
public:
    // Animated frame changes of the window take this long.
    static constexpr double kAnimationResizeTime = 0.7;

    explicit GXConsolePlayerWindow(const GXHostServices& services, QWidget* parent = nullptr);
    double animationResizeTime() const { return kAnimationResizeTime; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

