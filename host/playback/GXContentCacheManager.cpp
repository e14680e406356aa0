/*
 * Passes each request from the asking thread through a queue to a download thread and back into a
 * small list. loadContent does not fetch: on a miss it only queues the item, and the caller has to
 * ask again later. The timer's dispatchRequest takes one item per tick and posts it to the thread
 * kept for the source's UUID, where fetchImage stores the content or queues the item again. A slow
 * source therefore holds up neither the caller nor the dispatcher.
 */
#include "playback/GXContentCacheManager.h"

#include "playback/GXPlaybackManager.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXPictrove.h"

#include <algorithm>
#include <exception>

GXContentCacheManager& GXContentCacheManager::defaultManager()
{
    return GXPlaybackManager::defaultManager().contentCache();
}

GXContentCacheManager::GXContentCacheManager(pw::RunLoopThread& dispatcherLoop)
    : m_dispatcherLoop(dispatcherLoop)
{
    // Bound to the given loop (the playing thread), whichever thread makes the cache.
    m_dispatcherTimer = m_dispatcherLoop.scheduleTimer(pw::seconds(kDispatchInterval), true,
                                                       [this] { dispatchRequest(); });
}

GXContentCacheManager::~GXContentCacheManager()
{
    // Cancelled on its own loop while that runs, so no dispatch is under way afterwards.
    if (m_dispatcherLoop.isRunning() && !m_dispatcherLoop.isCurrent())
        m_dispatcherLoop.performAndWait([this] { m_dispatcherLoop.cancelTimer(m_dispatcherTimer); });
    else
        m_dispatcherLoop.cancelTimer(m_dispatcherTimer);
    // The pool is emptied under the lock but stopped after it: a fetch that fails during shutdown
    // calls prefetchContent, which needs m_queueMutex, and a stop that waited for it with the lock
    // held would never end.
    std::map<QString, std::unique_ptr<pw::RunLoopThread>> threads;
    {
        std::lock_guard lock(m_queueMutex);
        threads.swap(m_downloadThreadPool);
    }
    for (auto& [uuid, thread] : threads)
        thread->stop();
}

bool GXContentCacheManager::isCached(const GXPictrove* source, const pw::Value& parameter) const
{
    std::lock_guard lock(m_cacheMutex);
    return std::any_of(m_cachedContents.begin(), m_cachedContents.end(),
                       [&](const Entry& e) { return e.source == source && e.parameter == parameter; });
}

GXContent::Ptr GXContentCacheManager::loadContent(const GXContentListItem::Ptr& item)
{
    if (!item)
        return nullptr;
    const auto source = item->pictrove();
    const pw::Value parameter = item->contentParameter();
    {
        std::lock_guard lock(m_cacheMutex);
        auto it = std::find_if(m_cachedContents.begin(), m_cachedContents.end(), [&](const Entry& e) {
            return e.source == source.get() && e.parameter == parameter;
        });
        if (it != m_cachedContents.end()) {
            // A hit moves to the back, because eviction takes the front. The entry is moved out
            // before the erase, which destroys the element that `it` points to.
            Entry entry = std::move(*it);
            m_cachedContents.erase(it);
            m_cachedContents.push_back(std::move(entry));
            return m_cachedContents.back().content;
        }
    }
    // The slide the engine waits for goes before every prefetch.
    std::deque<GXContentListItem::Ptr> dropped; // released outside the lock
    std::lock_guard lock(m_queueMutex);
    dropped.swap(m_prefetchRequests);
    m_prefetchRequests.push_back(item);
    return nullptr;
}

void GXContentCacheManager::prefetchContent(const GXContentListItem::Ptr& item)
{
    if (!item)
        return;
    std::lock_guard lock(m_queueMutex);
    // Compares item objects, not source and parameter: two equal items can both be queued, and
    // fetchImage skips the later one if the first has been cached by then.
    if (std::find(m_prefetchRequests.begin(), m_prefetchRequests.end(), item) == m_prefetchRequests.end())
        m_prefetchRequests.push_back(item);
}

