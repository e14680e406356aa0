/*
 * Lays an icon, a message, a warning line and a loading indicator over a parent widget, whose size
 * it follows. A show call stores content and flag under the lock, starts a one-shot hide timer on
 * the run-loop thread and asks for a redraw; when the timer fires, it clears the flag and asks
 * again. The loading indicator is polled instead: a repeating timer asks for redraws while its
 * flag is set. Painting copies the shared state under the lock and draws from the copy, for a
 * small view by way of an off-screen image.
 */
#include "ui/viewer/GXPlayerOSD.h"

#include "ui/common/GXImages.h"
#include "ui/common/GXMainThread.h"
#include "ui/viewer/GXViewFade.h"

#include "gxaddon/GXAttributedString.h"
#include "gxaddon/GXAttributedStringExtend.h"
#include "platform/RunLoopThread.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {

constexpr double kLayoutLong = 800;
constexpr double kLayoutShort = 480;

GXTextAttributes osdAttributes()
{
    GXTextAttributes attributes;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(18);
    attributes.font = font;
    attributes.foregroundColor = Qt::white;
    attributes.shadow = GXShadow{QPointF(2, 2), 1.0, Qt::black};
    attributes.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    return attributes;
}

} // namespace

GXPlayerOSD::GXPlayerOSD(QWidget* parent) : QWidget(parent)
{
    // Mouse events pass through to the widget beneath, so the display can cover the slide without
    // blocking clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Six entries are pushed whatever imageNamed() returns, to match the modulo in
    // loadingFrameAt(); with fewer, at() in drawLayout() could throw.
    for (int i = 1; i <= 6; ++i)
        m_loadingIndicatorImages.push_back(GXImages::imageNamed(QStringLiteral("loading-icon-%1").arg(i)));
    // This also makes the timer thread, which the other methods use without testing for null.
    setClock(pw::Clock::system());
    // Events sent by the base constructor cannot reach this class's event() yet, so a parent
    // passed in is followed from here.
    followParent();
}

GXPlayerOSD::~GXPlayerOSD()
{
    // The timers end first: none of them may reach a view on its way out.
    m_timers->stop();
    if (m_followed)
        m_followed->removeEventFilter(this);
}

void GXPlayerOSD::setClock(std::shared_ptr<pw::Clock> clock)
{
    // The old thread is stopped outside the lock, because its timer callbacks take that lock
    // themselves.
    if (m_timers)
        m_timers->stop();
    {
        std::lock_guard lock(m_lock);
        // These ids belong to the thread just stopped and must not be used to cancel timers on its
        // successor.
        m_hideThumbTimer = m_hideMessageTimer = m_hideWarningMessageTimer = m_animationTimer = 0;
    }
    m_clock = clock ? std::move(clock) : pw::Clock::system();
    m_timers = std::make_unique<pw::RunLoopThread>(QStringLiteral("GXPlayerOSD"), m_clock);
    m_timers->start();
    // The animation id is zero by now, so a visible view gets a fresh refresh timer on the new
    // thread.
    if (isVisible())
        startAnimation();
}

// ---------------------------------------------------------------------------
// What is shown

void GXPlayerOSD::showThumb(const QImage& thumb, const QString& message)
{
    {
        std::lock_guard lock(m_lock);
        m_buttonThumbnail = thumb;
        m_message = message;
        m_shouldShowThumb = true;
        m_timers->cancelTimer(m_hideThumbTimer);
        // The callback carries the number of its show. If the timer of show 1 has fired and waits
        // for the lock while show 2 is stored, hideThumb(1) finds the count at 2 and leaves the
        // new icon up.
        m_hideThumbTimer = m_timers->scheduleTimer(pw::seconds(kThumbSeconds), false,
                                                   [this, shown = ++m_thumbShows] { hideThumb(shown); });
        m_shouldShowMessage = true;
        m_timers->cancelTimer(m_hideMessageTimer);
        m_hideMessageTimer = m_timers->scheduleTimer(pw::seconds(kMessageSeconds), false,
                                                     [this, shown = ++m_messageShows] { hideMessage(shown); });
    }
    // This call must stay outside the block above, since it takes the same non-recursive mutex.
    // The null text keeps a warning from being drawn, although its flag is set and its timer
    // starts.
    showWarningMessage(QString());
    requestRedraw();
}

void GXPlayerOSD::showWarningMessage(const QString& warning)
{
    {
        std::lock_guard lock(m_lock);
        m_warningMessage = warning;
        m_timers->cancelTimer(m_hideWarningMessageTimer);
        m_hideWarningMessageTimer = m_timers->scheduleTimer(
            pw::seconds(kWarningSeconds), false, [this, shown = ++m_warningShows] { hideWarningMessage(shown); });
        m_shouldShowWarningMessage = true;
    }
    // A warning is drawn at once, not at whatever redraw comes next.
    requestRedraw();
}

