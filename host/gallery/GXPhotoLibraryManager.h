#pragma once
// GXPhotoLibraryManager: the process-wide owner of My Gallery: the gallery
// channels with their tree of albums and photos, the gallery folder (the
// setting "Generic"/"MyGalleryLocation") and the download queue that fills the
// gallery from the sources on three downloader threads, with requests turned
// into tasks one at a time on the preparing thread. GXHost makes the process's
// store (defaultManager); tests make private stores with create().
//
// Threading: every public member may be called from any thread. Locks, each
// recursive unless said: the store's (the folder setting), the channel list,
// the queue, each task (queue before task), each album and photo list. The
// write lock (a shared mutex) orders the gallery's file writes against
// removals: downloaders hold it shared while they check that their channel and
// album are still in the gallery and write into them; removals hold it alone
// while they delete. No lock is held while a source is asked anything, while a
// picture is encoded, or while a notification is posted.

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPLQueueItem.h"
#include "pictrove/GXAlbum.h"
#include "pictrove/GXPictrove.h"
#include "platform/Clock.h"
#include "services/GXHostServices.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <variant>
#include <vector>

class GXChannel;
class GXChannelManager;
class GXConfigurationManager;
class GXPlaybackManager;
namespace pw {
class NotificationCenter;
class RunLoopThread;
} // namespace pw

class GXPhotoLibraryManager : public std::enable_shared_from_this<GXPhotoLibraryManager> {
public:
    static constexpr const char* kPhotoLibraryModified = "PhotoLibraryModified";
    static constexpr const char* kDownloadInfoModified = "DownloadInfoModified";
    static constexpr const char* kCategory = "Generic";
    static constexpr const char* kLocationKey = "MyGalleryLocation";
    static constexpr const char* kIndexFileName = "channels.xml";
    static constexpr int kDownloaderThreads = 3;
    static constexpr double kIdlePoll = 1.0;
    static constexpr double kContentListTimeOut = 180.0;
    static constexpr double kContentTimeOut = 60.0;
    // Slides that a source draws itself are stored at this size.
    static constexpr int kComposedWidth = 800;
    static constexpr int kComposedHeight = 480;

    // Where a downloader stands when it calls the environment's task hook.
    enum class TaskPoint { Starting, LoopEnded };

    // How the store runs besides its services.
    struct Options {
        // How many items of one album a task fetches and stores at once; their
        // photos still enter the index in the album's order.
        int itemsInParallel = kDownloaderThreads;
        // Tests only: called on the downloader thread, with no lock held, right
        // before it decides what becomes of a task at its start and each time
        // its download loop ends (so a test can land a request exactly there).
        std::function<void(TaskPoint point, const GXPLQueueItem::Ptr& task)> taskHook;
    };

    // One wanted album of a request: a source album, or its albumID.
    using AlbumRequest = std::variant<GXAlbum::Ptr, QString>;
    // Online channel UUID → wanted albums; an empty list wants them all.
    using DownloadRequest = std::map<QString, std::vector<AlbumRequest>>;
    using Channels = std::vector<GXPLChannel::Ptr>;
    using Queue = std::vector<GXPLQueueItem::Ptr>;

    // The process's store (GXHostServices::process()).
    static GXPhotoLibraryManager& defaultManager();
    // A store on the services' configuration store, channel manager, playback
    // engine, plug-in host, notification centre and clock (the preparing
    // thread's loop); its threads start at once. It does not read the gallery.
    static std::shared_ptr<GXPhotoLibraryManager> create(const GXHostServices& services, Options options);
    static std::shared_ptr<GXPhotoLibraryManager> create(const GXHostServices& services);
    // The live store with that serial number (see serial()), or nullptr.
    static std::shared_ptr<GXPhotoLibraryManager> libraryWithSerial(int64_t serial);

    // Stops and joins the threads; a task in hand ends after its current items.
    ~GXPhotoLibraryManager();
    GXPhotoLibraryManager(const GXPhotoLibraryManager&) = delete;
    GXPhotoLibraryManager& operator=(const GXPhotoLibraryManager&) = delete;

    int64_t serial() const { return m_serial; }

    // The gallery folder.
    QString photoLibraryPath() const;
    // Stores a new gallery folder; moves no file (the caller moved the tree).
    void setPhotoLibraryPath(const QString& path);

