#pragma once
// GXButtonAreaView: the background of the button strip of the main window's
// left column: a grey band brightest across its middle.
//
// Threading: main thread only.

#include "ui/mainwindow/GXGradientView.h"

class GXButtonAreaView : public GXGradientView {
    Q_OBJECT
public:
    explicit GXButtonAreaView(QWidget* parent = nullptr);
};
