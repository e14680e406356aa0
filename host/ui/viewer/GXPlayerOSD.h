#pragma once
// GXPlayerOSD: the on-screen display over the slide viewer's slide: for a
// short time an icon in the top-left corner, a line of text at the top and a
// warning line below it, and a loading indicator in the top-right corner while
// the show loads. It always lays itself out as 800 x 480 (or 480 x 800) points
// at least: a smaller view draws that layout off screen and scales it down.
// The viewer (GXConsolePlayer) owns it through its interface file and drives it.
//
// Threading: made, shown and drawn on the main thread; showThumb(),
// showWarningMessage() and the loading indicator's switches may be called from
// any thread. The display times and the indicator's refresh run as timers of
// a run-loop thread of the view on its clock; they ask for redraws on the main
// thread. `m_lock` guards the held texts, icon, flags and timer ids.

#include "platform/Clock.h"
#include "ui/slideview/GXRedrawRequest.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace pw {
class RunLoopThread;
}

class GXPlayerOSD : public QWidget {
    Q_OBJECT
public:
    static constexpr double kThumbSeconds = 0.7;
    static constexpr double kMessageSeconds = 1.5;
    static constexpr double kWarningSeconds = 6.0;
    static constexpr int kLoadingFramesPerSecond = 24;
    static constexpr double kFadeSeconds = 0.5;
    static constexpr double kFadeOutDelay = 0.3;

    explicit GXPlayerOSD(QWidget* parent = nullptr);
    ~GXPlayerOSD() override;

    // The clock of the display times and the indicator (set once, at set-up).
    void setClock(std::shared_ptr<pw::Clock> clock);

    // Shows the icon and the text (either may be null), restarting both times;
    // clears the warning.
    void showThumb(const QImage& thumb, const QString& message);
    // Shows the warning line for six seconds, and redraws.
    void showWarningMessage(const QString& warning);
    void startLoadingIndicator();
    void stopLoadingIndicator();

    // What is held and what is shown.
    QImage buttonThumbnail() const;
    QString message() const;
    QString warningMessage() const;
    bool shouldShowThumb() const;
    bool shouldShowMessage() const;
    bool shouldShowWarningMessage() const;
    bool shouldShowLoadingIndicator() const;
    // Whether the indicator's refresh timer runs (while the view is shown).
    bool isAnimating() const;
    // Redraws asked for by the timers and show operations so far (tests).
    int redrawRequests() const { return m_redrawRequests.load(); }

    // Shows or hides the view; showing starts the indicator's refresh timer,
    // hiding stops it.
    void setVisible(bool visible) override;
    // Fading the whole view: over 0.5 s with `fade`, waiting for the end with `blocking`.
    void setHidden(bool hidden, bool fade, bool blocking);
    // Fades the view out 0.3 s from now (a later call replaces the pending one).
    void startFadeOut();

    // The layout rectangle for a view of that size, and whether it is drawn off screen.
    static QSizeF layoutSize(const QSizeF& visible, bool* offScreen = nullptr);
    // Draws the display's layout (of layoutSize()) into the painter.
    void drawLayout(QPainter& painter, const QSizeF& v) const;
    // The loading image shown at `elapsed` seconds after the refresh timer started.
    static int loadingFrameAt(double elapsed);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hideThumb(uint64_t shown);
    void hideMessage(uint64_t shown);
    void hideWarningMessage(uint64_t shown);
    void requestRedraw();
    void startAnimation();
    void stopAnimation();
    void scheduleRefresh();
    void followParent();
    void updateWindowVisibility();

    std::shared_ptr<pw::Clock> m_clock;
    std::unique_ptr<pw::RunLoopThread> m_timers;

    mutable std::mutex m_lock;
    QImage m_buttonThumbnail;
    QString m_message;
    QString m_warningMessage;
    bool m_shouldShowThumb = false;
    bool m_shouldShowMessage = false;
    bool m_shouldShowWarningMessage = false;
    bool m_shouldShowLoadingIndicator = false;
    uint64_t m_hideThumbTimer = 0;
    uint64_t m_hideMessageTimer = 0;
    uint64_t m_hideWarningMessageTimer = 0;
    uint64_t m_animationTimer = 0;
    uint64_t m_thumbShows = 0; // the shows so far: a hide timer ends only its own show
    uint64_t m_messageShows = 0;
    uint64_t m_warningShows = 0;
    pw::Clock::TimePoint m_animationStartTime{};

    std::vector<QImage> m_loadingIndicatorImages;
    std::atomic<bool> m_windowVisible{false};
    GXRedrawRequest m_redraw{this};
    std::atomic<int> m_redrawRequests{0};
    QWidget* m_followed = nullptr;
    class QTimer* m_fadeOutTimer = nullptr;
};
