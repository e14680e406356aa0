#pragma once
// GXHeaderView: the dark blue header of the preview pane, lighter towards its lower edge.
//
// Threading: main thread only.

#include "ui/mainwindow/GXGradientView.h"

class GXHeaderView : public GXGradientView {
    Q_OBJECT
public:
    explicit GXHeaderView(QWidget* parent = nullptr) : GXGradientView(parent) { setGradient(-90, {{0.0, QColor(41, 58, 91)}, {1.0, QColor(58, 81, 117)}}); }
};
