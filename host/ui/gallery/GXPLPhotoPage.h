#pragma once
// GXPLPhotoPage: the My Gallery page with the photo browser of one gallery album (imageBrowserView), its zoom slider and the photo menu's actions, as its interface file builds it. The
// gallery controller owns it and puts it in the main window's right-hand side.
//
// Threading: main thread only.

#include "ui_GXPLPhotoPage.h"

#include <QWidget>

class GXPLPhotoPage : public QWidget {
    Q_OBJECT
public:
    explicit GXPLPhotoPage(QWidget* parent = nullptr) : QWidget(parent) { ui.setupUi(this); }

    Ui::GXPLPhotoPage ui;
};
