/*
 * Plays the change from one slide to the next as a series of timed frames. renderFrom() takes the
 * two slide sources, builds the filter for the transition index, composes both slides at the
 * canvas size and starts a repeating timer; each tick runs renderImage(), which turns the elapsed
 * time into the filter's time and hands the frame to the callback. A null filter stands for a cut,
 * which delivers the new slide once and stops. The shading and back-side images are shared by all
 * instances behind a lock.
 */
#include "ui/slideview/GXTransitionEffect.h"

#include "ui/common/GXImages.h"
#include "ui/slideview/GXPixelOps.h"
#include "ui/slideview/GXTransitionFilter.h"

#include "gxaddon/GXLog.h"

#include <cmath>
#include <exception>
#include <mutex>

namespace {

// The lock guards the other members; loaded tells "not tried yet" from "tried, and the image is
// null".
struct SharedImages {
    std::mutex lock;
    bool loaded = false;
    QImage shading;
    QImage backside;
};

SharedImages& sharedImages()
{
    static SharedImages images;
    return images;
}

// The shading and back-side images, loaded on first use.
std::pair<QImage, QImage> transitionImages()
{
    SharedImages& images = sharedImages();
    // Held while loading, so two threads cannot both load the images, and until the returned
    // copies are made.
    std::lock_guard lock(images.lock);
    if (!images.loaded) {
        images.shading = GXImages::imageNamed(QStringLiteral("TEShading.png"));
        images.backside = GXImages::imageNamed(QStringLiteral("TEBlank.png"));
        // Set even if an image came back null, so a failed load is not repeated until
        // resetSharedImages().
        images.loaded = true;
    }
    return {images.shading, images.backside};
}

QImage blackCanvas(QSize size)
{
    if (size.isEmpty())
        return {};
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    return canvas;
}

} // namespace

// Members are initialised in the order the class declares them, so m_clock has to be declared
// before m_timerBase, which reads it. The factor takes the sine to a quarter turn at the end of
// the duration: for 2 seconds it is about 0.785, and after 1 second the filter's time is about
// 0.71. A duration of 0 avoids the division and ends on the first frame.
GXTransitionEffect::GXTransitionEffect(int transitionIndex, double duration, std::shared_ptr<pw::Clock> clock)
    : m_effectDuration(duration), m_clock(clock ? std::move(clock) : pw::Clock::system()),
      m_timerBase(m_clock->now()), m_transitionIndex(transitionIndex),
      m_transitionFactor(duration > 0 ? (gxpixel::kPi / 2) / duration : 0.0)
{
}

GXTransitionEffect::~GXTransitionEffect()
{
    // The timer's callback holds this, so it has to be cancelled before the object goes.
    stopTransition();
}

// An empty name means a cut. Indexes 1 and 3 share a filter and differ only in the inputs
// makeFilter() sets.
QString GXTransitionEffect::filterNameForIndex(int index)
{
    switch (index) {
    case 1:
    case 3:
        return QStringLiteral("CISwipeTransition");
    case 2:
        return QStringLiteral("CIDissolveTransition");
    case 4:
        return QStringLiteral("CIModTransition");
    case 5:
        return QStringLiteral("CIFlashTransition");
    case 6:
        return QStringLiteral("CIRippleTransition");
    case 7:
        return QStringLiteral("CICopyMachineTransition");
    case 8:
        return QStringLiteral("CIPageCurlTransition");
    default:
        return {};
    }
}

