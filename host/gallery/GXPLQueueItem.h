#pragma once
// GXPLQueueItem: the download task of one gallery channel: albums asked for and
// not yet listed (candidates), albums listed and waiting, the album in hand,
// the task's state and its progress. Owned by the gallery store's queue.
//
// Threading: the task's recursive lock guards its candidates, its waiting
// albums and every test-and-set of its state; the store takes the queue lock
// before a task's lock. Progress counts and the album in hand are atomic, so
// the user interface reads them without a lock.

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "pictrove/GXAlbum.h"
#include "pictrove/GXPictrove.h"
#include "platform/Value.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class GXPLQueueItem {
public:
    using Ptr = std::shared_ptr<GXPLQueueItem>;

    enum Status {
        Created = 0,
        Ready = 1,
        Taken = 2,
        Downloading = 3,
        PauseRequested = 4,
        Paused = 5,
        StopRequested = 6,
    };

    // One album listed for download: its parameter list and how far it got.
    struct AlbumInfo {
        GXPLAlbum::Ptr plAlbum;
        pw::Array parameters;
        size_t nextParameter = 0; // the next parameter to fetch
        int totalPhotos = 0;
        std::atomic<int> receivedPhotos{0};
    };
    using AlbumInfoPtr = std::shared_ptr<AlbumInfo>;

    static Ptr itemWithPLChannel(GXPLChannel::Ptr channel);
    explicit GXPLQueueItem(GXPLChannel::Ptr channel);

    int status() const;
    void setStatus(int status);
    // Sets `to` when the state is `from`; true when it did.
    bool testAndSetStatus(int from, int to);

    GXPLChannel::Ptr plChannel() const { return m_plChannel; }

    std::vector<AlbumInfoPtr> albumInfos() const;
    void appendAlbumInfo(AlbumInfoPtr info);
    // The first waiting album, taken off the list; nullptr when none waits.
    AlbumInfoPtr takeFirstAlbumInfo();
    bool hasAlbumInfoForAlbum(const GXPLAlbum::Ptr& album) const;

    std::vector<GXAlbum::Ptr> candidateAlbums() const;
    void setCandidateAlbums(std::vector<GXAlbum::Ptr> albums);
    // Appends unless that album, or one with its albumID, is already a candidate.
    void addCandidateAlbum(const GXAlbum::Ptr& album);
    void cleanCandidateAlbums();
    bool hasCandidates() const;
    // The candidates, emptied in the same step.
    std::vector<GXAlbum::Ptr> takeCandidateAlbums();

    AlbumInfoPtr albumInfo() const { return m_albumInfo.get(); }
    void setAlbumInfo(AlbumInfoPtr info) { m_albumInfo.set(std::move(info)); }
    std::shared_ptr<GXPictrove> pictrove() const { return m_pictrove.get(); }
    void setPictrove(std::shared_ptr<GXPictrove> source) { m_pictrove.set(std::move(source)); }

    int totalPhotos() const { return m_totalPhotos.load(); }
    void setTotalPhotos(int count) { m_totalPhotos.store(count); }
    void addTotalPhotos(int count) { m_totalPhotos.fetch_add(count); }
    int photoCount() const { return m_photoCount.load(); }
    void setPhotoCount(int count) { m_photoCount.store(count); }
    void addPhotoCount(int count) { m_photoCount.fetch_add(count); }

    // The task's lock, for the store's compound steps (queue lock first).
    std::recursive_mutex& lock() const { return m_lock; }

private:
    mutable std::recursive_mutex m_lock;
    int m_status = Created;
    const GXPLChannel::Ptr m_plChannel;
    std::deque<AlbumInfoPtr> m_albumInfos;
    std::vector<GXAlbum::Ptr> m_candidateAlbums;
    GXAtomicField<AlbumInfoPtr> m_albumInfo;
    GXAtomicField<std::shared_ptr<GXPictrove>> m_pictrove;
    std::atomic<int> m_totalPhotos{0};
    std::atomic<int> m_photoCount{0};
};
