#include "gallery/GXPhotoLibraryManager.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "plugins/GXPictroveManager.h"
#include "playback/GXPlaybackManager.h"
#include "channels/GXPlaylist.h"
#include "gallery/GXPLIndexFile.h"
#include "gallery/GXPhotoLibraryViewer.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXUUID.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/RunLoopThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// The sender of the default-location setting: the class, not an instance.
const char kClassIdentity = 0;

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<int64_t, std::weak_ptr<GXPhotoLibraryManager>>& registry()
{
    static std::map<int64_t, std::weak_ptr<GXPhotoLibraryManager>> libraries;
    return libraries;
}

std::atomic<int64_t> g_nextSerial{1};

// The path getters make a missing folder first, so a folder that is not there
// now could not be made (the gallery folder itself is missing): that is no
// deletion, though QDir counts it as one.
bool removeFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() && QDir(folder).removeRecursively();
}

} // namespace

// One content item of a batch: what the source gave and what became of it.
struct GXPhotoLibraryManager::Item {
    enum Outcome { Skipped, Dropped, EntryOnly, Written, Failed };
    pw::Value parameter;
    GXContent::Ptr content;
    GXPLPhoto::Ptr photo;
    bool isNew = false;
    Outcome outcome = Skipped;
};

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
    auto library = std::make_shared<GXPhotoLibraryManager>(services, std::move(options), Key{});
    {
        std::lock_guard lock(registryLock());
        registry()[library->serial()] = library;
    }
    library->startThreads();
    return library;
}

std::shared_ptr<GXPhotoLibraryManager> GXPhotoLibraryManager::libraryWithSerial(int64_t serial)
{
    std::lock_guard lock(registryLock());
    auto it = registry().find(serial);
    return it == registry().end() ? nullptr : it->second.lock();
}

GXPhotoLibraryManager::GXPhotoLibraryManager(const GXHostServices& services, Options options, Key)
    : m_services(services)
    , m_options(std::move(options))
    , m_clock(services.clock ? services.clock : pw::Clock::system())
    , m_serial(g_nextSerial.fetch_add(1))
{
    if (m_options.itemsInParallel < 1)
        m_options.itemsInParallel = 1;
    prepareDefaultLocation();
}

GXPhotoLibraryManager::~GXPhotoLibraryManager()
{
    m_terminateFlag.store(true);
    wakeDownloaders();
    for (std::thread& thread : m_downloadThreads)
        if (thread.joinable())
            thread.join();
    if (m_downloadPreparingThread)
        m_downloadPreparingThread->stop();
    std::lock_guard lock(registryLock());
    registry().erase(m_serial);
}

void GXPhotoLibraryManager::startThreads()
{
    m_downloadPreparingThread = std::make_unique<pw::RunLoopThread>(QStringLiteral("gallery preparing"), m_clock);
    m_downloadPreparingThread->start();
    for (int i = 0; i < kDownloaderThreads; ++i) {
        try {
            m_downloadThreads.emplace_back([this] { downloaderThread(); });
        } catch (const std::exception& e) {
            GXLOG("cannot start a gallery downloader: %@", e);
        }
    }
}

void GXPhotoLibraryManager::prepareDefaultLocation()
{
    GXConfigurationManager& config = configuration();
    if (config.getValueForKey(QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory)).string())
        return;
    const QString location = QStringLiteral("%1/Pellwick MyGallery").arg(pw::paths::documentsFolder());
    config.setValue(location, QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory), &kClassIdentity);
}

GXConfigurationManager& GXPhotoLibraryManager::configuration() const
{
    return *m_services.configuration;
}

GXChannelManager& GXPhotoLibraryManager::channelManager() const
{
    return *m_services.channels;
}

pw::NotificationCenter& GXPhotoLibraryManager::notificationCenter() const
{
    return *m_services.notificationCenter;
}

void GXPhotoLibraryManager::post(const char* name) const
{
    notificationCenter().post(QString::fromLatin1(name), this);
}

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

// --- folder -----------------------------------------------------------------

