/*
 * Turns window input into calls and notices: show keys and horizontal scrolls call the playback
 * manager, while viewer keys and pointer movement are posted with this window as sender.
 * Full-screen requests, size changes, activation, closing and the context menu go to the delegate.
 * The manager, the notification centre and the delegate may each be null, and what depends on them
 * is then skipped.
 */
#include "ui/viewer/GXPlayerWindow.h"

#include "gxaddon/GXLog.h"
#include "platform/NotificationCenter.h"
#include "playback/GXPlaybackManager.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

// The services are kept by reference, so they must outlive the window.
GXPlayerWindow::GXPlayerWindow(const GXHostServices& services, Qt::WindowFlags flags, QWidget* parent)
    : QWidget(parent, flags), m_services(services)
{
    // Without tracking, moves arrive only while a button is held, and plain pointer movement would
    // post no activity notice.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
}

void GXPlayerWindow::post(const char* name)
{
    if (m_services.notificationCenter)
        m_services.notificationCenter->post(QString::fromLatin1(name), this);
}

bool GXPlayerWindow::handleKey(QKeyEvent* event)
{
    GXPlaybackManager* playback = m_services.playback;
    // Keeps the null test for the manager in one place; F5 needs its own because refresh() takes
    // an argument.
    const auto act = [playback](void (GXPlaybackManager::*op)()) {
        if (playback)
            (playback->*op)();
    };
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Space:
        act(&GXPlaybackManager::toggleSlideShow);
        return true;
    case Qt::Key_Tab:
        act(&GXPlaybackManager::changeMode);
        return true;
    case Qt::Key_Left:
        act(&GXPlaybackManager::previous);
        return true;
    case Qt::Key_Right:
        act(&GXPlaybackManager::next);
        return true;
    case Qt::Key_Down:
        act(&GXPlaybackManager::switchToNextChannel);
        return true;
    case Qt::Key_Up:
        act(&GXPlaybackManager::switchToPreviousChannel);
        return true;
    case Qt::Key_F5:
        if (playback)
            playback->refresh(this);
        return true;
    case Qt::Key_F3:
        post(kPlayerChangeRepeatMode);
        return true;
    case Qt::Key_F4:
        post(kPlayerToggleDirection);
        return true;
    case Qt::Key_F2:
        post(kPlayerGotoURL);
        return true;
    case Qt::Key_R:
        // Control+R posts the right rotation and Control+Alt+R the left one. R without Control
        // posts nothing but still counts as handled.
        if (modifiers & Qt::ControlModifier)
            post(modifiers & Qt::AltModifier ? kPlayerLeftRotation : kPlayerRightRotation);
        return true;
    // These keys do nothing, but listing them keeps them out of the log below.
    case Qt::Key_F1:
    case Qt::Key_F6:
    case Qt::Key_F7:
        return true;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return false; // a modifier on its own is no key
    default:
        GXLOG("Player Window receives a key: %d\n", event->key());
        return false;
    }
}

void GXPlayerWindow::keyPressEvent(QKeyEvent* event)
{
    handleKey(event);
    event->accept(); // keys never leave the viewer
}

bool GXPlayerWindow::focusNextPrevChild(bool)
{
    // Tab is a key of the slide show here, not a focus move.
    return false;
}

void GXPlayerWindow::scrollHorizontally(double delta)
{
    GXPlaybackManager* playback = m_services.playback;
    if (!playback)
        return;
    // The threshold itself does not count: 4.0 does nothing, 4.5 steps back and -4.5 steps
    // forward.
    if (delta > kScrollThreshold)
        playback->previous();
    else if (delta < -kScrollThreshold)
        playback->next();
}

void GXPlayerWindow::wheelEvent(QWheelEvent* event)
{
    // Points for a touchpad, degrees (15 a notch) for a wheel.
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().x() : event->angleDelta().x() / 8.0;
    // A usual wheel notch reports 120 eighths of a degree, so delta is 15, well past the
    // threshold, and the notch steps one slide.
    scrollHorizontally(delta);
    event->accept();
}

void GXPlayerWindow::zoom()
{
    if (m_delegate)
        m_delegate->goFullScreen(this);
}

void GXPlayerWindow::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held, moves also arrive from outside the window; those post nothing.
    if (rect().contains(event->position().toPoint()))
        post(kPlayerMouseActivity);
    QWidget::mouseMoveEvent(event);
}

void GXPlayerWindow::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_delegate)
        m_delegate->windowContextMenu(this, event->globalPos());
    event->accept();
}

void GXPlayerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_delegate)
        return;
    // A resize event that arrives during the resize() below finds the flag set, skips
    // windowWillResize() and goes on to windowDidResize(). If 500 x 400 is corrected to 500 x 300,
    // the outer call returns without a report and only 500 x 300 is reported. Without the flag, a
    // delegate that keeps changing its answer could cause endless resizing.
    if (!m_correctingSize) {
        const QSize wanted = m_delegate->windowWillResize(this, size());
        if (wanted != size()) {
            m_correctingSize = true;
            resize(wanted);
            m_correctingSize = false;
            return; // the corrected size reports itself
        }
    }
    m_delegate->windowDidResize(this);
}

void GXPlayerWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Clearing the maximised bit causes another state change, but that one fails this test, so
    // zoom() runs once for each press of the button. The other state bits are kept.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        // The maximise button stands for full screen; the window does not zoom.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        zoom();
    }
}

void GXPlayerWindow::closeEvent(QCloseEvent* event)
{
    // The delegate is told first, while the window is still open; the base class then accepts the
    // close.
    if (m_delegate)
        m_delegate->windowWillClose(this);
    QWidget::closeEvent(event);
}

bool GXPlayerWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (m_delegate)
            m_delegate->windowDidBecomeKey(this);
        break;
    case QEvent::WindowDeactivate:
        if (m_delegate)
            m_delegate->windowDidResignKey(this);
        break;
    default:
        break;
    }
    // Activation is only observed above. The base call must stay, since it hands events on to
    // handlers such as keyPressEvent().
    return QWidget::event(event);
}
