#pragma once
// GXPLDownloadQueue: the gallery's download tasks, one per gallery channel in
// the order they were made, and the downloader threads that work through them.
// A downloader takes a ready task with its lease (one downloader per task),
// asks after every batch whether to go on, and tells the queue when it is
// done; the queue lets stopped, finished and failed tasks leave, and takes the
// user's pause and stop. Owned by the gallery store; what a downloader does
// with the task it holds is the store's runner (GXPLDownloader).
//
// Threading: every member may be called from any thread. The queue lock (a
// plain mutex) guards the list and is taken before a task's own lock; it is
// never held while the runner works or while `changed` is called. Each
// downloader is a run-loop thread on the store's clock that sleeps until a
// task becomes ready, then works through the ready tasks one at a time.

#include "gallery/GXPLChannel.h"
#include "gallery/GXPLQueueItem.h"
#include "pictrove/GXAlbum.h"
#include "platform/Clock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace pw {
class RunLoopThread;
}

class GXPLDownloadQueue {
public:
    using Queue = std::vector<GXPLQueueItem::Ptr>;
    using Lease = GXPLQueueItem::Lease;
    using BatchEnd = GXPLQueueItem::BatchEnd;
    // Works on a task until its lease has ended (or the queue stops).
    using Runner = std::function<void(Lease& lease)>;

    // `changed` is called, with no lock held, when a task was made or left
    // the queue, or was paused by its downloader (the store posts
    // "DownloadInfoModified").
    GXPLDownloadQueue(std::shared_ptr<pw::Clock> clock, std::function<void()> changed);
    // Stops the downloaders; a task in hand ends after its current batch.
    ~GXPLDownloadQueue();
    GXPLDownloadQueue(const GXPLDownloadQueue&) = delete;
    GXPLDownloadQueue& operator=(const GXPLDownloadQueue&) = delete;

    // Starts `count` downloader threads that work with `run`.
    void startDownloaders(int count, Runner run);
    // Stops and joins them; the runner sees isStopping() between batches.
    void stopDownloaders();
    bool isStopping() const { return m_stopping.load(); }

    // The user's side.

    // The channel's task, made (and "changed") when there is none.
    GXPLQueueItem::Ptr findOrMake(const GXPLChannel::Ptr& channel);
    // Hands a request's albums to the channel's task (made again when it left
    // the queue meanwhile) and wakes a downloader when the task is ready.
    void request(const GXPLChannel::Ptr& channel, const std::vector<GXAlbum::Ptr>& albums);
    // The pause button (toggles) and the stop button of the channel's task.
    void togglePause(const GXPLChannel::Ptr& channel);
    void stop(const GXPLChannel::Ptr& channel);
    GXPLQueueItem::Ptr taskFor(const GXPLChannel::Ptr& channel) const;
    int count() const;
    Queue tasks() const;

    // The downloader's side.

    // The first ready task in queue order, with its lease; empty when none is ready.
    Lease take();
    // After taking the task and after every batch; a stopped task has left.
    BatchEnd finishBatch(Lease& lease);
    // Nothing is left to do: true when the task has left the queue.
    bool finish(Lease& lease);
    // The runner failed: the task leaves the queue.
    void abandon(Lease& lease);

private:
    struct Downloader;
    GXPLQueueItem::Ptr findLocked(const GXPLChannel::Ptr& channel) const;
    bool removeLocked(const GXPLQueueItem::Ptr& task);
    void wake();
    void drain(Downloader& downloader);

    const std::shared_ptr<pw::Clock> m_clock;
    const std::function<void()> m_changed;
    mutable std::mutex m_lock;
    Queue m_queue;
    Runner m_run;
    std::vector<std::unique_ptr<Downloader>> m_downloaders;
    std::atomic<bool> m_stopping{false};
};
