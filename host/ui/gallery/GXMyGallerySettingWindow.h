#pragma once
// GXMyGallerySettingWindow: the gallery-location sheet: the new parent folder
// (myGalleryLocation), a browse button, and the two buttons that end the
// sheet with their tag (1 goes on, 0 cancels). The move controller owns it.
//
// Threading: main thread only.

#include "ui_GXMyGallerySettingWindow.h"

#include <QDialog>

class GXMyGallerySettingWindow : public QDialog {
    Q_OBJECT
public:
    explicit GXMyGallerySettingWindow(QWidget* parent = nullptr) : QDialog(parent) { ui.setupUi(this); }

    Ui::GXMyGallerySettingWindow ui;
};
