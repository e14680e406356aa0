#pragma once
// GXBackgroundJobs: the background jobs of one set of services (album fetches
// and refreshes) and their way into those services. GXHost makes one per set
// and closes it first when it shuts down; every job holds it by shared
// pointer, so it outlives the host. Once closed, no job begins, waits of jobs
// end (they look at isClosed()), and the host waits a bounded time for the
// jobs under way. A job still inside a source after that ends on its own: it
// reaches the services (a source look-up, a post) only through a Pass, and no
// pass is given once the gate is closed.
//
// Threading: every member from any thread. One lock guards the two counts; a
// pass is held only for a short step (a look-up, a post) so that close() is
// not held up by a source that does not answer.

#include "platform/Clock.h"
#include "platform/ClockWait.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class GXBackgroundJobs : public std::enable_shared_from_this<GXBackgroundJobs> {
public:
    // How long a host waits at shut-down for the jobs under way.
    static constexpr double kShutDownTimeOut = 3.0;

    // A running job (counted until destroyed) or a step that uses the
    // services; false when the gate was closed first. It keeps the gate alive.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&&) noexcept = default;
        Ticket& operator=(Ticket&&) = delete;
        ~Ticket()
        {
            if (m_jobs)
                m_jobs->leave(m_count);
        }
        explicit operator bool() const { return m_jobs != nullptr; }

    private:
        friend class GXBackgroundJobs;
        Ticket(std::shared_ptr<GXBackgroundJobs> jobs, int GXBackgroundJobs::*count)
            : m_jobs(std::move(jobs)), m_count(count)
        {
        }
        std::shared_ptr<GXBackgroundJobs> m_jobs;
        int GXBackgroundJobs::*m_count = nullptr;
    };
    using Ptr = std::shared_ptr<GXBackgroundJobs>;

    // Made with std::make_shared: tickets share it.
    GXBackgroundJobs() = default;
    GXBackgroundJobs(const GXBackgroundJobs&) = delete;
    GXBackgroundJobs& operator=(const GXBackgroundJobs&) = delete;

    // A job about to begin; empty once closed (then it does nothing).
    Ticket begin() { return enter(&GXBackgroundJobs::m_running); }
    // A step of a job that touches the services; empty once closed.
    Ticket pass() { return enter(&GXBackgroundJobs::m_passes); }

    bool isClosed() const
    {
        std::lock_guard lock(m_lock);
        return m_closed;
    }

    // Refuses new jobs and passes, then waits until no job runs or `timeOut`
    // of the clock has passed, and as long again for a pass under way (a
    // post, short). True when no job runs and no pass is held: the services
    // may then go. May be called again, to wait once more.
    bool close(pw::Clock& clock, pw::Clock::Duration timeOut)
    {
        std::unique_lock lock(m_lock);
        m_closed = true;
        const bool ended = pw::waitOnClock(clock, m_changed, lock, [this] { return m_running == 0; }, timeOut);
        return pw::waitOnClock(clock, m_changed, lock, [this] { return m_passes == 0; }, timeOut) && ended;
    }

private:
    Ticket enter(int GXBackgroundJobs::*count)
    {
        std::lock_guard lock(m_lock);
        if (m_closed)
            return {};
        ++(this->*count);
        return Ticket(shared_from_this(), count);
    }
    void leave(int GXBackgroundJobs::*count)
    {
        {
            std::lock_guard lock(m_lock);
            --(this->*count);
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_running = 0;
    int m_passes = 0;
};
