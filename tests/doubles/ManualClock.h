#pragma once
// A clock whose time moves only when a test says so, so whole slide shows run in
// virtual time: advance(180 s) runs every timer due in those 180 s in
// milliseconds. A test double: only tests and benchmarks link it. The test that
// makes it drives it and owns it (share it with the loops under test through
// std::shared_ptr). It takes part in RunLoopThread through Clock's loop hooks.
//
// Threading: now() and sleepFor() may be called from any thread; advance() and
// runUntilIdle() from one driving thread at a time (normally the test's).
//
// What advance(d) does: it moves time forward step by step, to each deadline that
// falls within d (timers of every RunLoopThread made with this clock, threads
// sleeping in sleepFor()), and at each step waits until the clock is quiescent:
//   - every started RunLoopThread bound to it has run all its posted operations
//     and all timers due up to now, and waits for more;
//   - every thread woken from sleepFor() has gone back to sleep or has ended;
//   - no Activity (Clock::beginActivity, WorkerThread) is held.
// Then time moves on to the next deadline. Waits that end at the same moment
// are woken one at a time, in the order in which they began (a sleep, the
// scheduling of a timer or the previous firing of a repeating one), each after
// the clock is quiescent again; so a fetch that sleeps until 3.0 s is done
// before a retry timer re-armed at 2.5 s for 3.0 s looks for its result. (Waits
// begun at the same moment on two threads running side by side have no fixed
// order.) A loop whose thread sleeps in
// sleepFor() inside an operation (a poll "every 0.1 s") runs no timer meanwhile
// and resumes when time passes the sleep's deadline.
//
// Limits:
//   - Threads the clock does not know about (plain threads that never sleep on
//     it, work on a loop of another clock) are not waited for; wrap such work in
//     an Activity or a WorkerThread. A plain thread that will sleep on the clock
//     counts only from its first sleep: start it with an Activity that it
//     adopts, or advance() may run ahead before it first sleeps.
//   - A thread woken from sleepFor() that then blocks on something else (a mutex,
//     a socket, a condition that only a later time would bring) holds time back;
//     so does a loop operation that blocks that way. advance() waits at most
//     quiescenceTimeout() of real time for quiescence, logs a warning and goes on.
//   - sleepFor() on the driving thread (the one that made the clock, or else
//     the last to call advance()) does not block: it is advance(d), so code the
//     test calls directly may poll.
//   - advance() must not be called from a loop bound to this clock or from
//     inside an operation or timer: it would wait for itself.
//   - A thread blocked in performAndWait() on a loop of this clock does not hold
//     time back while it waits (the loop runs the operation; time may move on
//     if the loop sleeps meanwhile). From the driving thread, though, that
//     blocks the test when the loop sleeps in sleepFor(): nobody moves time on.
//   - Stopping a loop whose thread sleeps on this clock cuts that sleep short;
//     later sleeps of that thread return at once.
//   - Time starts at a fixed point one day after the clock's epoch, so an unset
//     time stamp reads as long ago.

#include "platform/Clock.h"

#include <memory>
#include <thread>

namespace pw {

class ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    TimePoint now() const override;
    void sleepFor(Duration d) override;
    Activity beginActivity() override;

    // Moves time forward by `d` (see above); returns when quiescent at the new time.
    void advance(Duration d);
    void advance(double secondsToAdvance) { advance(pw::seconds(secondsToAdvance)); }
    void advance(int secondsToAdvance) { advance(pw::seconds(secondsToAdvance)); }
    // Waits for quiescence and runs what is due now, without moving time.
    void runUntilIdle();

    // Real time advance() waits for quiescence at each step (default 10 s).
    void setQuiescenceTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds quiescenceTimeout() const;

private:
    // The loop hooks of Clock, called by RunLoopThread through its Clock.
    void attachLoop(std::shared_ptr<Loop> loop) override;
    void detachLoop(Loop* loop) override;
    void bindLoopThread(Loop* loop) override;
    void loopRunnable(Loop* loop) override;
    bool loopIdle(Loop* loop, TimePoint deadline, uint64_t sequence) override;
    void interruptLoop(Loop* loop) override;
    uint64_t nextSequence() override;
    // What the waiting thread holds does not count until unblock().
    Block blockCurrentThread() override;
    void unblock(const Block& block) override;
    std::thread::id driver() const;

public:
    struct State; // opaque

private:
    std::shared_ptr<State> d;
};

} // namespace pw
