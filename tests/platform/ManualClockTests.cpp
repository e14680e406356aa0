// Virtual time: loops, timers, polls and sleeping threads driven by a ManualClock.
#include "doubles/ManualClock.h"
#include "platform/RunLoopThread.h"
#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using pw::Clock;
using pw::ManualClock;
using pw::RunLoopThread;
using pw::seconds;

namespace {

// Time since the clock's start, in seconds, for readable expectations.
struct VirtualTime {
    // Declared before origin because members initialise in declaration order and origin reads the
    // clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Clock::TimePoint origin = clock->now();
    double elapsed() const { return pw::toSeconds(clock->now() - origin); }
};

// Things recorded on loop threads, read by the test after advance() returns.
struct Log {
    // Guards entries, since mark() appends on loop threads while the test thread reads.
    std::mutex m;
    std::vector<std::pair<QString, double>> entries;
    void add(const QString& what, double at)
    {
        std::lock_guard lock(m);
        entries.emplace_back(what, at);
    }
    // Returns a copy and leaves the entries in place, so a later call sees the earlier ones again.
    // Tests that call it twice count the total, not what is new.
    std::vector<std::pair<QString, double>> take()
    {
        std::lock_guard lock(m);
        return entries;
    }
};

// The loop is built on time.clock, so time has to stay declared ahead of it. SetUp() starts the
// loop, which means each test body can schedule at virtual time 0 on a running thread.
class ManualClockTest : public ::testing::Test {
protected:
    VirtualTime time;
    RunLoopThread loop{"virtual", time.clock};
    Log log;
    void SetUp() override { loop.start(); }
    // Stamps the entry with the virtual time at the call, on whichever thread the callback runs.
    void mark(const QString& what) { log.add(what, time.elapsed()); }
};

} // namespace

TEST_F(ManualClockTest, OneShotTimerFiresOnlyAtItsDeadline)
{
    loop.scheduleTimer(seconds(5), false, [&] { mark("fired"); });
    time.clock->advance(4.9);
    EXPECT_TRUE(log.take().empty());
    // 4.9 + 0.1 lands exactly on the deadline, which counts as due.
    time.clock->advance(0.1);
    auto entries = log.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_DOUBLE_EQ(entries[0].second, 5.0);
    // Far past the deadline the total is still one entry, so a timer scheduled with false does not
    // repeat.
    time.clock->advance(100);
    EXPECT_EQ(log.take().size(), 1u);
}

TEST_F(ManualClockTest, LongVirtualWaitRunsEveryRepeatAtItsOwnTime)
{
    // The engine's shape: a 0.5-s retry, a 1-s dispatcher, a 45-s keep-awake and a 180-s give-up.
    std::atomic<int> retries{0}, dispatches{0}, keepAwakes{0};
    // -1 can't be a virtual time here, so it stands for "never fired".
    std::atomic<double> gaveUpAt{-1};
    loop.scheduleTimer(seconds(0.5), true, [&] { retries++; });
    loop.scheduleTimer(seconds(1), true, [&] { dispatches++; });
    loop.scheduleTimer(seconds(45), true, [&] { keepAwakes++; });
    loop.scheduleTimer(seconds(180), false, [&] { gaveUpAt = time.elapsed(); });
    // A deadline equal to the end of the advance is included. The 45-s timer therefore fires at
    // 45, 90, 135 and 180, which makes 4, and the 0.5-s one fires 180 / 0.5 = 360 times.
    time.clock->advance(180);
    EXPECT_EQ(retries, 360);
    EXPECT_EQ(dispatches, 180);
    EXPECT_EQ(keepAwakes, 4);
    EXPECT_DOUBLE_EQ(gaveUpAt, 180.0);
    EXPECT_DOUBLE_EQ(time.elapsed(), 180.0);
}

