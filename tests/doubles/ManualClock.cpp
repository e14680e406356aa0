/*
 * Counts the work that may still act at the present virtual time and steps to the next deadline
 * once that count is zero. Loops, threads and activities add and take off units in the shared
 * State under one mutex. advance() waits for zero, picks the earliest deadline among sleepers and
 * idle loops, sets the time to it, counts the woken party as busy and waits again. Units taken off
 * when a thread sleeps or blocks must come back when it resumes, or time would run ahead of it.
 */
#include "doubles/ManualClock.h"

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pw {

namespace {
// Set by bindLoopThread() for the current thread. sleepFor() and blockCurrentThread() look it up
// among their own clock's loops, so a thread of another clock's loop counts as a plain thread.
thread_local Clock::Loop* t_loop = nullptr;
}

// Every count below is guarded by `m`. `busy` is the number of things that may
// still change the world at the current time: running loops, awake threads that
// slept on the clock, held activities. Time moves only when it is zero.
struct ManualClock::State : Clock::Activity::Tracker {
    // A started RunLoopThread, from attachLoop() to detachLoop().
    struct LoopLink {
        std::shared_ptr<Loop> loop;
        bool busy = false;     // counted as running
        bool sleeping = false; // its thread sleeps in sleepFor()
        bool stopping = false; // its sleeps are cut short
        TimePoint deadline = TimePoint::max();
        uint64_t sequence = 0; // when the wait for `deadline` began
    };

    mutable std::mutex m;
    std::condition_variable changed; // `busy` went down
    std::mutex advanceMutex;         // one driver at a time
    TimePoint now = TimePoint(std::chrono::hours(24));
    int busy = 0;
    uint64_t sequence = 1;
    std::thread::id driver = std::this_thread::get_id();
    std::chrono::milliseconds quiescenceTimeout{10000};
    std::vector<std::shared_ptr<LoopLink>> loops;

    struct Sleeper {
        TimePoint deadline;
        uint64_t sequence = 0;
        std::thread::id thread;
        LoopLink* link = nullptr;
        bool woken = false;
        std::condition_variable cv;
    };
    // Points into the stacks of threads waiting in sleepFor(); an entry stays valid because its
    // thread removes it under `m` before returning.
    std::vector<Sleeper*> sleepers;

    // Per thread: activities adopted by it, the credit of a thread woken from a
    // sleep (held until it sleeps again or ends), and whether it sleeps now.
    struct ThreadRecord {
        int adopted = 0;
        bool credit = false;
        bool sleeping = false;
    };
    std::map<std::thread::id, ThreadRecord> threads;

    struct ActivityRecord {
        bool adopted = false;
        std::thread::id owner;
    };
    std::map<uint64_t, ActivityRecord> activities;
    uint64_t nextActivity = 1;

    void decrease(int n)
    {
        if (n <= 0)
            return;
        busy -= n;
        changed.notify_all();
    }

    void tidy(std::thread::id id)
    {
        auto it = threads.find(id);
        if (it != threads.end() && it->second.adopted == 0 && !it->second.credit && !it->second.sleeping)
            threads.erase(it);
    }

    // The link of an attached loop, or nullptr.
    LoopLink* find(Loop* loop) const
    {
        if (!loop)
            return nullptr;
        auto it = std::find_if(loops.begin(), loops.end(), [&](const auto& l) { return l->loop.get() == loop; });
        return it == loops.end() ? nullptr : it->get();
    }

    // Wakes one sleeper and counts what it brings back to life.
    void wake(Sleeper& s)
    {
        s.woken = true;
        ThreadRecord& rec = threads[s.thread];
        rec.sleeping = false;
        // A plain thread with one adopted activity adds 2 here, one for the activity and one for
        // the credit, even if its first sleep took off just 1 because it had no credit yet.
        int units = rec.adopted;
        if (s.link) {
            s.link->sleeping = false;
            if (!s.link->busy) {
                s.link->busy = true;
                ++units;
            }
        } else {
            rec.credit = true;
            ++units;
        }
        busy += units;
        s.cv.notify_all();
    }

    void threadEnded(std::thread::id id)
    {
        std::lock_guard lock(m);
        auto it = threads.find(id);
        if (it == threads.end())
            return;
        if (it->second.credit) {
            it->second.credit = false;
            decrease(1);
        }
        tidy(id);
    }

    // The unit counted by beginActivity() stays in `busy`; adoption only ties it to this thread,
    // so that the thread's sleep takes it off. A second adoption is ignored.
    void adoptActivity(uint64_t id) override
    {
        std::lock_guard lock(m);
        auto it = activities.find(id);
        if (it == activities.end() || it->second.adopted)
            return;
        it->second.adopted = true;
        it->second.owner = std::this_thread::get_id();
        threads[it->second.owner].adopted++;
    }

    void endActivity(uint64_t id) override
    {
        std::lock_guard lock(m);
        auto it = activities.find(id);
        if (it == activities.end())
            return;
        ActivityRecord a = it->second;
        activities.erase(it);
        if (!a.adopted) {
            decrease(1);
            return;
        }
        ThreadRecord& rec = threads[a.owner];
        rec.adopted--;
        // A sleeping owner's units are already off `busy`, and taking one off again would make the
        // count too low. The lowered `adopted` makes the wake add one less.
        if (!rec.sleeping)
            decrease(1);
        tidy(a.owner);
    }

    void waitQuiet(std::unique_lock<std::mutex>& lock)
    {
        const auto limit = std::chrono::steady_clock::now() + quiescenceTimeout;
        while (busy > 0) {
            if (changed.wait_until(lock, limit) == std::cv_status::timeout && busy > 0) {
                qWarning("ManualClock: still %d busy after %lld ms of real time; moving time on anyway", busy,
                         static_cast<long long>(quiescenceTimeout.count()));
                return;
            }
        }
    }
};

namespace {
// Gives back the credit of a thread woken from a sleep when the thread ends.
struct CreditGuard {
    // Weak, so that a long-lived thread doesn't keep the state of a dropped clock alive.
    std::vector<std::weak_ptr<ManualClock::State>> states;
    ~CreditGuard()
    {
        for (auto& w : states)
            if (auto s = w.lock())
                s->threadEnded(std::this_thread::get_id());
    }
    void add(const std::shared_ptr<ManualClock::State>& s)
    {
        for (auto& w : states)
            if (w.lock() == s)
                return;
        states.erase(std::remove_if(states.begin(), states.end(), [](auto& w) { return w.expired(); }), states.end());
        states.push_back(s);
    }
};
thread_local CreditGuard t_credits;
} // namespace

ManualClock::ManualClock() : d(std::make_shared<State>()) {}

ManualClock::~ManualClock() = default;

std::thread::id ManualClock::driver() const
{
    std::lock_guard lock(d->m);
    return d->driver;
}

Clock::TimePoint ManualClock::now() const
{
    std::lock_guard lock(d->m);
    return d->now;
}

void ManualClock::sleepFor(Duration duration)
{
    if (duration <= Duration::zero())
        return;
    const auto self = std::this_thread::get_id();
    if (self == driver()) {
        advance(duration);
        return;
    }
    const std::shared_ptr<State> s = d; // the state outlives a clock dropped meanwhile
    std::unique_lock lock(s->m);
    State::LoopLink* link = s->find(t_loop);
    if (link && link->stopping)
        return;

    State::Sleeper sleeper;
    sleeper.deadline = s->now + duration;
    sleeper.sequence = s->sequence++;
    sleeper.thread = self;
    sleeper.link = link;

    State::ThreadRecord& rec = s->threads[self];
    // Everything this thread keeps busy comes off in one step: with two adopted activities and a
    // credit, `units` is 3. The credit is cleared because wake() grants a new one.
    int units = rec.adopted + (rec.credit ? 1 : 0);
    rec.credit = false;
    rec.sleeping = true;
    if (link) {
        link->sleeping = true;
        if (link->busy) {
            link->busy = false;
            ++units;
        }
    }
    s->sleepers.push_back(&sleeper);
    s->decrease(units);

    sleeper.cv.wait(lock, [&] { return sleeper.woken; });
    s->sleepers.erase(std::find(s->sleepers.begin(), s->sleepers.end(), &sleeper));
    const bool credited = s->threads[self].credit;
    lock.unlock();
    // Registered so that the credit is given back at thread exit if the thread doesn't sleep here
    // again.
    if (credited)
        t_credits.add(s);
}

Clock::Activity ManualClock::beginActivity()
{
    std::lock_guard lock(d->m);
    const uint64_t id = d->nextActivity++;
    d->activities[id] = {};
    d->busy++;
    return Activity(d, id);
}

void ManualClock::advance(Duration duration)
{
    // Held for the whole run, while `m` is released during waits, so two drivers can't interleave
    // their steps.
    std::lock_guard driving(d->advanceMutex);
    std::unique_lock lock(d->m);
    d->driver = std::this_thread::get_id();
    const TimePoint target = d->now + std::max(duration, Duration::zero());
    for (;;) {
        d->waitQuiet(lock);

        // The wait that ends first; of those ending together, the one begun first.
        std::pair<TimePoint, uint64_t> first{TimePoint::max(), 0};
        State::Sleeper* sleeper = nullptr;
        std::shared_ptr<State::LoopLink> link;
        for (State::Sleeper* s : d->sleepers) {
            // A woken sleeper stays listed until its thread gets the lock; waking it twice would
            // count its units twice.
            if (!s->woken && std::pair(s->deadline, s->sequence) < first) {
                first = {s->deadline, s->sequence};
                sleeper = s;
            }
        }
        for (const auto& l : d->loops) {
            // A loop whose deadline is TimePoint::max() never compares below the starting value,
            // so it isn't chosen. A loop whose thread is in sleepFor() is reached through its
            // sleeper instead.
            if (!l->busy && !l->sleeping && std::pair(l->deadline, l->sequence) < first) {
                first = {l->deadline, l->sequence};
                link = l;
                sleeper = nullptr;
            }
        }
        // Example: at 10 s, advance(5 s) with deadlines at 12 s and 16 s steps to 12 s, stops here
        // because 16 is past the target of 15, and ends at 15 s.
        if (first.first > target || (!sleeper && !link))
            break;
        d->now = std::max(d->now, first.first);

        if (sleeper) {
            d->wake(*sleeper);
            continue;
        }
        // Counted before the lock is released, so the next waitQuiet() waits for this loop until
        // loopIdle() reports it done with a new deadline.
        link->busy = true;
        link->deadline = TimePoint::max();
        d->busy++;
        // The loop is woken unlocked because `m` isn't recursive and the loop hooks take it.
        // `link` shares ownership, so the entry lives on if detachLoop() runs meanwhile.
        lock.unlock();
        link->loop->wake();
        lock.lock();
    }
    d->now = std::max(d->now, target);
}

void ManualClock::runUntilIdle()
{
    advance(Duration::zero());
}

void ManualClock::setQuiescenceTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(d->m);
    d->quiescenceTimeout = timeout;
}

