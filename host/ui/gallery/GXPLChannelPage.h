#pragma once
// GXPLChannelPage: the My Gallery page with the gallery channel table (photoLibraryChannelTableView) with its context menu's actions, as its interface file builds it. The
// gallery controller owns it and puts it in the main window's right-hand side.
//
// Threading: main thread only.

#include "ui_GXPLChannelPage.h"

#include <QWidget>

class GXPLChannelPage : public QWidget {
    Q_OBJECT
public:
    explicit GXPLChannelPage(QWidget* parent = nullptr) : QWidget(parent) { ui.setupUi(this); }

    Ui::GXPLChannelPage ui;
};