QString GXPhotoLibraryManager::photoLibraryPath() const
{
    std::lock_guard lock(m_lock);
    const pw::Value value =
        configuration().getValueForKey(QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory));
    const QString* path = value.string();
    return path ? *path : QString();
}

void GXPhotoLibraryManager::setPhotoLibraryPath(const QString& path)
{
    std::lock_guard lock(m_lock);
    configuration().setValue(path, QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory), this);
}

// --- gallery list -----------------------------------------------------------

GXPhotoLibraryManager::Channels GXPhotoLibraryManager::channels() const
{
    std::lock_guard lock(m_channelsLock);
    return m_channels;
}

GXPLChannel::Ptr GXPhotoLibraryManager::findChannelByUUID(const QString& uuid) const
{
    std::lock_guard lock(m_channelsLock);
    for (const GXPLChannel::Ptr& channel : m_channels)
        if (channel->uuid() == uuid)
            return channel;
    return nullptr;
}

void GXPhotoLibraryManager::addChannel(const GXPLChannel::Ptr& channel)
{
    if (!channel)
        return;
    channel->setLibrary(weak_from_this());
    {
        std::lock_guard lock(m_channelsLock);
        m_channels.push_back(channel);
    }
    post(kPhotoLibraryModified);
}

QByteArray GXPhotoLibraryManager::indexData(const Channels& channels)
{
    return GXPLIndexFile::data("channels", channels);
}

bool GXPhotoLibraryManager::saveChannels() const
{
    const QString folder = photoLibraryPath();
    if (folder.isEmpty()) {
        GXLOG("cannot write the gallery index: no gallery folder is set");
        return false;
    }
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    return GXPLIndexFile::write(GXPLIndexFile::path(folder, kIndexFileName), m_channelsLock,
                                [this] { return indexData(m_channels); });
}

void GXPhotoLibraryManager::loadChannels()
{
    const QString folder = photoLibraryPath();
    if (folder.isEmpty())
        return;
    const QString file = GXPLIndexFile::path(folder, kIndexFileName);
    std::optional<Channels> read = GXPLIndexFile::read(file, &GXPLChannel::channelWithXMLElement);
    if (!read)
        return;
    Channels loaded;
    {
        std::lock_guard lock(m_channelsLock);
        for (GXPLChannel::Ptr& channel : *read) {
            // Two entries for one folder would delete each other's photos.
            const bool known = std::any_of(m_channels.begin(), m_channels.end(), [&](const GXPLChannel::Ptr& c) {
                return c->uuid().compare(channel->uuid(), Qt::CaseInsensitive) == 0;
            });
            if (known) {
                GXLOG("skipping a second gallery channel %@ in %@", channel->uuid(), file);
                continue;
            }
            channel->setLibrary(weak_from_this());
            m_channels.push_back(channel);
            loaded.push_back(channel);
        }
    }
    for (const GXPLChannel::Ptr& channel : loaded)
        channel->loadAlbums();
}

void GXPhotoLibraryManager::removeChannel(const GXPLChannel::Ptr& channel)
{
    if (!channel)
        return;
    bool removed = false;
    {
        // Under the queue lock the task cannot be taken or finish meanwhile, and
        // under the write lock no downloader writes into the folder being deleted.
        std::lock_guard queueLock(m_queueLock);
        stopQueueItemDownload(channel);
        std::unique_lock writeLock(m_writeLock);
        const QString folder = channel->path();
        if (!removeFolder(folder)) {
            GXLOG("cannot delete the folder of gallery channel %@; it stays", channel->title());
        } else {
            std::lock_guard lock(m_channelsLock);
            auto it = std::find(m_channels.begin(), m_channels.end(), channel);
            if (it != m_channels.end()) {
                m_channels.erase(it);
                removed = true;
            }
        }
    }
    if (!removed)
        return;
    saveChannels();
    post(kPhotoLibraryModified);
}

