#pragma once
// GXMainStatusView: the background of the status line at the foot of the main window, dark grey with darker edges.
//
// Threading: main thread only.

#include "ui/mainwindow/GXGradientView.h"

class GXMainStatusView : public GXGradientView {
    Q_OBJECT
public:
    explicit GXMainStatusView(QWidget* parent = nullptr) : GXGradientView(parent) { setGradient(90, {{0.0, QColor(93, 93, 95)}, {0.05, QColor(105, 104, 109)}, {0.95, QColor(105, 104, 109)}, {1.0, QColor(93, 93, 95)}}); }
};
