/*
 * Turns download and update requests for online channels into queue tasks, and passes gallery
 * list, queue and playback calls on to the parts that do the work. Requests go to a single
 * preparing thread, where handleRequest() finds or makes the gallery channel, loads the source's
 * albums and gives them to the queue; the downloader threads then run the downloader on the tasks.
 * The moving flag is tested when a request comes in and again in handleRequest(), so a request
 * already on its way is refused too. create() sets the tree's owner and registers the serial
 * before it starts the threads.
 */
#include "gallery/GXPhotoLibraryManager.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "gxaddon/GXLog.h"
#include "platform/ClockWait.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopThread.h"
#include "plugins/GXPictroveManager.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// The sender of the default-location setting: the class, not an instance.
const char kClassIdentity = 0;

// Built on first use, so the lock is ready even for a store made while other files' statics are
// still being initialised.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

// Weak pointers, so being listed here does not keep a store alive. Hold registryLock() for as long
// as the map or an iterator into it is in use.
std::map<int64_t, std::weak_ptr<GXPhotoLibraryManager>>& registry()
{
    static std::map<int64_t, std::weak_ptr<GXPhotoLibraryManager>> libraries;
    return libraries;
}

// The first store gets 1, the next 2. Numbers are not handed out again, so a serial kept from a
// destroyed store cannot lead to a newer one.
std::atomic<int64_t> g_nextSerial{1};

} // namespace

// --- creation ---------------------------------------------------------------

GXPhotoLibraryManager& GXPhotoLibraryManager::defaultManager()
{
    return gxProcessMember(GXHostServices::process().gallery, "GXPhotoLibraryManager");
}

std::shared_ptr<GXPhotoLibraryManager> GXPhotoLibraryManager::create(const GXHostServices& services)
{
    return create(services, Options{});
}

std::shared_ptr<GXPhotoLibraryManager> GXPhotoLibraryManager::create(const GXHostServices& services, Options options)
{
    // make_shared needs a public constructor, so the constructor asks for a Key, a type whose name
    // only the class itself can use.
    auto library = std::make_shared<GXPhotoLibraryManager>(services, options, Key{});
    // Done here and not in the constructor, because no shared_ptr to the store exists until
    // make_shared returns.
    library->m_tree.setOwner(library);
    {
        std::lock_guard lock(registryLock());
        registry()[library->serial()] = library;
    }
    // Last, so that no downloader runs before the tree knows its owner and the serial can be
    // looked up.
    library->startThreads();
    return library;
}

std::shared_ptr<GXPhotoLibraryManager> GXPhotoLibraryManager::libraryWithSerial(int64_t serial)
{
    std::lock_guard lock(registryLock());
    auto it = registry().find(serial);
    // lock() also gives nullptr for a store whose last reference is gone but whose destructor has
    // not yet erased the entry.
    return it == registry().end() ? nullptr : it->second.lock();
}

// The services are kept by reference and must outlive the store; the configuration store must be
// there, while a missing clock is replaced by the system clock. Members are built in the order the
// header declares them, so m_services, m_clock, m_tree and m_queue have to stay ahead of the
// members that are built from them.
GXPhotoLibraryManager::GXPhotoLibraryManager(const GXHostServices& services, Options options, Key)
    : m_services(services)
    , m_options(options)
    , m_clock(services.clock ? services.clock : pw::Clock::system())
    , m_serial(g_nextSerial.fetch_add(1))
    , m_tree(*services.configuration, [this](const char* name) { post(name); })
    , m_queue(m_clock, [this] { post(kDownloadInfoModified); })
    , m_downloader(services, m_clock, m_tree, m_queue, options.itemsInParallel, [this](const char* name) { post(name); })
    , m_player(services)
{
    m_tree.prepareDefaultLocation(&kClassIdentity);
}

GXPhotoLibraryManager::~GXPhotoLibraryManager()
{
    // Both kinds of thread run lambdas that capture this, so they have to end here, before any
    // member is destroyed.
    m_queue.stopDownloaders();
    // Null when startThreads() was not reached, for example because registering the store threw.
    if (m_downloadPreparingThread)
        m_downloadPreparingThread->stop();
    std::lock_guard lock(registryLock());
    registry().erase(m_serial);
}

