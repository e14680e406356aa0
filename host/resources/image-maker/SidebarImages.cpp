// The sidebar's root icons (each in a plain and a "_light" form for the
// selected row), its folder icon, the coloured disclosure arrows and the eject
// button of a connected frame.

#include "PWImageRecipe.h"

#include <QPainterPath>

namespace {

// Antenna with two waves: the online channels.
void liveChannelsGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    // The mast's top is the common centre of legs, waves and dot. At 42% of the height it leaves
    // room for the waves above and the legs down to 88%.
    const QPointF top(s.width() / 2, s.height() * 0.42);
    painter.setPen(QPen(colour, s.width() * 0.08, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(top, QPointF(s.width() * 0.34, s.height() * 0.88));
    painter.drawLine(top, QPointF(s.width() * 0.66, s.height() * 0.88));
    // At 24 pixels the waves have radii of 4.32 and 7.68. Each covers 30 to 150 degrees, the part
    // above the mast. The outer one peaks at y 2.4, and with half the pen's width it still ends
    // inside the picture.
    for (double r : {0.18, 0.32}) {
        const QRectF arc(top.x() - s.width() * r, top.y() - s.height() * r, 2 * s.width() * r, 2 * s.height() * r);
        painter.drawArc(arc, 30 * 16, 120 * 16);
    }
    // The dot is filled without an outline and comes last, covering the point where the two legs
    // meet.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(top, s.width() * 0.07, s.height() * 0.07);
}

// A photo with a mountain: My Gallery.
void galleryGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    const QRectF photo(s.width() * 0.12, s.height() * 0.2, s.width() * 0.76, s.height() * 0.6);
    painter.setPen(QPen(colour, s.width() * 0.07));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(photo, 2, 2);
    QPainterPath hill;
    // The mountain's lower corners stay 2 pixels inside the photo's outline, a fixed distance that
    // does not grow with the picture.
    hill.moveTo(photo.left() + 2, photo.bottom() - 2);
    // The ridge has a higher peak at 40% of the photo's width, a dip at 60% and a lower peak at
    // 75%; the heights are measured down from the photo's top.
    hill.lineTo(photo.left() + photo.width() * 0.4, photo.top() + photo.height() * 0.4);
    hill.lineTo(photo.left() + photo.width() * 0.6, photo.top() + photo.height() * 0.65);
    hill.lineTo(photo.left() + photo.width() * 0.75, photo.top() + photo.height() * 0.5);
    hill.lineTo(photo.right() - 2, photo.bottom() - 2);
    hill.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(hill);
    // The sun stands straight above the lower peak: same x, at 28% of the photo's height against
    // the peak's 50%.
    painter.drawEllipse(QPointF(photo.left() + photo.width() * 0.75, photo.top() + photo.height() * 0.28),
                        s.width() * 0.06, s.height() * 0.06);
}

// A standing photo frame: the frames.
void deviceGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    // The frame ends at 70% of the height, and the two legs take the space from there to 88%.
    const QRectF frame(s.width() * 0.1, s.height() * 0.18, s.width() * 0.8, s.height() * 0.52);
    painter.setPen(QPen(colour, s.width() * 0.08));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 2, 2);
    // Same colour and width as before; what changes is the cap, which rounds the feet of the legs.
    painter.setPen(QPen(colour, s.width() * 0.08, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s.width() / 2, frame.bottom()), QPointF(s.width() * 0.38, s.height() * 0.88));
    painter.drawLine(QPointF(s.width() / 2, frame.bottom()), QPointF(s.width() * 0.62, s.height() * 0.88));
}

void folderGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    // One closed outline: the tab's top edge runs at 25% of the height up to 40% of the width,
    // then slopes to the folder's edge at 35%. Drawing it as a single path avoids seams between
    // tab and body.
    QPainterPath folder;
    folder.moveTo(s.width() * 0.1, s.height() * 0.25);
    folder.lineTo(s.width() * 0.4, s.height() * 0.25);
    folder.lineTo(s.width() * 0.5, s.height() * 0.35);
    folder.lineTo(s.width() * 0.9, s.height() * 0.35);
    folder.lineTo(s.width() * 0.9, s.height() * 0.8);
    folder.lineTo(s.width() * 0.1, s.height() * 0.8);
    folder.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(folder);
}

