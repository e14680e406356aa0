/*
 * Drives window fades with a repeating timer whose presence is itself the "fading" state.
 * startFade() notes the start time and connects one step method, which sets the opacity from the
 * elapsed clock time and calls stopFade() at the end. Late or missed ticks therefore do not
 * lengthen a fade.
 */
#include "gxaddon/GXWindow.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

GXWindow::GXWindow(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags), m_clock(pw::Clock::system()) {}

GXWindow::~GXWindow() { stopFade(); }

void GXWindow::setClock(std::shared_ptr<pw::Clock> clock) { m_clock = clock ? std::move(clock) : pw::Clock::system(); }

void GXWindow::setAlphaValue(double alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    setWindowOpacity(m_alpha);
}

bool GXWindow::isFading() const { return m_faderTimer != nullptr; }

void GXWindow::stopFade()
{
    if (!m_faderTimer)
        return;
    m_faderTimer->stop();
    // The step methods get here from the timer's own timeout signal, so deleting it at once would
    // destroy an object still emitting.
    m_faderTimer->deleteLater();
    m_faderTimer = nullptr;
}

void GXWindow::startFade(void (GXWindow::*step)())
{
    m_timerBase = m_clock->now();
    stopFade();
    m_faderTimer = new QTimer(this);
    m_faderTimer->setInterval(std::chrono::milliseconds(1000 / kStepsPerSecond));
    connect(m_faderTimer, &QTimer::timeout, this, step);
    m_faderTimer->start();
}

void GXWindow::fadeIn() { startFade(&GXWindow::fadeInTimer); }
void GXWindow::fadeOut() { startFade(&GXWindow::fadeOutTimer); }

void GXWindow::fadeInTimer()
{
    const double elapsed = std::chrono::duration<double>(m_clock->now() - m_timerBase).count();
    // After 0.1 s this is 0.1 / 0.4 = 0.25.
    const double alpha = elapsed / kFadeSeconds;
    if (alpha >= 1.0) {
        setAlphaValue(1.0);
        stopFade();
        return;
    }
    setAlphaValue(alpha);
    if (m_alpha == 1.0)
        stopFade();
}

void GXWindow::fadeOutTimer()
{
    const double elapsed = std::chrono::duration<double>(m_clock->now() - m_timerBase).count();
    const double alpha = 1.0 - elapsed / kFadeSeconds;
    if (alpha < 0.0) {
        setAlphaValue(0.0);
        stopFade();
        return;
    }
    setAlphaValue(alpha);
    if (m_alpha == 0.0)
        stopFade();
}