TEST_F(ManualClockTest, TimersRunInDeadlineOrderThenSchedulingOrder)
{
    struct Case {
        const char* name;
        double after;
    };
    // The rows are shuffled so that scheduling order alone gives the wrong answer. "zero" is
    // scheduled last yet runs first, while the ties a/b at 1.0 and c/d at 2.0 keep the order in
    // which they were scheduled.
    const Case cases[] = {{"c", 2.0}, {"a", 1.0}, {"d", 2.0}, {"b", 1.0}, {"zero", 0.0}};
    for (const Case& c : cases)
        loop.scheduleTimer(seconds(c.after), false, [this, n = QString(c.name)] { mark(n); });
    time.clock->advance(3);
    std::vector<QString> order;
    for (auto& [what, at] : log.take())
        order.push_back(what);
    EXPECT_EQ(order, (std::vector<QString>{"zero", "a", "b", "c", "d"}));
}

TEST_F(ManualClockTest, RepeatingTimerCancelledFromItsOwnCallbackStops)
{
    std::atomic<int> count{0};
    RunLoopThread::TimerId id = 0;
    // The callback reads id by reference. The assignment is finished by the first firing, because
    // a 1-s timer needs the advance() below to become due.
    id = loop.scheduleTimer(seconds(1), true, [&] {
        if (++count == 3)
            loop.cancelTimer(id);
    });
    // Ten beats fit into this advance, but the third cancels the timer from inside its own
    // callback, so the count stays at 3.
    time.clock->advance(10);
    EXPECT_EQ(count, 3);
}

TEST_F(ManualClockTest, TimerCancelledByAnEarlierTimerNeverFires)
{
    std::atomic<RunLoopThread::TimerId> later{0};
    std::atomic<bool> laterFired{false};
    // Both timers are set up in one operation on the loop, and the wait makes sure they exist
    // before time moves. The one due at 2 s is scheduled first, so that its id is known to the one
    // that cancels it at 1 s.
    loop.performAndWait([&] {
        later = loop.scheduleTimer(seconds(2), false, [&] { laterFired = true; });
        loop.scheduleTimer(seconds(1), false, [&] { loop.cancelTimer(later); });
    });
    time.clock->advance(5);
    EXPECT_FALSE(laterFired);
}

TEST_F(ManualClockTest, TimerCancelledFromAnotherThreadNeverFires)
{
    std::atomic<bool> fired{false};
    const auto id = loop.scheduleTimer(seconds(1), true, [&] { fired = true; });
    // Joining before the advance means the cancellation is complete while the timer is still 1 s
    // from due.
    std::thread([&] { loop.cancelTimer(id); }).join();
    time.clock->advance(5);
    EXPECT_FALSE(fired);
    loop.cancelTimer(id);     // already gone: nothing happens
    loop.cancelTimer(987654); // never existed
}

TEST_F(ManualClockTest, TimersScheduledByTimersRunWithinTheSameAdvance)
{
    // Each delay counts from the virtual time of the callback that schedules it: 1.0, then 1.0 + 0
    // = 1.0, then 1.0 + 1.5 = 2.5. All three fall inside the single advance to 3.
    loop.scheduleTimer(seconds(1), false, [&] {
        mark("first");
        loop.scheduleTimer(seconds(0), false, [&] {
            mark("at once");
            loop.scheduleTimer(seconds(1.5), false, [&] { mark("later"); });
        });
    });
    time.clock->advance(3);
    auto entries = log.take();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_DOUBLE_EQ(entries[0].second, 1.0);
    EXPECT_DOUBLE_EQ(entries[1].second, 1.0);
    EXPECT_DOUBLE_EQ(entries[2].second, 2.5);
}

