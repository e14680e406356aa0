#include "gallery/GXPLQueueItem.h"

#include <algorithm>

GXPLQueueItem::Ptr GXPLQueueItem::itemWithPLChannel(GXPLChannel::Ptr channel)
{
    return std::make_shared<GXPLQueueItem>(std::move(channel));
}

GXPLQueueItem::GXPLQueueItem(GXPLChannel::Ptr channel) : m_plChannel(std::move(channel)) {}

int GXPLQueueItem::status() const
{
    std::lock_guard lock(m_lock);
    return m_status;
}

void GXPLQueueItem::setStatus(int status)
{
    std::lock_guard lock(m_lock);
    m_status = status;
}

bool GXPLQueueItem::testAndSetStatus(int from, int to)
{
    std::lock_guard lock(m_lock);
    if (m_status != from)
        return false;
    m_status = to;
    return true;
}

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
    return std::any_of(m_albumInfos.begin(), m_albumInfos.end(),
                       [&](const AlbumInfoPtr& info) { return info->plAlbum == album; });
}

std::vector<GXAlbum::Ptr> GXPLQueueItem::candidateAlbums() const
{
    std::lock_guard lock(m_lock);
    return m_candidateAlbums;
}

void GXPLQueueItem::setCandidateAlbums(std::vector<GXAlbum::Ptr> albums)
{
    std::lock_guard lock(m_lock);
    m_candidateAlbums = std::move(albums);
}

void GXPLQueueItem::addCandidateAlbum(const GXAlbum::Ptr& album)
{
    if (!album)
        return;
    std::lock_guard lock(m_lock);
    const QString albumID = album->albumID();
    for (const GXAlbum::Ptr& candidate : m_candidateAlbums)
        if (candidate == album || candidate->albumID() == albumID)
            return;
    m_candidateAlbums.push_back(album);
}

void GXPLQueueItem::cleanCandidateAlbums()
{
    std::lock_guard lock(m_lock);
    m_candidateAlbums.clear();
}

bool GXPLQueueItem::hasCandidates() const
{
    std::lock_guard lock(m_lock);
    return !m_candidateAlbums.empty();
}

std::vector<GXAlbum::Ptr> GXPLQueueItem::takeCandidateAlbums()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_candidateAlbums, {});
}
