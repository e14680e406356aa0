#pragma once
// GXCPButtonPanel: one panel of the viewer's control buttons, laid out in a
// grid of equal buttons one point apart, with faint lines between the cells.
// The viewer puts the panel that fits the window's width into its control
// panel. Owned by the viewer's interface file.
//
// Threading: main thread only.

#include <QWidget>

class GXCPButtonPanel : public QWidget {
    Q_OBJECT
public:
    explicit GXCPButtonPanel(QWidget* parent = nullptr);

    // The grid's columns and rows for the first button's size (1, 1 without buttons).
    QSize gridSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
