/*
 * Runs posted operations and timers one at a time on a dedicated thread, against a clock that can
 * be exchanged. Callers put work into the shared core under its mutex and poke the loop; run()
 * takes a queued operation first, then a timer that is due, and otherwise reports itself idle to
 * the clock and waits. A blocking call adds a waiter, released after its operation or when stop()
 * drops the queue. A loop goes from start() to stop() once and cannot be started again.
 */
#include "platform/RunLoopThread.h"

#include <QtGlobal>

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

namespace pw {

namespace {
thread_local RunLoopThread* t_current = nullptr;

// Also keeps a repeating interval above zero, because run() divides by it when it skips missed
// firings.
const Clock::Duration kMinimumRepeat = std::chrono::microseconds(100);

// Someone waiting in performAndWait() for one operation. Under a hand-driven
// clock the waiter counts again from the moment the loop finishes, before the
// loop itself may go idle, so time cannot slip in between.
struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Clock::Block block;
    void finish()
    {
        std::lock_guard lock(m);
        done = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return done; });
    }
};

struct Pending {
    RunLoopThread::Operation op;
    std::shared_ptr<Waiter> waiter;
};

// Deadline and seq repeat the timer's key in LoopCore::order, so the two must change together. The
// operation is shared so that it survives being cancelled while it runs.
struct Timer {
    Clock::TimePoint deadline;
    uint64_t seq = 0;
    Clock::Duration interval{};
    bool repeats = false;
    std::shared_ptr<RunLoopThread::Operation> op;
};
} // namespace

// The part of the loop that its clock may reach: it outlives the loop's thread
// for as long as the clock holds it. Everything here is guarded by `m`.
struct LoopCore : Clock::Loop {
    std::mutex m;
    std::condition_variable cv;
    bool poked = false;
    bool stopFlag = false;
    std::deque<Pending> ops;
    std::map<RunLoopThread::TimerId, Timer> timers;
    // Sorted by deadline, then seq, so the first entry is the next to fire. Each timer has one
    // entry here, except a repeating one whose callback is running: run() takes its key out first
    // and puts a new one in afterwards.
    std::set<std::tuple<Clock::TimePoint, uint64_t, RunLoopThread::TimerId>> order;
    RunLoopThread::TimerId nextTimer = 1;

    void wake() override
    {
        std::lock_guard lock(m);
        poked = true;
        cv.notify_all();
    }
};

struct RunLoopThread::Impl {
    QString name;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<LoopCore> core = std::make_shared<LoopCore>();
    std::thread thread;
    std::thread::id threadId;
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> stopRequested{false};

    // Called with core->m held. The numbers are the clock's, shared with every
    // other wait on it, so waits ending together wake in a fixed order.
    uint64_t nextSequence() { return clock->nextSequence(); }

    // Called with core->m held: the loop has something new to look at.
    void poke()
    {
        clock->loopRunnable(core.get());
        core->poked = true;
        core->cv.notify_all();
    }

    void release(Waiter& waiter)
    {
        clock->unblock(waiter.block);
        waiter.finish();
    }

    // An exception leaving the thread function would end the process, and one that skipped
    // release() would leave performAndWait() hanging, so both kinds stop here.
    void invoke(const Operation& op, const char* what)
    {
        try {
            if (op)
                op();
        } catch (const std::exception& e) {
            qWarning("RunLoopThread %s: %s failed: %s", qPrintable(name), what, e.what());
        } catch (...) {
            qWarning("RunLoopThread %s: %s failed with an unknown exception", qPrintable(name), what);
        }
    }

