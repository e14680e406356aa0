#pragma once
// A step of a test that must not hang: past its deadline the test program
// says so and stops, so that a hang fails the run instead of holding up CI.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace uitest {

template <class Step>
void withinDeadline(std::chrono::seconds limit, Step step, const char* what = "a step")
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock hold(lock);
        if (!changed.wait_for(hold, limit, [&] { return done; })) {
            std::fprintf(stderr, "%s did not end within %lld s\n", what, static_cast<long long>(limit.count()));
            std::abort();
        }
    });
    step();
    {
        std::lock_guard hold(lock);
        done = true;
    }
    changed.notify_all();
    watch.join();
}

} // namespace uitest