void ejectGlyph(QPainter& painter, const QSizeF& s, const QColor& colour)
{
    // The triangle points up, with the bar beneath it from 68% to 80% of the height, which is
    // 10.88 to 12.8 at 16 pixels.
    pwdraw::triangle(painter, QPointF(s.width() / 2, s.height() * 0.45), s.width() * 0.3, 90, colour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(QRectF(s.width() * 0.24, s.height() * 0.68, s.width() * 0.52, s.height() * 0.12));
}

using Glyph = void (*)(QPainter&, const QSizeF&, const QColor&);

// Turns a glyph function and a colour into a recipe. Both are copied into the lambda, since the
// drawing happens after this call. One glyph can thus give several pictures that differ just in
// colour, such as "device.png" and "device_light.png".
PWImageRecipe glyphImage(const QString& fileName, QSize size, Glyph glyph, QColor colour)
{
    return {fileName, size, [=](QPainter& painter, const QSizeF& s) { glyph(painter, s, colour); }};
}

} // namespace

PWImageRecipes sidebarImages()
{
    // The light grey of the folder and the resting eject button; the held eject button is white
    // instead.
    const QColor unselected(204, 204, 204);
    PWImageRecipes images = {
        glyphImage(QStringLiteral("livechannels.png"), QSize(24, 24), liveChannelsGlyph, QColor(5, 164, 239)),
        glyphImage(QStringLiteral("livechannels_light.png"), QSize(24, 24), liveChannelsGlyph, Qt::white),
        glyphImage(QStringLiteral("mygallery.png"), QSize(24, 24), galleryGlyph, QColor(228, 0, 121)),
        glyphImage(QStringLiteral("mygallery_light.png"), QSize(24, 24), galleryGlyph, Qt::white),
        glyphImage(QStringLiteral("device.png"), QSize(24, 24), deviceGlyph, QColor(111, 195, 2)),
        glyphImage(QStringLiteral("device_light.png"), QSize(24, 24), deviceGlyph, Qt::white),
        glyphImage(QStringLiteral("folder_wht.png"), QSize(16, 16), folderGlyph, unselected),
        glyphImage(QStringLiteral("eject.png"), QSize(16, 16), ejectGlyph, unselected),
        glyphImage(QStringLiteral("eject_click.png"), QSize(16, 16), ejectGlyph, Qt::white),
    };
    // The blue, pink and green here repeat the colours of the channel, gallery and frame icons
    // above. They are written out twice, so a change to one has to be made in the other for arrow
    // and icon to keep matching.
    const struct {
        const char* name;
        QColor colour;
    } arrows[] = {{"wht", Qt::white}, {"blue", QColor(5, 164, 239)}, {"pink", QColor(228, 0, 121)},
                  {"green", QColor(111, 195, 2)}};
    for (const auto& arrow : arrows) {
        // The lambdas keep this copy of the colour. They run after the function has ended, when
        // the local table is gone, so they must not refer to the table entry itself.
        const QColor colour = arrow.colour;
        // The entry's name fills the placeholder: "blue" gives "pulldown_arrow_blue_down.png" here
        // and "pulldown_arrow_blue_right.png" below.
        images.push_back({QStringLiteral("pulldown_arrow_%1_down.png").arg(QLatin1String(arrow.name)), QSize(12, 12),
                          [colour](QPainter& painter, const QSizeF& s) {
                              // The centre is moved along the direction in which the arrow points:
                              // to 56% of the height for down, and to 56% of the width for the
                              // right arrow below. On 12 pixels that is 6.72 instead of 6.
                              pwdraw::triangle(painter, QPointF(s.width() / 2, s.height() * 0.56), s.width() * 0.34,
                                               -90, colour);
                          }});
        images.push_back({QStringLiteral("pulldown_arrow_%1_right.png").arg(QLatin1String(arrow.name)), QSize(12, 12),
                          [colour](QPainter& painter, const QSizeF& s) {
                              pwdraw::triangle(painter, QPointF(s.width() * 0.56, s.height() / 2), s.width() * 0.34, 0,
                                               colour);
                          }});
    }
    return images;
}
