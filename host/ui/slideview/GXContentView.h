#pragma once
// GXContentView: the slide view of the preview pane and of the slide viewer.
// A display hands it one slide composer per slide; the view composes the slide
// at exactly its own size and animates the change from the slide it shows with
// the chosen transition (a cut while its window is hidden), drawing the default
// background image while it has no frame. A click without a drag sends its
// click action.
//
// Threading: the view owns a run-loop thread of its own. showContent() may be
// called from any thread and hands the work to that thread; composing, the
// frame timer and every use of the transition object happen there. Widget
// events arrive on the main thread, which reads the view's size and window
// state into fields that the view's thread reads. `m_drawLock` guards the
// frame on screen: it is replaced under the lock and drawn under it.

#include "composer/GXContentComposer.h"
#include "platform/Clock.h"
#include "ui/slideview/GXRedrawRequest.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class GXTransitionEffect;
namespace pw {
class RunLoopThread;
}

class GXContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTransitionDuration = 1.5;
    static constexpr double kDelayedRenderSeconds = 0.3;

    explicit GXContentView(QWidget* parent = nullptr);
    // Frame times and the re-render delay follow `clock` (tests pass a ManualClock).
    explicit GXContentView(std::shared_ptr<pw::Clock> clock, QWidget* parent = nullptr);
    // Stops and joins the view's thread before anything it uses is released.
    ~GXContentView() override;

    // Shows a new slide with the transition index set last; returns at once.
    void showContent(GXContentComposer::Ptr composer);
    void setRenderingMethod(int index) { m_renderMethod.store(index); }
    int renderMethod() const { return m_renderMethod.load(); }

    // The action of a click (no argument); main thread.
    void setClickTarget(std::function<void()> action) { m_clickAction = std::move(action); }

    bool drawBorder() const { return m_drawBorder; }
    void setDrawBorder(bool draw);
    QString defaultBackgroundImage() const;
    void setDefaultBackgroundImage(const QString& imageName);

    // The frame on screen (null while there is none).
    QImage snapshot() const;
    void setSnapshot(const QImage& frame);
    GXContentComposer::Ptr currentContentComposer() const;

    // The frame callback of the view's transitions (view's thread).
    void displayImage(const QImage& frame);

    // Live resizes (a divider dragged): no re-render while one runs, one frame
    // at its end.
    void viewWillStartLiveResize();
    void viewDidEndLiveResize();
    bool inLiveResize() const { return m_inLiveResize; }

    // The size slides are composed at: the view's size in device pixels.
    QSize canvasSize() const;
    bool windowIsVisible() const { return m_windowVisible.load(); }

    // The view's thread (tests wait on it) and its clock.
    pw::RunLoopThread& thread() const { return *m_contentUpdater; }
    // Whether the current transition still runs; asked on the view's thread.
    bool isTransitionRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContentOnThread(const GXContentComposer::Ptr& composer, int renderMethod);
    void setCurrentContentComposer(GXContentComposer::Ptr composer);
    void trackWindow();
    void updateWindowVisibility();
    void requestRedraw();
    void drawDefaultBackground(QPainter& painter);

    std::shared_ptr<pw::Clock> m_clock;
    mutable std::mutex m_drawLock; // m_snapshot
    QImage m_snapshot;
    std::atomic<int> m_renderMethod{0};
    std::shared_ptr<GXTransitionEffect> m_effectComposer; // view's thread
    std::function<void()> m_clickAction;
    std::unique_ptr<pw::RunLoopThread> m_contentUpdater;
    mutable std::mutex m_stateLock; // m_currentContentComposer, m_defaultBackgroundImage, m_canvasSize
    GXContentComposer::Ptr m_currentContentComposer;
    bool m_drawBorder = false;
    QString m_defaultBackgroundImage;
    bool m_mouseDragged = false;
    uint64_t m_delayedRenderTimer = 0; // view's thread

    QSize m_canvasSize;
    std::atomic<bool> m_windowVisible{false};
    GXRedrawRequest m_redraw{this};
    bool m_inLiveResize = false;
    QPointer<QWidget> m_trackedWindow;
};