void GXPhotoLibraryManager::removeAlbum(const GXPLAlbum::Ptr& album)
{
    const GXPLChannel::Ptr channel = album ? album->channel() : nullptr;
    if (!channel)
        return;
    {
        std::unique_lock writeLock(m_writeLock);
        const QString folder = album->path();
        if (!removeFolder(folder)) {
            GXLOG("cannot delete the folder of gallery album %@; it stays", album->title());
            return;
        }
        channel->removeAlbum(album);
    }
    channel->saveAlbums();
    post(kPhotoLibraryModified);
}

void GXPhotoLibraryManager::removePhoto(const GXPLPhoto::Ptr& photo)
{
    const GXPLAlbum::Ptr album = photo ? photo->album() : nullptr;
    if (!album)
        return;
    {
        std::unique_lock writeLock(m_writeLock);
        const QString file = photo->path();
        if (!file.isEmpty())
            QFile::remove(file);
        album->removePhoto(photo);
    }
    album->savePhotos();
    post(kPhotoLibraryModified);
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
    if (!m_downloadPreparingThread->isCurrent()) {
        m_downloadPreparingThread->perform([this, request = std::move(request)]() mutable {
            downloadItems(std::move(request));
        });
        return;
    }
    for (const auto& [channelUUID, wanted] : request)
        handleRequest(channelUUID, wanted);
    post(kDownloadInfoModified);
}

