#pragma once
// GXPLDownloader: what a downloader does with the task it holds. It lists the
// task's newly requested albums with the channel's source, then fetches the
// items of the album in hand a batch at a time (up to itemsInParallel side by
// side), stores each picture as a gallery photo with its file, and asks the
// queue after every batch whether to go on, pause or stop. Owned by the
// gallery store; one serves all of its downloader threads.
//
// Threading: run() is called on the downloader threads, one task each. The
// items of a batch are fetched and stored on helper threads and enter the
// album's index one after another on the downloader's thread, in the album's
// order; the downloader waits for its helpers on the store's clock. Files are
// written only through GXPLGalleryTree::whileListed, so nothing is written
// into a channel or album removed meanwhile. No lock is held while a source
// is asked anything or a picture is encoded.

#include "gallery/GXPLDownloadQueue.h"
#include "gallery/GXPLGalleryTree.h"
#include "gallery/GXPLQueueItem.h"
#include "platform/Clock.h"
#include "services/GXHostServices.h"

#include <functional>
#include <memory>

class GXChannel;
class GXPictrove;

class GXPLDownloader {
public:
    static constexpr double kContentListTimeOut = 180.0;
    static constexpr double kContentTimeOut = 60.0;
    // Slides that a source draws itself are stored at this size.
    static constexpr int kComposedWidth = 800;
    static constexpr int kComposedHeight = 480;

    // `post` announces "PhotoLibraryModified" and "DownloadInfoModified" on
    // the downloader's thread.
    GXPLDownloader(const GXHostServices& services, std::shared_ptr<pw::Clock> clock, GXPLGalleryTree& tree,
                   GXPLDownloadQueue& queue, int itemsInParallel, std::function<void(const char* name)> post);

    // Works on the task until the lease has ended (paused, stopped, finished)
    // or the queue stops.
    void run(GXPLQueueItem::Lease& lease);

private:
    struct Item;
    void listCandidates(const GXPLQueueItem::Ptr& task);
    // The next batch of the album in hand.
    void downloadBatch(const GXPLQueueItem::Ptr& task, GXPLQueueItem::AlbumInfo& info);
    void prepareItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item);
    void commitItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item);
    std::shared_ptr<GXChannel> onlineChannel(const QString& uuid) const;
    std::shared_ptr<GXPictrove> findPictrove(const QString& uuid) const;

    const GXHostServices& m_services;
    const std::shared_ptr<pw::Clock> m_clock;
    GXPLGalleryTree& m_tree;
    GXPLDownloadQueue& m_queue;
    const int m_itemsInParallel;
    const std::function<void(const char*)> m_post;
};