// Returns null, which the callers treat as a cut, for an index without a filter and for effects 6
// and 8 when an image they need is missing.
std::unique_ptr<GXTransitionFilter> GXTransitionEffect::makeFilter(int index, QSize canvas)
{
    const QString name = filterNameForIndex(index);
    if (name.isEmpty())
        return nullptr;
    const auto [shading, backside] = transitionImages();
    if ((index == 6 && shading.isNull()) || (index == 8 && (shading.isNull() || backside.isNull())))
        return nullptr;
    // The result is used at once, so filterWithName() has to know each name that
    // filterNameForIndex() can return.
    std::unique_ptr<GXTransitionFilter> filter = GXTransitionFilter::filterWithName(name);
    const QColor clear = QColor::fromRgbF(0, 0, 0, 0);
    switch (index) {
    case 1:
        filter->setInputColor(clear);
        filter->setInputAngle(0.3 * gxpixel::kPi);
        filter->setInputWidth(80);
        filter->setInputOpacity(0);
        break;
    case 3:
        // The alpha of 0 cancels the opacity of 0.2 set below: the swipe multiplies the two, so
        // its edge stays untinted.
        filter->setInputColor(clear);
        // A full turn points the same way as 0, so the edge moves from left to right.
        filter->setInputAngle(2 * gxpixel::kPi);
        filter->setInputWidth(50);
        filter->setInputOpacity(0.2);
        break;
    case 4:
        filter->setInputAngle(0.1 * gxpixel::kPi);
        filter->setInputRadius(30);
        filter->setInputCompression(10);
        break;
    case 5:
        filter->setInputColor(QColor::fromRgbF(1.0, 0.8, 0.6, 1.0));
        filter->setInputMaxStriationRadius(2.5);
        filter->setInputStriationStrength(0.5);
        filter->setInputStriationContrast(1.37);
        filter->setInputFadeThreshold(0.85);
        break;
    case 6:
        filter->setInputShadingImage(shading);
        filter->setInputWidth(80);
        filter->setInputScale(30);
        break;
    case 7:
        filter->setInputColor(QColor::fromRgbF(0.6, 1.0, 0.8, 1.0));
        filter->setInputAngle(0);
        filter->setInputWidth(40);
        filter->setInputOpacity(1.0);
        break;
    case 8:
        filter->setInputShadingImage(shading);
        filter->setInputBacksideImage(backside);
        filter->setInputAngle(0.2 * gxpixel::kPi);
        filter->setInputRadius(70);
        break;
    default:
        break;
    }
    setSizeDependentInputs(*filter, index, canvas);
    return filter;
}

// Sets the inputs that follow the canvas, both for a new filter and after a resize. Widths, radii
// and scales are fixed in makeFilter() and do not grow with the canvas.
void GXTransitionEffect::setSizeDependentInputs(GXTransitionFilter& filter, int index, QSize canvas)
{
    const double w = canvas.width(), h = canvas.height();
    const QRectF extent(0, 0, w, h);
    switch (index) {
    case 1:
    case 3:
    case 7:
    case 8:
        filter.setInputExtent(extent);
        break;
    case 4:
        filter.setInputCenter(QPointF(w / 2, h / 2));
        break;
    case 5:
        filter.setInputExtent(extent);
        // On a canvas of 1920 by 1080 this is the point (576, 756).
        filter.setInputCenter(QPointF(0.3 * w, 0.7 * h));
        break;
    case 6:
        filter.setInputExtent(extent);
        filter.setInputCenter(QPointF(w / 2, h / 2));
        break;
    default:
        break;
    }
}

// Marks the images as loaded, so the first use does not overwrite them. Null images are accepted
// and turn the effects that need them into cuts.
void GXTransitionEffect::replaceSharedImages(const QImage& shading, const QImage& backside)
{
    SharedImages& images = sharedImages();
    std::lock_guard lock(images.lock);
    images.shading = shading;
    images.backside = backside;
    images.loaded = true;
}

void GXTransitionEffect::resetSharedImages()
{
    SharedImages& images = sharedImages();
    std::lock_guard lock(images.lock);
    images.shading = QImage();
    images.backside = QImage();
    images.loaded = false;
}