void GXPhotoLibraryManager::handleRequest(const QString& channelUUID, const std::vector<AlbumRequest>& wanted)
{
    const std::shared_ptr<GXChannel> online = onlineChannel(channelUUID);
    if (!online) {
        GXLOG("no channel %@ to download", channelUUID);
        return;
    }
    GXPLChannel::Ptr gallery = findChannelByUUID(channelUUID);
    if (!gallery) {
        gallery = GXPLChannel::channel();
        gallery->setUuid(online->uuid());
        gallery->setTitle(online->title());
        gallery->setChecked(true);
        gallery->setDescription(online->channelDescription());
        addChannel(gallery);
        // Saving also makes the gallery folder, which must exist before a
        // downloader makes the channel's folder inside it.
        saveChannels();
    }

    auto findTask = [&]() -> GXPLQueueItem::Ptr {
        for (const GXPLQueueItem::Ptr& task : m_downloadQueue)
            if (task->plChannel() == gallery)
                return task;
        return nullptr;
    };
    GXPLQueueItem::Ptr task;
    bool madeTask = false;
    {
        std::lock_guard lock(m_queueLock);
        task = findTask();
        if (!task) {
            task = GXPLQueueItem::itemWithPLChannel(gallery);
            m_downloadQueue.push_back(task);
            madeTask = true;
        }
    }
    if (madeTask)
        post(kDownloadInfoModified);

    online->loadAlbumsAndWaitUntilDone(true);
    std::vector<GXAlbum::Ptr> albums;
    if (wanted.empty()) {
        albums = online->albums();
    } else {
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

    madeTask = false;
    {
        std::lock_guard lock(m_queueLock);
        if (findTask() != task) {
            task = GXPLQueueItem::itemWithPLChannel(gallery);
            m_downloadQueue.push_back(task);
            madeTask = true;
        }
        std::lock_guard taskLock(task->lock());
        for (const GXAlbum::Ptr& album : albums)
            task->addCandidateAlbum(album);
        switch (task->status()) {
        case GXPLQueueItem::Created:
        case GXPLQueueItem::Ready:
        case GXPLQueueItem::Paused:
            task->setStatus(GXPLQueueItem::Ready);
            break;
        case GXPLQueueItem::PauseRequested:
        case GXPLQueueItem::StopRequested:
            task->setStatus(GXPLQueueItem::Downloading);
            break;
        default:
            break;
        }
    }
    wakeDownloaders();
    if (madeTask)
        post(kDownloadInfoModified);
    saveChannels();
}

void GXPhotoLibraryManager::updateChannels(const Channels& channels)
{
    for (const GXPLChannel::Ptr& channel : channels) {
        if (!channel)
            continue;
        const std::shared_ptr<GXChannel> online = onlineChannel(channel->uuid());
        const std::shared_ptr<GXPictrove> source = online ? findPictroveByUUID(online->pictroveUUID()) : nullptr;
        if (source && source->supportsShouldPurgeOldDataBeforeImport() &&
            source->shouldPurgeOldDataBeforeImport(online->channelInfo())) {
            {
                std::unique_lock writeLock(m_writeLock);
                channel->removeAllAlbums();
            }
            channel->saveAlbums();
        }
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
    m_downloadPreparingThread->perform([this, albums = std::move(albums), ofChannel] {
        updateAlbumsAndChannels(ofChannel, albums);
    });
}

void GXPhotoLibraryManager::updateAlbumsAndChannels(const GXPLChannel::Ptr& channel,
                                                    const std::optional<std::vector<GXPLAlbum::Ptr>>& albums)
{
    if (!onlineChannel(channel->uuid()))
        return;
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
    if (!m_downloadPreparingThread->isCurrent())
        m_downloadPreparingThread->performAndWait([] {});
}

// --- queue ------------------------------------------------------------------

GXPLQueueItem::Ptr GXPhotoLibraryManager::getQueueItemByPLChannel(const GXPLChannel::Ptr& channel) const
{
    for (const GXPLQueueItem::Ptr& task : downloadQueue())
        if (task->plChannel() == channel)
            return task;
    return nullptr;
}

void GXPhotoLibraryManager::pauseQueueItemDownload(const GXPLChannel::Ptr& channel)
{
    const GXPLQueueItem::Ptr task = getQueueItemByPLChannel(channel);
    if (!task)
        return;
    bool resumed = false;
    {
        std::lock_guard lock(task->lock());
        if (!task->testAndSetStatus(GXPLQueueItem::Downloading, GXPLQueueItem::PauseRequested))
            resumed = task->testAndSetStatus(GXPLQueueItem::Paused, GXPLQueueItem::Ready);
    }
    if (resumed)
        wakeDownloaders();
}

void GXPhotoLibraryManager::stopQueueItemDownload(const GXPLChannel::Ptr& channel)
{
    std::lock_guard lock(m_queueLock);
    auto it = std::find_if(m_downloadQueue.begin(), m_downloadQueue.end(),
                           [&](const GXPLQueueItem::Ptr& task) { return task->plChannel() == channel; });
    if (it == m_downloadQueue.end())
        return;
    const GXPLQueueItem::Ptr task = *it;
    std::lock_guard taskLock(task->lock());
    switch (task->status()) {
    case GXPLQueueItem::Taken:
    case GXPLQueueItem::Downloading:
    case GXPLQueueItem::PauseRequested:
        task->setStatus(GXPLQueueItem::StopRequested);
        break;
    case GXPLQueueItem::StopRequested:
        break;
    default:
        m_downloadQueue.erase(it);
        break;
    }
}

int GXPhotoLibraryManager::numOfDownloadTask() const
{
    std::lock_guard lock(m_queueLock);
    return int(m_downloadQueue.size());
}

GXPhotoLibraryManager::Queue GXPhotoLibraryManager::downloadQueue() const
{
    std::lock_guard lock(m_queueLock);
    return m_downloadQueue;
}

// --- downloaders ------------------------------------------------------------

void GXPhotoLibraryManager::wakeDownloaders()
{
    {
        std::lock_guard lock(m_wakeMutex);
        ++m_wakeCount;
    }
    m_wake.notify_all();
}

void GXPhotoLibraryManager::waitForWork()
{
    // The idle poll of one second, cut short when a task becomes ready.
    std::unique_lock lock(m_wakeMutex);
    const uint64_t seen = m_wakeCount;
    m_wake.wait_for(lock, std::chrono::duration<double>(kIdlePoll),
                    [&] { return m_wakeCount != seen || m_terminateFlag.load(); });
}

void GXPhotoLibraryManager::removeTask(const GXPLQueueItem::Ptr& task)
{
    {
        std::lock_guard lock(m_queueLock);
        auto it = std::find(m_downloadQueue.begin(), m_downloadQueue.end(), task);
        if (it != m_downloadQueue.end())
            m_downloadQueue.erase(it);
    }
    post(kDownloadInfoModified);
}

void GXPhotoLibraryManager::downloaderThread()
{
    while (!m_terminateFlag.load()) {
        GXPLQueueItem::Ptr task;
        {
            std::lock_guard lock(m_queueLock);
            for (const GXPLQueueItem::Ptr& candidate : m_downloadQueue) {
                if (candidate->testAndSetStatus(GXPLQueueItem::Ready, GXPLQueueItem::Taken)) {
                    task = candidate;
                    break;
                }
            }
        }
        if (!task) {
            waitForWork();
            continue;
        }
        try {
            runTask(task);
        } catch (const std::exception& e) {
            GXLOG("gallery download of %@ failed: %@", task->plChannel()->title(), e);
            removeTask(task);
        } catch (...) {
            GXLOG("gallery download of %@ failed", task->plChannel()->title());
            removeTask(task);
        }
    }
}

void GXPhotoLibraryManager::runTask(const GXPLQueueItem::Ptr& task)
{
    if (!keepDownloading(task, TaskPoint::Starting))
        return;
    do {
        while (task->status() == GXPLQueueItem::Downloading && !m_terminateFlag.load()) {
            if (task->hasCandidates())
                listCandidates(task);
            if (!task->albumInfo()) {
                GXPLQueueItem::AlbumInfoPtr next = task->takeFirstAlbumInfo();
                if (!next) {
                    bool finished = false;
                    {
                        std::lock_guard lock(m_queueLock);
                        std::lock_guard taskLock(task->lock());
                        if (!task->hasCandidates()) {
                            auto it = std::find(m_downloadQueue.begin(), m_downloadQueue.end(), task);
                            if (it != m_downloadQueue.end())
                                m_downloadQueue.erase(it);
                            finished = true;
                        }
                    }
                    if (finished) {
                        post(kDownloadInfoModified);
                        return;
                    }
                    continue; // candidates came in meanwhile
                }
                task->setAlbumInfo(next);
            }
            const GXPLQueueItem::AlbumInfoPtr info = task->albumInfo();
            downloadAlbum(task, info);
            if (info->nextParameter >= info->parameters.size())
                task->setAlbumInfo(nullptr);
        }
    } while (keepDownloading(task, TaskPoint::LoopEnded) && !m_terminateFlag.load());
}

bool GXPhotoLibraryManager::keepDownloading(const GXPLQueueItem::Ptr& task, TaskPoint point)
{
    if (m_options.taskHook)
        m_options.taskHook(point, task);
    // Decided under the queue lock and the task's lock, since a new request
    // (under the same locks) turns a stop or a pause back into downloading:
    // a state read apart from its consequence would leave the task
    // "downloading" with no downloader holding it, or remove it with the new
    // request's albums.
    bool keep = false;
    bool changed = false;
    {
        std::lock_guard lock(m_queueLock);
        std::lock_guard taskLock(task->lock());
        switch (task->status()) {
        case GXPLQueueItem::Taken:
            task->setStatus(GXPLQueueItem::Downloading);
            keep = true;
            break;
        case GXPLQueueItem::Downloading:
            keep = true;
            break;
        case GXPLQueueItem::PauseRequested:
            // A pause asked for between items (while albums were listed) still
            // ends in the paused state, or it would stay requested for good.
            task->setStatus(GXPLQueueItem::Paused);
            changed = true;
            break;
        case GXPLQueueItem::StopRequested: {
            auto it = std::find(m_downloadQueue.begin(), m_downloadQueue.end(), task);
            if (it != m_downloadQueue.end())
                m_downloadQueue.erase(it);
            changed = true;
            break;
        }
        default:
            break; // paused, or resumed and ready for the next downloader
        }
    }
    if (changed)
        post(kDownloadInfoModified);
    return keep;
}

bool GXPhotoLibraryManager::isStillListed(const GXPLChannel::Ptr& channel, const GXPLAlbum::Ptr& album) const
{
    if (findChannelByUUID(channel->uuid()) != channel)
        return false;
    return !album || (album->channel() == channel && channel->containsAlbum(album));
}

void GXPhotoLibraryManager::listCandidates(const GXPLQueueItem::Ptr& task)
{
    const GXPLChannel::Ptr channel = task->plChannel();
    const std::shared_ptr<GXChannel> online = onlineChannel(channel->uuid());
    task->setPictrove(online ? findPictroveByUUID(online->pictroveUUID()) : nullptr);
    const std::shared_ptr<GXPictrove> source = task->pictrove();

    for (const GXAlbum::Ptr& album : task->takeCandidateAlbums()) {
        if (album->albumID() == QLatin1String(GXChannel::kLoadingAlbumID))
            continue;
        GXPLAlbum::Ptr plAlbum = GXPLAlbum::album();
        plAlbum->setTitle(album->title());
        plAlbum->setDescription(album->description());
        plAlbum->setUuid(stringWithNewUUID());
        plAlbum->setAlbumID(album->albumID());
        {
            std::shared_lock writeLock(m_writeLock);
            if (!isStillListed(channel, nullptr))
                return;
            plAlbum = channel->addAlbum(plAlbum);
        }
        if (task->hasAlbumInfoForAlbum(plAlbum))
            continue;
        pw::Array parameters;
        if (source && online) {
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
        info->totalPhotos = int(parameters.size());
        info->parameters = std::move(parameters);
        task->addTotalPhotos(info->totalPhotos);
        task->appendAlbumInfo(std::move(info));
    }
    post(kPhotoLibraryModified);
}

void GXPhotoLibraryManager::downloadAlbum(const GXPLQueueItem::Ptr& task, const GXPLQueueItem::AlbumInfoPtr& info)
{
    const GXPLAlbum::Ptr album = info->plAlbum;
    const size_t batchSize = size_t(m_options.itemsInParallel);
    while (info->nextParameter < info->parameters.size()) {
        if (task->status() == GXPLQueueItem::StopRequested || m_terminateFlag.load())
            return;
        const size_t count = std::min(batchSize, info->parameters.size() - info->nextParameter);
        std::vector<Item> items(count);
        for (size_t i = 0; i < count; ++i)
            items[i].parameter = info->parameters[info->nextParameter + i];

        // Items of a batch are fetched and stored side by side; they enter the
        // index one after another, in the album's order.
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < count; ++i) {
            try {
                helpers.emplace_back([this, &task, &album, &items, i] { prepareItem(task, album, items[i]); });
            } catch (const std::exception&) {
                break; // no thread to be had: the rest runs here
            }
        }
        prepareItem(task, album, items[0]);
        for (size_t i = helpers.size() + 1; i < count; ++i)
            prepareItem(task, album, items[i]);
        for (std::thread& helper : helpers)
            helper.join();

        if (task->status() == GXPLQueueItem::StopRequested) {
            // Answers that came after the stop are dropped with their files
            // (unless the whole folder went with a removal meanwhile).
            std::shared_lock writeLock(m_writeLock);
            if (isStillListed(task->plChannel(), album))
                for (Item& item : items)
                    if (item.isNew && item.outcome == Item::Written)
                        QFile::remove(item.photo->path());
            return;
        }
        for (Item& item : items) {
            commitItem(task, album, item);
            ++info->nextParameter;
            info->receivedPhotos.fetch_add(1);
            task->addPhotoCount(1);
            post(kDownloadInfoModified);
        }
        if (task->testAndSetStatus(GXPLQueueItem::PauseRequested, GXPLQueueItem::Paused)) {
            post(kDownloadInfoModified);
            return;
        }
    }
}

void GXPhotoLibraryManager::prepareItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item)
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
    if (task->status() == GXPLQueueItem::StopRequested) {
        item.outcome = Item::Dropped;
        return;
    }
    const GXContent::Ptr content = item.content;
    if (!content || content->isCopyrighted())
        return;

    const GXPLChannel::Ptr channel = task->plChannel();
    GXPLPhoto::Ptr existing;
    {
        std::shared_lock writeLock(m_writeLock);
        if (!isStillListed(channel, album)) {
            item.outcome = Item::Dropped;
            return;
        }
        existing = album->findPhotoByPhotoID(content->uniqueID());
        // A photo whose file is missing is not held: its picture is fetched again.
        if (existing && existing->hasFile())
            return;
    }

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

    item.photo = existing;
    if (!item.photo) {
        item.photo = GXPLPhoto::photo();
        item.photo->setTitle(content->title());
        item.photo->setDescription(content->description());
        item.photo->setPid(content->uniqueID());
        item.isNew = true;
    }
    if (!jpeg) {
        item.outcome = item.isNew ? Item::EntryOnly : Item::Skipped;
        return;
    }
    std::shared_lock writeLock(m_writeLock);
    if (!isStillListed(channel, album)) {
        item.outcome = Item::Dropped;
        return;
    }
    if (item.isNew)
        item.photo->setAlbum(album); // names the file; it joins the list once written
    item.outcome = item.photo->writeImageData(*jpeg) ? Item::Written : Item::Failed;
    if (item.outcome == Item::Failed && item.isNew)
        item.photo->setAlbum(nullptr);
}

