#pragma once
// GXScroller: the dark scroll bar of the sidebar: a grey slot with a rounded
// knob that carries a small shaded dot at its middle.
//
// Threading: main thread only.

#include <QScrollBar>

class GXScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit GXScroller(QWidget* parent = nullptr) : QScrollBar(Qt::Vertical, parent) {}
    explicit GXScroller(Qt::Orientation orientation, QWidget* parent = nullptr) : QScrollBar(orientation, parent) {}

    // Draws the slot and the knob into `knob` (the knob's rectangle).
    static void drawKnob(QPainter& painter, const QRectF& slot, const QRectF& knob);

protected:
    void paintEvent(QPaintEvent* event) override;
};