void GXContentCacheManager::dispatchRequest()
{
    std::lock_guard lock(m_queueMutex);
    if (m_prefetchRequests.empty())
        return;
    GXContentListItem::Ptr item = m_prefetchRequests.front();
    m_prefetchRequests.pop_front();
    const auto source = item->pictrove();
    if (!source) {
        GXLOG("No source for a queued content request, dropped.\n");
        return;
    }
    try {
        const QString uuid = source->pictroveUUID();
        // A new UUID gets an empty slot here, filled just below. Sources with the same UUID share
        // one thread, so their fetches run one after the other.
        auto& thread = m_downloadThreadPool[uuid];
        if (!thread) {
            thread = std::make_unique<pw::RunLoopThread>(source->pictroveName(), m_dispatcherLoop.sharedClock());
            thread->start();
            GXLOG("Thread name %@\n", thread->name());
        }
        thread->perform([this, item] { fetchImage(item); });
    } catch (const std::exception& e) {
        GXLOG("%@\n", e);
    } catch (...) {
        GXLOG("%@\n", "unknown exception while dispatching a content request");
    }
}

void GXContentCacheManager::fetchImage(const GXContentListItem::Ptr& item)
{
    // The source is outside code: nothing it throws may end the download thread.
    try {
        const auto source = item->pictrove();
        const pw::Value parameter = item->contentParameter();
        if (!source || isCached(source.get(), parameter))
            return;
        GXContent::Ptr content = source->retrieveContent(parameter, kFetchTimeOut);
        if (content) {
            // Declared before the lock so that it is destroyed after it: the evicted entry is
            // released with m_cacheMutex already free.
            Entry dropped;
            std::lock_guard lock(m_cacheMutex);
            // Looked up again because the lock was free during the fetch, and an equal entry may
            // have been stored meanwhile.
            const bool present = std::any_of(m_cachedContents.begin(), m_cachedContents.end(), [&](const Entry& e) {
                return e.source == source.get() && e.parameter == parameter;
            });
            if (!present) {
                m_cachedContents.push_back(Entry{source.get(), parameter, std::move(content)});
                if (m_cachedContents.size() > kCapacity) {
                    dropped = std::move(m_cachedContents.front());
                    m_cachedContents.pop_front();
                }
            }
            return;
        }
        GXLOG("Can not fetch content, retry.\n");
        // Failures at counts 0, 1 and 2 queue the item again with 1, 2 and 3; the fourth finds 3
        // and gives up. The count is not reset here, so a later loadContent of the same item gets
        // one attempt. An exception skips this step and queues nothing.
        if (item->retry() <= kMaxRetry) {
            item->setRetry(item->retry() + 1);
            prefetchContent(item);
        }
    } catch (const std::exception& e) {
        GXLOG("%@\n", e);
    } catch (...) {
        GXLOG("%@\n", "unknown exception from a source");
    }
}

size_t GXContentCacheManager::cachedCount() const
{
    std::lock_guard lock(m_cacheMutex);
    return m_cachedContents.size();
}

std::vector<GXContentListItem::Ptr> GXContentCacheManager::queuedRequests() const
{
    std::lock_guard lock(m_queueMutex);
    return {m_prefetchRequests.begin(), m_prefetchRequests.end()};
}

QStringList GXContentCacheManager::downloadThreadNames() const
{
    std::lock_guard lock(m_queueMutex);
    QStringList names;
    for (const auto& [uuid, thread] : m_downloadThreadPool)
        names << thread->name();
    return names;
}

void GXContentCacheManager::waitForDownloads()
{
    std::vector<pw::RunLoopThread*> threads;
    {
        std::lock_guard lock(m_queueMutex);
        for (const auto& [uuid, thread] : m_downloadThreadPool)
            threads.push_back(thread.get());
    }
    // Waits without m_queueMutex, which a failing fetch needs to queue its item again. The empty
    // task runs after those posted before it.
    for (auto* thread : threads)
        thread->performAndWait([] {});
}