TEST_F(ManualClockTest, WorkHandedToAnotherLoopIsDoneWhenAdvanceReturns)
{
    RunLoopThread other("other", time.clock);
    other.start();
    // Time has to stand at 0.5 until the other loop has run the work handed to it. Only then is
    // its new timer due at 0.5 + 0.5 = 1.0, the very end of the advance.
    loop.scheduleTimer(seconds(0.5), false, [&] {
        other.perform([&] {
            mark("handed over");
            other.scheduleTimer(seconds(0.5), false, [&] { mark("other's timer"); });
        });
    });
    time.clock->advance(1);
    auto entries = log.take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "handed over");
    EXPECT_DOUBLE_EQ(entries[0].second, 0.5);
    EXPECT_DOUBLE_EQ(entries[1].second, 1.0);
}

TEST_F(ManualClockTest, RunUntilIdleDrainsOperationsWithoutMovingTime)
{
    RunLoopThread other("other", time.clock);
    other.start();
    std::atomic<int> hops{0};
    // A named std::function lets the lambda post itself again through the reference. It has to
    // outlive every hop, which holds because runUntilIdle() returns after the last one.
    std::function<void()> ping;
    ping = [&] {
        // Odd counts go to the other loop and even ones come back, so the two alternate. The
        // twentieth run posts nothing, which ends the chain.
        if (++hops < 20)
            (hops % 2 ? other : loop).perform(ping);
    };
    loop.perform(ping);
    // Due at 1 s, so it stays pending while the clock stands at 0.
    loop.scheduleTimer(seconds(1), false, [&] { mark("not yet"); });
    time.clock->runUntilIdle();
    EXPECT_EQ(hops, 20);
    EXPECT_TRUE(log.take().empty());
    EXPECT_DOUBLE_EQ(time.elapsed(), 0.0);
}

TEST_F(ManualClockTest, PollInsideAnOperationProgressesAndHoldsTheLoopsTimers)
{
    // A loop that blocks in a 0.1-s poll runs no timer meanwhile; time still moves.
    std::atomic<bool> ready{false};
    RunLoopThread other("other", time.clock);
    other.start();
    // This timer must be on a different loop: the polling loop runs none of its own until the poll
    // ends, so it could never set ready for itself.
    other.scheduleTimer(seconds(1.25), false, [&] { ready = true; });
    loop.scheduleTimer(seconds(0.5), false, [&] { mark("own timer"); });
    loop.perform([&] {
        while (!ready)
            time.clock->sleepFor(seconds(0.1));
        mark("poll done");
    });
    time.clock->advance(2);
    auto entries = log.take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "poll done");
    // ready flips at 1.25, between the polls at 1.2 and 1.3, so the thirteenth one sees it. The
    // loop's own timer, due at 0.5, has to wait until the same 1.3.
    EXPECT_NEAR(entries[0].second, 1.3, 1e-9);
    EXPECT_EQ(entries[1].first, "own timer");
    EXPECT_NEAR(entries[1].second, 1.3, 1e-9);
}

TEST_F(ManualClockTest, WorkerResultIsSeenAtTheFirstPoll)
{
    std::atomic<double> doneAt{-1};
    loop.perform([&] {
        std::atomic<int> answer{0};
        // The worker writes to a local of this operation. That is sound as long as the wait
        // succeeds, because answer is read only after waitFor() has returned true.
        auto worker = pw::WorkerThread::start("worker", time.clock, [&answer] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // real work takes real time
            answer = 42;
        });
        if (worker->waitFor(seconds(180)) && answer == 42)
            doneAt = time.elapsed();
    });
    time.clock->advance(1);
    // Also proves that the wait succeeded with the right answer, since doneAt would otherwise
    // still be -1.
    EXPECT_GE(doneAt, 0.0);
    // The worker's 5 ms of real time must not let virtual time run on; at most one 0.1-s poll may
    // pass.
    EXPECT_LE(doneAt, 0.1 + 1e-9);
}

