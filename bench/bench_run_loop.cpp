// Costs of the run loop: a hop to another thread and back, and virtual time
// (how long a 180-s slide-show wait takes to simulate).
#include "doubles/ManualClock.h"
#include "platform/RunLoopThread.h"

#include <benchmark/benchmark.h>

#include <atomic>

static void BM_PerformAndWaitRoundTrip(benchmark::State& state)
{
    pw::RunLoopThread loop("bench");
    loop.start();
    int n = 0;
    for (auto _ : state)
        loop.performAndWait([&] { ++n; });
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_PerformAndWaitRoundTrip);

static void BM_PostedOperations(benchmark::State& state)
{
    pw::RunLoopThread loop("bench");
    loop.start();
    std::atomic<int> n{0};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            loop.perform([&] { n++; });
        loop.performAndWait([] {});
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PostedOperations);

// The engine's give-up wait: a 0.5-s retry and the cache's 1-s dispatcher for
// 180 s of virtual time, with a poll of 0.1 s on a second loop.
static void BM_Virtual180Seconds(benchmark::State& state)
{
    for (auto _ : state) {
        auto clock = std::make_shared<pw::ManualClock>();
        pw::RunLoopThread playing("playing", clock), other("poller", clock);
        playing.start();
        other.start();
        std::atomic<int> ticks{0};
        playing.scheduleTimer(pw::seconds(0.5), true, [&] { ticks++; });
        playing.scheduleTimer(pw::seconds(1), true, [&] { ticks++; });
        if (state.range(0))
            other.perform([&] {
                for (int i = 0; i < 1800; ++i)
                    clock->sleepFor(pw::seconds(0.1));
            });
        clock->advance(180);
        benchmark::DoNotOptimize(ticks.load());
    }
}
BENCHMARK(BM_Virtual180Seconds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
