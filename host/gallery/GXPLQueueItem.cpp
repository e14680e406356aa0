/*
 * Keeps the state of one channel's download and decides under one lock who may work on it. A
 * request makes the task Ready, take() hands out a numbered lease, and the holder calls
 * finishBatch() to learn whether to go on. Pausing or stopping a held task only marks it; the mark
 * takes effect at the next finishBatch(), which ends the lease. A holder out of work calls
 * finish(), which refuses while candidates wait.
 */
#include "gallery/GXPLQueueItem.h"

#include "gxaddon/GXLog.h"

#include <algorithm>

GXPLQueueItem::Ptr GXPLQueueItem::itemWithPLChannel(GXPLChannel::Ptr channel)
{
    return std::make_shared<GXPLQueueItem>(std::move(channel));
}

GXPLQueueItem::GXPLQueueItem(GXPLChannel::Ptr channel) : m_plChannel(std::move(channel)) {}

GXPLQueueItem::Status GXPLQueueItem::status() const
{
    std::lock_guard lock(m_lock);
    return m_status;
}

// --- transitions ------------------------------------------------------------

bool GXPLQueueItem::request(const std::vector<GXAlbum::Ptr>& albums)
{
    std::lock_guard lock(m_lock);
    // Albums join in every state, so a downloader already at work finds them as candidates.
    for (const GXAlbum::Ptr& album : albums)
        addCandidateLocked(album);
    switch (m_status) {
    case Created:
    case Ready:
    case Paused:
        m_status = Ready;
        return true;
    case PauseRequested:
    case StopRequested:
        // If the holder has not reached finishBatch() since the pause or stop, its lease still
        // counts, and that call now answers Continue.
        m_status = Downloading;
        return false;
    case Taken:
    case Downloading:
        return false;
    }
    return false;
}

GXPLQueueItem::Lease GXPLQueueItem::take()
{
    std::lock_guard lock(m_lock);
    if (m_status != Ready)
        return {};
    m_status = Taken;
    // Ids count up from 1, as 0 means no holder. If lease 1 ends by a pause and the next take()
    // issues 2, lease 1 no longer matches.
    m_holder = ++m_lastLease;
    return Lease(shared_from_this(), m_holder);
}

bool GXPLQueueItem::holdsLocked(const Lease& lease) const
{
    return lease && lease.m_task.get() == this && lease.m_id == m_holder;
}

void GXPLQueueItem::endLeaseLocked(Lease& lease)
{
    // A stale lease is only emptied; clearing m_holder for it would end another downloader's hold.
    if (holdsLocked(lease))
        m_holder = 0;
    lease = Lease();
}

GXPLQueueItem::BatchEnd GXPLQueueItem::finishBatch(Lease& lease)
{
    std::lock_guard lock(m_lock);
    if (!holdsLocked(lease)) {
        lease = Lease();
        return BatchEnd::Stopped;
    }
    switch (m_status) {
    case Taken:
    case Downloading:
        // The first call, right after take(), moves Taken to Downloading, the one state
        // togglePause() can pause.
        m_status = Downloading;
        return BatchEnd::Continue;
    case PauseRequested:
        m_status = Paused;
        endLeaseLocked(lease);
        return BatchEnd::Paused;
    case StopRequested:
        // The state stays StopRequested, so take() refuses the task while the caller drops it from
        // the queue.
        endLeaseLocked(lease);
        return BatchEnd::Stopped;
    case Created:
    case Ready:
    case Paused:
        break;
    }
    // No transition leads from a held task to these; let it go rather than run it twice.
    GXLOG("gallery task of %@ is held in state %@; letting it go", m_plChannel->title(), int(m_status));
    endLeaseLocked(lease);
    return BatchEnd::Stopped;
}

bool GXPLQueueItem::finish(Lease& lease)
{
    std::lock_guard lock(m_lock);
    // The test and the end of the lease share one lock hold, so no request slips in between. An
    // outdated lease gets true even when candidates wait, and waiting album infos are not looked
    // at.
    if (holdsLocked(lease) && !m_candidateAlbums.empty())
        return false;
    endLeaseLocked(lease);
    return true;
}

void GXPLQueueItem::abandon(Lease& lease)
{
    std::lock_guard lock(m_lock);
    endLeaseLocked(lease);
}

bool GXPLQueueItem::togglePause()
{
    std::lock_guard lock(m_lock);
    if (m_status == Downloading) {
        m_status = PauseRequested;
        return false;
    }
    if (m_status == Paused) {
        m_status = Ready;
        return true;
    }
    return false;
}

bool GXPLQueueItem::stop()
{
    std::lock_guard lock(m_lock);
    switch (m_status) {
    case Taken:
    case Downloading:
    case PauseRequested:
        // Also overrides a pending pause, so the task leaves the queue instead of staying in it as
        // Paused.
        m_status = StopRequested;
        return false;
    case StopRequested:
        return false;
    case Created:
    case Ready:
    case Paused:
        // The state is unchanged, so the caller must remove the task itself; a Ready one could
        // still be taken.
        return true;
    }
    return false;
}

// --- data -------------------------------------------------------------------

std::vector<GXPLQueueItem::AlbumInfoPtr> GXPLQueueItem::albumInfos() const
{
    std::lock_guard lock(m_lock);
    return {m_albumInfos.begin(), m_albumInfos.end()};
}

void GXPLQueueItem::appendAlbumInfo(AlbumInfoPtr info)
{
    std::lock_guard lock(m_lock);
    m_albumInfos.push_back(std::move(info));
}

GXPLQueueItem::AlbumInfoPtr GXPLQueueItem::takeFirstAlbumInfo()
{
    std::lock_guard lock(m_lock);
    if (m_albumInfos.empty())
        return nullptr;
    AlbumInfoPtr first = std::move(m_albumInfos.front());
    m_albumInfos.pop_front();
    return first;
}

bool GXPLQueueItem::hasAlbumInfoForAlbum(const GXPLAlbum::Ptr& album) const
{
    std::lock_guard lock(m_lock);
    // Compares pointers, not uuids, and misses the album in hand, which takeFirstAlbumInfo() has
    // removed from the list.
    return std::any_of(m_albumInfos.begin(), m_albumInfos.end(),
                       [&](const AlbumInfoPtr& info) { return info->plAlbum == album; });
}

std::vector<GXAlbum::Ptr> GXPLQueueItem::candidateAlbums() const
{
    std::lock_guard lock(m_lock);
    return m_candidateAlbums;
}

void GXPLQueueItem::addCandidateAlbum(const GXAlbum::Ptr& album)
{
    std::lock_guard lock(m_lock);
    addCandidateLocked(album);
}

void GXPLQueueItem::addCandidateLocked(const GXAlbum::Ptr& album)
{
    if (!album)
        return;
    // The first album with a given albumID stays and later ones are dropped. The caller holds
    // m_lock.
    const QString albumID = album->albumID();
    for (const GXAlbum::Ptr& candidate : m_candidateAlbums)
        if (candidate == album || candidate->albumID() == albumID)
            return;
    m_candidateAlbums.push_back(album);
}

bool GXPLQueueItem::hasCandidates() const
{
    std::lock_guard lock(m_lock);
    return !m_candidateAlbums.empty();
}

std::vector<GXAlbum::Ptr> GXPLQueueItem::takeCandidateAlbums()
{
    std::lock_guard lock(m_lock);
    // Albums requested after this gather in the emptied list, where finish() sees them.
    return std::exchange(m_candidateAlbums, {});
}