TEST_F(ManualClockTest, SlowWorkerThatSleepsOnTheClockTimesOutItsPoller)
{
    // Lives outside the operation because the worker is still asleep when the poller gives up at
    // 60 s, and writes to it at 70 s.
    std::atomic<bool> finished{false};
    std::atomic<double> gaveUpAt{-1};
    loop.perform([&] {
        auto worker = pw::WorkerThread::start("slow source", time.clock, [this, &finished] {
            time.clock->sleepFor(seconds(70));
            finished = true;
        });
        if (!worker->waitFor(seconds(60)))
            gaveUpAt = time.elapsed();
    });
    // 61 lies past the 60-s limit but short of the worker's 70-s sleep. The further 10 s reach 71,
    // which lets the worker finish.
    time.clock->advance(61);
    EXPECT_NEAR(gaveUpAt, 60.0, 1e-9);
    EXPECT_FALSE(finished);
    time.clock->advance(10);
    EXPECT_TRUE(finished);
}

TEST(ManualClock, SleepingThreadIsAsleepAgainWhenAdvanceReturns)
{
    auto clock = std::make_shared<ManualClock>();
    std::atomic<int> ticks{0};
    // The activity keeps time from running ahead before the thread first sleeps.
    std::thread poller([&, started = clock->beginActivity()]() mutable {
        // The activity was begun on the test thread, as a capture is evaluated before the new
        // thread starts. It therefore already exists when advance(5) is called.
        started.adopt();
        for (int i = 0; i < 10; ++i) {
            clock->sleepFor(seconds(1));
            ticks++;
        }
    });
    clock->advance(5);
    EXPECT_EQ(ticks, 5);
    // This ends at 9.5, halfway through the tenth sleep, so only nine wake-ups have happened.
    clock->advance(4.5);
    EXPECT_EQ(ticks, 9);
    clock->advance(0.5);
    EXPECT_EQ(ticks, 10);
    // Must come after time has reached 10 s: the thread's last sleep ends only when the clock
    // moves, and a join before that would never return.
    poller.join();
}

TEST(ManualClock, SleepOnTheDrivingThreadMovesTimeOn)
{
    auto clock = std::make_shared<ManualClock>();
    RunLoopThread loop("virtual", clock);
    loop.start();
    std::atomic<bool> fired{false};
    loop.scheduleTimer(seconds(1), false, [&] { fired = true; });
    const auto before = clock->now();
    // No other thread advances this clock, so the sleep itself has to carry time through the timer
    // at 1 s and on to 2 s.
    clock->sleepFor(seconds(2));
    EXPECT_TRUE(fired);
    EXPECT_EQ(clock->now() - before, seconds(2));
}

TEST(ManualClock, TimersScheduledBeforeStartRunOnceStartedAndDue)
{
    auto clock = std::make_shared<ManualClock>();
    RunLoopThread loop("late", clock);
    std::atomic<int> ran{0};
    loop.scheduleTimer(seconds(1), false, [&] { ran++; });
    loop.perform([&] { ran++; });
    clock->advance(2); // not started: nothing runs, time still moves
    EXPECT_EQ(ran, 0);
    loop.start();
    // The timer's deadline counts from when it was scheduled, so at 2 s it is overdue and runs
    // along with the waiting operation, without time moving.
    clock->runUntilIdle();
    EXPECT_EQ(ran, 2);
}

TEST(ManualClock, StoppingALoopThatSleepsInAPollEndsThePoll)
{
    auto clock = std::make_shared<ManualClock>();
    RunLoopThread loop("stuck", clock);
    loop.start();
    std::atomic<bool> left{false};
    loop.perform([&] {
        while (!loop.stopRequested())
            clock->sleepFor(seconds(0.1));
        left = true;
    });
    // Returns once the operation is asleep in its poll, so stop() meets a loop that is really
    // blocked.
    clock->runUntilIdle();
    // Time does not move again, so stop() has to wake the sleeper, and the operation must have
    // finished by the time it returns.
    loop.stop();
    EXPECT_TRUE(left);
}

