/*
 * Turns a task's requested albums into gallery photos on disk and in the album index. The main
 * loop first lists requested albums into per-album parameter lists, then takes the album in hand
 * through batches, and reports to the queue after each pass. Within a batch, fetching, encoding
 * and file writing run in parallel and leave a result in each item; the downloader's thread then
 * adds new photos to the index in order. Progress lives in the task and its album info, so a later
 * lease can resume at the next parameter.
 */
#include "gallery/GXPLDownloader.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXUUID.h"
#include "platform/ClockWait.h"
#include "platform/WorkerThread.h"
#include "plugins/GXPictroveManager.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

// The helpers of one batch; shared with them, so that the last one can still
// say it is done after the downloader has moved on.
struct Batch {
    std::mutex lock;
    std::condition_variable done;
    // Counts helpers only, under the lock; the downloader's own item is not included.
    int running = 0;
};

} // namespace

// One content item of a batch: what the source gave and what became of it.
struct GXPLDownloader::Item {
    // Set while preparing and read when committing: Dropped means a stop or removal came in
    // between, EntryOnly a new photo without a picture file, Failed a file that could not be
    // written.
    enum Outcome { Skipped, Dropped, EntryOnly, Written, Failed };
    pw::Value parameter;
    GXContent::Ptr content;
    GXPLPhoto::Ptr photo;
    bool isNew = false;
    Outcome outcome = Skipped;
};

// At least one item is handled per batch: with 0 a batch would be empty, the next parameter would
// never advance and the main loop would spin on the same album.
GXPLDownloader::GXPLDownloader(const GXHostServices& services, std::shared_ptr<pw::Clock> clock,
                               GXPLGalleryTree& tree, GXPLDownloadQueue& queue, int itemsInParallel,
                               std::function<void(const char*)> post)
    : m_services(services)
    , m_clock(clock ? std::move(clock) : pw::Clock::system())
    , m_tree(tree)
    , m_queue(queue)
    , m_itemsInParallel(std::max(1, itemsInParallel))
    , m_post(std::move(post))
{
}

std::shared_ptr<GXChannel> GXPLDownloader::onlineChannel(const QString& uuid) const
{
    return uuid.isEmpty() || !m_services.channels ? nullptr : m_services.channels->findChannelByChannelUUID(uuid);
}

std::shared_ptr<GXPictrove> GXPLDownloader::findPictrove(const QString& uuid) const
{
    return m_services.plugins ? m_services.plugins->findPictroveByUUID(uuid) : nullptr;
}

void GXPLDownloader::run(GXPLQueueItem::Lease& lease)
{
    using BatchEnd = GXPLQueueItem::BatchEnd;
    const GXPLQueueItem::Ptr task = lease.task();
    // Taken → downloading, unless a stop came first.
    BatchEnd end = m_queue.finishBatch(lease);
    while (end == BatchEnd::Continue) {
        // Leaves without calling finish(), so a task cut short by the shutdown is not reported as
        // done.
        if (m_queue.isStopping())
            return;
        // Requested albums are listed before the next batch, even in the middle of an album, so
        // the task's totals include them early.
        if (task->hasCandidates()) {
            listCandidates(task);
        } else {
            if (!task->albumInfo()) {
                GXPLQueueItem::AlbumInfoPtr next = task->takeFirstAlbumInfo();
                if (!next) {
                    // The queue refuses to finish when new albums arrived after the check above;
                    // the loop then goes round again and lists them.
                    if (m_queue.finish(lease))
                        return;
                    continue; // albums were requested meanwhile
                }
                task->setAlbumInfo(std::move(next));
            }
            const GXPLQueueItem::AlbumInfoPtr info = task->albumInfo();
            downloadBatch(task, *info);
            // An album without parameters also ends here (0 >= 0), after a batch that did nothing.
            if (info->nextParameter >= info->parameters.size())
                task->setAlbumInfo(nullptr);
        }
        end = m_queue.finishBatch(lease);
    }
}

