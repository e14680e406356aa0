#pragma once
// GXButtonAreaView: the background of the button strip of the main window's
// left column: a grey band brightest across its middle, and the style of
// the captions under its buttons.
//
// Threading: main thread only.

#include "ui/mainwindow/GXGradientView.h"

#include "gxaddon/GXAttributedString.h"

class GXButtonAreaView : public GXGradientView {
    Q_OBJECT
public:
    explicit GXButtonAreaView(QWidget* parent = nullptr);

    // A button caption in the strip's style: Arial 11, black, centred, over a
    // white shadow below and to the right.
    static GXAttributedString caption(const QString& text);
};