void GXPhotoLibraryManager::startThreads()
{
    m_downloadPreparingThread = std::make_unique<pw::RunLoopThread>(QStringLiteral("gallery preparing"), m_clock);
    m_downloadPreparingThread->start();
    // All downloader threads share the one m_downloader; only the lease differs from call to call.
    m_queue.startDownloaders(kDownloaderThreads,
                             [this](GXPLQueueItem::Lease& lease) { m_downloader.run(lease); });
}

GXChannelManager& GXPhotoLibraryManager::channelManager() const
{
    return *m_services.channels;
}

void GXPhotoLibraryManager::post(const char* name) const
{
    m_services.notificationCenter->post(QString::fromLatin1(name), this);
}

// An empty UUID is answered without asking the channel manager. For any other the services must
// have a channel manager, whereas findPictroveByUUID() copes with a missing plug-in host.
std::shared_ptr<GXChannel> GXPhotoLibraryManager::onlineChannel(const QString& uuid) const
{
    return uuid.isEmpty() ? nullptr : channelManager().findChannelByChannelUUID(uuid);
}

std::shared_ptr<GXPictrove> GXPhotoLibraryManager::findPictroveByUUID(const QString& uuid) const
{
    return m_services.plugins ? m_services.plugins->findPictroveByUUID(uuid) : nullptr;
}

std::shared_ptr<GXPictrove> GXPhotoLibraryManager::sourceOfOnlineChannel(const QString& uuid) const
{
    const std::shared_ptr<GXChannel> online = onlineChannel(uuid);
    return online ? findPictroveByUUID(online->pictroveUUID()) : nullptr;
}

// --- folder and gallery list ------------------------------------------------

QString GXPhotoLibraryManager::photoLibraryPath() const
{
    return m_tree.photoLibraryPath();
}

void GXPhotoLibraryManager::setPhotoLibraryPath(const QString& path)
{
    m_tree.setPhotoLibraryPath(path, this);
}

GXPhotoLibraryManager::Channels GXPhotoLibraryManager::channels() const
{
    return m_tree.channels();
}

GXPLChannel::Ptr GXPhotoLibraryManager::findChannelByUUID(const QString& uuid) const
{
    return m_tree.findChannelByUUID(uuid);
}

void GXPhotoLibraryManager::addChannel(const GXPLChannel::Ptr& channel)
{
    m_tree.addChannel(channel);
}

bool GXPhotoLibraryManager::saveChannels() const
{
    return m_tree.saveChannels();
}

void GXPhotoLibraryManager::loadChannels()
{
    m_tree.loadChannels();
}

void GXPhotoLibraryManager::removeChannel(const GXPLChannel::Ptr& channel)
{
    if (!channel)
        return;
    // Stopped first: a waiting task leaves the queue at once, so no downloader can pick it up
    // after the folder is gone.
    stopQueueItemDownload(channel);
    m_tree.removeChannel(channel);
}

void GXPhotoLibraryManager::removeAlbum(const GXPLAlbum::Ptr& album)
{
    m_tree.removeAlbum(album);
}

void GXPhotoLibraryManager::removePhoto(const GXPLPhoto::Ptr& photo)
{
    m_tree.removePhoto(photo);
}

void GXPhotoLibraryManager::photoLibraryInfoChanged()
{
    post(kPhotoLibraryModified);
}

void GXPhotoLibraryManager::downloadInfoChanged()
{
    post(kDownloadInfoModified);
}

// --- requests ---------------------------------------------------------------