TEST_F(ManualClockTest, CacheShapedShowIsRepeatableToTheInstant)
{
    // A lookup misses; a 1-s dispatcher hands the fetch to a download loop whose
    // source takes 2 s; a 0.5-s retry looks again until the picture is there.
    RunLoopThread download("download", time.clock);
    download.start();
    // Guards queued and cached, which callbacks on both loops touch.
    std::mutex m;
    bool queued = false, cached = false;
    std::atomic<double> shownAt{-1};
    std::atomic<int> attempts{0};
    RunLoopThread::TimerId dispatcher = 0, retry = 0;
    loop.performAndWait([&] {
        queued = true;
        dispatcher = loop.scheduleTimer(seconds(1), true, [&] {
            std::lock_guard lock(m);
            if (!queued)
                return;
            // Clearing the flag turns later beats of the dispatcher into no-ops, so there is one
            // fetch only.
            queued = false;
            download.perform([&] {
                // Sleeps before taking the lock. Holding m meanwhile would block the retry and
                // dispatcher callbacks on the other loop.
                time.clock->sleepFor(seconds(2));
                std::lock_guard lock(m);
                cached = true;
            });
        });
        retry = loop.scheduleTimer(seconds(0.5), true, [&] {
            attempts++;
            std::lock_guard lock(m);
            if (cached) {
                shownAt = time.elapsed();
                loop.cancelTimer(retry);
                loop.cancelTimer(dispatcher);
            }
        });
    });
    time.clock->advance(180);
    // The fetch starts at 1 s and ends at 1 + 2 = 3 s, the instant of the sixth retry (6 x 0.5).
    // The sleeper has to finish before that retry looks, or the show would slip to 3.5 with seven
    // attempts.
    EXPECT_DOUBLE_EQ(shownAt, 3.0);
    EXPECT_EQ(attempts, 6);
}

TEST_F(ManualClockTest, LoopWaitingOnASleepingLoopDoesNotHoldTimeBack)
{
    // A waits (performAndWait) on B while B blocks in a poll that only time can end.
    time.clock->setQuiescenceTimeout(std::chrono::milliseconds(2000));
    RunLoopThread b("b", time.clock), c("c", time.clock);
    b.start();
    c.start();
    std::atomic<bool> ready{false};
    // Needs a third loop, because the other two are both blocked by then.
    c.scheduleTimer(seconds(1.5), false, [&] { ready = true; });
    b.perform([&] {
        while (!ready)
            time.clock->sleepFor(seconds(0.1));
    });
    // From 0.5 on this loop waits for b, whose queue is held up by the poll. Both marks therefore
    // carry the time at which the poll ends.
    loop.scheduleTimer(seconds(0.5), false, [&] {
        b.performAndWait([&] { mark("ran on b"); });
        mark("a resumed");
    });
    time.clock->advance(3);
    auto entries = log.take();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "ran on b");
    // ready flips at 1.5, the same instant as b's fifteenth wake-up, which must already see it; a
    // miss would give 1.6.
    EXPECT_NEAR(entries[0].second, 1.5, 1e-9);
    EXPECT_EQ(entries[1].first, "a resumed");
    EXPECT_NEAR(entries[1].second, 1.5, 1e-9);
}

TEST_F(ManualClockTest, RepeatingTimerSkipsFiringsMissedWhileItsLoopWasBlocked)
{
    std::atomic<int> ticks{0};
    std::atomic<double> last{-1};
    loop.scheduleTimer(seconds(45), true, [&] {
        ticks++;
        last = time.elapsed();
    });
    // Blocks the loop from 0 to 100 s, across the beats at 45 and 90.
    loop.perform([&] { time.clock->sleepFor(seconds(100)); }); // blocked past two beats
    time.clock->advance(100);
    EXPECT_EQ(ticks, 1); // once when the loop is free again, not twice
    EXPECT_DOUBLE_EQ(last, 100.0);
    // The next beat is 3 x 45 = 135, counted from the original schedule and not from the late
    // firing, which would give 100 + 45 = 145.
    time.clock->advance(35);
    EXPECT_EQ(ticks, 2); // back on the beat: 135 s
    EXPECT_DOUBLE_EQ(last, 135.0);
}
