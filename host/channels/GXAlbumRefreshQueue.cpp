#include "channels/GXAlbumRefreshQueue.h"

#include "platform/WorkerThread.h"

#include <algorithm>
#include <deque>
#include <mutex>

struct GXAlbumRefreshQueue::State {
    std::shared_ptr<pw::Clock> clock;
    std::mutex lock;
    std::deque<std::weak_ptr<GXChannel>> waiting;
    int workers = 0;
    bool closed = false;
};

namespace {

// One worker: refreshes waiting channels one after another until none is left.
void work(const std::shared_ptr<GXAlbumRefreshQueue::State>& state)
{
    for (;;) {
        GXChannel::Ptr channel;
        {
            std::lock_guard lock(state->lock);
            while (!channel && !state->waiting.empty()) {
                channel = state->waiting.front().lock();
                state->waiting.pop_front();
            }
            if (!channel) {
                --state->workers;
                return;
            }
        }
        channel->loadAlbumsAndWaitUntilDone(true);
    }
}

} // namespace

GXAlbumRefreshQueue::GXAlbumRefreshQueue(std::shared_ptr<pw::Clock> clock)
    : m_state(std::make_shared<State>())
{
    m_state->clock = clock ? std::move(clock) : pw::Clock::system();
}

GXAlbumRefreshQueue::~GXAlbumRefreshQueue()
{
    std::lock_guard lock(m_state->lock);
    m_state->closed = true;
    m_state->waiting.clear();
}

void GXAlbumRefreshQueue::refresh(const std::vector<GXChannel::Ptr>& channels)
{
    int start = 0;
    {
        std::lock_guard lock(m_state->lock);
        if (m_state->closed)
            return;
        for (const GXChannel::Ptr& channel : channels)
            if (channel)
                m_state->waiting.push_back(channel);
        start = std::min(kAtOnce - m_state->workers, int(m_state->waiting.size()));
        m_state->workers += std::max(start, 0);
    }
    for (int i = 0; i < start; ++i)
        pw::WorkerThread::start(QStringLiteral("album refresh"), m_state->clock, [state = m_state] { work(state); });
}
