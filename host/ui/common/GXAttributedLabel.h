#pragma once
// GXAttributedLabel: a text field that shows an attributed string (fonts,
// colours, a shadow), as the captions of the main window's buttons are drawn.
//
// Threading: main thread only.

#include "gxaddon/GXAttributedString.h"

#include <QWidget>

class GXAttributedLabel : public QWidget {
    Q_OBJECT
public:
    explicit GXAttributedLabel(QWidget* parent = nullptr) : QWidget(parent) {}

    const GXAttributedString& attributedStringValue() const { return m_value; }
    void setAttributedStringValue(const GXAttributedString& value);
    QString stringValue() const { return m_value.string(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GXAttributedString m_value;
};