    // Gallery list.
    Channels channels() const;
    GXPLChannel::Ptr findChannelByUUID(const QString& uuid) const;
    // Appends (nullptr ignored) and posts "PhotoLibraryModified"; does not save.
    void addChannel(const GXPLChannel::Ptr& channel);
    // Writes "channels.xml" atomically; false (logged) when it failed.
    bool saveChannels() const;
    // Reads "channels.xml" and every channel's albums and photos; call once.
    void loadChannels();
    // Stops the channel's task and deletes its folder; only when that worked
    // the channel leaves the gallery. The same for albums; a photo leaves even
    // when its file cannot be deleted.
    void removeChannel(const GXPLChannel::Ptr& channel);
    void removeAlbum(const GXPLAlbum::Ptr& album);
    void removePhoto(const GXPLPhoto::Ptr& photo);
    void photoLibraryInfoChanged();
    void downloadInfoChanged();

    // Requests (handled on the preparing thread; these return at once).
    void downloadItems(DownloadRequest request);
    void updateChannels(const Channels& channels);
    void updateAllChannels();
    // nullopt means every album the gallery channel has.
    void updateAlbums(std::optional<std::vector<GXPLAlbum::Ptr>> albums, const GXPLChannel::Ptr& ofChannel);

    // Returns once the requests handed over so far have been turned into tasks.
    void waitForPendingRequests() const;

    // Queue.
    GXPLQueueItem::Ptr getQueueItemByPLChannel(const GXPLChannel::Ptr& channel) const;
    // Toggles: downloading → pause requested, paused → ready; nothing else.
    void pauseQueueItemDownload(const GXPLChannel::Ptr& channel);
    // Held by a downloader → stop requested; otherwise the task leaves at once.
    void stopQueueItemDownload(const GXPLChannel::Ptr& channel);
    int numOfDownloadTask() const;
    bool isDownloadQueueEmpty() const { return numOfDownloadTask() == 0; }
    Queue downloadQueue() const;

    // Plays the whole gallery in a temporary "MyGallery" playlist, starting at
    // the item (a gallery channel, album or photo; nullptr plays from the start).
    void playPhotoLibraryItem(const std::shared_ptr<GXPLObject>& item);

    // The online channel with that UUID and its source (nullptr when either is gone).
    std::shared_ptr<GXChannel> onlineChannel(const QString& uuid) const;
    std::shared_ptr<GXPictrove> sourceOfOnlineChannel(const QString& uuid) const;
    std::shared_ptr<GXPictrove> findPictroveByUUID(const QString& uuid) const;

    // Index document of a list of channels (exposed for the golden tests).
    static QByteArray indexData(const Channels& channels);

private:
    struct Key {};

public:
    GXPhotoLibraryManager(const GXHostServices& services, Options options, Key);

private:
    void startThreads();
    void prepareDefaultLocation();
    GXConfigurationManager& configuration() const;
    GXChannelManager& channelManager() const;
    pw::NotificationCenter& notificationCenter() const;
    void post(const char* name) const;

    // Preparing thread.
    void handleRequest(const QString& channelUUID, const std::vector<AlbumRequest>& wanted);
    void updateAlbumsAndChannels(const GXPLChannel::Ptr& channel, const std::optional<std::vector<GXPLAlbum::Ptr>>& albums);

    // Downloader threads.
    void downloaderThread();
    void runTask(const GXPLQueueItem::Ptr& task);
    // Whether the downloader goes on with the task; a pause or stop ends here.
    bool keepDownloading(const GXPLQueueItem::Ptr& task, TaskPoint point);
    void listCandidates(const GXPLQueueItem::Ptr& task);
    void downloadAlbum(const GXPLQueueItem::Ptr& task, const GXPLQueueItem::AlbumInfoPtr& info);
    struct Item;
    void prepareItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item);
    void commitItem(const GXPLQueueItem::Ptr& task, const GXPLAlbum::Ptr& album, Item& item);
    bool isStillListed(const GXPLChannel::Ptr& channel, const GXPLAlbum::Ptr& album) const;
    void removeTask(const GXPLQueueItem::Ptr& task);
    void wakeDownloaders();
    void waitForWork();

    const GXHostServices& m_services;
    Options m_options;
    std::shared_ptr<pw::Clock> m_clock;
    const int64_t m_serial;

    mutable std::recursive_mutex m_lock; // the folder setting
    mutable std::recursive_mutex m_channelsLock;
    Channels m_channels;
    mutable std::recursive_mutex m_queueLock;
    Queue m_downloadQueue;
    mutable std::shared_mutex m_writeLock;

    std::atomic<bool> m_terminateFlag{false};
    std::vector<std::thread> m_downloadThreads;
    std::unique_ptr<pw::RunLoopThread> m_downloadPreparingThread;

    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    uint64_t m_wakeCount = 0;
};
