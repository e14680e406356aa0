#include "gxaddon/GXAttributedStringExtend.h"

#include <QPainter>

namespace GXAttributedStringExtend {

std::optional<GXAttributedString> attributedStringWithString(const QString& string)
{
    if (string.isNull())
        return std::nullopt;
    return GXAttributedString(string);
}

std::optional<GXAttributedString> attributedStringWithString(const QString& string, const GXTextAttributes& attributes)
{
    if (string.isNull())
        return std::nullopt;
    return GXAttributedString(string, attributes);
}

std::optional<GXAttributedString> attributedStringWithAttributedString(const std::optional<GXAttributedString>& string)
{
    return string;
}

QRectF alignedRect(const QRectF& rect, qreal textHeight, int valign)
{
    switch (valign) {
    case GXVerticalAlignMiddle:
        return QRectF(rect.x(), rect.y() + (rect.height() - textHeight) / 2, rect.width(), textHeight);
    case GXVerticalAlignBottom:
        return QRectF(rect.x(), rect.y() + rect.height() - textHeight, rect.width(), textHeight);
    default:
        return rect;
    }
}

void drawInRect(const GXAttributedString& string, QPainter& painter, const QRectF& rect, int valign)
{
    const qreal h = string.size(painter.device()).height();
    string.draw(painter, alignedRect(rect, h, valign));
}

} // namespace GXAttributedStringExtend
