#pragma once
// Clocks for everything that waits: run-loop timers, time-outs, retries and polls.
// Production code takes a Clock (default: the system's steady clock); tests pass
// their ManualClock and move time on by hand, so a 180-second wait takes no time.
//
// Threading: all members are safe to call from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace pw {

class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // Blocks the calling thread for `d` of this clock's time.
    virtual void sleepFor(Duration d) = 0;

    // Work that this clock's time has to wait for, typically a one-off worker
    // thread that its caller polls: while an Activity is held, a hand-driven
    // clock (the tests' ManualClock) does not move time on, so the poll sees the
    // worker's result at its first check. The system clock ignores it. Make it
    // on the thread that starts the worker (so it counts before the caller
    // polls), move it into the worker and call adopt() there if the worker may
    // sleep on this clock itself; the activity ends when the object is destroyed
    // or end() is called. See WorkerThread.
    class Activity {
    public:
        class Tracker {
        public:
            virtual ~Tracker() = default;
            virtual void adoptActivity(uint64_t id) = 0;
            virtual void endActivity(uint64_t id) = 0;
        };

        Activity() = default;
        Activity(std::shared_ptr<Tracker> tracker, uint64_t id) : m_tracker(std::move(tracker)), m_id(id) {}
        Activity(Activity&& o) noexcept : m_tracker(std::move(o.m_tracker)), m_id(o.m_id) { o.m_tracker.reset(); }
        Activity& operator=(Activity&& o) noexcept
        {
            if (this != &o) {
                end();
                m_tracker = std::move(o.m_tracker);
                m_id = o.m_id;
                o.m_tracker.reset();
            }
            return *this;
        }
        Activity(const Activity&) = delete;
        Activity& operator=(const Activity&) = delete;
        ~Activity() { end(); }

        // Binds the activity to the calling thread: while that thread sleeps on
        // the clock, the activity does not hold time back.
        void adopt()
        {
            if (m_tracker)
                m_tracker->adoptActivity(m_id);
        }
        void end()
        {
            if (m_tracker)
                m_tracker->endActivity(m_id);
            m_tracker.reset();
        }

    private:
        std::shared_ptr<Tracker> m_tracker;
        uint64_t m_id = 0;
    };
    virtual Activity beginActivity() { return {}; }

    // How a RunLoopThread takes part in its clock's time; only RunLoopThread
    // calls these. The system clock does nothing in them and its loops wait for
    // real time to reach their deadlines. A clock whose time moves only when a
    // test says so (the tests' ManualClock) counts a loop as busy while it has
    // work, moves time on when everything is idle and then wakes the loop.
    // Calls marked "loop's lock held" come with the loop's own mutex locked: the
    // clock must not call the loop's wake() from inside them.
    class Loop {
    public:
        virtual ~Loop() = default;
        // Look at the work again: time has passed a deadline. Called with no
        // lock of the clock held.
        virtual void wake() = 0;
    };
    // A thread waiting in performAndWait() for a loop of this clock.
    struct Block {
        std::thread::id thread;
        Loop* loop = nullptr; // the waiting thread's own loop, if it has one
        bool active = false;  // the clock counts this wait
    };

    // The loop has started; until it first goes idle it counts as running.
    virtual void attachLoop(std::shared_ptr<Loop> loop) { (void)loop; }
    // The loop's thread has ended.
    virtual void detachLoop(Loop* loop) { (void)loop; }
    // Marks the calling thread as the thread of `loop` (nullptr to clear).
    virtual void bindLoopThread(Loop* loop) { (void)loop; }
    // Work was posted or a timer scheduled (loop's lock held).
    virtual void loopRunnable(Loop* loop) { (void)loop; }
    // The loop waits; its earliest timer is due at `deadline` (TimePoint::max()
    // when it has none) and its wait began at `sequence` (loop's lock held).
    // True when the clock wakes the loop at the deadline; false when the loop
    // waits for this clock's time to reach it by itself.
    virtual bool loopIdle(Loop* loop, TimePoint deadline, uint64_t sequence)
    {
        (void)loop, (void)deadline, (void)sequence;
        return false;
    }
    // The loop is being stopped: its thread's sleeps on this clock end for good.
    virtual void interruptLoop(Loop* loop) { (void)loop; }
    // A number for the order in which waits begin (a timer's scheduling, a
    // sleep), increasing across every loop of this clock (loop's lock held).
    virtual uint64_t nextSequence();
    // The calling thread waits for a loop of this clock to run an operation;
    // unblock() is called, by the loop, once that operation is done or dropped.
    virtual Block blockCurrentThread() { return {}; }
    virtual void unblock(const Block& block) { (void)block; }

    // The process-wide system clock.
    static std::shared_ptr<Clock> system();
};

// Seconds as a clock duration (intervals are given in seconds throughout).
inline Clock::Duration seconds(double s)
{
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(s));
}

// A duration as seconds, for logs and settings.
inline double toSeconds(Clock::Duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace pw
