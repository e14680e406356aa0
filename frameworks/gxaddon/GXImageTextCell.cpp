/*
 * Lays out, draws and hit-tests an icon beside a line of text. Drawing and measuring both go
 * through displayedString, which applies the cell's state to a copy of the value, so the stored
 * text keeps its own attributes. The geometry methods take the frame on each call and hold no
 * layout between calls; a null image removes the icon's share of the width.
 */
#include "gxaddon/GXImageTextCell.h"

#include "gxaddon/GXAttributedStringExtend.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

GXImageTextCell::GXImageTextCell() = default;

QRectF GXImageTextCell::imageRectForBounds(const QRectF& frame) const
{
    if (m_image.isNull())
        return QRectF();
    return QRectF(frame.x() + kIconGap, frame.y(), iconWidth(), frame.height());
}

QRectF GXImageTextCell::titleRectForBounds(const QRectF& frame) const
{
    QRectF r(frame.x() + kIconGap, frame.y(), frame.width() - 2 * kIconGap, frame.height());
    if (!m_image.isNull()) {
        // With a frame 200 wide at x = 0 and an icon 16 wide, the text runs from 26 to 195.
        r.setX(r.x() + iconWidth() + kIconGap); // moves the left edge, keeps the right
    }
    return r;
}

QRectF GXImageTextCell::editingRectForBounds(const QRectF& frame) const
{
    const qreal divide = m_image.isNull() ? kIconGap : iconWidth() + kIconGap;
    // The width stops at zero in a frame narrower than the icon and gap.
    return QRectF(frame.x() + divide, frame.y(), std::max<qreal>(0, frame.width() - divide), frame.height());
}

QSizeF GXImageTextCell::cellSize() const
{
    const QSizeF text = displayedString().size();
    const qreal extra = m_image.isNull() ? kIconGap : iconWidth() + kIconGap;
    return QSizeF(std::ceil(text.width()) + extra, std::ceil(text.height()));
}

QRectF GXImageTextCell::iconDrawingRect(const QRectF& frame) const
{
    if (m_image.isNull())
        return QRectF();
    // The icon's lower edge sits (height - icon height) / 2 above the frame's
    // rounded-up lower edge.
    const qreal ih = iconHeight();
    // Rounding the height up shifts the icon down by the rounded-off part: at y = 10, height 20.5
    // and icon height 16, the bottom is 28.75 and the top 12.75. An icon taller than the frame
    // sticks out above and below.
    const qreal bottom = frame.y() + std::ceil(frame.height()) - (frame.height() - ih) / 2;
    return QRectF(frame.x() + kIconGap, bottom - ih, iconWidth(), ih);
}

QColor GXImageTextCell::displayedTextColor() const
{
    const QPalette palette = QGuiApplication::palette();
    // Disabled is tested first, so a disabled cell keeps the disabled colour even while
    // highlighted.
    if (!m_enabled)
        return palette.color(QPalette::Disabled, QPalette::Text);
    if (m_highlighted)
        return m_highlightColor ? *m_highlightColor : palette.color(QPalette::Active, QPalette::HighlightedText);
    return m_textColor;
}

GXAttributedString GXImageTextCell::displayedString() const
{
    GXAttributedString s = m_value;
    GXTextAttributes a;
    // Without a cell font the attribute stays unset, while the colour and paragraph style are
    // always supplied for the whole text.
    if (m_font)
        a.font = m_font;
    GXParagraphStyle style;
    style.lineBreakMode = m_lineBreakMode;
    a.paragraphStyle = style;
    a.foregroundColor = displayedTextColor();
    s.addAttributes(a, 0, s.length());
    return s;
}

void GXImageTextCell::drawWithFrame(QPainter& painter, const QRectF& frame) const
{
    if (!m_image.isNull()) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(iconDrawingRect(frame), m_image);
        painter.restore();
    }
    GXAttributedStringExtend::drawInRect(displayedString(), painter, titleRectForBounds(frame), GXVerticalAlignMiddle);
}

int GXImageTextCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    // The icon is tested before the frame, so a point on the part of a tall icon below the frame
    // still counts as content.
    if (!m_image.isNull()) {
        const QRectF icon(frame.x() + kIconGap, frame.y(), iconWidth(), iconHeight());
        if (icon.contains(point))
            return HitContentArea;
    }
    if (!frame.contains(point))
        return HitNone;
    int result = HitContentArea;
    if ((m_editable || m_selectable) && titleRectForBounds(frame).contains(point))
        result |= HitEditableTextArea;
    return result;
}
