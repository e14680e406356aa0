// The slide viewer's pictures: its background logo, the on-screen display's
// icons and loading frames, and the control panel's buttons (big ones for the
// wide and full-screen panels, "_s" ones for the others; "_click" while held).

#include "PWImageRecipe.h"

#include <QFont>
#include <QPainterPath>

#include <cmath>

namespace {

// The symbols drawGlyph() can draw, shared by on-screen icons and panel buttons. Its switch has no
// default branch, so a new value needs a case there or its picture comes out without a symbol.
enum class Glyph {
    Play,
    Pause,
    Previous,
    Next,
    ChannelDown,
    ChannelUp,
    RotateLeft,
    RotateRight,
    Mode,
    Refresh,
    GoTo,
    RepeatAll,
    RepeatOne,
    Direction,
    FullScreen,
    WindowMode,
};

// The corner radius is a fifth of the width, which suits the upright bars passed in here; for a
// wide, flat bar it could exceed half the height.
void bar(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, r.width() * 0.2, r.width() * 0.2);
}

// A round arrow from `from` through `span` degrees, with its head at the end.
void roundArrow(QPainter& p, const QPointF& c, double r, double from, double span, double width, const QColor& colour)
{
    // Flat caps end the line exactly at the given angles, so it does not reach past the point
    // where the head is placed.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int(from * 16), int(span * 16));
    const double end = (from + span) * M_PI / 180;
    // The head follows the tangent at the arc's end: 90 degrees further for a counterclockwise
    // span, 90 back for a clockwise one. From -60 through 240 the arc ends at 180, on the left,
    // and the heading of 270 points down.
    const double heading = from + span + (span > 0 ? 90 : -90);
    pwdraw::triangle(p, QPointF(c.x() + r * std::cos(end), c.y() - r * std::sin(end)), width * 1.3, heading, colour);
}

// Draws one symbol centred in the given box and leaves the background to the caller. Pen, brush
// and font stay changed on the painter, so each case sets what it needs itself.
void drawGlyph(QPainter& p, const QRectF& b, Glyph g, const QColor& c)
{
    const QPointF m = b.center();
    // Measuring by the shorter side keeps symbols undistorted in boxes that are not square: 34 for
    // a 40 by 34 button, 24 for a 28 by 24 one, 76 for an on-screen icon.
    const double u = std::min(b.width(), b.height()); // the glyph's unit
    // The lower limit of 1.5 takes effect for units below about 16.7; the small panel button with
    // its unit of 24 already gets 2.16.
    const double line = std::max(1.5, u * 0.09);
    switch (g) {
    case Glyph::Play:
        pwdraw::triangle(p, m + QPointF(u * 0.05, 0), u * 0.3, 0, c);
        break;
    case Glyph::Pause:
        bar(p, QRectF(m.x() - u * 0.2, m.y() - u * 0.25, u * 0.13, u * 0.5), c);
        bar(p, QRectF(m.x() + u * 0.07, m.y() - u * 0.25, u * 0.13, u * 0.5), c);
        break;
    case Glyph::Previous:
    case Glyph::Next: {
        // The sign mirrors the symbol about the middle. For Next the triangle sits 0.08 units left
        // and the bar's centre 0.18 units right; for Previous both change sides and the triangle
        // is turned by 180 degrees.
        const double dir = g == Glyph::Next ? 1 : -1;
        pwdraw::triangle(p, m + QPointF(-dir * u * 0.08, 0), u * 0.22, g == Glyph::Next ? 0 : 180, c);
        bar(p, QRectF(m.x() + dir * u * 0.18 - u * 0.05, m.y() - u * 0.2, u * 0.1, u * 0.4), c);
        break;
    }
    case Glyph::ChannelDown:
    case Glyph::ChannelUp: {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(int(u * 0.34));
        font.setBold(true);
        p.setFont(font);
        p.setPen(c);
        // The text box ends 0.06 units below the middle, and the arrow's centre lies at 0.22, so
        // letters and arrow stack without sharing a line.
        p.drawText(QRectF(b.left(), m.y() - u * 0.3, b.width(), u * 0.36), Qt::AlignCenter, QStringLiteral("CH"));
        pwdraw::triangle(p, m + QPointF(0, u * 0.22), u * 0.13, g == Glyph::ChannelUp ? 90 : -90, c);
        break;
    }
    case Glyph::RotateLeft:
        // Starts at the lower right and runs counterclockwise over the top to the left side.
        roundArrow(p, m, u * 0.24, -60, 240, line, c);
        break;
    case Glyph::RotateRight:
        // The mirror image of the left rotation: 240 degrees is -60 reflected, and the negative
        // span runs clockwise over the top to 0, the right side.
        roundArrow(p, m, u * 0.24, 240, -240, line, c);
        break;
    case Glyph::Mode: {
        p.setPen(QPen(c, line * 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(m.x() - u * 0.3, m.y() - u * 0.2, u * 0.6, u * 0.4));
        p.setBrush(c);
        p.drawRect(QRectF(m.x() - u * 0.18, m.y() - u * 0.1, u * 0.36, u * 0.2));
        break;
    }
    case Glyph::Refresh:
        // From 100 through 280 degrees the arc ends at 380, the same as 20, leaving a gap of 80
        // degrees at the upper right.
        roundArrow(p, m, u * 0.24, 100, 280, line, c);
        break;
    case Glyph::GoTo: {
        p.setPen(QPen(c, line * 0.8));
        p.setBrush(Qt::NoBrush);
        const double r = u * 0.28;
        p.drawEllipse(m, r, r);
        // A globe: the narrow ellipse inside the circle is a meridian, the line below the equator.
        p.drawEllipse(m, r * 0.45, r);
        p.drawLine(QPointF(m.x() - r, m.y()), QPointF(m.x() + r, m.y()));
        break;
    }
    case Glyph::RepeatAll:
    case Glyph::RepeatOne: {
        // The arc ends at 500 degrees, the same as 140, so the gap is on the left. The middle
        // stays empty for the digit of the repeat-one form.
        roundArrow(p, m, u * 0.25, 200, 300, line, c);
        if (g == Glyph::RepeatOne) {
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(int(u * 0.28));
            font.setBold(true);
            p.setFont(font);
            p.setPen(c);
            p.drawText(QRectF(m.x() - u * 0.2, m.y() - u * 0.2, u * 0.4, u * 0.4), Qt::AlignCenter, QStringLiteral("1"));
        }
        break;
    }
    case Glyph::Direction: {
        p.setPen(QPen(c, line * 0.8));
        p.setBrush(Qt::NoBrush);
        // A wide and a tall rectangle on one base line, both ending 0.14 units below the middle;
        // they overlap by 0.04 units so that their outlines join.
        p.drawRect(QRectF(m.x() - u * 0.32, m.y() - u * 0.12, u * 0.4, u * 0.26));
        p.drawRect(QRectF(m.x() + u * 0.04, m.y() - u * 0.3, u * 0.26, u * 0.44));
        break;
    }
    case Glyph::FullScreen:
    case Glyph::WindowMode: {
        const double r = u * 0.28, k = u * 0.12;
        // Square caps extend each stroke by half its width, which fills the outer corner where the
        // two arms of a bracket meet.
        p.setPen(QPen(c, line * 0.9, Qt::SolidLine, Qt::SquareCap));
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                // Brackets at the corners (full screen) or pointing in to the middle (window).
                const bool out = g == Glyph::FullScreen;
                // For full screen the corners lie 0.28 units from the middle and the arms run back
                // inwards to 0.16. For the window form they lie at 0.14 and the arms run outwards
                // to 0.26, which turns the brackets round.
                const QPointF corner(m.x() + sx * r * (out ? 1 : 0.5), m.y() + sy * r * (out ? 1 : 0.5));
                const double t = out ? -1 : 1;
                p.drawLine(corner, corner + QPointF(t * sx * k, 0));
                p.drawLine(corner, corner + QPointF(0, t * sy * k));
            }
        break;
    }
    }
}

