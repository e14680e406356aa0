#pragma once
// GXTransitionEffect: one change of a slide view from one slide to the next.
// It composes both slides at the canvas size, drives one transition effect
// (or none, for a cut) with a sine ease-out of the time since it was made, and
// hands a frame to its callback every 1/30 s until the change has run its
// course. A finished effect keeps its slides so that a resize can draw its
// final frame again at the new size.
//
// Threading: made, driven and destroyed on one run-loop thread (the slide
// view's); its frame timer lives on that thread's loop and its clock. The two
// shared images are loaded once per process under their own lock.

#include "composer/GXContentComposer.h"
#include "platform/Clock.h"
#include "platform/RunLoopThread.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

class GXTransitionFilter;

class GXTransitionEffect {
public:
    using Callback = std::function<void(const QImage& frame)>;

    static constexpr double kFramesPerSecond = 30.0;

    // The effect for a transition index 1-8 (any other index is a cut) lasting
    // `duration` seconds from now on `clock`.
    GXTransitionEffect(int transitionIndex, double duration, std::shared_ptr<pw::Clock> clock = pw::Clock::system());
    ~GXTransitionEffect();
    GXTransitionEffect(const GXTransitionEffect&) = delete;
    GXTransitionEffect& operator=(const GXTransitionEffect&) = delete;

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    // The canvas size of the following frames; the next frame picks it up.
    void setResultSize(QSize size) { m_canvasSize = size; }
    QSize resultSize() const { return m_canvasSize; }

    // Builds the effect from the old slide to the new one (either may be null)
    // and starts the frame timer on the calling thread's run loop; outside a
    // run loop no timer runs and the caller asks for frames itself.
    void renderFrom(GXContentComposer::Ptr source, GXContentComposer::Ptr target);
    // Draws the frame of this moment and hands it to the callback; the frame
    // timer calls it, and a resize forces one.
    void renderImage();
    // Composes both slides again at `size` and sets the inputs that depend on it.
    void adjustResultSize(QSize size);
    void stopTransition();
    bool isFinished() const { return m_composingTimer == 0; }

    int transitionIndex() const { return m_transitionIndex; }
    double effectDuration() const { return m_effectDuration; }
    // The effect in use; nullptr for a cut (also when a needed image is missing).
    const GXTransitionFilter* transition() const { return m_transition.get(); }
    const GXContentComposer::Ptr& sourceContentComposer() const { return m_sourceContentComposer; }
    const GXContentComposer::Ptr& targetContentComposer() const { return m_targetContentComposer; }

    // The Core Image names of the eight transitions ("CISwipeTransition" ...),
    // index 1-8; an empty string for any other index.
    static QString filterNameForIndex(int index);
    // The effect for an index at a canvas size, with the parameters of its kind
    // set; nullptr for a cut or when the image it needs is missing.
    static std::unique_ptr<GXTransitionFilter> makeFilter(int index, QSize canvas);

    // The shading ("TEShading") and back-side ("TEBlank") images every effect
    // shares, loaded from the application's resources the first time an effect
    // is built. replaceSharedImages() puts others in their place (a null image
    // counts as missing); resetSharedImages() makes the next build load again.
    static void replaceSharedImages(const QImage& shading, const QImage& backside);
    static void resetSharedImages();

private:
    // The slides at `size` as the effect uses them: the old one, black without
    // one; the new one, or null when it cannot be composed.
    void composeSlides(QSize size);
    static void setSizeDependentInputs(GXTransitionFilter& filter, int index, QSize canvas);
    void deliver(const QImage& frame);

    Callback m_callback;
    double m_effectDuration;
    std::shared_ptr<pw::Clock> m_clock;
    pw::Clock::TimePoint m_timerBase;
    pw::RunLoopThread* m_loop = nullptr;
    pw::RunLoopThread::TimerId m_composingTimer = 0;
    std::unique_ptr<GXTransitionFilter> m_transition;
    QSize m_canvasSize;
    int m_transitionIndex;
    GXContentComposer::Ptr m_sourceContentComposer;
    GXContentComposer::Ptr m_targetContentComposer;
    double m_transitionFactor;
    QSize m_previousCanvasSize;

    // What composeSlides() made, and at which size.
    QSize m_composedSize;
    QImage m_sourceImage;
    QImage m_targetImage; // null when the new slide could not be composed
};
