#pragma once
// GXGalleryProgressWindow: the progress sheet of a gallery move, its message
// and the bar progressIndicator. The move controller owns it; the user cannot
// end it (Escape is ignored): the move ends it.
//
// Threading: main thread only.

#include "ui_GXGalleryProgressWindow.h"

#include <QDialog>
#include <QKeyEvent>

class GXGalleryProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit GXGalleryProgressWindow(QWidget* parent = nullptr) : QDialog(parent) { ui.setupUi(this); }

    Ui::GXGalleryProgressWindow ui;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            return event->accept();
        QDialog::keyPressEvent(event);
    }
    void reject() override {}
};
