/*
 * Draws the pane's black ground and frame, and places a header above the slide view. setOpened()
 * switches only the slide view and the arrow; the pane's height is changed by
 * GXMainFrameController, and the resize event then places the children again.
 */
#include "ui/mainwindow/GXMainPreview.h"

#include "ui/slideview/GXContentView.h"

#include <QPaintEvent>
#include <QPainter>

GXMainPreview::GXMainPreview(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GXMainPreview::awakeFromNib()
{
    if (m_contentView)
        m_contentView->hide();
    setOpened(false);
    layoutChildren();
}

void GXMainPreview::setOpened(bool opened)
{
    m_opened = opened;
    if (m_contentView)
        m_contentView->setVisible(opened);
    if (m_dropButton)
        m_dropButton->setImages(opened ? QStringLiteral("pulldown_arrow_big_down")
                                       : QStringLiteral("pulldown_arrow_big_up"));
}

void GXMainPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The widget is marked opaque, so Qt clears nothing and the whole exposed area must be filled.
    painter.fillRect(event->rect(), Qt::black);
    const QRectF visible = QRectF(rect());
    const int greys[3] = {150, 120, 90};
    for (int inset = 0; inset < 3; ++inset) {
        painter.setPen(QPen(QColor(greys[inset], greys[inset], greys[inset]), 1));
        // The half pixel centres the one-pixel pen on a pixel: the outer line runs at 0.5, the
        // next at 1.5. The greys darken inwards.
        painter.drawRect(visible.adjusted(inset + 0.5, inset + 0.5, -inset - 0.5, -inset - 0.5));
    }
}

void GXMainPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void GXMainPreview::layoutChildren()
{
    if (m_header)
        m_header->setGeometry(0, 0, width(), kClosedHeight);
    // The sizes stop at 0, as a closed or narrow pane may leave no room for the slide view.
    if (m_contentView)
        m_contentView->setGeometry(kFrameInset, kClosedHeight, std::max(0, width() - 2 * kFrameInset),
                                   std::max(0, height() - kClosedHeight - kFrameInset));
}
