// Run-loop threads: order, waiting, failures, timers, stopping.
#include "doubles/ManualClock.h"
#include "doubles/WarningCatcher.h"
#include "platform/RunLoopThread.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using pw::RunLoopThread;
using pw::seconds;
using pw::test::WarningCatcher;

TEST(RunLoopThread, RunsOperationsOnItsOwnThreadInPostingOrder)
{
    RunLoopThread loop("order");
    loop.start();
    // A plain vector is enough: only the loop thread appends to it, and this thread reads it after
    // the wait below.
    std::vector<int> seen;
    std::atomic<bool> allOnLoop{true};
    for (int i = 0; i < 200; ++i)
        loop.perform([&, i] {
            seen.push_back(i);
            if (!loop.isCurrent() || RunLoopThread::current() != &loop)
                allOnLoop = false;
        });
    // An empty operation serves as a barrier. It queues behind the 200 others, so they have all
    // run when it returns.
    loop.performAndWait([] {});
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allOnLoop);
    EXPECT_FALSE(loop.isCurrent());
    EXPECT_EQ(RunLoopThread::current(), nullptr);
}

TEST(RunLoopThread, PerformAndWaitFromItsOwnThreadRunsInline)
{
    RunLoopThread loop("inline");
    loop.start();
    QStringList steps;
    loop.performAndWait([&] {
        steps << "outer begins";
        // Queuing this and waiting would deadlock, because the loop thread would be waiting for
        // itself. It has to run on the spot, which puts "inner" between the two outer steps.
        loop.performAndWait([&] { steps << "inner"; });
        steps << "outer ends";
    });
    EXPECT_EQ(steps, (QStringList{"outer begins", "inner", "outer ends"}));
}

TEST(RunLoopThread, OperationsFromSeveralThreadsKeepEachThreadsOrder)
{
    RunLoopThread loop("many");
    loop.start();
    std::vector<std::pair<int, int>> seen;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                loop.perform([&, t, i] { seen.emplace_back(t, i); });
        });
    // The posters must finish first: only then are all 400 operations queued ahead of the barrier
    // that follows.
    for (auto& p : posters)
        p.join();
    loop.performAndWait([] {});
    ASSERT_EQ(seen.size(), 400u);
    // Starting at -1 makes 0 the first number expected from each poster. The threads may
    // interleave freely: (0,0), (2,0), (0,1) passes, while (0,1) ahead of (0,0) fails because 1 is
    // not -1 + 1.
    int last[4] = {-1, -1, -1, -1};
    for (auto [t, i] : seen) {
        EXPECT_EQ(i, last[t] + 1);
        last[t] = i;
    }
}

TEST(RunLoopThread, ThrowingOperationIsLoggedAndTheLoopGoesOn)
{
    WarningCatcher warnings;
    RunLoopThread loop("throws");
    loop.start();
    std::atomic<bool> after{false};
    loop.perform([] { throw std::runtime_error("broken source"); });
    // An int is no std::exception, so a handler for that class alone would let it escape and end
    // the process.
    loop.perform([] { throw 17; });
    loop.scheduleTimer(seconds(0), false, [] { throw std::runtime_error("broken timer"); });
    // The caller must be released although the operation throws, and the exception must stay on
    // the loop: if it came out here, the test would fail.
    loop.performAndWait([] { throw std::logic_error("waited on"); });
    loop.performAndWait([&] { after = true; });
    EXPECT_TRUE(after);
    const QStringList logged = warnings.messages();
    EXPECT_TRUE(logged.join('\n').contains("broken source")) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged.join('\n').contains("waited on"));
    // The three throwing operations have surely run by now, since the loop keeps posting order.
    // The bound leaves open whether the timer's message has arrived too.
    EXPECT_GE(logged.size(), 3);
}

