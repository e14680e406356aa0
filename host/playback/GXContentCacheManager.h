#pragma once
// GXContentCacheManager: the content cache between the playback engine and the
// sources. A lookup answers at once from the ten most recently used contents or
// queues the request; once a second the dispatcher hands the oldest request to
// the download thread of its source, which fetches it and caches the result.
// Entries are keyed by source and parameter. The process-wide instance belongs to
// the playback engine and runs its dispatcher on the playing thread.
//
// Threading: loadContent/prefetchContent from any thread (the playing thread in
// practice); the dispatcher on the loop given at construction; each fetch on its
// source's download thread. `m_cacheMutex` guards the entries, `m_queueMutex` the
// queue and the thread pool; never both at once, never while a source is asked.

#include "playback/GXContentListItem.h"
#include "pictrove/GXContent.h"
#include "platform/Clock.h"
#include "platform/RunLoopThread.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class GXContentCacheManager {
public:
    static constexpr size_t kCapacity = 10;
    static constexpr int kMaxRetry = 2; // re-queued while retry <= 2: four attempts
    static constexpr double kFetchTimeOut = 60.0;
    static constexpr double kDispatchInterval = 1.0;

    // The engine's cache (GXPlaybackManager::defaultManager().contentCache()).
    static GXContentCacheManager& defaultManager();

    // The dispatcher runs on `dispatcherLoop` (the playing thread), which must
    // outlive the cache; download threads take the same clock.
    explicit GXContentCacheManager(pw::RunLoopThread& dispatcherLoop);
    ~GXContentCacheManager();
    GXContentCacheManager(const GXContentCacheManager&) = delete;
    GXContentCacheManager& operator=(const GXContentCacheManager&) = delete;

    // A hit gives the content and makes it the most recently used; a miss empties
    // the queue, queues this item alone and gives null.
    GXContent::Ptr loadContent(const GXContentListItem::Ptr& item);
    // Queues the item unless that item object is queued already.
    void prefetchContent(const GXContentListItem::Ptr& item);

    // The dispatcher's step (run by the 1-s timer; public for tests).
    void dispatchRequest();

    // For tests and the benchmark.
    size_t cachedCount() const;
    std::vector<GXContentListItem::Ptr> queuedRequests() const;
    QStringList downloadThreadNames() const;
    // Waits until every download thread has run what was handed to it.
    void waitForDownloads();

private:
    struct Entry {
        const GXPictrove* source;
        pw::Value parameter;
        GXContent::Ptr content;
    };
    void fetchImage(const GXContentListItem::Ptr& item);
    bool isCached(const GXPictrove* source, const pw::Value& parameter) const;

    pw::RunLoopThread& m_dispatcherLoop;
    pw::RunLoopThread::TimerId m_dispatcherTimer = 0;

    mutable std::mutex m_cacheMutex;
    std::deque<Entry> m_cachedContents; // least recently used first

    mutable std::mutex m_queueMutex;
    std::deque<GXContentListItem::Ptr> m_prefetchRequests;
    std::map<QString, std::unique_ptr<pw::RunLoopThread>> m_downloadThreadPool; // by pictroveUUID
};
