// The main window's buttons, indicators and arrows.

#include "PWImageRecipe.h"

#include <QPainterPath>

#include <cmath>

namespace {

// Being at namespace scope, it can be read by the lambda in button() without a capture.
const QColor kGlyph(40, 40, 44);

void playGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    pwdraw::triangle(painter, QPointF(s.width() * 0.54, s.height() / 2), s.width() * 0.2, 0, colour);
}

void pauseGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    // At 44 pixels a bar is 5.28 wide and 15.84 high. The bars run from 1.4 to 0.4 widths left of
    // the middle and from 0.4 to 1.4 right of it, which leaves a gap of 0.8 widths, about 4.2
    // pixels.
    const double w = s.width() * 0.12, h = s.height() * 0.36;
    const double y = (s.height() - h) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(s.width() / 2 - w * 1.4, y, w, h), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(s.width() / 2 + w * 0.4, y, w, h), 1.5, 1.5);
}

void plusGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    // Thickness and length both come from the width, so the two bars form an even cross. At 44
    // pixels they are 4.4 by 18.48.
    const double t = s.width() * 0.1, l = s.width() * 0.42;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The bars overlap in the middle. With an opaque colour that does not show; a translucent one
    // would give a darker square there.
    painter.drawRoundedRect(QRectF((s.width() - l) / 2, (s.height() - t) / 2, l, t), 1.5, 1.5);
    painter.drawRoundedRect(QRectF((s.width() - t) / 2, (s.height() - l) / 2, t, l), 1.5, 1.5);
}

void listGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double x = s.width() * 0.3, w = s.width() * 0.4, h = s.height() * 0.07;
    for (int i = 0; i < 3; ++i) {
        // The rows start at 34%, 47% and 60% of the height. With a row height of 7% this leaves 6%
        // between them.
        const double y = s.height() * (0.34 + 0.13 * i);
        // The bullet is slightly larger than the line is thick and starts a little left of x; the
        // line begins 1.6 row heights in and is shortened by as much, so its right end stays at
        // 70% of the width.
        painter.drawEllipse(QRectF(x - h * 0.2, y, h * 1.1, h * 1.1));
        painter.drawRoundedRect(QRectF(x + h * 1.6, y, w - h * 1.6, h), 1, 1);
    }
}

// Builds the recipe of one round button from a glyph function. The lambda copies the function
// pointer and the pressed flag, so the recipe stays usable after this call. The name comes without
// ".png".
PWImageRecipe button(const QString& name, bool pressed, void (*glyph)(QPainter&, const QSizeF&, const QColor&))
{
    return {name + QStringLiteral(".png"), QSize(44, 44), [=](QPainter& painter, const QSizeF& s) {
                // The face fills the whole picture and must be painted before the glyph.
                pwdraw::buttonFace(painter, QRectF(QPointF(), s), pressed);
                glyph(painter, s, pressed ? QColor(20, 20, 22) : kGlyph);
            }};
}

// Two arrows chasing each other round a circle, turned by `turn` degrees.
void syncGlyph(QPainter& painter, const QSizeF& s, double turn)
{
    // Moving the origin to the centre makes the rotations turn the figure on the spot. This shift
    // and the turn below are not undone here, so the function relies on a painter that starts
    // without a transformation.
    painter.translate(s.width() / 2, s.height() / 2);
    // QPainter turns clockwise for positive angles; the minus sign makes `turn` run
    // counterclockwise, like the arc angles.
    painter.rotate(-turn);
    const double r = s.width() * 0.32;
    QPen pen(Qt::white, s.width() * 0.12, Qt::SolidLine, Qt::FlatCap);
    for (int k = 0; k < 2; ++k) {
        painter.save();
        painter.rotate(180 * k);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The arc goes from 20 to 140 degrees. Its twin, half a turn on, starts at 200, so 60
        // degrees stay free for each arrow head.
        painter.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 20 * 16, 120 * 16);
        // Arrow head at the arc's end (140 degrees).
        const double a = 140 * M_PI / 180;
        // The y coordinate is negated because it grows downwards on the painter. At 16 pixels the
        // radius is 5.12 and the head sits at about (-3.9, -3.3). Adding 90 degrees to the arc's
        // end gives the tangent in the counterclockwise direction.
        pwdraw::triangle(painter, QPointF(r * std::cos(a), -r * std::sin(a)), s.width() * 0.16, 140 + 90,
                         Qt::white);
        painter.restore();
    }
}

} // namespace

PWImageRecipes mainWindowImages()
{
    PWImageRecipes images = {
        button(QStringLiteral("button_play"), false, playGlyph),
        button(QStringLiteral("button_play_click"), true, playGlyph),
        button(QStringLiteral("button_pause"), false, pauseGlyph),
        button(QStringLiteral("button_pause_click"), true, pauseGlyph),
        button(QStringLiteral("button_add"), false, plusGlyph),
        button(QStringLiteral("button_add_click"), true, plusGlyph),
        button(QStringLiteral("button_channel"), false, listGlyph),
        button(QStringLiteral("button_channel_click"), true, listGlyph),
        {QStringLiteral("playingnow_wht.png"), QSize(16, 16),
         [](QPainter& painter, const QSizeF& s) {
             pwdraw::triangle(painter, QPointF(s.width() * 0.42, s.height() / 2), s.width() * 0.3, 0, Qt::white);
             QPen wave(Qt::white, 1.2);
             painter.setPen(wave);
             painter.setBrush(Qt::NoBrush);
             // Angles are in sixteenths of a degree: the wave spans -50 to 50 degrees, the right
             // side of its ellipse.
             painter.drawArc(QRectF(s.width() * 0.35, s.height() * 0.22, s.width() * 0.5, s.height() * 0.56), -50 * 16,
                             100 * 16);
         }},
        {QStringLiteral("pause_wht.png"), QSize(16, 16),
         [](QPainter& painter, const QSizeF& s) {
             painter.setPen(Qt::NoPen);
             painter.setBrush(Qt::white);
             painter.drawRect(QRectF(s.width() * 0.28, s.height() * 0.22, s.width() * 0.16, s.height() * 0.56));
             painter.drawRect(QRectF(s.width() * 0.56, s.height() * 0.22, s.width() * 0.16, s.height() * 0.56));
         }},
        {QStringLiteral("pulldown_arrow_big_down.png"), QSize(16, 16),
         [](QPainter& painter, const QSizeF& s) {
             // The down arrow's centre is at 56% of the height and the up arrow's at 44%, so the
             // two are mirror images about the middle.
             pwdraw::triangle(painter, QPointF(s.width() / 2, s.height() * 0.56), s.width() * 0.36, -90,
                              QColor(230, 230, 235));
         }},
        {QStringLiteral("pulldown_arrow_big_up.png"), QSize(16, 16),
         [](QPainter& painter, const QSizeF& s) {
             pwdraw::triangle(painter, QPointF(s.width() / 2, s.height() * 0.44), s.width() * 0.36, 90,
                              QColor(230, 230, 235));
         }},
    };
    // The four frames turn by 0, 45, 90 and 135 degrees. The figure looks the same after half a
    // turn, so the next step from frame 4 leads back to frame 1 and the animation loops without a
    // jump. The file names count from 1, hence i - 1 for the angle.
    for (int i = 1; i <= 4; ++i)
        images.push_back({QStringLiteral("sync_%1_w.png").arg(i), QSize(16, 16),
                          [i](QPainter& painter, const QSizeF& s) { syncGlyph(painter, s, (i - 1) * 45.0); }});
    return images;
}