TEST(RunLoopThread, TimerFiresOnTheLoopAndCanBeCancelled)
{
    // Time moves only through advance(), so neither timer can come due before the cancellation
    // below.
    auto clock = std::make_shared<pw::ManualClock>();
    RunLoopThread loop("timers", clock);
    loop.start();
    std::atomic<bool> fired{false}, cancelledFired{false};
    std::atomic<bool> onLoop{false};
    const auto cancelled = loop.scheduleTimer(std::chrono::milliseconds(20), false, [&] { cancelledFired = true; });
    // Zero is kept for "no timer", which is what a stopped loop returns.
    EXPECT_NE(cancelled, 0u);
    loop.scheduleTimer(std::chrono::milliseconds(1), false, [&] {
        onLoop = loop.isCurrent();
        fired = true;
    });
    loop.cancelTimer(cancelled);
    clock->advance(std::chrono::milliseconds(1));
    // Checking without a wait relies on advance() returning only after the due timers have run on
    // the loop thread.
    EXPECT_TRUE(fired);
    EXPECT_TRUE(onLoop);
    clock->advance(60); // long past the cancelled deadline
    EXPECT_FALSE(cancelledFired);
}

TEST(RunLoopThread, TimerOnTheSystemClockWaitsForItsDeadline)
{
    RunLoopThread loop("real timers");
    loop.start();
    std::mutex m;
    std::condition_variable firedChanged;
    std::optional<std::chrono::steady_clock::time_point> firedAt;
    // Taken before the timer is scheduled, so the measured span can only be longer than the delay
    // and the lower bound needs no tolerance.
    const auto scheduledAt = std::chrono::steady_clock::now();
    loop.scheduleTimer(std::chrono::milliseconds(20), false, [&] {
        std::lock_guard lock(m);
        firedAt = std::chrono::steady_clock::now();
        firedChanged.notify_all();
    });
    std::unique_lock lock(m);
    // The predicate also covers a timer that fired before the wait began, when the notification
    // would be missed. The 30 seconds only limit how long a failure takes; a normal run ends at
    // the first firing.
    ASSERT_TRUE(firedChanged.wait_for(lock, std::chrono::seconds(30), [&] { return firedAt.has_value(); }));
    EXPECT_GE(*firedAt - scheduledAt, std::chrono::milliseconds(20));
}

TEST(RunLoopThread, StopDropsPendingWorkAndReleasesWaiters)
{
    RunLoopThread loop("stopping");
    loop.start();
    std::atomic<bool> busy{false}, droppedRan{false}, waitedRan{false};
    // This operation holds the loop until a stop is requested, so whatever is posted after it
    // stays pending. Without it the loop could run those operations before stop() is called.
    loop.perform([&] {
        busy = true;
        while (!loop.stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // The blocker must be running before anything else is posted; still in the queue, it could be
    // dropped by stop() itself.
    while (!busy)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loop.perform([&] { droppedRan = true; });
    std::thread waiter([&] { loop.performAndWait([&] { waitedRan = true; }); });
    // Gives the waiter time to block inside performAndWait. If it arrives later, the checks still
    // hold, because a stopped loop returns at once without running the operation.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    loop.stop();
    waiter.join(); // released although its operation never ran
    EXPECT_FALSE(droppedRan);
    EXPECT_FALSE(waitedRan);
    EXPECT_FALSE(loop.isRunning());
    loop.stop(); // twice is fine
}

TEST(RunLoopThread, LoopThatIsNotRunningDoesNothing)
{
    RunLoopThread loop("idle");
    EXPECT_FALSE(loop.isRunning());
    bool ran = false;
    loop.performAndWait([&] { ran = true; }); // returns at once
    EXPECT_FALSE(ran);
    loop.start();
    EXPECT_TRUE(loop.isRunning());
    loop.stop();
    loop.perform([&] { ran = true; });
    loop.performAndWait([&] { ran = true; });
    EXPECT_EQ(loop.scheduleTimer(seconds(0), false, [&] { ran = true; }), 0u);
    EXPECT_FALSE(ran);
    loop.start(); // a stopped loop stays stopped
    EXPECT_FALSE(loop.isRunning());
}

TEST(RunLoopThread, KnowsItsNameAndClock)
{
    auto clock = pw::Clock::system();
    RunLoopThread loop("PlayingThread", clock);
    EXPECT_EQ(loop.name(), "PlayingThread");
    EXPECT_EQ(loop.sharedClock(), clock);
    // Both accessors must lead to the very clock passed in, so the addresses are compared.
    EXPECT_EQ(&loop.clock(), clock.get());
}
