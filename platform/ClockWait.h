#pragma once
// Waiting for a condition on a clock: woken at once on the system clock, and
// in steps of the clock on any other, so that a test's ManualClock can move
// on while a thread waits.
//
// Stateless; any thread. The caller holds `lock` on the mutex that guards what
// `done` reads, and whoever makes `done` true notifies `changed`.

#include "platform/Clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pw {

// Waits until done() holds or `timeOut` of the clock has passed; true when
// done. On the system clock it sleeps on `changed`, checking again every 0.1 s;
// on any other clock it sleeps 0.1 s of that clock with the lock released.
template <class Done>
bool waitOnClock(Clock& clock, std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Done done,
                 Clock::Duration timeOut = Clock::Duration::max())
{
    const Clock::TimePoint start = clock.now();
    const bool realTime = &clock == Clock::system().get();
    while (!done()) {
        if (clock.now() - start >= timeOut)
            return false;
        if (realTime) {
            changed.wait_for(lock, std::chrono::milliseconds(100));
        } else {
            lock.unlock();
            clock.sleepFor(seconds(0.1));
            lock.lock();
        }
    }
    return true;
}

} // namespace pw
