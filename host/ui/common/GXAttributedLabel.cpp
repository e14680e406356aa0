/*
 * Draws an attributed string, vertically centred, in a widget whose preferred size follows the
 * text.
 */
#include "ui/common/GXAttributedLabel.h"

#include "gxaddon/GXAttributedStringExtend.h"

#include <QPainter>

void GXAttributedLabel::setAttributedStringValue(const GXAttributedString& value)
{
    m_value = value;
    updateGeometry();
    update();
}

QSize GXAttributedLabel::sizeHint() const
{
    // Rounds, then adds 4 each way: a text of 50.4 by 16 gives 54 by 20.
    return m_value.size(this).toSize() + QSize(4, 4);
}

void GXAttributedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    GXAttributedStringExtend::drawInRect(m_value, painter, QRectF(rect()), GXVerticalAlignMiddle);
}