std::chrono::milliseconds ManualClock::quiescenceTimeout() const
{
    std::lock_guard lock(d->m);
    return d->quiescenceTimeout;
}

void ManualClock::attachLoop(std::shared_ptr<Loop> loop)
{
    std::lock_guard lock(d->m);
    if (!loop || d->find(loop.get()))
        return;
    auto link = std::make_shared<State::LoopLink>();
    link->loop = std::move(loop);
    // A new loop counts as running until its first loopIdle(), so time waits until its deadline is
    // known.
    link->busy = true;
    d->busy++;
    d->loops.push_back(std::move(link));
}

void ManualClock::detachLoop(Loop* loop)
{
    std::lock_guard lock(d->m);
    auto it = std::find_if(d->loops.begin(), d->loops.end(), [&](const auto& l) { return l->loop.get() == loop; });
    if (it == d->loops.end())
        return;
    if ((*it)->busy)
        d->decrease(1);
    d->loops.erase(it);
}

void ManualClock::loopRunnable(Loop* loop)
{
    std::lock_guard lock(d->m);
    State::LoopLink* link = d->find(loop);
    // Repeated posts count once. A loop whose thread sleeps or is blocked isn't counted, since it
    // can't run the post yet; wake() or unblock() counts it again.
    if (link && !link->busy && !link->sleeping) {
        link->busy = true;
        d->busy++;
    }
}

