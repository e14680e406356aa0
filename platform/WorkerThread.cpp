#include "platform/WorkerThread.h"

#include <QtGlobal>

#include <pthread.h>

#include <atomic>
#include <exception>
#include <thread>

namespace pw {

struct WorkerThread::State {
    QString name;
    std::shared_ptr<Clock> clock;
    std::atomic<bool> finished{false};
};

WorkerThread::Ptr WorkerThread::start(QString name, std::shared_ptr<Clock> clock, std::function<void()> work)
{
    auto state = std::make_shared<State>();
    state->name = std::move(name);
    state->clock = clock ? std::move(clock) : Clock::system();
    Clock::Activity activity = state->clock->beginActivity();
    std::thread([state, work = std::move(work), activity = std::move(activity)]() mutable {
        pthread_setname_np(pthread_self(), state->name.left(15).toUtf8().constData());
        activity.adopt();
        try {
            if (work)
                work();
        } catch (const std::exception& e) {
            qWarning("WorkerThread %s failed: %s", qPrintable(state->name), e.what());
        } catch (...) {
            qWarning("WorkerThread %s failed with an unknown exception", qPrintable(state->name));
        }
        work = nullptr; // let go of what the work holds before the caller sees it done
        state->finished = true;
        activity.end();
    }).detach();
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
    while (!isFinished()) {
        if (clock.now() >= end)
            return false;
        clock.sleepFor(interval);
    }
    return true;
}

} // namespace pw
