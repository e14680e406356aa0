#pragma once
// GXPLQueueItem: the download task of one gallery channel: albums asked for and
// not yet listed (candidates), albums listed and waiting, the album in hand,
// the task's state and its progress. Owned by the store's download queue
// (GXPLDownloadQueue), which changes the state only through the transitions
// below; each transition is one test-and-set, so nobody acts on a state read
// apart from its consequence.
//
// A downloader works on a task only while it holds the task's lease. The queue
// hands the lease out (take) to one downloader at a time and only from
// "ready"; the lease ends when the task is paused, stopped or finished, and an
// ended lease (it is then empty) moves the task no more. So a task that was
// paused, resumed and taken by another downloader is never worked on by the
// one that held it before.
//
// Threading: the task's lock (a plain mutex, never held while calling out)
// guards the state, the lease, the candidates and the waiting albums; the queue
// takes its lock before a task's. The candidates, waiting albums and the album
// in hand are changed only by requests and by the lease holder. Progress counts
// and the album in hand are atomic, so the user interface reads them without a
// lock.

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "pictrove/GXAlbum.h"
#include "pictrove/GXPictrove.h"
#include "platform/Value.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class GXPLQueueItem : public std::enable_shared_from_this<GXPLQueueItem> {
public:
    using Ptr = std::shared_ptr<GXPLQueueItem>;

    // The stored numbers are those the user interface has always shown.
    enum Status {
        Created = 0,        // made by a request, not yet handed its albums
        Ready = 1,          // waits for a downloader
        Taken = 2,          // a downloader has just taken it
        Downloading = 3,    // its downloader works on it
        PauseRequested = 4, // the user paused it; its downloader ends the batch in hand
        Paused = 5,         // stays in the queue; no downloader holds it
        StopRequested = 6,  // the user stopped it; its downloader ends the batch in hand
    };

    // What the downloader holding the task does next, asked after each batch.
    enum class BatchEnd {
        Continue, // go on with the next batch
        Paused,   // the task is paused and the lease has ended
        Stopped,  // the lease has ended and the task leaves the queue
    };

    // A downloader's hold on a task; move-only, so only one downloader has it.
    // Empty once it has ended.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease&& other) noexcept : m_task(std::move(other.m_task)), m_id(other.m_id) { other.m_task.reset(); }
        Lease& operator=(Lease&& other) noexcept
        {
            m_task = std::move(other.m_task);
            m_id = other.m_id;
            other.m_task.reset();
            return *this;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        explicit operator bool() const { return m_task != nullptr; }
        const Ptr& task() const { return m_task; }

    private:
        friend class GXPLQueueItem;
        Lease(Ptr task, uint64_t id) : m_task(std::move(task)), m_id(id) {}
        Ptr m_task;
        uint64_t m_id = 0;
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

    Status status() const;
    bool stopRequested() const { return status() == StopRequested; }
    GXPLChannel::Ptr plChannel() const { return m_plChannel; }

    // Transitions; the queue calls them (under its lock where the task may
    // leave the queue).

    // A request's albums join the candidates. Created, ready or paused become
    // ready; a pending pause or stop is cancelled (downloading again, for the
    // downloader that still holds the task); a held task only gains the
    // albums. True when the task now waits for a downloader.
    bool request(const std::vector<GXAlbum::Ptr>& albums);
    // Ready → taken, under a new lease; an empty lease in any other state.
    Lease take();
    // Asked by the lease holder right after it took the task and after every
    // batch (a batch of items, or the listing of new albums).
    BatchEnd finishBatch(Lease& lease);
    // The lease holder found nothing left to do: true, and the lease has ended,
    // unless albums were requested meanwhile (false: it goes on).
    bool finish(Lease& lease);
    // The lease holder gives up (it failed); the lease ends.
    void abandon(Lease& lease);
    // The user's pause button: downloading → pause requested, paused → ready
    // (true: it waits for a downloader again); nothing else.
    bool togglePause();
    // The user's stop: a task a downloader holds → stop requested; true when
    // no downloader holds it, so that it leaves the queue at once.
    bool stop();

    // Data of the lease holder.
    std::vector<AlbumInfoPtr> albumInfos() const;
    void appendAlbumInfo(AlbumInfoPtr info);
    // The first waiting album, taken off the list; nullptr when none waits.
    AlbumInfoPtr takeFirstAlbumInfo();
    bool hasAlbumInfoForAlbum(const GXPLAlbum::Ptr& album) const;

    std::vector<GXAlbum::Ptr> candidateAlbums() const;
    // Appends unless that album, or one with its albumID, is already a candidate.
    void addCandidateAlbum(const GXAlbum::Ptr& album);
    bool hasCandidates() const;
    // The candidates, emptied in the same step.
    std::vector<GXAlbum::Ptr> takeCandidateAlbums();

    AlbumInfoPtr albumInfo() const { return m_albumInfo.get(); }
    void setAlbumInfo(AlbumInfoPtr info) { m_albumInfo.set(std::move(info)); }
    std::shared_ptr<GXPictrove> pictrove() const { return m_pictrove.get(); }
    void setPictrove(std::shared_ptr<GXPictrove> source) { m_pictrove.set(std::move(source)); }

    int totalPhotos() const { return m_totalPhotos.load(); }
    void addTotalPhotos(int count) { m_totalPhotos.fetch_add(count); }
    int photoCount() const { return m_photoCount.load(); }
    void addPhotoCount(int count) { m_photoCount.fetch_add(count); }

private:
    void addCandidateLocked(const GXAlbum::Ptr& album);
    bool holdsLocked(const Lease& lease) const;
    void endLeaseLocked(Lease& lease);

    mutable std::mutex m_lock;
    Status m_status = Created;
    uint64_t m_holder = 0; // the current lease; 0 when none
    uint64_t m_lastLease = 0;
    const GXPLChannel::Ptr m_plChannel;
    std::deque<AlbumInfoPtr> m_albumInfos;
    std::vector<GXAlbum::Ptr> m_candidateAlbums;
    GXAtomicField<AlbumInfoPtr> m_albumInfo;
    GXAtomicField<std::shared_ptr<GXPictrove>> m_pictrove;
    std::atomic<int> m_totalPhotos{0};
    std::atomic<int> m_photoCount{0};
};
