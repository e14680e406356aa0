#pragma once
// Clocks for everything that waits: run-loop timers, time-outs, retries and polls.
// Production code takes a Clock (default: the system's steady clock); tests pass
// a ManualClock and move time on by hand, so a 180-second wait takes no time.
//
// Threading: all members are safe to call from any thread.

#include <chrono>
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

    // The process-wide system clock.
    static std::shared_ptr<Clock> system();
};

// Seconds as a clock duration (the Parts give every interval in seconds).
inline Clock::Duration seconds(double s)
{
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(s));
}

class ManualClock;

} // namespace pw
