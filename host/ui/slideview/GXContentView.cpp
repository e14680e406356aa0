/*
 * Turns each slide handed over into a transition on the view's own thread and paints the resulting
 * frames on the main thread. showContent() queues the work, showContentOnThread() builds a
 * transition whose callback is displayImage(), and that stores the frame and asks for the redraw
 * in which paintEvent() draws it. The current slide, canvas size and frame are guarded by locks;
 * the render method and window visibility are atomic. Painting the default background takes
 * m_stateLock while m_drawLock is held, so taking them in the reverse order could deadlock.
 */
#include "ui/slideview/GXContentView.h"

#include "ui/common/GXImages.h"
#include "ui/common/GXMainThread.h"
#include "ui/slideview/GXTransitionEffect.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "platform/RunLoopThread.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <exception>

GXContentView::GXContentView(QWidget* parent)
    : GXContentView(pw::Clock::system(), parent)
{
}

// A null clock falls back to the system clock. The parameter may have been moved from once m_clock
// is set, so the body must use m_clock.
GXContentView::GXContentView(std::shared_ptr<pw::Clock> clock, QWidget* parent)
    : QWidget(parent), m_clock(clock ? std::move(clock) : pw::Clock::system())
{
    // Qt no longer erases the background, so paintEvent() has to fill the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_canvasSize = QSize(width(), height());
    m_contentUpdater = std::make_unique<pw::RunLoopThread>(QStringLiteral("GXContentView"), m_clock);
    m_contentUpdater->start();
    trackWindow();
}

GXContentView::~GXContentView()
{
    // The thread draws frames from the transition and the snapshot: it ends
    // first, and only then is what it used released.
    m_contentUpdater->stop();
    m_effectComposer.reset();
    {
        std::lock_guard lock(m_drawLock);
        m_snapshot = QImage();
    }
    // The QPointer is null if the window was destroyed before the view.
    if (m_trackedWindow)
        m_trackedWindow->removeEventFilter(this);
}

// ---------------------------------------------------------------------------
// Slides and frames

void GXContentView::showContent(GXContentComposer::Ptr composer)
{
    if (!composer)
        return;
    // Read at the call, so a queued slide keeps its method even if setRenderingMethod() runs
    // before the thread gets to it.
    const int method = m_renderMethod.load();
    if (m_contentUpdater->isCurrent()) {
        showContentOnThread(composer, method);
        return;
    }
    m_contentUpdater->perform([this, composer = std::move(composer), method] { showContentOnThread(composer, method); });
}

void GXContentView::showContentOnThread(const GXContentComposer::Ptr& composer, int renderMethod)
{
    const QSize size = canvasSize();
    // Without height no transition is built; the slide is only remembered below and becomes the
    // starting point of the next one.
    if (size.height() > 0) {
        if (m_effectComposer)
            m_effectComposer->stopTransition();
        m_effectComposer.reset();
        // Read once so that method and duration agree: a hidden window gets method 0 and no
        // duration, a visible one the chosen method and 1.5 seconds.
        const bool visible = m_windowVisible.load();
        auto effect = std::make_shared<GXTransitionEffect>(visible ? renderMethod : 0,
                                                           visible ? kTransitionDuration : 0.0, m_clock);
        effect->setResultSize(size);
        effect->setCallback([this](const QImage& frame) { displayImage(frame); });
        m_effectComposer = effect;
        // Comes after the size and callback are set, and before the current slide is replaced
        // below, because the old slide is the one to start from. For the first slide it is null.
        effect->renderFrom(currentContentComposer(), composer);
    }
    setCurrentContentComposer(composer);
}

bool GXContentView::isTransitionRunning() const
{
    return m_effectComposer && !m_effectComposer->isFinished();
}

void GXContentView::displayImage(const QImage& frame)
{
    {
        // Assigning a QImage shares its pixels instead of copying them, so this lock is held only
        // briefly.
        std::lock_guard lock(m_drawLock);
        m_snapshot = frame;
    }
    requestRedraw();
}

void GXContentView::requestRedraw()
{
    m_redraw.request();
}

QImage GXContentView::snapshot() const
{
    std::lock_guard lock(m_drawLock);
    return m_snapshot;
}

void GXContentView::setSnapshot(const QImage& frame)
{
    displayImage(frame);
}

GXContentComposer::Ptr GXContentView::currentContentComposer() const
{
    std::lock_guard lock(m_stateLock);
    return m_currentContentComposer;
}

void GXContentView::setCurrentContentComposer(GXContentComposer::Ptr composer)
{
    std::lock_guard lock(m_stateLock);
    m_currentContentComposer = std::move(composer);
}

void GXContentView::setDrawBorder(bool draw)
{
    m_drawBorder = draw;
    update();
}

QString GXContentView::defaultBackgroundImage() const
{
    std::lock_guard lock(m_stateLock);
    return m_defaultBackgroundImage;
}

void GXContentView::setDefaultBackgroundImage(const QString& imageName)
{
    {
        std::lock_guard lock(m_stateLock);
        m_defaultBackgroundImage = imageName;
    }
    update();
}

QSize GXContentView::canvasSize() const
{
    std::lock_guard lock(m_stateLock);
    return m_canvasSize;
}

// ---------------------------------------------------------------------------
// Drawing

void GXContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    std::lock_guard lock(m_drawLock);
    try {
        painter.fillRect(event->rect(), Qt::black);
        // The frame is stretched to the view whatever its own size, so after a resize the old
        // frame still fills the view until a new one arrives.
        if (!m_snapshot.isNull())
            painter.drawImage(QRectF(rect()), m_snapshot, QRectF(m_snapshot.rect()));
        else
            drawDefaultBackground(painter);
        if (m_drawBorder) {
            painter.setPen(QPen(QColor(106, 106, 106), 1));
            painter.setBrush(Qt::NoBrush);
            // Half a unit inwards keeps the one-unit pen inside the view: at a width of 100 the
            // side lines are centred on 0.5 and 99.5.
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    } catch (const std::exception& e) {
        GXLOG("Drawing the slide view failed: %@", e);
        // The retry waits for the event loop, outside this paint.
        QTimer::singleShot(0, this, qOverload<>(&QWidget::update));
    }
}

void GXContentView::drawDefaultBackground(QPainter& painter)
{
    const QString name = defaultBackgroundImage();
    if (name.isEmpty())
        return;
    const QImage image = GXImages::imageNamed(name);
    if (image.isNull())
        return;
    const QSizeF visible = size();
    // Shrinks to fit and keeps the proportions; a smaller image keeps its size. The height step
    // works on the result of the width step: 800x600 in a 400x200 view becomes 400x300, then about
    // 267x200, centred at x = 67.
    QSizeF drawn = image.deviceIndependentSize();
    if (drawn.width() > visible.width())
        drawn = QSizeF(visible.width(), drawn.height() * visible.width() / drawn.width());
    if (drawn.height() > visible.height())
        drawn = QSizeF(drawn.width() * visible.height() / drawn.height(), visible.height());
    const QRectF at((visible.width() - drawn.width()) / 2, (visible.height() - drawn.height()) / 2, drawn.width(),
                    drawn.height());
    GXImageExtend::drawInRect(painter, image, at);
    // The mirror image below it, 5 points apart.
    GXImageExtend::drawInRect(painter, GXImageExtend::reflectedImageWithAmountReflected(image, 0.5),
                              at.translated(0, drawn.height() + 5));
}

// ---------------------------------------------------------------------------
// Resizing

void GXContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Logical size to device pixels: 300x200 at a ratio of 1.5 gives 450x300.
    const QSize size = (QSizeF(event->size()) * devicePixelRatioF()).toSize();
    {
        std::lock_guard lock(m_stateLock);
        m_canvasSize = size;
    }
    // Copied here because m_inLiveResize is a plain bool of the main thread, while the task below
    // runs on the view's thread.
    const bool live = m_inLiveResize;
    m_contentUpdater->perform([this, size, live] {
        if (!m_effectComposer)
            return;
        m_effectComposer->setResultSize(size);
        if (live || !m_effectComposer->isFinished())
            return; // a running transition takes the size with its next frame
        // Each resize that gets here restarts the wait, so a series of them ends in one render 0.3
        // seconds after the last. A handle of 0 means that no timer is pending.
        if (m_delayedRenderTimer)
            m_contentUpdater->cancelTimer(m_delayedRenderTimer);
        m_delayedRenderTimer = m_contentUpdater->scheduleTimer(pw::seconds(kDelayedRenderSeconds), false, [this] {
            m_delayedRenderTimer = 0;
            if (m_effectComposer)
                m_effectComposer->renderImage();
        });
    });
}

void GXContentView::viewWillStartLiveResize()
{
    m_inLiveResize = true;
}

void GXContentView::viewDidEndLiveResize()
{
    m_inLiveResize = false;
    // Renders without the delay, at the size that resizeEvent() has passed to the transition.
    m_contentUpdater->perform([this] {
        if (m_effectComposer)
            m_effectComposer->renderImage();
    });
}

// ---------------------------------------------------------------------------
// Clicks

void GXContentView::mousePressEvent(QMouseEvent* event)
{
    // A new press forgets the last drag. Accepting it makes this widget the receiver of the moves
    // and the release that follow.
    m_mouseDragged = false;
    event->accept();
}

void GXContentView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click belongs to the window.
    event->ignore();
}

void GXContentView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves without a button are no drag; with one held, a single move event is enough to suppress
    // the click.
    if (event->buttons() != Qt::NoButton)
        m_mouseDragged = true;
    event->ignore();
}

void GXContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseDragged && m_clickAction)
        m_clickAction();
    event->ignore();
}

// ---------------------------------------------------------------------------
// The window's visibility decides between transitions and cuts.

bool GXContentView::event(QEvent* event)
{
    switch (event->type()) {
    // Reparenting can put the view into another window, so the event filter has to move along.
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
        trackWindow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool GXContentView::eventFilter(QObject* watched, QEvent* event)
{
    // The window's events are only observed: the base class gets them next, and its result decides
    // whether they go on.
    if (watched == m_trackedWindow) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            updateWindowVisibility();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GXContentView::trackWindow()
{
    QWidget* top = window();
    if (top != m_trackedWindow) {
        if (m_trackedWindow)
            m_trackedWindow->removeEventFilter(this);
        m_trackedWindow = top;
        // A view without a parent is its own window; event() already sees its Show and Hide, so it
        // needs no filter on itself.
        if (top && top != this)
            top->installEventFilter(this);
    }
    updateWindowVisibility();
}

void GXContentView::updateWindowVisibility()
{
    const QWidget* top = window();
    // Qt still reports a minimized window as visible, hence the separate test.
    m_windowVisible.store(top && top->isVisible() && !top->isMinimized());
}
