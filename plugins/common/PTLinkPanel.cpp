#include "PTLinkPanel.h"

#include "gxaddon/GXLog.h"

#include <QAbstractButton>
#include <QDesktopServices>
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
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_url.isValid() && !QDesktopServices::openUrl(m_url))
            GXLOG("The web page %@ cannot be opened", m_url);
    });
}

void PTLinkPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), fillColor());
    QWidget::paintEvent(event);
    painter.setPen(Qt::white);
    painter.drawRect(rect().adjusted(kFrameInset, kFrameInset, -kFrameInset - 1, -kFrameInset - 1));
}