void GXPhotoLibraryManager::downloadItems(DownloadRequest request)
{
    if (isMoving()) {
        GXLOG("the gallery folder is being moved; download request refused");
        return;
    }
    // On any other thread the call hands itself over and returns; the second pass, on the
    // preparing thread, goes on below. The lambda is mutable so that it can move the request on
    // instead of copying the map.
    if (!m_downloadPreparingThread->isCurrent()) {
        m_downloadPreparingThread->perform([this, request = std::move(request)]() mutable {
            downloadItems(std::move(request));
        });
        return;
    }
    // The map is sorted, so channels are handled in order of UUID, not in the order they were
    // asked for.
    for (const auto& [channelUUID, wanted] : request)
        handleRequest(channelUUID, wanted);
    post(kDownloadInfoModified);
}

// Runs on the preparing thread alone, so two requests for the same new channel cannot both miss it
// in the gallery and add it twice.
void GXPhotoLibraryManager::handleRequest(const QString& channelUUID, const std::vector<AlbumRequest>& wanted)
{
    if (isMoving()) {
        GXLOG("the gallery folder is being moved; download of %@ refused", channelUUID);
        return;
    }
    const std::shared_ptr<GXChannel> online = onlineChannel(channelUUID);
    if (!online) {
        GXLOG("no channel %@ to download", channelUUID);
        return;
    }
    GXPLChannel::Ptr gallery = findChannelByUUID(channelUUID);
    if (!gallery) {
        gallery = GXPLChannel::channel();
        // The gallery channel takes the online channel's UUID. That shared UUID is the link by
        // which later updates find the online channel again.
        gallery->setUuid(online->uuid());
        gallery->setTitle(online->title());
        gallery->setChecked(true);
        gallery->setDescription(online->channelDescription());
        addChannel(gallery);
        // Saving also makes the gallery folder, which must exist before a
        // downloader makes the channel's folder inside it.
        saveChannels();
    }

    // The task shows in the queue while the channel's albums load.
    m_queue.findOrMake(gallery);

    // Blocks the preparing thread, so later requests wait their turn while their callers have long
    // returned.
    online->loadAlbumsAndWaitUntilDone(true);
    std::vector<GXAlbum::Ptr> albums;
    if (wanted.empty()) {
        albums = online->albums();
    } else {
        // Null albums and unknown IDs are dropped. If nothing is left, the list stays empty here;
        // it does not turn into "all albums" as an empty request does.
        for (const AlbumRequest& request : wanted) {
            if (const GXAlbum::Ptr* album = std::get_if<GXAlbum::Ptr>(&request)) {
                if (*album)
                    albums.push_back(*album);
            } else if (GXAlbum::Ptr found = online->findAlbumByAlbumID(std::get<QString>(request))) {
                albums.push_back(std::move(found));
            }
        }
    }
    // The placeholder shown while albums load stands for no album of the source.
    albums.erase(std::remove_if(albums.begin(), albums.end(),
                                [](const GXAlbum::Ptr& a) {
                                    return a->albumID() == QLatin1String(GXChannel::kLoadingAlbumID);
                                }),
                 albums.end());

    m_queue.request(gallery, albums);
    saveChannels();
}

void GXPhotoLibraryManager::updateChannels(const Channels& channels)
{
    if (isMoving()) {
        GXLOG("the gallery folder is being moved; update refused");
        return;
    }
    for (const GXPLChannel::Ptr& channel : channels) {
        if (!channel)
            continue;
        const std::shared_ptr<GXChannel> online = onlineChannel(channel->uuid());
        const std::shared_ptr<GXPictrove> source = online ? findPictroveByUUID(online->pictroveUUID()) : nullptr;
        // The purge runs on the caller's thread, before the update is handed over, so the
        // preparing thread reads the channel's albums after it.
        if (source && source->supportsShouldPurgeOldDataBeforeImport() &&
            source->shouldPurgeOldDataBeforeImport(online->channelInfo()))
            m_tree.purge(channel);
        updateAlbums(std::nullopt, channel);
    }
}

void GXPhotoLibraryManager::updateAllChannels()
{
    updateChannels(channels());
}