void GXPhotoLibraryManager::commitItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item)
{
    if (!item.isNew || (item.outcome != Item::Written && item.outcome != Item::EntryOnly))
        return;
    std::shared_lock writeLock(m_writeLock);
    if (!isStillListed(task->plChannel(), album))
        return;
    const GXPLPhoto::Ptr added = album->addPhoto(item.photo);
    if (added != item.photo && item.outcome == Item::Written) {
        // The same picture twice in one batch: the first one is kept.
        QFile::remove(item.photo->path());
        item.photo->setAlbum(nullptr);
    }
}

// --- playing ----------------------------------------------------------------

void GXPhotoLibraryManager::playPhotoLibraryItem(const std::shared_ptr<GXPLObject>& item)
{
    const GXPlaylist::Ptr playlist = GXPlaylist::playlist(m_services);
    playlist->setTitle(QStringLiteral("MyGallery"));

    const auto itemChannel = std::dynamic_pointer_cast<GXPLChannel>(item);
    const auto itemAlbum = std::dynamic_pointer_cast<GXPLAlbum>(item);
    const auto itemPhoto = std::dynamic_pointer_cast<GXPLPhoto>(item);
    const GXPLAlbum::Ptr photoAlbum = itemPhoto ? itemPhoto->album() : nullptr;

    GXChannel::Ptr startChannel;
    GXAlbum::Ptr startAlbum;
    unsigned startIndex = 0;
    auto albumFor = [](const GXChannel::Ptr& channel, const GXPLAlbum::Ptr& wanted) -> GXAlbum::Ptr {
        for (const GXAlbum::Ptr& album : channel->albums()) {
            const std::any info = album->userInfo();
            const auto* held = std::any_cast<GXPLAlbum::Ptr>(&info);
            if (held && *held == wanted)
                return album;
        }
        return nullptr;
    };

    for (const GXPLChannel::Ptr& gallery : channels()) {
        GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(GXPhotoLibraryViewer::channelInfoForChannel(gallery), m_services);
        channel->loadAlbumsAndWaitUntilDone(true);
        playlist->addChannel(channel);
        if (itemChannel && itemChannel == gallery) {
            startChannel = channel;
            startAlbum = nullptr;
            startIndex = 0;
        } else if (itemAlbum && itemAlbum->channel() == gallery) {
            startChannel = channel;
            startAlbum = albumFor(channel, itemAlbum);
            startIndex = 0;
        } else if (photoAlbum && photoAlbum->channel() == gallery) {
            startChannel = channel;
            startAlbum = albumFor(channel, photoAlbum);
            const int index = photoAlbum->indexOfPhoto(itemPhoto);
            startIndex = index < 0 ? 0 : unsigned(index);
        }
    }
    m_services.playback->playContent(playlist, startChannel, startAlbum, startIndex);
}