bool ManualClock::loopIdle(Loop* loop, TimePoint deadline, uint64_t sequence)
{
    std::lock_guard lock(d->m);
    State::LoopLink* link = d->find(loop);
    if (!link)
        return true;
    // Deadline and count change under one lock, so a driver that finds the clock quiet also sees
    // when this loop is due next.
    link->deadline = deadline;
    link->sequence = sequence;
    if (link->busy) {
        link->busy = false;
        d->decrease(1);
    }
    return true;
}

Clock::Block ManualClock::blockCurrentThread()
{
    std::lock_guard lock(d->m);
    Block block;
    block.thread = std::this_thread::get_id();
    if (block.thread == d->driver)
        return block; // holds nothing
    block.active = true;
    State::LoopLink* link = d->find(t_loop);
    block.loop = link ? t_loop : nullptr;
    State::ThreadRecord& rec = d->threads[block.thread];
    // Unlike in sleepFor(), the credit stays set: no wake() will grant a new one, and unblock()
    // reads it to put the unit back.
    int units = rec.adopted + (rec.credit ? 1 : 0);
    rec.sleeping = true;
    if (link) {
        link->sleeping = true; // posts to it wait until it is back
        if (link->busy) {
            link->busy = false;
            ++units;
        }
    }
    d->decrease(units);
    return block;
}

void ManualClock::unblock(const Block& block)
{
    if (!block.active)
        return;
    std::lock_guard lock(d->m);
    State::ThreadRecord& rec = d->threads[block.thread];
    rec.sleeping = false;
    // Counted afresh, because an adopted activity may have ended during the block: two units taken
    // off may come back as one.
    int units = rec.adopted + (rec.credit ? 1 : 0);
    if (State::LoopLink* link = d->find(block.loop)) {
        link->sleeping = false;
        if (!link->busy) {
            link->busy = true;
            ++units;
        }
    }
    d->busy += units;
    d->tidy(block.thread);
}

uint64_t ManualClock::nextSequence()
{
    std::lock_guard lock(d->m);
    return d->sequence++;
}

void ManualClock::interruptLoop(Loop* loop)
{
    std::lock_guard lock(d->m);
    State::LoopLink* link = d->find(loop);
    if (!link)
        return;
    // The woken thread resumes before its deadline with time unchanged; this flag makes its next
    // sleepFor() return before it queues a sleeper.
    link->stopping = true;
    for (State::Sleeper* s : d->sleepers)
        if (s->link == link && !s->woken)
            d->wake(*s);
}

void ManualClock::bindLoopThread(Loop* loop)
{
    t_loop = loop;
}

} // namespace pw
