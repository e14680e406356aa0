#pragma once
// GXAlbumRefreshQueue: album refreshes of many channels at once (the channels
// of an import), at most kAtOnce at a time, in the order asked, so that a long
// list neither starts a thread per channel nor asks one source hundreds of
// times at once. The channel manager owns one. When it goes, or the host's
// background jobs are closed, refreshes not yet begun are dropped; those under
// way end on their own threads (each is a job of the host's GXBackgroundJobs,
// which the host waits for at shut-down).
//
// Threading: refresh() from any thread. The refreshes run on worker threads of
// the queue; one lock guards the waiting channels and the count of workers.

#include "channels/GXChannel.h"
#include "platform/Clock.h"

#include <memory>
#include <vector>

class GXBackgroundJobs;

class GXAlbumRefreshQueue {
public:
    static constexpr int kAtOnce = 4;

    // Without jobs (some tests) the refreshes are counted by nobody.
    explicit GXAlbumRefreshQueue(std::shared_ptr<pw::Clock> clock, std::shared_ptr<GXBackgroundJobs> jobs = nullptr);
    ~GXAlbumRefreshQueue();
    GXAlbumRefreshQueue(const GXAlbumRefreshQueue&) = delete;
    GXAlbumRefreshQueue& operator=(const GXAlbumRefreshQueue&) = delete;

    // Queues a refresh of each channel (GXChannel::loadAlbumsAndWaitUntilDone);
    // a channel that is gone by its turn is skipped.
    void refresh(const std::vector<GXChannel::Ptr>& channels);

    struct State;

private:
    std::shared_ptr<State> m_state;
};
