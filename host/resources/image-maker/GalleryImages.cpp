// The buttons and indicators of the My Gallery rows.

#include "PWImageRecipe.h"

#include <QPainterPath>

namespace {

// A small round button in the gallery's green; pressed ones are darker.
void roundButton(QPainter& painter, const QSizeF& s, bool pressed)
{
    // The gradient is laid out in picture coordinates from top to bottom edge, so it follows
    // whatever size the recipe asks for.
    QLinearGradient fill(QPointF(0, 0), QPointF(0, s.height()));
    fill.setColorAt(0, pressed ? QColor(70, 120, 10) : QColor(140, 205, 40));
    fill.setColorAt(1, pressed ? QColor(40, 75, 3) : QColor(80, 140, 10));
    painter.setPen(QPen(QColor(40, 70, 3), 1));
    painter.setBrush(fill);
    // The inset keeps the one-pixel rim, which straddles the ellipse's edge, from being cut off at
    // the picture's border.
    painter.drawEllipse(QRectF(QPointF(), s).adjusted(0.5, 0.5, -0.5, -0.5));
}

// Draws two bars at 30% to 44% and 56% to 70% of the width, mirrored about the middle. It paints
// no background, so it serves both on top of a round button and alone as the grey indicator.
void pauseBars(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(QRectF(s.width() * 0.3, s.height() * 0.27, s.width() * 0.14, s.height() * 0.46));
    painter.drawRect(QRectF(s.width() * 0.56, s.height() * 0.27, s.width() * 0.14, s.height() * 0.46));
}

void pauseIcon(QPainter& painter, const QSizeF& s, bool pressed)
{
    // The button has to come first, since it fills the area the bars are drawn on; the resume and
    // stop icons keep the same order.
    roundButton(painter, s, pressed);
    pauseBars(painter, s, Qt::white);
}

void resumeIcon(QPainter& painter, const QSizeF& s, bool pressed)
{
    roundButton(painter, s, pressed);
    // The centre lies at 54% of the width, which on an 18-pixel button is 0.72 pixels right of the
    // middle.
    pwdraw::triangle(painter, QPointF(s.width() * 0.54, s.height() / 2), s.width() * 0.24, 0, Qt::white);
}

void stopIcon(QPainter& painter, const QSizeF& s, bool pressed)
{
    roundButton(painter, s, pressed);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The square runs from 32% to 68% both ways, from 5.76 to 12.24 on an 18-pixel button, and so
    // stays centred.
    painter.drawRect(QRectF(s.width() * 0.32, s.height() * 0.32, s.width() * 0.36, s.height() * 0.36));
}

// The play strip across the lower part of a row's thumbnail.
void playStrip(QPainter& painter, const QSizeF& s, bool pressed)
{
    painter.setPen(Qt::NoPen);
    // Black with an alpha of 130, or 190 while pressed, lets about half or a quarter of what lies
    // beneath show through. The strip must therefore be saved with its alpha channel to work as an
    // overlay.
    painter.setBrush(QColor(0, 0, 0, pressed ? 190 : 130));
    painter.drawRoundedRect(QRectF(QPointF(), s), 4, 4);
    pwdraw::triangle(painter, QPointF(s.width() / 2 + 1, s.height() / 2), s.height() * 0.3, 0,
                     pressed ? QColor(200, 200, 200) : Qt::white);
}

// A triangle with one sound wave to its right, both in the given colour and without a background.
void playingNow(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    pwdraw::triangle(painter, QPointF(s.width() * 0.42, s.height() / 2), s.width() * 0.3, 0, colour);
    painter.setPen(QPen(colour, 1.2));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Starting at -50 and spanning 100 degrees gives the right-hand side of the ellipse, even
    // above and below the middle.
    painter.drawArc(QRectF(s.width() * 0.35, s.height() * 0.22, s.width() * 0.5, s.height() * 0.56), -50 * 16,
                    100 * 16);
}

} // namespace

PWImageRecipes galleryImages()
{
    // The lambdas below capture this colour by value because they run after the function has
    // returned; a reference would dangle by then.
    const QColor grey(110, 110, 115);
    return {
        {QStringLiteral("play.png"), QSize(60, 19), [](QPainter& p, const QSizeF& s) { playStrip(p, s, false); }},
        {QStringLiteral("play_click.png"), QSize(60, 19), [](QPainter& p, const QSizeF& s) { playStrip(p, s, true); }},
        {QStringLiteral("pause.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { pauseIcon(p, s, false); }},
        {QStringLiteral("pause_click.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { pauseIcon(p, s, true); }},
        {QStringLiteral("resume.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { resumeIcon(p, s, false); }},
        {QStringLiteral("resume_click.png"), QSize(18, 18),
         [](QPainter& p, const QSizeF& s) { resumeIcon(p, s, true); }},
        {QStringLiteral("stop.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { stopIcon(p, s, false); }},
        {QStringLiteral("stop_click.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { stopIcon(p, s, true); }},
        {QStringLiteral("playingnow_gray.png"), QSize(14, 14),
         [grey](QPainter& p, const QSizeF& s) { playingNow(p, s, grey); }},
        {QStringLiteral("pause_gray.png"), QSize(14, 14), [grey](QPainter& p, const QSizeF& s) { pauseBars(p, s, grey); }},
    };
}