void GXTransitionEffect::composeSlides(QSize size)
{
    // Composing is skipped while the size stays the same; renderFrom() resets m_composedSize to
    // get past this for new slides.
    if (size == m_composedSize)
        return;
    m_composedSize = size;
    m_targetImage = m_targetContentComposer && !size.isEmpty()
                        ? m_targetContentComposer->composedContentForResolution(size)
                        : QImage();
    // A cut shows the new slide alone; only an effect needs the old one.
    if (!m_transition) {
        m_sourceImage = QImage();
        return;
    }
    m_sourceImage = m_sourceContentComposer && !size.isEmpty()
                        ? m_sourceContentComposer->composedContentForResolution(size)
                        : QImage();
    // An effect needs a picture to start from, so a missing old slide becomes black.
    if (m_sourceImage.isNull())
        m_sourceImage = blackCanvas(size);
}

void GXTransitionEffect::renderFrom(GXContentComposer::Ptr source, GXContentComposer::Ptr target)
{
    m_sourceContentComposer = std::move(source);
    m_targetContentComposer = std::move(target);
    // The filter must exist before composeSlides(), which leaves out the old slide when there is
    // none.
    m_transition = makeFilter(m_transitionIndex, m_canvasSize);
    m_composedSize = QSize(-1, -1);
    composeSlides(m_canvasSize);
    if (m_transition) {
        m_transition->setInputImage(m_sourceImage);
        // Without a new slide the old one is used on both sides.
        m_transition->setInputTargetImage(m_targetImage.isNull() ? m_sourceImage : m_targetImage);
    }
    // Has to run before m_loop is replaced, because the old timer can only be cancelled on the
    // loop that holds it.
    stopTransition();
    m_loop = pw::RunLoopThread::current();
    // On a thread without a run loop no timer is started, and frames come only from direct calls
    // to renderImage().
    if (m_loop)
        m_composingTimer = m_loop->scheduleTimer(pw::seconds(1.0 / kFramesPerSecond), true, [this] { renderImage(); });
}

// Recomposes the slides for the new size and gives them to the existing filter, so a resize does
// not restart the effect.
void GXTransitionEffect::adjustResultSize(QSize size)
{
    composeSlides(size);
    if (!m_transition)
        return;
    m_transition->setInputImage(m_sourceImage);
    m_transition->setInputTargetImage(m_targetImage.isNull() ? m_sourceImage : m_targetImage);
    setSizeDependentInputs(*m_transition, m_transitionIndex, size);
}

void GXTransitionEffect::renderImage()
{
    try {
        if (m_canvasSize != m_previousCanvasSize) {
            adjustResultSize(m_canvasSize);
            m_previousCanvasSize = m_canvasSize;
        }
        const double elapsed = pw::toSeconds(m_clock->now() - m_timerBase);
        QImage frame;
        if (m_transition) {
            double t = std::sin(elapsed * m_transitionFactor);
            // The end is set to exactly 1, since the sine falls again after a quarter turn: a tick
            // at 1.2 times the duration would give about 0.95 and bring back some of the old
            // slide. Only the timer stops here; this last frame is still delivered.
            if (elapsed >= m_effectDuration) {
                stopTransition();
                t = 1.0;
            }
            m_transition->setInputTime(t);
            frame = GXTransitionFilter::crop(m_transition->outputImage(),
                                             QRectF(0, 0, m_canvasSize.width(), m_canvasSize.height()));
        } else {
            composeSlides(m_canvasSize);
            // Null if the new slide could not be composed, and then the callback receives a null
            // image.
            frame = m_targetImage;
            stopTransition();
        }
        deliver(frame);
    } catch (const std::exception& e) {
        // The exception ends here instead of passing into the run loop, and stopping the timer
        // keeps a failing frame from being tried again on each tick.
        GXLOG("A transition frame failed: %@", e);
        stopTransition();
    }
}

// Can be called repeatedly: a timer of 0 means that none is running.
void GXTransitionEffect::stopTransition()
{
    if (m_composingTimer && m_loop)
        m_loop->cancelTimer(m_composingTimer);
    m_composingTimer = 0;
}

void GXTransitionEffect::deliver(const QImage& frame)
{
    if (m_callback)
        m_callback(frame);
}