void GXPhotoLibraryManager::updateAlbums(std::optional<std::vector<GXPLAlbum::Ptr>> albums,
                                         const GXPLChannel::Ptr& ofChannel)
{
    if (!ofChannel)
        return;
    if (isMoving()) {
        GXLOG("the gallery folder is being moved; update refused");
        return;
    }
    // nullopt is passed on as it is and resolved only when the job runs, so the albums are those
    // the channel has at that moment.
    m_downloadPreparingThread->perform([this, albums = std::move(albums), ofChannel] {
        updateAlbumsAndChannels(ofChannel, albums);
    });
}

void GXPhotoLibraryManager::updateAlbumsAndChannels(const GXPLChannel::Ptr& channel,
                                                    const std::optional<std::vector<GXPLAlbum::Ptr>>& albums)
{
    // Leaves quietly when the online channel is gone: nothing is queued and no notification is
    // posted.
    if (!onlineChannel(channel->uuid()))
        return;
    // Albums without an albumID are left out. When no ID remains, handleRequest() gets an empty
    // list and takes all albums of the source.
    std::vector<AlbumRequest> ids;
    for (const GXPLAlbum::Ptr& album : albums ? *albums : channel->albums()) {
        const QString albumID = album ? album->albumID() : QString();
        if (!albumID.isEmpty())
            ids.emplace_back(albumID);
    }
    handleRequest(channel->uuid(), ids);
    post(kDownloadInfoModified);
}

void GXPhotoLibraryManager::waitForPendingRequests() const
{
    pw::RunLoopThread& preparing = *m_downloadPreparingThread;
    // The preparing thread would wait for a mark that only it can reach.
    if (preparing.isCurrent())
        return;
    // A mark behind the requests; waited for on the clock, so that a test's
    // clock moves on while the requests wait for albums.
    struct Mark {
        std::mutex lock;
        std::condition_variable reached;
        bool done = false;
    };
    // Shared with the job, because the wait below can end while the job still holds the mark.
    const auto mark = std::make_shared<Mark>();
    preparing.perform([mark] {
        {
            // Set under the lock, so the change cannot fall between the waiter's test and its
            // sleep and be missed.
            std::lock_guard lock(mark->lock);
            mark->done = true;
        }
        mark->reached.notify_all();
    });
    std::unique_lock lock(mark->lock);
    // A thread that has stopped will not reach the mark, so its end finishes the wait as well.
    pw::waitOnClock(*m_clock, mark->reached, lock, [&] { return mark->done || !preparing.isRunning(); });
}

bool GXPhotoLibraryManager::beginMove()
{
    // The flag goes up before the wait and the count. From then on handleRequest() refuses, so
    // once the pending requests are through, none of them can add a task behind the count. A
    // second caller gets true from exchange() and leaves the first caller's flag alone.
    if (m_moving.exchange(true))
        return false; // a move is under way
    waitForPendingRequests();
    if (numOfDownloadTask() == 0)
        return true;
    m_moving.store(false);
    return false;
}

// Clears the flag no matter who set it, so call it only after a beginMove() that returned true;
// otherwise it ends somebody else's move.
void GXPhotoLibraryManager::endMove()
{
    m_moving.store(false);
}

// --- queue ------------------------------------------------------------------

GXPLQueueItem::Ptr GXPhotoLibraryManager::getQueueItemByPLChannel(const GXPLChannel::Ptr& channel) const
{
    return m_queue.taskFor(channel);
}

void GXPhotoLibraryManager::pauseQueueItemDownload(const GXPLChannel::Ptr& channel)
{
    m_queue.togglePause(channel);
}

void GXPhotoLibraryManager::stopQueueItemDownload(const GXPLChannel::Ptr& channel)
{
    m_queue.stop(channel);
}

int GXPhotoLibraryManager::numOfDownloadTask() const
{
    return m_queue.count();
}

GXPhotoLibraryManager::Queue GXPhotoLibraryManager::downloadQueue() const
{
    return m_queue.tasks();
}

// --- playing ----------------------------------------------------------------

void GXPhotoLibraryManager::playPhotoLibraryItem(const std::shared_ptr<GXPLObject>& item)
{
    // The channel list is taken once, at the time of the call.
    m_player.play(channels(), item);
}
