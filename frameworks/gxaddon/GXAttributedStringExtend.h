#pragma once
// GXAttributedStringExtend: factories of attributed strings that accept "no
// string", drawing aligned vertically in a rectangle, and text wrapped into one.
//
// Threading: pure functions; drawing follows the rules of the QPainter used.

#include "gxaddon/GXAttributedString.h"

#include <optional>

class QPainter;

// Vertical alignment in drawInRect(). In our painter coordinates (y downwards) the
// bottom is the edge the original y-up views call the origin edge.
enum GXVerticalAlignment : int {
    GXVerticalAlignTop = 0, // and any value other than 1 and 2: the whole rectangle
    GXVerticalAlignMiddle = 1,
    GXVerticalAlignBottom = 2,
};

namespace GXAttributedStringExtend {

// Nothing for a null string (QString()), an attributed string otherwise (an empty
// one for "").
std::optional<GXAttributedString> attributedStringWithString(const QString& string);
std::optional<GXAttributedString> attributedStringWithString(const QString& string, const GXTextAttributes& attributes);
std::optional<GXAttributedString> attributedStringWithAttributedString(const std::optional<GXAttributedString>& string);

// The rectangle the text is drawn into, with h the height of the text's own size:
// middle centres a band of height h; bottom takes the band of height h standing on
// the rectangle's bottom edge; anything else is the rectangle itself.
QRectF alignedRect(const QRectF& rect, qreal textHeight, int valign);

// Draws the text into alignedRect(rect, its height, valign).
void drawInRect(const GXAttributedString& string, QPainter& painter, const QRectF& rect, int valign);

// The text on one line: every line and paragraph break becomes a space.
QString oneLine(QString text);

// Lines of the text fill the rectangle from its top, `lineSpacing` apart, as many
// as fit whole; when text remains, the last of them ends in an ellipsis. A line
// break in the text starts a new line. The font of `attributes` sets the measure;
// each line is drawn with them, so give them a clipping paragraph style.
void drawWrappedInRect(const QString& text, QPainter& painter, const QRectF& rect, const GXTextAttributes& attributes,
                       qreal lineSpacing = 0);

} // namespace GXAttributedStringExtend