void GXPLDownloader::listCandidates(const GXPLQueueItem::Ptr& task)
{
    const GXPLChannel::Ptr channel = task->plChannel();
    const std::shared_ptr<GXChannel> online = onlineChannel(channel->uuid());
    // Looked up again at each listing; the items of later batches read the source from the task.
    task->setPictrove(online ? findPictrove(online->pictroveUUID()) : nullptr);
    const std::shared_ptr<GXPictrove> source = task->pictrove();

    for (const GXAlbum::Ptr& album : task->takeCandidateAlbums()) {
        if (album->albumID() == QLatin1String(GXChannel::kLoadingAlbumID))
            continue;
        GXPLAlbum::Ptr plAlbum = GXPLAlbum::album();
        plAlbum->setTitle(album->title());
        plAlbum->setDescription(album->description());
        plAlbum->setUuid(stringWithNewUUID());
        plAlbum->setAlbumID(album->albumID());
        // A download again fills the album already held with that albumID.
        if (!m_tree.whileListed(channel, nullptr, [&] { plAlbum = channel->addAlbum(plAlbum); }))
            return;
        // This album is already waiting or in hand in the task; a second entry would fetch its
        // items twice.
        if (task->hasAlbumInfoForAlbum(plAlbum))
            continue;
        pw::Array parameters;
        if (source && online) {
            // A source that throws leaves the parameter list empty: the album still gets its
            // entry, with a total of 0, and the other albums go on.
            try {
                parameters = source->retrieveContentParameterList(online->channelInfo(), album, kContentListTimeOut);
            } catch (const std::exception& e) {
                GXLOG("content list of %@ failed: %@", album->title(), e);
            } catch (...) {
                GXLOG("content list of %@ failed", album->title());
            }
        }
        auto info = std::make_shared<GXPLQueueItem::AlbumInfo>();
        info->plAlbum = plAlbum;
        // Counted before the move below takes the list away.
        info->totalPhotos = int(parameters.size());
        info->parameters = std::move(parameters);
        task->addTotalPhotos(info->totalPhotos);
        task->appendAlbumInfo(std::move(info));
    }
    m_post(GXPhotoLibraryManager::kPhotoLibraryModified);
}

void GXPLDownloader::downloadBatch(const GXPLQueueItem::Ptr& task, GXPLQueueItem::AlbumInfo& info)
{
    if (task->stopRequested() || m_queue.isStopping() || info.nextParameter >= info.parameters.size())
        return;
    const GXPLAlbum::Ptr album = info.plAlbum;
    // With 10 parameters and 4 items in parallel the batches hold 4, 4 and 2 items.
    const size_t count = std::min(size_t(m_itemsInParallel), info.parameters.size() - info.nextParameter);
    // Sized once and not grown afterwards, because the helpers keep pointers to its elements.
    std::vector<Item> items(count);
    for (size_t i = 0; i < count; ++i)
        items[i].parameter = info.parameters[info.nextParameter + i];

    // Items of a batch are fetched and stored side by side; they enter the
    // index one after another, in the album's order.
    const auto batch = std::make_shared<Batch>();
    // Set before the first helper starts, so that a quick helper counts down from the full number.
    // A batch of 4 starts at 3, as this thread prepares item 0 itself.
    batch->running = int(count) - 1;
    for (size_t i = 1; i < count; ++i) {
        Item* item = &items[i];
        pw::WorkerThread::start(QStringLiteral("gallery item"), m_clock, [this, task, album, item, batch] {
            prepareItem(task, album, *item);
            {
                std::lock_guard lock(batch->lock);
                --batch->running;
            }
            batch->done.notify_all();
        });
    }
    prepareItem(task, album, items[0]);
    {
        std::unique_lock lock(batch->lock);
        // The items are locals that the helpers write to, so this wait must come before they are
        // read or go out of scope. For a batch of one the condition already holds.
        pw::waitOnClock(*m_clock, batch->done, lock, [&] { return batch->running == 0; });
    }

    if (task->stopRequested()) {
        // Answers that came after the stop are dropped with their files
        // (unless the whole folder went with a removal meanwhile).
        m_tree.whileListed(task->plChannel(), album, [&] {
            for (Item& item : items)
                if (item.isNew && item.outcome == Item::Written)
                    QFile::remove(item.photo->path());
        });
        // The position and the counters are not advanced, as nothing of this batch entered the
        // index.
        return;
    }
    for (Item& item : items) {
        // Each item counts as handled whatever its outcome, so a skipped or failed one moves the
        // progress on and is not tried again in this pass over the album.
        commitItem(task, album, item);
        ++info.nextParameter;
        info.receivedPhotos.fetch_add(1);
        task->addPhotoCount(1);
        m_post(GXPhotoLibraryManager::kDownloadInfoModified);
    }
}

