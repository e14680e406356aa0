// The buttons of the channel list's action column.

#include "PWImageRecipe.h"

#include <QPainterPath>

namespace {

// Paints the shaded disc behind an action icon. The rim colour is derived from the bottom colour,
// so a caller picks two colours and the rim follows, also for the pressed pair.
void roundBase(QPainter& painter, const QSizeF& s, const QColor& top, const QColor& bottom)
{
    QLinearGradient fill(QPointF(0, 0), QPointF(0, s.height()));
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setPen(QPen(bottom.darker(130), 1));
    painter.setBrush(fill);
    // Insetting by half the pen's width keeps the rim within the picture.
    painter.drawEllipse(QRectF(QPointF(), s).adjusted(0.5, 0.5, -0.5, -0.5));
}

// An arrow leaving the circle to the upper right: "go to the web page".
void gotoIcon(QPainter& painter, const QSizeF& s, bool pressed)
{
    roundBase(painter, s, pressed ? QColor(40, 120, 200) : QColor(90, 175, 245),
              pressed ? QColor(20, 80, 150) : QColor(30, 110, 200));
    // The arrow is three separate strokes that meet at one point; the round caps close the notch
    // that flat ends would leave at the tip. At 18 pixels the pen is 2.16 wide.
    QPen pen(Qt::white, s.width() * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Both coordinates come from the width and are used for x and y alike, so the icon expects a
    // square picture. At 18 pixels the shaft runs from (5.4, 12.6) to (12.6, 5.4).
    const double a = s.width() * 0.3, b = s.width() * 0.7;
    painter.drawLine(QPointF(a, b), QPointF(b, a));
    // The two barbs go straight left and straight down from the tip, each 4.68 pixels long at 18,
    // which makes a right-angled head around the diagonal shaft.
    painter.drawLine(QPointF(b, a), QPointF(b - s.width() * 0.26, a));
    painter.drawLine(QPointF(b, a), QPointF(b, a + s.width() * 0.26));
}

// An arrow down into a tray: "download into My Gallery".
void downloadIcon(QPainter& painter, const QSizeF& s, bool pressed)
{
    roundBase(painter, s, pressed ? QColor(200, 0, 100) : QColor(250, 90, 170),
              pressed ? QColor(150, 0, 75) : QColor(205, 0, 110));
    QPen pen(Qt::white, s.width() * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const double cx = s.width() / 2;
    // The shaft stops at 62% of the height, just short of the head's tip at 64%, so its round cap
    // does not stick out below the head.
    painter.drawLine(QPointF(cx, s.height() * 0.24), QPointF(cx, s.height() * 0.62));
    // Both barbs start at the tip and rise to 47% of the height, 17% of the width to either side.
    painter.drawLine(QPointF(cx, s.height() * 0.64), QPointF(cx - s.width() * 0.17, s.height() * 0.47));
    painter.drawLine(QPointF(cx, s.height() * 0.64), QPointF(cx + s.width() * 0.17, s.height() * 0.47));
    // The tray line at 76% leaves a gap under the tip: at 18 pixels, 2.16 between the stroke
    // centres, about as much as the pen is wide.
    painter.drawLine(QPointF(s.width() * 0.28, s.height() * 0.76), QPointF(s.width() * 0.72, s.height() * 0.76));
}

} // namespace

PWImageRecipes listImages()
{
    // Each icon appears twice with the same size and a different pressed flag, so a window can
    // swap the two without the button moving.
    return {
        {QStringLiteral("goto.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { gotoIcon(p, s, false); }},
        {QStringLiteral("goto_click.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { gotoIcon(p, s, true); }},
        {QStringLiteral("download.png"), QSize(18, 18), [](QPainter& p, const QSizeF& s) { downloadIcon(p, s, false); }},
        {QStringLiteral("download_click.png"), QSize(18, 18),
         [](QPainter& p, const QSizeF& s) { downloadIcon(p, s, true); }},
    };
}
