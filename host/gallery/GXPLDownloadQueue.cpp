/*
 * Hands gallery download tasks to a set of downloader threads. Requests add albums to a channel's
 * task and wake the threads; each thread then takes leases on tasks and passes them to the runner
 * until none is ready. The runner reports back through finishBatch(), finish() or abandon(), which
 * decide whether the task leaves the queue. m_lock covers the queue and those decisions, while the
 * change callback and the runner are called without it.
 */
#include "gallery/GXPLDownloadQueue.h"

#include "gxaddon/GXLog.h"
#include "platform/RunLoopThread.h"

#include <algorithm>

// Each one is held by pointer, so its address stays the same while the vector grows; wake() hands
// that address to the posted call.
struct GXPLDownloadQueue::Downloader {
    std::unique_ptr<pw::RunLoopThread> loop;
    // A look at the queue is posted and has not begun yet.
    std::atomic<bool> posted{false};
};

// A null clock means the system clock. The callback is called without a check, so it must not be
// empty.
GXPLDownloadQueue::GXPLDownloadQueue(std::shared_ptr<pw::Clock> clock, std::function<void()> changed)
    : m_clock(clock ? std::move(clock) : pw::Clock::system()), m_changed(std::move(changed))
{
}

GXPLDownloadQueue::~GXPLDownloadQueue()
{
    // Posted looks reach the queue and its downloaders through raw pointers, so the loops are
    // stopped before those members are destroyed.
    stopDownloaders();
}

void GXPLDownloadQueue::startDownloaders(int count, Runner run)
{
    // Set before the first look is posted, since drain() calls it from the downloader threads.
    m_run = std::move(run);
    for (int i = 0; i < count; ++i) {
        auto downloader = std::make_unique<Downloader>();
        downloader->loop = std::make_unique<pw::RunLoopThread>(QStringLiteral("gallery download"), m_clock);
        downloader->loop->start();
        m_downloaders.push_back(std::move(downloader));
    }
    wake(); // tasks may be ready already
}

void GXPLDownloadQueue::stopDownloaders()
{
    // Set before the loops are stopped, so a downloader coming back from its runner takes no
    // further task. Tasks still queued stay there.
    m_stopping.store(true);
    for (const std::unique_ptr<Downloader>& downloader : m_downloaders)
        downloader->loop->stop();
}

// --- the user's side --------------------------------------------------------

GXPLQueueItem::Ptr GXPLDownloadQueue::findLocked(const GXPLChannel::Ptr& channel) const
{
    // Channels are compared by pointer, not by uuid. The caller holds m_lock.
    for (const GXPLQueueItem::Ptr& task : m_queue)
        if (task->plChannel() == channel)
            return task;
    return nullptr;
}

bool GXPLDownloadQueue::removeLocked(const GXPLQueueItem::Ptr& task)
{
    auto it = std::find(m_queue.begin(), m_queue.end(), task);
    // A task already gone is no error.
    if (it == m_queue.end())
        return false;
    m_queue.erase(it);
    return true;
}

GXPLQueueItem::Ptr GXPLDownloadQueue::findOrMake(const GXPLChannel::Ptr& channel)
{
    GXPLQueueItem::Ptr task;
    {
        std::lock_guard lock(m_lock);
        task = findLocked(channel);
        if (task)
            return task;
        // Made under the same lock as the search, so a channel gets one task even when two threads
        // ask at once. The new task has been given no albums here, hence no wake().
        task = GXPLQueueItem::itemWithPLChannel(channel);
        m_queue.push_back(task);
    }
    // Called after m_lock is released, so that the callback may ask the queue for count() or
    // tasks(), which lock it again.
    m_changed();
    return task;
}

void GXPLDownloadQueue::request(const GXPLChannel::Ptr& channel, const std::vector<GXAlbum::Ptr>& albums)
{
    bool made = false;
    bool ready = false;
    {
        // Under the queue lock the task cannot finish between finding it and
        // handing it the albums, so they are never lost with a leaving task.
        std::lock_guard lock(m_lock);
        GXPLQueueItem::Ptr task = findLocked(channel);
        if (!task) {
            task = GXPLQueueItem::itemWithPLChannel(channel);
            m_queue.push_back(task);
            made = true;
        }
        ready = task->request(albums);
    }
    // Both calls wait until the lock is released: a woken downloader needs it at once for take().
    if (ready)
        wake();
    if (made)
        m_changed();
}

void GXPLDownloadQueue::togglePause(const GXPLChannel::Ptr& channel)
{
    const GXPLQueueItem::Ptr task = taskFor(channel);
    if (task && task->togglePause())
        wake();
}

