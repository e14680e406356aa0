/*
 * Picks an effect by its name and wraps its drawing in the steps that all kinds share. The setters
 * store images as premultiplied ARGB and the time clamped. outputImage() then brings the target to
 * the source's size, answers both ends of the transition itself and calls the virtual render()
 * only between them. crop() is static and touches none of this state.
 */
#include "ui/slideview/GXTransitionFilter.h"

#include "ui/slideview/GXCopyMachineTransitionFilter.h"
#include "ui/slideview/GXDissolveTransitionFilter.h"
#include "ui/slideview/GXFlashTransitionFilter.h"
#include "ui/slideview/GXModTransitionFilter.h"
#include "ui/slideview/GXPageCurlTransitionFilter.h"
#include "ui/slideview/GXRippleTransitionFilter.h"
#include "ui/slideview/GXSwipeTransitionFilter.h"

#include <algorithm>

namespace {

QImage premultipliedCopy(const QImage& image)
{
    // A null image stays null, and one already in the right format is returned without converting
    // its pixels.
    if (image.isNull() || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

std::unique_ptr<GXTransitionFilter> GXTransitionFilter::filterWithName(const QString& name)
{
    if (name == QLatin1String("CISwipeTransition"))
        return std::make_unique<GXSwipeTransitionFilter>();
    if (name == QLatin1String("CIDissolveTransition"))
        return std::make_unique<GXDissolveTransitionFilter>();
    if (name == QLatin1String("CIModTransition"))
        return std::make_unique<GXModTransitionFilter>();
    if (name == QLatin1String("CIFlashTransition"))
        return std::make_unique<GXFlashTransitionFilter>();
    if (name == QLatin1String("CIRippleTransition"))
        return std::make_unique<GXRippleTransitionFilter>();
    if (name == QLatin1String("CICopyMachineTransition"))
        return std::make_unique<GXCopyMachineTransitionFilter>();
    if (name == QLatin1String("CIPageCurlTransition"))
        return std::make_unique<GXPageCurlTransitionFilter>();
    return nullptr;
}

void GXTransitionFilter::setInputImage(const QImage& image)
{
    m_inputs.image = premultipliedCopy(image);
}

void GXTransitionFilter::setInputTargetImage(const QImage& image)
{
    m_inputs.targetImage = premultipliedCopy(image);
}

void GXTransitionFilter::setInputTime(double time)
{
    m_inputs.time = std::clamp(time, 0.0, 1.0);
}

void GXTransitionFilter::setInputShadingImage(const QImage& image)
{
    m_inputs.shadingImage = premultipliedCopy(image);
}

void GXTransitionFilter::setInputBacksideImage(const QImage& image)
{
    m_inputs.backsideImage = premultipliedCopy(image);
}

QImage GXTransitionFilter::outputImage() const
{
    const QImage& source = m_inputs.image;
    if (source.isNull())
        return {};
    QImage target = m_inputs.targetImage.isNull() ? source : m_inputs.targetImage;
    // Scaling comes before the time checks, so the frame at time 1 also has the source's size. The
    // conversion afterwards keeps both images in the format render() expects, whatever scaled()
    // returned.
    if (target.size() != source.size())
        target = target.scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (m_inputs.time <= 0.0)
        return source;
    if (m_inputs.time >= 1.0)
        return target;
    QImage out = m_frames.frame(source.size());
    render(source, target, m_inputs.time, out);
    return out;
}

QImage GXTransitionFilter::crop(const QImage& image, const QRectF& rectangle)
{
    if (image.isNull())
        return {};
    // y-up rectangle to the image's rows.
    const QRect rect = QRectF(rectangle.x(), image.height() - rectangle.y() - rectangle.height(), rectangle.width(),
                              rectangle.height())
                           .toAlignedRect();
    // In an image 100 rows high, a rectangle at y 10 and 30 high starts at row 100 - 10 - 30 = 60.
    // Fractional edges are rounded outwards, so partly covered pixels stay in.
    if (rect == image.rect())
        return image;
    QImage out(rect.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QRect inside = rect.intersected(image.rect());
    // Copies raw 32-bit pixels, so `image` must already be premultiplied ARGB. Parts of the
    // rectangle outside the image stay transparent; without an overlap `inside` is empty and the
    // loop does not run.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(image.constScanLine(y)) + inside.left(), inside.width(),
                    reinterpret_cast<uint32_t*>(out.scanLine(y - rect.top())) + (inside.left() - rect.left()));
    return out;
}
