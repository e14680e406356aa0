// The frame pages' pictures: the frame icon of the frame list, the face of its
// Connect/Disconnect button, the banner's picture and the maker's logo.

#include "PWImageRecipe.h"

#include <QPainterPath>

namespace {

// A small photo frame on its stand, a landscape in its window.
void deviceIcon(QPainter& painter, const QSizeF& s)
{
    // The body spans 8% to 92% of the width and 14% to 76% of the height, so at 20 by 20 it runs
    // from x 1.6 to 18.4 and from y 2.8 to 15.2. The strip below 76% stays free for the stand.
    const QRectF body(s.width() * 0.08, s.height() * 0.14, s.width() * 0.84, s.height() * 0.62);
    painter.setPen(QPen(QColor(40, 40, 44), 1));
    painter.setBrush(QColor(70, 70, 76));
    painter.drawRoundedRect(body, 2, 2);
    // This inset is in pixels and does not scale: at 20 by 20 it leaves a window of 11.8 by 7.4.
    const QRectF window = body.adjusted(2.5, 2.5, -2.5, -2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 190, 250));
    painter.drawRect(window);
    QPainterPath hill;
    hill.moveTo(window.bottomLeft());
    // The curve does not reach its control point, which lies 70% of the way up the window; the
    // crest gets half as high, to 35%.
    hill.quadTo(QPointF(window.center().x(), window.top() + window.height() * 0.3), window.bottomRight());
    hill.closeSubpath();
    painter.setBrush(QColor(90, 160, 40));
    painter.drawPath(hill);
    painter.setBrush(QColor(70, 70, 76));
    // The stand starts at the body's lower edge and ends at 92% of the height. The pen is still
    // off here, so it gets no outline.
    painter.drawRect(QRectF(s.width() * 0.42, body.bottom(), s.width() * 0.16, s.height() * 0.16));
}

void buttonFace(QPainter& painter, const QSizeF& s, bool pressed)
{
    // Half a pixel of inset puts the middle of the one-pixel rim on pixel centres and keeps the
    // whole rim inside the picture.
    const QRectF face = QRectF(QPointF(), s).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, pressed ? QColor(190, 190, 196) : QColor(252, 252, 252));
    fill.setColorAt(1, pressed ? QColor(150, 150, 156) : QColor(212, 212, 218));
    painter.setPen(QPen(QColor(120, 120, 126), 1));
    painter.setBrush(fill);
    // Half the height as corner radius turns both short ends into half circles.
    painter.drawRoundedRect(face, s.height() / 2, s.height() / 2);
}

// Three small frames fanned out in the lower right corner, fading to the left.
void banner(QPainter& painter, const QSizeF& s)
{
    for (int i = 0; i < 3; ++i) {
        const double w = s.height() * 0.5, h = s.height() * 0.34;
        // At 600 by 110 a frame is 55 by 37.4. The left edges are 538.5, 489 and 439.5, so each
        // frame overlaps the one before by 5.5 pixels and is painted over it, 6 pixels higher.
        const QRectF frame(s.width() - 12 - (i + 1) * w * 0.9, s.height() - h - 10 - i * 6, w, h);
        // The opacity runs 0.45, 0.70, 0.95 in drawing order and stays set on the painter
        // afterwards.
        painter.setOpacity(0.45 + 0.25 * i);
        painter.setPen(QPen(QColor(60, 60, 64), 2));
        painter.setBrush(QColor(250, 250, 246));
        painter.drawRoundedRect(frame, 4, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(110 + 30 * i, 180, 230 - 40 * i));
        painter.drawRect(frame.adjusted(6, 6, -6, -6));
    }
}

void logo(QPainter& painter, const QSizeF& s)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // Pixel sizes are whole numbers: 26 high gives 20.8, cut to 20.
    font.setPixelSize(int(s.height() * 0.8));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(51, 51, 51));
    painter.drawText(QRectF(QPointF(), s), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TAVRO"));
}

} // namespace

PWImageRecipes frameImages()
{
    // A recipe's draw function takes just painter and size, so the two button faces need lambdas
    // that fix the pressed state; the others fit as they are.
    return {
        {QStringLiteral("icon_device.png"), QSize(20, 20), deviceIcon},
        {QStringLiteral("button_updateall02.png"), QSize(96, 24),
         [](QPainter& painter, const QSizeF& s) { buttonFace(painter, s, false); }},
        {QStringLiteral("button_updateall02_click.png"), QSize(96, 24),
         [](QPainter& painter, const QSizeF& s) { buttonFace(painter, s, true); }},
        {QStringLiteral("device_banner.png"), QSize(600, 110), banner},
        {QStringLiteral("solvane_logo.png"), QSize(120, 26), logo},
    };
}
