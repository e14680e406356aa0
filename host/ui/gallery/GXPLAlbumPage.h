#pragma once
// GXPLAlbumPage: the My Gallery page with the album table of one gallery channel (photoLibraryAlbumTableView) with its context menu's actions, as its interface file builds it. The
// gallery controller owns it and puts it in the main window's right-hand side.
//
// Threading: main thread only.

#include "ui_GXPLAlbumPage.h"

#include <QWidget>

class GXPLAlbumPage : public QWidget {
    Q_OBJECT
public:
    explicit GXPLAlbumPage(QWidget* parent = nullptr) : QWidget(parent) { ui.setupUi(this); }

    Ui::GXPLAlbumPage ui;
};
