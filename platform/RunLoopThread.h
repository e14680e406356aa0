#pragma once
// A long-lived thread that runs operations posted to it and its timers: the
// playing thread, the display registry, the device thread, the cache's download
// threads, the gallery's preparing thread and the slide views each own one.
//
// Threading: every member may be called from any thread. Operations and timers
// run on the loop's own thread, one at a time, in the order posted (timers in
// deadline order, then in the order their wait began: scheduling, or the
// previous firing of a repeating timer). performAndWait() runs inline when called
// on the loop's own thread. Timers use the loop's Clock, so a ManualClock drives
// them in tests.

#include "platform/Clock.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace pw {

class RunLoopThread {
public:
    using Operation = std::function<void()>;
    using TimerId = uint64_t; // 0 is never a valid timer

    explicit RunLoopThread(QString name, std::shared_ptr<Clock> clock = Clock::system());
    // Stops the loop and joins the thread.
    ~RunLoopThread();
    RunLoopThread(const RunLoopThread&) = delete;
    RunLoopThread& operator=(const RunLoopThread&) = delete;

    void start();
    // Sets the stop flag and joins; pending operations and timers are dropped.
    // Safe to call twice; must not be called from the loop's own thread.
    void stop();
    bool isRunning() const;
    bool isCurrent() const; // true on the loop's own thread
    // True once stop() has begun: a long poll inside an operation may end early.
    bool stopRequested() const;

    // Operations posted before start() run once the loop starts; after stop()
    // they are dropped. An operation that throws is logged and the loop goes on.
    void perform(Operation op);
    // Returns at once, running nothing, when the loop is not running (or is
    // stopped while the operation waits).
    void performAndWait(Operation op);

    // A repeating timer fires every `interval` (at least 0.1 ms) counted from
    // its previous deadline; firings missed while the loop was busy are skipped.
    TimerId scheduleTimer(Clock::Duration interval, bool repeats, Operation op);
    // No effect on an unknown or finished timer. Cancelling from inside the
    // timer's own callback ends a repeating timer; once cancelTimer() returns
    // the timer does not start again (a callback already running finishes).
    void cancelTimer(TimerId id);

    Clock& clock() const;
    std::shared_ptr<Clock> sharedClock() const;
    QString name() const;

    // The loop whose thread is calling, or nullptr.
    static RunLoopThread* current();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pw