// An on-screen icon: the glyph in white on a dark, rounded square.
PWImageRecipe osdIcon(const QString& name, Glyph g)
{
    return {name + QStringLiteral(".png"), QSize(96, 96), [g](QPainter& p, const QSizeF& s) {
                // Ten pixels of transparent margin leave a box of 76 by 76, and the glyph is
                // scaled to that box rather than to the whole picture.
                const QRectF box = QRectF(QPointF(), s).adjusted(10, 10, -10, -10);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0, 0, 0, 150));
                p.drawRoundedRect(box, 12, 12);
                drawGlyph(p, box, g, Qt::white);
            }};
}

// The four pictures of one control-panel button.
void panelButton(PWImageRecipes& out, const QString& name, Glyph g)
{
    for (bool small : {false, true})
        for (bool pressed : {false, true}) {
            // The suffixes have a fixed order, "_click" before "_s": "cp_play" gives
            // "cp_play.png", "cp_play_click.png", "cp_play_s.png" and "cp_play_click_s.png". Code
            // that looks the pictures up must build the names the same way.
            const QString file = name + (pressed ? QStringLiteral("_click") : QString()) +
                                 (small ? QStringLiteral("_s") : QString()) + QStringLiteral(".png");
            out.push_back({file, small ? QSize(28, 24) : QSize(40, 34), [g, pressed](QPainter& p, const QSizeF& s) {
                               // A button at rest has no background at all. While held it gets a
                               // faint white veil, painted first so that the glyph stays on top in
                               // its own colour.
                               if (pressed) {
                                   p.fillRect(QRectF(QPointF(), s), QColor(255, 255, 255, 40));
                               }
                               drawGlyph(p, QRectF(QPointF(), s), g, pressed ? QColor(150, 200, 255) : QColor(225, 225, 230));
                           }});
        }
}

