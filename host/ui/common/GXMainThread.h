#pragma once
// GXMainThread: the one way work reaches the user interface's thread. A
// notification handler, a display operation or a background job hands its
// window work here, either waiting for it to finish or not; called on the main
// thread the work runs at once.
//
// Threading: perform() may be called from any thread. The work runs on the main
// thread with `context` alive: when the context object is destroyed first, the
// work is dropped and a waiting caller is released. Once the application has
// begun to quit, waiting hand-offs from other threads are dropped as well, so a
// thread posting during shut-down never blocks on a main thread that no longer
// turns its event loop.

#include <QObject>

#include <functional>

class GXMainThread {
public:
    enum Mode { NoWait, Wait };

    // Runs `work` on the main thread. Returns true when it ran (Wait, or on the
    // main thread) or was queued (NoWait); false when it was dropped.
    static bool perform(QObject* context, std::function<void()> work, Mode mode);
    static bool isMainThread();

    // Called once the application begins to quit (GexlanMain does it).
    static void setQuitting(bool quitting);
    static bool isQuitting();
};