// Runs for several items at once and writes only to its own item, never to the album's list;
// commitItem does that later.
void GXPLDownloader::prepareItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item)
{
    const std::shared_ptr<GXPictrove> source = task->pictrove();
    if (!source)
        return;
    try {
        item.content = source->retrieveContent(item.parameter, kContentTimeOut);
    } catch (const std::exception& e) {
        GXLOG("content of %@ failed: %@", album->title(), e);
        return;
    } catch (...) {
        GXLOG("content of %@ failed", album->title());
        return;
    }
    // The fetch may have taken long, so a stop is looked for before any encoding or writing.
    if (task->stopRequested()) {
        item.outcome = Item::Dropped;
        return;
    }
    const GXContent::Ptr content = item.content;
    if (!content || content->isCopyrighted())
        return;

    const GXPLChannel::Ptr channel = task->plChannel();
    // Looked up under the tree's lock but used after its release, which is why the listing is
    // checked again before the write.
    GXPLPhoto::Ptr existing;
    bool held = false;
    if (!m_tree.whileListed(channel, album, [&] {
            existing = album->findPhotoByPhotoID(content->uniqueID());
            // A photo whose file is missing is not held: its picture is fetched again.
            held = existing && existing->hasFile();
        })) {
        item.outcome = Item::Dropped;
        return;
    }
    if (held)
        return;

    // Stays empty when there is no picture to store, for instance when the source wants its own
    // layout but cannot compose a slide.
    std::optional<QByteArray> jpeg;
    const std::shared_ptr<GXChannel> online = onlineChannel(channel->uuid());
    if (online && source->supportsShouldUseCustomLayout() && source->shouldUseCustomLayout(online->channelInfo())) {
        if (source->supportsComposedContent()) {
            const QImage slide = source->composedContent(content, QSizeF(kComposedWidth, kComposedHeight));
            if (!slide.isNull())
                jpeg = GXPLPhoto::jpegDataFromImage(slide);
        }
    } else {
        jpeg = GXPLPhoto::jpegDataFromContent(content);
    }

    // A photo that only lost its file is reused: its entry stays where it is and just the file is
    // written again.
    item.photo = existing;
    if (!item.photo) {
        item.photo = GXPLPhoto::photo();
        item.photo->setTitle(content->title());
        item.photo->setDescription(content->description());
        item.photo->setPid(content->uniqueID());
        item.isNew = true;
    }
    if (!jpeg) {
        // A new photo without a picture still gets an index entry; an existing one has nothing to
        // change.
        item.outcome = item.isNew ? Item::EntryOnly : Item::Skipped;
        return;
    }
    if (!m_tree.whileListed(channel, album, [&] {
            if (item.isNew)
                item.photo->setAlbum(album); // names the file; it joins the list once written
            item.outcome = item.photo->writeImageData(*jpeg) ? Item::Written : Item::Failed;
            // Undoes the assignment above, so a photo without a file does not point to an album
            // that does not list it.
            if (item.outcome == Item::Failed && item.isNew)
                item.photo->setAlbum(nullptr);
        })) {
        item.outcome = Item::Dropped;
    }
}

void GXPLDownloader::commitItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item)
{
    // Existing photos are in the list already, and a dropped or failed new one must not enter it.
    if (!item.isNew || (item.outcome != Item::Written && item.outcome != Item::EntryOnly))
        return;
    m_tree.whileListed(task->plChannel(), album, [&] {
        // Two items with the same ID can both be new, since neither was in the index while they
        // were prepared; addPhoto then hands back the photo already held instead of the second
        // one.
        const GXPLPhoto::Ptr added = album->addPhoto(item.photo);
        if (added != item.photo && item.outcome == Item::Written) {
            // The same picture twice in one batch: the first one is kept.
            QFile::remove(item.photo->path());
            item.photo->setAlbum(nullptr);
        }
    });
}
