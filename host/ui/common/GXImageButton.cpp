/*
 * Paints a button from pictures it holds by name only, looking them up again for each size hint
 * and repaint.
 */
#include "ui/common/GXImageButton.h"

#include "ui/common/GXImages.h"

#include "gxaddon/GXImageExtend.h"

#include <QPainter>

GXImageButton::GXImageButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void GXImageButton::setImages(const QString& image, const QString& pressedImage)
{
    m_image = image;
    m_pressedImage = pressedImage;
    updateGeometry();
    update();
}

QSize GXImageButton::sizeHint() const
{
    const QImage image = GXImages::imageNamed(m_image);
    // The fallback keeps a button without a picture from collapsing to nothing.
    return image.isNull() ? QSize(24, 24) : image.deviceIndependentSize().toSize();
}

void GXImageButton::paintEvent(QPaintEvent*)
{
    const QString& name = isDown() && !m_pressedImage.isEmpty() ? m_pressedImage : m_image;
    const QImage image = GXImages::imageNamed(name);
    if (image.isNull())
        return;
    QPainter painter(this);
    QSizeF size = image.deviceIndependentSize();
    // Shrinks but never enlarges: a 40x40 picture in a 20x30 button is drawn 20x20 at (0, 5),
    // while a 60x60 button leaves it at 40x40.
    size.scale(QSizeF(this->size()).boundedTo(size), Qt::KeepAspectRatio);
    const QRectF at((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    GXImageExtend::drawInRect(painter, image, at, {}, QPainter::CompositionMode_SourceOver, isEnabled() ? 1.0 : 0.4);
}
