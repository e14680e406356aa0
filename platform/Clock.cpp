#include "platform/Clock.h"

#include <atomic>
#include <thread>

namespace pw {

namespace {
class SystemClock : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(Duration d) override
    {
        if (d > Duration::zero())
            std::this_thread::sleep_for(d);
    }
};
} // namespace

uint64_t Clock::nextSequence()
{
    // Only the order matters, and only among the timers of one loop.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<Clock> Clock::system()
{
    // Never destroyed: loops and timers may still read it while the process ends.
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return *clock;
}

} // namespace pw