// A hide timer that fired while a newer show replaced it ends nothing.
void GXPlayerOSD::hideThumb(uint64_t shown)
{
    {
        std::lock_guard lock(m_lock);
        if (shown != m_thumbShows)
            return;
        // The one-shot timer is spent, so its id is dropped. The icon itself stays held; clearing
        // the flag is what ends its drawing.
        m_hideThumbTimer = 0;
        m_shouldShowThumb = false;
    }
    requestRedraw();
}

void GXPlayerOSD::hideMessage(uint64_t shown)
{
    {
        std::lock_guard lock(m_lock);
        if (shown != m_messageShows)
            return;
        m_hideMessageTimer = 0;
        m_shouldShowMessage = false;
    }
    requestRedraw();
}

void GXPlayerOSD::hideWarningMessage(uint64_t shown)
{
    {
        std::lock_guard lock(m_lock);
        if (shown != m_warningShows)
            return;
        m_hideWarningMessageTimer = 0;
        m_shouldShowWarningMessage = false;
    }
    requestRedraw();
}

void GXPlayerOSD::startLoadingIndicator()
{
    std::lock_guard lock(m_lock);
    // The flag is enough: the refresh timer of a shown view sees it at its next tick and asks for
    // the redraw.
    m_shouldShowLoadingIndicator = true;
}

void GXPlayerOSD::stopLoadingIndicator()
{
    std::lock_guard lock(m_lock);
    m_shouldShowLoadingIndicator = false;
}

QImage GXPlayerOSD::buttonThumbnail() const
{
    std::lock_guard lock(m_lock);
    return m_buttonThumbnail;
}

QString GXPlayerOSD::message() const
{
    std::lock_guard lock(m_lock);
    return m_message;
}

QString GXPlayerOSD::warningMessage() const
{
    std::lock_guard lock(m_lock);
    return m_warningMessage;
}

bool GXPlayerOSD::shouldShowThumb() const
{
    std::lock_guard lock(m_lock);
    return m_shouldShowThumb;
}

bool GXPlayerOSD::shouldShowMessage() const
{
    std::lock_guard lock(m_lock);
    return m_shouldShowMessage;
}

bool GXPlayerOSD::shouldShowWarningMessage() const
{
    std::lock_guard lock(m_lock);
    return m_shouldShowWarningMessage;
}

bool GXPlayerOSD::shouldShowLoadingIndicator() const
{
    std::lock_guard lock(m_lock);
    return m_shouldShowLoadingIndicator;
}

bool GXPlayerOSD::isAnimating() const
{
    std::lock_guard lock(m_lock);
    return m_animationTimer != 0;
}

void GXPlayerOSD::requestRedraw()
{
    m_redrawRequests.fetch_add(1);
    // Timer callbacks arrive here on the run-loop thread, where a widget's update() must not be
    // called, so the request goes through m_redraw.
    m_redraw.request();
}

// ---------------------------------------------------------------------------
// The loading indicator's refresh timer runs while the view is shown.

void GXPlayerOSD::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible)
        startAnimation();
    else
        stopAnimation();
    // It reads isVisible(), so it has to follow the base call.
    updateWindowVisibility();
}

void GXPlayerOSD::startAnimation()
{
    std::lock_guard lock(m_lock);
    // The start time is renewed even when the timer already runs, so that the indicator begins
    // again at its first image.
    m_animationStartTime = m_clock->now();
    // A second repeating timer would overwrite the id of the first, which could then no longer be
    // cancelled.
    if (m_animationTimer)
        return;
    m_animationTimer = m_timers->scheduleTimer(pw::seconds(1.0 / kLoadingFramesPerSecond), true,
                                               [this] { scheduleRefresh(); });
}

void GXPlayerOSD::stopAnimation()
{
    std::lock_guard lock(m_lock);
    m_timers->cancelTimer(m_animationTimer);
    m_animationTimer = 0;
}

void GXPlayerOSD::scheduleRefresh()
{
    // Runs on the timer thread, so it reads the atomic copy of the visibility instead of asking
    // the widget.
    if (m_windowVisible.load() && shouldShowLoadingIndicator())
        requestRedraw();
}

int GXPlayerOSD::loadingFrameAt(double elapsed)
{
    // At 0.3 seconds, 0.3 * 24 is 7.2, which floors to 7 and gives index 1, the second image; a
    // full round takes 0.25 seconds. The elapsed time must not be negative, or the index would be
    // too.
    return int(std::floor(elapsed * kLoadingFramesPerSecond)) % 6;
}

// ---------------------------------------------------------------------------
// Drawing

