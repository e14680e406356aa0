#pragma once
// Clocks for everything that waits: run-loop timers, time-outs, retries and polls.
// Production code takes a Clock (default: the system's steady clock); tests pass
// a ManualClock and move time on by hand, so a 180-second wait takes no time.
//
// Threading: all members are safe to call from any thread.

#include <chrono>
#include <cstdint>
#include <memory>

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
    // thread that its caller polls: while an Activity is held, a ManualClock does
    // not move time on, so the poll sees the worker's result at its first check.
    // The system clock ignores it. Make it on the thread that starts the worker
    // (so it counts before the caller polls), move it into the worker and call
    // adopt() there if the worker may sleep on this clock itself; the activity
    // ends when the object is destroyed or end() is called. See WorkerThread.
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

class ManualClock;

} // namespace pw