// The measures come from the height alone, so the logo keeps its proportions; the width just has
// to be large enough for the name.
void viewerLogo(QPainter& p, const QSizeF& s)
{
    const double h = s.height();
    const QRectF emblem(h * 0.12, h * 0.2, h * 0.6, h * 0.6);
    QLinearGradient glow(emblem.topLeft(), emblem.bottomRight());
    glow.setColorAt(0, QColor(255, 190, 120));
    glow.setColorAt(1, QColor(200, 90, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(emblem);
    pwdraw::triangle(p, emblem.center() + QPointF(h * 0.03, 0), h * 0.18, 0, QColor(255, 250, 240));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(int(h * 0.46));
    font.setBold(true);
    p.setFont(font);
    // The gradient is placed in picture coordinates, from 25% to 75% of the height, around the
    // band where the vertically centred text lies.
    QLinearGradient silver(QPointF(0, h * 0.25), QPointF(0, h * 0.75));
    silver.setColorAt(0, QColor(250, 250, 255));
    silver.setColorAt(1, QColor(185, 195, 210));
    // drawText() colours letters with the pen, not the brush, so the gradient has to be wrapped in
    // a pen.
    p.setPen(QPen(QBrush(silver), 1));
    // The box starts right of the emblem but is as wide as the whole picture, so it reaches past
    // the right edge. As the text is aligned left, this does not move it.
    p.drawText(QRectF(emblem.right() + h * 0.2, 0, s.width(), h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Pellwick"));
}

} // namespace

PWImageRecipes viewerImages()
{
    PWImageRecipes images = {
        {QStringLiteral("Pellwick.png"), QSize(360, 100), viewerLogo},
        osdIcon(QStringLiteral("01-play"), Glyph::Play),
        osdIcon(QStringLiteral("02-pause"), Glyph::Pause),
        osdIcon(QStringLiteral("03-previous"), Glyph::Previous),
        osdIcon(QStringLiteral("04-next"), Glyph::Next),
        osdIcon(QStringLiteral("icon-ch-"), Glyph::ChannelDown),
        osdIcon(QStringLiteral("icon-ch+"), Glyph::ChannelUp),
        osdIcon(QStringLiteral("icon-rotate-counterclockwise"), Glyph::RotateLeft),
        osdIcon(QStringLiteral("icon-rotate-clockwise"), Glyph::RotateRight),
        osdIcon(QStringLiteral("07-mode"), Glyph::Mode),
        osdIcon(QStringLiteral("08-refresh"), Glyph::Refresh),
        osdIcon(QStringLiteral("10-goto"), Glyph::GoTo),
        osdIcon(QStringLiteral("11-repeat-all"), Glyph::RepeatAll),
        osdIcon(QStringLiteral("12-repeat-one"), Glyph::RepeatOne),
    };
    // Six frames of a spinner: twelve spokes, the bright one moving on by two.
    for (int i = 1; i <= 6; ++i)
        images.push_back({QStringLiteral("loading-icon-%1.png").arg(i), QSize(40, 40), [i](QPainter& p, const QSizeF& s) {
                              // With the origin in the centre, one upright spoke can be drawn
                              // again and again while the painter turns beneath it.
                              p.translate(s.width() / 2, s.height() / 2);
                              for (int k = 0; k < 12; ++k) {
                                  // The age is the spoke's distance from the bright one, from 0 to
                                  // 11. Adding 12 before the second remainder is needed because %
                                  // keeps the sign in C++: in frame 2, spoke 0 gives -2, which
                                  // becomes 10. The alpha then falls from 255 to 57, so it stays
                                  // in range.
                                  const int age = ((k - 2 * (i - 1)) % 12 + 12) % 12;
                                  p.setPen(QPen(QColor(255, 255, 255, 255 - age * 18), 3, Qt::SolidLine, Qt::RoundCap));
                                  p.drawLine(QPointF(0, -s.height() * 0.22), QPointF(0, -s.height() * 0.4));
                                  // Spokes are 30 degrees apart, counterclockwise. Two spokes per
                                  // frame make 60 degrees, so six frames complete the circle and
                                  // the loop closes.
                                  p.rotate(-30);
                              }
                          }});
    // The panel's base names and their symbols, each of which yields four pictures. RepeatOne has
    // no button here and is used just by the on-screen icon, while Direction, FullScreen and
    // WindowMode appear just here.
    const std::pair<const char*, Glyph> buttons[] = {
        {"cp_play", Glyph::Play},           {"cp_pause", Glyph::Pause},
        {"cp_prev", Glyph::Previous},       {"cp_next", Glyph::Next},
        {"cp_ch_prev", Glyph::ChannelDown}, {"cp_ch_next", Glyph::ChannelUp},
        {"cp_rotate_left", Glyph::RotateLeft}, {"cp_rotate_right", Glyph::RotateRight},
        {"cp_mode", Glyph::Mode},           {"cp_refresh", Glyph::Refresh},
        {"cp_repeat", Glyph::RepeatAll},    {"cp_direction", Glyph::Direction},
        {"cp_goto", Glyph::GoTo},           {"cp_fullscreen", Glyph::FullScreen},
        {"cp_window", Glyph::WindowMode},
    };
    for (const auto& [name, glyph] : buttons)
        panelButton(images, QString::fromLatin1(name), glyph);
    return images;
}
