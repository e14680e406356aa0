/*
 * Draws a button in two layers, first a glow while the pointer is over it, then its picture,
 * centred. setImages() only stores names and asks for a repaint; the picture is looked up by name
 * at each paint.
 */
#include "ui/viewer/GXCPButton.h"

#include "ui/common/GXImages.h"

#include "gxaddon/GXGradientMidColor.h"
#include "platform/NotificationCenter.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

GXCPButton::GXCPButton(QWidget* parent) : GXButton(parent)
{
    setIsMouseOver(false);
    // Keys belong to the viewer's window, never to a button.
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
}

void GXCPButton::setImages(const QString& image, const QString& alternateImage)
{
    m_image = image;
    m_alternateImage = alternateImage;
    update();
}

void GXCPButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isMouseOver()) {
        const QColor top(255, 255, 255, 51), bottom(255, 255, 255, 0);
        // Drawn upwards: brightest at the bottom edge.
        QLinearGradient light(QPointF(0, height()), QPointF(0, 0));
        light.setColorAt(0.0, top);
        light.setColorAt(0.5, GXGradientMidColor::getMiddleColorBetweenStartingColor(top, bottom));
        light.setColorAt(1.0, bottom);
        painter.fillRect(rect(), light);
    }
    // Without an alternate name the rest picture also serves while the button is held down.
    const QString name = isDown() && !m_alternateImage.isEmpty() ? m_alternateImage : m_image;
    const QImage image = GXImages::imageNamed(name);
    if (image.isNull())
        return;
    // This is the logical size: a picture 64 pixels wide with a device pixel ratio of 2 is centred
    // as 32 points.
    const QSizeF drawn = image.deviceIndependentSize();
    painter.drawImage(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), image);
}

void GXCPButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The click (and its action) first, then the notice.
    GXButton::mouseReleaseEvent(event);
    // Without a centre the click still works and no notice goes out.
    if (m_center)
        m_center->post(QString::fromLatin1(kCPButtonMouseActivity), this);
}
