#pragma once
// A long-lived thread that runs operations posted to it and its timers: the
// playing thread, the display registry, the device thread, the cache's download
// threads, the gallery's preparing thread and the slide views each own one.
//
// Threading: every member may be called from any thread. Operations and timers
// run on the loop's own thread, one at a time, in the order posted (timers in
// deadline order, then posting order). performAndWait() runs inline when called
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

    void perform(Operation op);
    void performAndWait(Operation op);

    TimerId scheduleTimer(Clock::Duration interval, bool repeats, Operation op);
    void cancelTimer(TimerId id); // no effect on an unknown or finished timer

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