    // Each pass does one thing and starts again. The lock is let go around the callbacks, which
    // may therefore post, schedule or cancel on this same loop.
    void run(RunLoopThread* owner)
    {
        t_current = owner;
        pthread_setname_np(pthread_self(), name.left(15).toUtf8().constData());
        clock->bindLoopThread(core.get());

        std::unique_lock lock(core->m);
        while (!core->stopFlag) {
            if (!core->ops.empty()) {
                Pending p = std::move(core->ops.front());
                core->ops.pop_front();
                lock.unlock();
                invoke(p.op, "operation");
                if (p.waiter)
                    release(*p.waiter);
                lock.lock();
                continue;
            }
            const Clock::TimePoint now = clock->now();
            if (!core->order.empty() && std::get<0>(*core->order.begin()) <= now) {
                const TimerId id = std::get<2>(*core->order.begin());
                core->order.erase(core->order.begin());
                auto it = core->timers.find(id);
                std::shared_ptr<Operation> op = it->second.op;
                if (!it->second.repeats)
                    core->timers.erase(it);
                lock.unlock();
                invoke(*op, "timer");
                lock.lock();
                // The callback may have cancelled its timer, so the old iterator cannot be used.
                // Ids are not handed out twice, so a hit is the same timer.
                it = core->timers.find(id);
                if (it != core->timers.end()) { // a repeating timer that was not cancelled
                    Timer& t = it->second;
                    t.deadline += t.interval;
                    t.seq = nextSequence();
                    // Firings missed while the loop was busy are skipped; the beat stays.
                    const Clock::TimePoint after = clock->now();
                    // With a 10 ms interval, a deadline of 100 and a clock at 135, the next
                    // deadline is first 110, then 110 + (25 / 10 + 1) * 10 = 140. A deadline equal
                    // to the current time counts as missed too: at exactly 110 it becomes 120.
                    if (t.deadline <= after)
                        t.deadline += ((after - t.deadline) / t.interval + 1) * t.interval;
                    core->order.emplace(t.deadline, t.seq, id);
                }
                continue;
            }
            // The lock has been held since the queue and the timers were checked, so whatever an
            // earlier poke announced has been seen and clearing the flag loses nothing.
            core->poked = false;
            // Copies: the timer may be cancelled (and its entry freed) while we wait.
            const bool hasTimer = !core->order.empty();
            const Clock::TimePoint due = hasTimer ? std::get<0>(*core->order.begin()) : Clock::TimePoint::max();
            const uint64_t sequence = hasTimer ? std::get<1>(*core->order.begin()) : 0;
            const auto woken = [&] { return core->poked || core->stopFlag; };
            // When loopIdle() returns true the wait has no time limit, even with a timer set: a
            // poke, wake() or the stop flag must end it.
            if (clock->loopIdle(core.get(), due, sequence) || !hasTimer)
                core->cv.wait(lock, woken);
            else
                core->cv.wait_until(lock, due, woken);
        }
        t_current = nullptr;
        clock->bindLoopThread(nullptr);
    }

    // Drops what is left; releases everyone waiting for a dropped operation.
    void dropPending()
    {
        // Swapped out under the lock and released after it. stop() calls this once the thread is
        // joined, and by then `stopped` turns new operations away, so no waiter is left behind.
        std::deque<Pending> left;
        {
            std::lock_guard lock(core->m);
            left.swap(core->ops);
            core->timers.clear();
            core->order.clear();
        }
        for (Pending& p : left)
            if (p.waiter)
                release(*p.waiter);
    }
};

RunLoopThread::RunLoopThread(QString name, std::shared_ptr<Clock> clock) : d(std::make_unique<Impl>())
{
    d->name = std::move(name);
    d->clock = clock ? std::move(clock) : Clock::system();
}

RunLoopThread::~RunLoopThread()
{
    if (isCurrent()) {
        // Destroyed from inside its own operation: the thread cannot join itself.
        qWarning("RunLoopThread %s destroyed on its own thread", qPrintable(d->name));
        {
            std::lock_guard lock(d->core->m);
            d->core->stopFlag = true;
        }
        t_current = nullptr;
        // The thread still runs on this state until it sees the flag: leave it to it.
        Impl* orphan = d.release();
        if (orphan->thread.joinable())
            orphan->thread.detach();
        return;
    }
    stop();
}

void RunLoopThread::start()
{
    // Held until the thread object is stored; run() needs this lock before its first pass, so no
    // callback meets a half-started loop. The clock gets the loop first because run() binds its
    // thread there at once.
    std::lock_guard lock(d->core->m);
    if (d->started || d->stopped)
        return;
    d->started = true;
    d->clock->attachLoop(d->core);
    d->thread = std::thread([this] { d->run(this); });
    d->threadId = d->thread.get_id();
}

