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
// turns its event loop. A poster that looked at that flag just before it was
// set may still queue its wait: a thread that its owner joins, or that
// outlives its owner, waits through a GXHandOffGate, which the owner closes
// first.

#include <QObject>

#include <functional>
#include <mutex>

// The hand-offs of one object's notice handlers to the main thread. The owner
// closes it, on the main thread, before it stops observing: from then on no
// work is queued for it, and work queued but not run yet is dropped, which
// releases its waiting posters (otherwise a poster blocked in a hand-off would
// hold up the end of observing for ever).
class GXHandOffGate {
public:
    explicit GXHandOffGate(QObject* context) : m_context(context) {}
    void close();
    bool isClosed() const;

private:
    friend class GXMainThread;
    QObject* m_context;
    mutable std::mutex m_lock;
    bool m_closed = false;
};

class GXMainThread {
public:
    enum Mode { NoWait, Wait };

    // Runs `work` on the main thread. Returns true when it ran (Wait, or on the
    // main thread) or was queued (NoWait); false when it was dropped.
    static bool perform(QObject* context, std::function<void()> work, Mode mode);
    // The same through a gate: nothing once the gate is closed.
    static bool perform(GXHandOffGate& gate, std::function<void()> work, Mode mode);
    static bool isMainThread();

    // Called once the application begins to quit (GexlanMain does it).
    static void setQuitting(bool quitting);
    static bool isQuitting();
};
