/*
 * Draws the display text itself, without QStyledItemDelegate::paint, so no platform background or
 * selection comes with it. paint gathers font, colour and truncation into one set of attributes
 * and draws inside titleRectForBounds.
 */
#include "ui/lists/GXChannelListDataCell.h"

#include "gxaddon/GXAttributedStringExtend.h"

#include <QAbstractItemView>
#include <QPainter>

QRectF GXChannelListDataCell::titleRectForBounds(const QRectF& bounds)
{
    // A cell 100 wide at x 0 leaves the text 5 to 95.
    return bounds.adjusted(kTextInset, 0, -kTextInset, 0);
}

QColor GXChannelListDataCell::displayedTextColor(const QStyleOptionViewItem& option) const
{
    if (!(option.state & QStyle::State_Enabled))
        return option.palette.color(QPalette::Disabled, QPalette::Text);
    // Without a widget the list counts as unfocused, and a selected row then keeps m_textColor.
    const bool focused = option.widget && option.widget->hasFocus();
    if ((option.state & QStyle::State_Selected) && focused)
        return m_highlightColor.value_or(option.palette.color(QPalette::Active, QPalette::HighlightedText));
    return m_textColor;
}

void GXChannelListDataCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    GXTextAttributes attributes;
    // Without a font of its own the cell uses the one the view passes in.
    attributes.font = m_font.value_or(option.font);
    attributes.foregroundColor = displayedTextColor(option);
    attributes.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    painter->save();
    GXAttributedStringExtend::drawInRect(GXAttributedString(text, attributes), *painter,
                                         titleRectForBounds(QRectF(option.rect)), GXVerticalAlignMiddle);
    painter->restore();
}
