/*
 * Derives a grid from the panel's size and its first direct button child, and draws separator
 * lines between the cells; the other buttons are taken to be equally large.
 */
#include "ui/viewer/GXCPButtonPanel.h"

#include <QAbstractButton>
#include <QPainter>

GXCPButtonPanel::GXCPButtonPanel(QWidget* parent) : QWidget(parent) {}

QSize GXCPButtonPanel::gridSize() const
{
    const auto buttons = findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return QSize(1, 1);
    const QSize button = buttons.first()->size();
    // A button of height 0 would make the row count below divide by zero.
    if (button.width() <= 0 || button.height() <= 0)
        return QSize(1, 1);
    return QSize(width() / (button.width() + 1), height() / button.height());
}

void GXCPButtonPanel::paintEvent(QPaintEvent*)
{
    const auto buttons = findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    if (buttons.isEmpty())
        return;
    const QSize button = buttons.first()->size();
    const QSize grid = gridSize();
    QPainter painter(this);
    painter.setPen(QPen(QColor(255, 255, 255, 64), 1));
    const int w = width(), h = height();
    for (int i = 1; i < grid.width(); ++i) {
        // Runs through the middle of the one-point gap: beside buttons 40 wide the first gap spans
        // 40 to 41, and 1 * 41 - 0.5 = 40.5.
        const double x = i * (button.width() + 1) - 0.5;
        painter.drawLine(QPointF(x, 2), QPointF(x, h - 2));
    }
    for (int j = 1; j < grid.height(); ++j) {
        const double y = j * (button.height() + 1) - 0.5;
        painter.drawLine(QPointF(2, y), QPointF(w - 2, y));
    }
}