QSizeF GXPlayerOSD::layoutSize(const QSizeF& visible, bool* offScreen)
{
    const bool landscape = visible.width() > visible.height();
    // Only the width decides, and a square view counts as portrait. A view of 640 x 360 is laid
    // out as 800 x 480 and one of 400 x 600 as 480 x 800, while 500 x 500 keeps its own size.
    const bool small = landscape ? visible.width() < kLayoutLong : visible.width() < kLayoutShort;
    if (offScreen)
        *offScreen = small;
    if (!small)
        return visible;
    return landscape ? QSizeF(kLayoutLong, kLayoutShort) : QSizeF(kLayoutShort, kLayoutLong);
}

void GXPlayerOSD::drawLayout(QPainter& painter, const QSizeF& v) const
{
    // State that other threads may change is copied here and the lock is released before drawing,
    // so slow text or image drawing does not hold up a show call or a timer.
    std::unique_lock lock(m_lock);
    const bool thumb = m_shouldShowThumb && !m_buttonThumbnail.isNull();
    const bool text = m_shouldShowMessage && !m_message.isNull();
    const bool warning = m_shouldShowWarningMessage && !m_warningMessage.isNull();
    const QImage icon = m_buttonThumbnail;
    const QString message = m_message;
    const QString warningText = m_warningMessage;
    const bool loading = m_shouldShowLoadingIndicator;
    const double elapsed = pw::toSeconds(m_clock->now() - m_animationStartTime);
    lock.unlock();

    if (thumb)
        painter.drawImage(QPointF(0, 0), icon);
    const GXTextAttributes attributes = osdAttributes();
    // At a width of 800 the text runs from 120 to 730, which leaves the column from 750 free for
    // the loading image.
    if (text)
        GXAttributedStringExtend::drawInRect(GXAttributedString(message, attributes), painter,
                                             QRectF(120, 0, v.width() - 190, 28), GXVerticalAlignBottom);
    if (warning)
        GXAttributedStringExtend::drawInRect(GXAttributedString(warningText, attributes), painter,
                                             QRectF(120, 28, v.width() - 190, 28), GXVerticalAlignBottom);
    if (loading) {
        const QImage& frame = m_loadingIndicatorImages.at(loadingFrameAt(elapsed));
        // The subtraction sets the image's bottom edge at 50 whatever its height: one 32 high
        // starts at 18. An image that is null is skipped.
        if (!frame.isNull())
            painter.drawImage(QPointF(v.width() - 50, 50 - frame.height()), frame);
    }
}

void GXPlayerOSD::paintEvent(QPaintEvent*)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_shouldShowLoadingIndicator && m_buttonThumbnail.isNull() && m_message.isNull())
            return;
    }
    QPainter painter(this);
    bool offScreen = false;
    const QSizeF v = layoutSize(QSizeF(size()), &offScreen);
    if (!offScreen) {
        drawLayout(painter, v);
        return;
    }
    QImage canvas(v.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the layout is drawn on it.
    canvas.fill(Qt::transparent);
    {
        // This painter ends with its block, before the canvas is read below.
        QPainter off(&canvas);
        off.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        drawLayout(off, v);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The canvas is stretched to fill the view, so the two scales can differ: 800 x 480 into 640 x
    // 360 is 0.8 across and 0.75 down.
    painter.drawImage(QRectF(rect()), canvas, QRectF(canvas.rect()));
}

// ---------------------------------------------------------------------------
// Covering the slide view it lies in

bool GXPlayerOSD::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        followParent();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        updateWindowVisibility();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool GXPlayerOSD::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed; the parent still handles the event itself.
    if (watched == m_followed && event->type() == QEvent::Resize)
        setGeometry(m_followed->rect());
    return QWidget::eventFilter(watched, event);
}

void GXPlayerOSD::followParent()
{
    QWidget* parent = parentWidget();
    if (parent == m_followed)
        return;
    // Without this, the former parent would go on sending its events through this filter.
    if (m_followed)
        m_followed->removeEventFilter(this);
    m_followed = parent;
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

void GXPlayerOSD::updateWindowVisibility()
{
    m_windowVisible.store(isVisible() && window() && !window()->isMinimized());
}

// ---------------------------------------------------------------------------
// Fading

void GXPlayerOSD::setHidden(bool hidden, bool fade, bool blocking)
{
    GXViewFade::setHidden(this, hidden, fade, blocking, kFadeSeconds);
}

void GXPlayerOSD::startFadeOut()
{
    // A Qt timer serves here, not the run-loop thread, because its timeout runs on the main
    // thread, where a widget may be faded. It is made once and reused.
    if (!m_fadeOutTimer) {
        m_fadeOutTimer = new QTimer(this);
        m_fadeOutTimer->setSingleShot(true);
        connect(m_fadeOutTimer, &QTimer::timeout, this, [this] { setHidden(true, true, false); });
    }
    // Starting a running timer begins its 300 ms again, so several calls in a row lead to one
    // fade, counted from the last.
    m_fadeOutTimer->start(int(kFadeOutDelay * 1000));
}
