/*
 * Paints a filled, framed panel and opens the stored address when its button is clicked.
 */
#include "PTLinkPanel.h"

#include "PTDesktopOpener.h"

#include <QAbstractButton>
#include <QPaintEvent>
#include <QPainter>

PTLinkPanel::PTLinkPanel(QWidget* parent) : QWidget(parent) {}

QColor PTLinkPanel::fillColor()
{
    return QColor(232, 238, 250);
}

void PTLinkPanel::setLink(QAbstractButton* button, const QUrl& url)
{
    m_url = url;
    if (!button)
        return;
    // The address is read at the time of the click, so a later setLink() also changes what this
    // button opens.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_url.isValid())
            PTDesktopOpener::openURL(m_url);
    });
}

void PTLinkPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), fillColor());
    QWidget::paintEvent(event);
    painter.setPen(Qt::white);
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, hence the
    // extra 1: a panel 100 wide gets its frame from x = 5 to 94.
    painter.drawRect(rect().adjusted(kFrameInset, kFrameInset, -kFrameInset - 1, -kFrameInset - 1));
}
