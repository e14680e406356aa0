/*
 * Refreshes the albums of many channels on a few worker threads that share one state object.
 * refresh() appends the channels and starts the workers still missing; each worker takes channels
 * from the front and leaves when none is left. The workers hold the state by shared pointer, so it
 * outlasts the queue object: the destructor marks it closed and empties the list, but does not
 * wait for them.
 */
#include "channels/GXAlbumRefreshQueue.h"

#include "platform/WorkerThread.h"
#include "services/GXBackgroundJobs.h"

#include <algorithm>
#include <deque>
#include <mutex>

struct GXAlbumRefreshQueue::State {
    std::shared_ptr<pw::Clock> clock;
    std::shared_ptr<GXBackgroundJobs> jobs;
    std::mutex lock;
    // Weak, so that waiting for a turn does not keep a discarded channel alive.
    std::deque<std::weak_ptr<GXChannel>> waiting;
    int workers = 0;
    bool closed = false;

    bool stopping() const { return closed || (jobs && jobs->isClosed()); }
};

namespace {

// One worker: refreshes waiting channels one after another until none is left
// or the queue is stopping.
void work(const std::shared_ptr<GXAlbumRefreshQueue::State>& state)
{
    for (;;) {
        GXChannel::Ptr channel;
        {
            std::lock_guard lock(state->lock);
            if (state->stopping())
                state->waiting.clear();
            while (!channel && !state->waiting.empty()) {
                channel = state->waiting.front().lock();
                state->waiting.pop_front();
            }
            if (!channel) {
                // Done under the lock that found the list empty, so the next refresh() sees the
                // free place and starts a worker for its channels.
                --state->workers;
                return;
            }
        }
        // Waiting here is what limits each worker to one fetch; the lock is free meanwhile.
        channel->loadAlbumsAndWaitUntilDone(true);
    }
}

} // namespace

GXAlbumRefreshQueue::GXAlbumRefreshQueue(std::shared_ptr<pw::Clock> clock, std::shared_ptr<GXBackgroundJobs> jobs)
    : m_state(std::make_shared<State>())
{
    m_state->clock = clock ? std::move(clock) : pw::Clock::system();
    m_state->jobs = std::move(jobs);
}

GXAlbumRefreshQueue::~GXAlbumRefreshQueue()
{
    std::lock_guard lock(m_state->lock);
    m_state->closed = true;
    m_state->waiting.clear();
}

void GXAlbumRefreshQueue::refresh(const std::vector<GXChannel::Ptr>& channels)
{
    std::vector<std::shared_ptr<GXBackgroundJobs::Ticket>> tickets;
    {
        std::lock_guard lock(m_state->lock);
        if (m_state->stopping())
            return;
        for (const GXChannel::Ptr& channel : channels)
            if (channel)
                m_state->waiting.push_back(channel);
        // With no worker running and 10 channels waiting, min(4 - 0, 10) starts 4; with 3 running
        // and 5 waiting, min(4 - 3, 5) starts 1. With 4 running it starts none, and those pick up
        // the new channels.
        const int start = std::min(kAtOnce - m_state->workers, int(m_state->waiting.size()));
        for (int i = 0; i < start; ++i) {
            // Each worker is a job the host waits for; none starts once it shuts down.
            auto ticket = std::make_shared<GXBackgroundJobs::Ticket>(m_state->jobs ? m_state->jobs->begin()
                                                                                  : GXBackgroundJobs::Ticket());
            if (m_state->jobs && !*ticket)
                break;
            tickets.push_back(std::move(ticket));
        }
        // Counted before the threads start, so a refresh() on another thread cannot fill the same
        // places again.
        m_state->workers += int(tickets.size());
    }
    for (auto& ticket : tickets)
        pw::WorkerThread::start(QStringLiteral("album refresh"), m_state->clock,
                                [state = m_state, ticket = std::move(ticket)] { work(state); });
}