void GXPLDownloadQueue::stop(const GXPLChannel::Ptr& channel)
{
    std::lock_guard lock(m_lock);
    const GXPLQueueItem::Ptr task = findLocked(channel);
    // When the task answers false it stays queued, and its downloader removes it later through
    // finishBatch(), which then reports Stopped.
    if (task && task->stop())
        removeLocked(task);
}

GXPLQueueItem::Ptr GXPLDownloadQueue::taskFor(const GXPLChannel::Ptr& channel) const
{
    std::lock_guard lock(m_lock);
    return findLocked(channel);
}

int GXPLDownloadQueue::count() const
{
    std::lock_guard lock(m_lock);
    return int(m_queue.size());
}

GXPLDownloadQueue::Queue GXPLDownloadQueue::tasks() const
{
    std::lock_guard lock(m_lock);
    return m_queue;
}

// --- the downloader's side --------------------------------------------------

GXPLDownloadQueue::Lease GXPLDownloadQueue::take()
{
    std::lock_guard lock(m_lock);
    // Tasks are offered in the order they were added, and the first to grant a lease wins. Tasks
    // that decline are passed over, so they do not hold up those behind them.
    for (const GXPLQueueItem::Ptr& task : m_queue)
        if (Lease lease = task->take())
            return lease;
    return {};
}

GXPLDownloadQueue::BatchEnd GXPLDownloadQueue::finishBatch(Lease& lease)
{
    // Kept in a pointer of its own, because the task is still needed for removal after the lease
    // has been passed to it.
    const GXPLQueueItem::Ptr task = lease.task();
    if (!task)
        return BatchEnd::Stopped;
    BatchEnd end;
    {
        std::lock_guard lock(m_lock);
        end = task->finishBatch(lease);
        if (end == BatchEnd::Stopped)
            removeLocked(task);
    }
    // Continue leaves the queue as it was, so the callback is spared after ordinary batches.
    if (end != BatchEnd::Continue)
        m_changed();
    return end;
}

bool GXPLDownloadQueue::finish(Lease& lease)
{
    const GXPLQueueItem::Ptr task = lease.task();
    if (!task)
        return true;
    {
        std::lock_guard lock(m_lock);
        // Asking the task and removing it form one step under m_lock. A request() therefore
        // reaches the task before it is asked, or finds none and makes a new one. On false the
        // task stays queued and no change is reported.
        if (!task->finish(lease))
            return false;
        removeLocked(task);
    }
    m_changed();
    return true;
}

void GXPLDownloadQueue::abandon(Lease& lease)
{
    const GXPLQueueItem::Ptr task = lease.task();
    if (!task)
        return;
    {
        std::lock_guard lock(m_lock);
        task->abandon(lease);
        // Removed whatever state it is in, unlike in finish(), so a failing download is not taken
        // again and again.
        removeLocked(task);
    }
    m_changed();
}

void GXPLDownloadQueue::wake()
{
    for (const std::unique_ptr<Downloader>& downloader : m_downloaders) {
        Downloader* d = downloader.get();
        // The exchange lets one look wait per downloader: of two quick wakes the first finds false
        // and posts, the second finds true and posts nothing. Every downloader is woken, and those
        // that find no task simply return.
        if (!d->posted.exchange(true))
            d->loop->perform([this, d] { drain(*d); });
    }
}

void GXPLDownloadQueue::drain(Downloader& downloader)
{
    // Cleared first: a task that becomes ready after the last take() below
    // posts another look.
    downloader.posted.store(false);
    // One look runs tasks until none is ready, so three waiting tasks need no three wakes.
    while (!m_stopping.load()) {
        Lease lease = take();
        if (!lease)
            return;
        // Copied now, because the messages below need it when the lease may no longer lead to a
        // task.
        const QString title = lease.task()->plChannel()->title();
        try {
            m_run(lease);
        } catch (const std::exception& e) {
            // Exceptions end here, so one failed download neither ends the thread nor leaves its
            // task held. If the runner had already let the lease go, abandon() finds no task and
            // does nothing.
            GXLOG("gallery download of %@ failed: %@", title, e);
            abandon(lease);
        } catch (...) {
            GXLOG("gallery download of %@ failed", title);
            abandon(lease);
        }
        if (lease && !m_stopping.load()) {
            // A runner returns with the lease only when the queue stops; a task
            // held by nobody would never move again.
            GXLOG("gallery download of %@ ended without letting the task go", title);
            abandon(lease);
        }
    }
}
