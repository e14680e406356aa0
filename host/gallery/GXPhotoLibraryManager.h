#pragma once
// GXPhotoLibraryManager: the process-wide owner of My Gallery. It puts together
// the gallery tree (GXPLGalleryTree: the gallery channels with their albums and
// photos, the gallery folder, the removals), the download queue
// (GXPLDownloadQueue: tasks and three downloader threads, each task worked by
// GXPLDownloader) and playing (GXPLGalleryPlayer), and turns download requests
// into tasks one at a time on its preparing thread. GXHost makes the process's
// store (defaultManager); tests make private stores with create().
//
// Threading: every public member may be called from any thread; the parts
// keep their own locks (see their headers). Notifications are posted with the
// store as object, on the thread that made the change, with no lock held.

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLDownloadQueue.h"
#include "gallery/GXPLDownloader.h"
#include "gallery/GXPLGalleryPlayer.h"
#include "gallery/GXPLGalleryTree.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPLQueueItem.h"
#include "pictrove/GXAlbum.h"
#include "pictrove/GXPictrove.h"
#include "platform/Clock.h"
#include "services/GXHostServices.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class GXChannel;
class GXChannelManager;
namespace pw {
class RunLoopThread;
}

class GXPhotoLibraryManager : public std::enable_shared_from_this<GXPhotoLibraryManager> {
public:
    static constexpr const char* kPhotoLibraryModified = "PhotoLibraryModified";
    static constexpr const char* kDownloadInfoModified = "DownloadInfoModified";
    static constexpr const char* kCategory = GXPLGalleryTree::kCategory;
    static constexpr const char* kLocationKey = GXPLGalleryTree::kLocationKey;
    static constexpr const char* kIndexFileName = GXPLGalleryTree::kIndexFileName;
    static constexpr int kDownloaderThreads = 3;

    // How the store runs besides its services.
    struct Options {
        // How many items of one album a task fetches and stores at once (its
        // batch); their photos still enter the index in the album's order, and
        // a pause or stop takes effect once the batch in hand is done.
        int itemsInParallel = kDownloaderThreads;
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
    // engine, plug-in host, notification centre and clock (the preparing and
    // downloader threads' loops); its threads start at once. It does not read
    // the gallery.
    static std::shared_ptr<GXPhotoLibraryManager> create(const GXHostServices& services, Options options);
    static std::shared_ptr<GXPhotoLibraryManager> create(const GXHostServices& services);
    // The live store with that serial number (see serial()), or nullptr.
    static std::shared_ptr<GXPhotoLibraryManager> libraryWithSerial(int64_t serial);

    // Stops and joins the threads; a task in hand ends after its current batch.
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
    // Entries naming a folder or file already listed are dropped (logged);
    // reading makes no folder.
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

    // Returns once the requests handed over so far have been turned into
    // tasks; waits on the store's clock.
    void waitForPendingRequests() const;

    // While the gallery folder is being moved no download may write into it:
    // between these two calls every request above is refused (logged), also
    // one already on its way to the preparing thread. beginMove() fails, and
    // holds nothing, when the queue still has a task once the pending
    // requests are handled.
    bool beginMove();
    void endMove();
    bool isMoving() const { return m_moving.load(); }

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

private:
    struct Key {};

public:
    GXPhotoLibraryManager(const GXHostServices& services, Options options, Key);

private:
    void startThreads();
    GXChannelManager& channelManager() const;
    void post(const char* name) const;

    // Preparing thread.
    void handleRequest(const QString& channelUUID, const std::vector<AlbumRequest>& wanted);
    void updateAlbumsAndChannels(const GXPLChannel::Ptr& channel,
                                 const std::optional<std::vector<GXPLAlbum::Ptr>>& albums);

    const GXHostServices& m_services;
    const Options m_options;
    const std::shared_ptr<pw::Clock> m_clock;
    const int64_t m_serial;

    GXPLGalleryTree m_tree;
    GXPLDownloadQueue m_queue;
    GXPLDownloader m_downloader;
    GXPLGalleryPlayer m_player;
    std::unique_ptr<pw::RunLoopThread> m_downloadPreparingThread;
    std::atomic<bool> m_moving{false};
};
