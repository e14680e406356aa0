#pragma once
// GXWindow: a top-level window that fades in and out. A fade runs 0.4 s from the
// moment it starts, whatever the alpha it starts from, in steps of 1/30 s driven
// by a timer of the thread that started it; starting one fade stops the other.
// A fade-out leaves the window on screen, fully transparent.
//
// Threading: main thread only, like every widget. The clock is injectable so that
// tests step the fade in virtual time.

#include "platform/Clock.h"

#include <QMainWindow>

#include <memory>

class QTimer;

class GXWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr double kFadeSeconds = 0.4;
    static constexpr int kStepsPerSecond = 30;

    explicit GXWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~GXWindow() override;

    void setClock(std::shared_ptr<pw::Clock> clock);

    // The window's opacity, 0 to 1, kept exactly (the window system may round it).
    double alphaValue() const { return m_alpha; }
    void setAlphaValue(double alpha);

    void fadeIn();
    void fadeOut();
    // One step of the running fade; the timer calls them.
    void fadeInTimer();
    void fadeOutTimer();

    bool isFading() const;

private:
    void startFade(void (GXWindow::*step)());
    void stopFade();

    std::shared_ptr<pw::Clock> m_clock;
    pw::Clock::TimePoint m_timerBase{};
    QTimer* m_faderTimer = nullptr;
    double m_alpha = 1.0;
};
