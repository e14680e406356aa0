// The process-wide manager form: one instance, made once under concurrent first use.
#include "platform/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
std::atomic<int> g_constructions{0};

class SlowManager {
public:
    SlowManager()
    {
        g_constructions++;
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // widen the window for a second maker
    }
    static SlowManager& defaultManager() { return pw::ProcessSingleton<SlowManager>::instance(); }
    int value = 7;
};
} // namespace

TEST(ProcessSingleton, ConcurrentFirstUseMakesOneInstance)
{
    std::vector<std::thread> threads;
    std::vector<SlowManager*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = &SlowManager::defaultManager(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(g_constructions, 1);
    for (SlowManager* p : seen)
        EXPECT_EQ(p, &SlowManager::defaultManager());
    // A private instance for a test lives next to the shared one.
    SlowManager mine;
    EXPECT_NE(&mine, &SlowManager::defaultManager());
    EXPECT_EQ(SlowManager::defaultManager().value, 7);
}
