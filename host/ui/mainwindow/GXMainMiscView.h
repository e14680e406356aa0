#pragma once
// GXMainMiscView: the background of the main window's left column, light at its foot and dark grey above.
//
// Threading: main thread only.

#include "ui/mainwindow/GXGradientView.h"

class GXMainMiscView : public GXGradientView {
    Q_OBJECT
public:
    explicit GXMainMiscView(QWidget* parent = nullptr) : GXGradientView(parent) { setGradient(90, {{0.0, QColor(204, 204, 204)}, {0.95, QColor(104, 104, 108)}, {1.0, QColor(104, 104, 108)}}); }
};