void RunLoopThread::stop()
{
    if (isCurrent()) {
        qWarning("RunLoopThread %s: stop() called on its own thread; only the stop flag is set", qPrintable(d->name));
        // `stopped` stays false, so a later stop() from another thread still joins and releases
        // the waiters.
        d->stopRequested = true;
        std::lock_guard lock(d->core->m);
        d->core->stopFlag = true;
        return;
    }
    {
        std::lock_guard lock(d->core->m);
        if (d->stopped)
            return;
        d->stopped = true;
        d->stopRequested = true;
        d->core->stopFlag = true;
        d->core->cv.notify_all();
    }
    d->clock->interruptLoop(d->core.get());
    if (d->thread.joinable())
        d->thread.join();
    d->clock->detachLoop(d->core.get());
    d->dropPending();
}

bool RunLoopThread::isRunning() const
{
    return d->started && !d->stopped;
}

bool RunLoopThread::isCurrent() const
{
    return t_current == this;
}

bool RunLoopThread::stopRequested() const
{
    return d->stopRequested;
}

void RunLoopThread::perform(Operation op)
{
    std::lock_guard lock(d->core->m);
    if (d->stopped)
        return;
    d->core->ops.push_back({std::move(op), nullptr});
    if (d->started)
        d->poke();
}

void RunLoopThread::performAndWait(Operation op)
{
    if (isCurrent()) {
        // Queueing here would wait for a loop that is busy with this very call. Run inline, the
        // operation goes ahead of those already queued.
        d->invoke(op, "operation");
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(d->core->m);
        // stopFlag is tested too, because a stop() on the loop's own thread sets it without
        // `stopped`, and an operation queued after that would not be reached.
        if (!d->started || d->stopped || d->core->stopFlag) {
            qWarning("RunLoopThread %s: performAndWait on a loop that is not running; nothing done",
                     qPrintable(d->name));
            return;
        }
        // Stored before the operation is queued, since the loop passes it to unblock() as soon as
        // the operation is done.
        waiter->block = d->clock->blockCurrentThread();
        d->core->ops.push_back({std::move(op), waiter});
        d->poke();
    }
    waiter->wait();
}

RunLoopThread::TimerId RunLoopThread::scheduleTimer(Clock::Duration interval, bool repeats, Operation op)
{
    if (interval < Clock::Duration::zero())
        interval = Clock::Duration::zero();
    if (repeats && interval < kMinimumRepeat)
        interval = kMinimumRepeat;
    std::lock_guard lock(d->core->m);
    if (d->stopped)
        return 0;
    const TimerId id = d->core->nextTimer++;
    Timer t;
    t.deadline = d->clock->now() + interval;
    t.seq = d->nextSequence();
    t.interval = interval;
    t.repeats = repeats;
    t.op = std::make_shared<Operation>(std::move(op));
    d->core->order.emplace(t.deadline, t.seq, id);
    d->core->timers.emplace(id, std::move(t));
    if (d->started)
        d->poke();
    return id;
}

void RunLoopThread::cancelTimer(TimerId id)
{
    std::lock_guard lock(d->core->m);
    auto it = d->core->timers.find(id);
    if (it == d->core->timers.end())
        return;
    // Finds nothing while the timer's own callback is running, as run() has already taken the key
    // out; erasing the map entry is what prevents the rescheduling. A loop that wakes at the old
    // deadline just goes idle again.
    d->core->order.erase({it->second.deadline, it->second.seq, id});
    d->core->timers.erase(it);
}

Clock& RunLoopThread::clock() const
{
    return *d->clock;
}

std::shared_ptr<Clock> RunLoopThread::sharedClock() const
{
    return d->clock;
}

QString RunLoopThread::name() const
{
    return d->name;
}

RunLoopThread* RunLoopThread::current()
{
    return t_current;
}

} // namespace pw
