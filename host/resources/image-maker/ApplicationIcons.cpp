// The program's icon, for the desktop's launcher.

#include "PWImageRecipe.h"

#include <QPainterPath>

// Each entry gives a file name, a size and the function that paints it. The shapes are painted
// back to front, each covering part of the one before.
PWImageRecipes applicationIcons()
{
    return {
        {QStringLiteral("pellwick.png"), QSize(128, 128),
         [](QPainter& painter, const QSizeF& s) {
             // At 128 by 128 this leaves a frame of 112 by 92 with its corner at (8, 18).
             const QRectF frame = QRectF(QPointF(), s).adjusted(8, 18, -8, -18);
             QLinearGradient wood(frame.topLeft(), frame.bottomRight());
             wood.setColorAt(0, QColor(70, 74, 84));
             wood.setColorAt(1, QColor(24, 26, 32));
             // The pen stays off for all the shapes that follow, so none gets an outline.
             painter.setPen(Qt::NoPen);
             painter.setBrush(wood);
             painter.drawRoundedRect(frame, 10, 10);
             // A border of 9 on each side leaves a picture of 94 by 74 at (17, 27).
             const QRectF picture = frame.adjusted(9, 9, -9, -9);
             QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
             sky.setColorAt(0, QColor(90, 170, 250));
             sky.setColorAt(1, QColor(200, 230, 255));
             painter.setBrush(sky);
             painter.drawRect(picture);
             QPainterPath hill;
             hill.moveTo(picture.bottomLeft());
             // The control points are fractions of the picture, here about (49.9, 52.9) and (73.4,
             // 86.2), which puts the crest left of the middle.
             hill.cubicTo(QPointF(picture.left() + picture.width() * 0.35, picture.top() + picture.height() * 0.35),
                          QPointF(picture.left() + picture.width() * 0.6, picture.top() + picture.height() * 0.8),
                          picture.bottomRight());
             hill.closeSubpath();
             painter.setBrush(QColor(80, 160, 60));
             painter.drawPath(hill);
             painter.setBrush(QColor(255, 215, 90));
             painter.drawEllipse(QPointF(picture.left() + picture.width() * 0.74, picture.top() + picture.height() * 0.3),
                                 9, 9);
         }},
    };
}
