/*
 * Runs a function on a detached thread and lets callers poll for its end. The thread and the
 * handle share one State, so either may go first. waitFor() sleeps on the State's clock between
 * looks at the finished flag.
 */
#include "platform/WorkerThread.h"

#include <QtGlobal>

#include <pthread.h>

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace pw {

struct WorkerThread::State {
    QString name;
    std::shared_ptr<Clock> clock;
    std::atomic<bool> finished{false};
};

namespace {
// An exception that left a thread's function would end the whole program, so it stops here.
void runGuarded(const QString& name, const std::function<void()>& work)
{
    try {
        if (work)
            work();
    } catch (const std::exception& e) {
        qWarning("WorkerThread %s failed: %s", qPrintable(name), e.what());
    } catch (...) {
        qWarning("WorkerThread %s failed with an unknown exception", qPrintable(name));
    }
}
} // namespace

WorkerThread::Ptr WorkerThread::start(QString name, std::shared_ptr<Clock> clock, std::function<void()> work)
{
    auto state = std::make_shared<State>();
    state->name = std::move(name);
    state->clock = clock ? std::move(clock) : Clock::system();
    // Held outside the thread's lambda, so that the work is still there to run when no thread can
    // be made.
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    // Begun before the thread exists, so the clock sees no idle gap until it runs.
    Clock::Activity activity = state->clock->beginActivity();
    try {
        std::thread([state, shared, activity = std::move(activity)]() mutable {
            pthread_setname_np(pthread_self(), state->name.left(15).toUtf8().constData());
            activity.adopt();
            runGuarded(state->name, *shared);
            *shared = nullptr; // let go of what the work holds before the caller sees it done
            // Set before the activity ends, so that a poll the clock then lets through finds the
            // work done.
            state->finished = true;
            activity.end();
        }).detach();
    } catch (const std::system_error& e) {
        // No thread to be had: do the work here, so the caller's wait still ends.
        qWarning("WorkerThread %s: no thread (%s); working on the caller's thread", qPrintable(state->name), e.what());
        runGuarded(state->name, *shared);
        *shared = nullptr;
        state->finished = true;
    }
    return std::make_shared<WorkerThread>(std::move(state));
}

bool WorkerThread::isFinished() const
{
    return m_state->finished;
}

bool WorkerThread::waitFor(Clock::Duration timeOut, Clock::Duration interval) const
{
    Clock& clock = *m_state->clock;
    const Clock::TimePoint end = clock.now() + timeOut;
    // The flag is looked at before the time, so finished work gives true even with a time-out of
    // 0.
    while (!isFinished()) {
        if (clock.now() >= end)
            return false;
        clock.sleepFor(interval);
    }
    return true;
}

} // namespace pw
