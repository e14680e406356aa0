/*
 * Painting helpers for button images: a round face built from stacked ellipses, and an equilateral
 * triangle. Both switch the pen off and leave it and their last brush set on the painter.
 */
#include "PWImageRecipe.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pwdraw {

void buttonFace(QPainter& painter, const QRectF& rect, bool pressed)
{
    // The insets here and for the inner face take 7 from each dimension, so the rectangle must be
    // larger than that.
    const QRectF face = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    // Rim.
    QLinearGradient rim(face.topLeft(), face.bottomLeft());
    rim.setColorAt(0, QColor(70, 70, 74));
    rim.setColorAt(1, QColor(150, 150, 156));
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    painter.drawEllipse(face);
    // Face, lit from above.
    const QRectF inner = face.adjusted(2, 2, -2, -2);
    QLinearGradient body(inner.topLeft(), inner.bottomLeft());
    // Pressed swaps the light greys for darker ones and weakens the gloss below; the shape stays
    // the same.
    body.setColorAt(0, pressed ? QColor(150, 150, 156) : QColor(250, 250, 252));
    body.setColorAt(0.5, pressed ? QColor(120, 120, 126) : QColor(205, 205, 210));
    body.setColorAt(1, pressed ? QColor(160, 160, 166) : QColor(232, 232, 236));
    painter.setBrush(body);
    painter.drawEllipse(inner);
    // Gloss.
    QRectF gloss = inner.adjusted(inner.width() * 0.18, inner.height() * 0.04, -inner.width() * 0.18,
                                  -inner.height() * 0.52);
    QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
    shine.setColorAt(0, QColor(255, 255, 255, pressed ? 60 : 170));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setBrush(shine);
    painter.drawEllipse(gloss);
}

// `size` is the distance from the centre to each corner, and `degrees` the direction of the first
// corner, counter-clockwise from the right.
void triangle(QPainter& painter, const QPointF& centre, double size, double degrees, const QColor& colour)
{
    const double a = degrees * M_PI / 180.0;
    QPainterPath path;
    for (int i = 0; i < 3; ++i) {
        const double t = a + i * 2 * M_PI / 3;
        // Sine is subtracted because y grows downwards. With centre (10, 10), size 6 and 0 degrees
        // the corners are (16, 10), (7, 4.8) and (7, 15.2), pointing right; 90 points up.
        const QPointF p(centre.x() + size * std::cos(t), centre.y() - size * std::sin(t));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
}

} // namespace pwdraw
