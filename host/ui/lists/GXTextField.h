#pragma once
// GXTextField: a text field that shows a value and ignores typing: every key
// press is logged and dropped.
//
// Threading: main thread only.

#include <QLineEdit>

class GXTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit GXTextField(QWidget* parent = nullptr) : QLineEdit(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
