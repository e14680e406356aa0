#pragma once
// GXChannelPage: the channel page of the main window, the list of the current
// playlist's channels and their albums (channelListView), as its interface file
// builds it. GexlanMain puts it in the split view when the channel side is shown.
//
// Threading: main thread only.

#include "ui_GXChannelPage.h"

#include <QWidget>

class GXChannelPage : public QWidget {
    Q_OBJECT
public:
    explicit GXChannelPage(QWidget* parent = nullptr) : QWidget(parent) { ui.setupUi(this); }

    Ui::GXChannelPage ui;
};
