#pragma once
// GXChannel: one channel as the application keeps it: the source's channel
// info, the play bookkeeping (counter, last play date, check box) and, for a
// while, the albums last fetched from the source. Owned by the channel manager
// (playlists hold it by shared pointer); the gallery makes short-lived ones.
// Each channel is handed the host's services when it is made (its source, its
// clock and where it posts); a decoded channel gets them from the manager that
// decoded it (setServices) before anyone else sees it.
//
// Threading: shared by every thread. `channelInfo` and `albums` are atomic
// (each read gets a whole value). The channel's own lock guards the bookkeeping
// fields and their encoding. Album fetches run on a worker thread of their own,
// holding no lock while the source answers; a fetch asked for while one runs
// joins it. "ChannelModified" is posted with no lock held. Lock order with the
// channel manager: manager, playlist, channel. A fetch is a job of the
// services' GXBackgroundJobs: none starts once they are closed, a wait for one
// ends then (and when the waiting run-loop thread is being stopped), and a
// fetch that outlives them reaches neither the plug-in host nor the centre.

#include "pictrove/GXAlbum.h"
#include "pictrove/GXChannelInfo.h"
#include "pictrove/GXPictrove.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"
#include "platform/Value.h"
#include "services/GXHostServices.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class GXChannel : public pw::KeyedArchivable, public std::enable_shared_from_this<GXChannel> {
public:
    using Ptr = std::shared_ptr<GXChannel>;
    using Albums = std::vector<GXAlbum::Ptr>;

    static constexpr const char* kArchiveClassName = "GXChannel";
    static constexpr const char* kChannelModified = "ChannelModified";
    static constexpr const char* kLoadingAlbumID = "#LOADING#";
    static constexpr const char* kUntitledAlbumID = "untitled";
    // The least time between the end of one album fetch and the start of the next.
    static constexpr double kRefreshInterval = 30.0;
    static constexpr double kAlbumTimeOut = 60.0;

    // The shared placeholder album ("Loading", "#LOADING#") shown while a fetch runs.
    static GXAlbum::Ptr loadingAlbum();

    static Ptr channelWithChannelInfo(GXChannelInfo::Ptr info, const GXHostServices& services);
    static Ptr channel(const GXHostServices& services);
    // Import of one exported channel: {"channelInfo": {...}}. The channel gets
    // a new UUID and, with startAlbumLoading, starts an album refresh without
    // waiting. nullptr when the dictionary holds no usable channel info.
    static Ptr channelFromDictionary(const pw::Value& dictionary, const GXHostServices& services,
                                     bool startAlbumLoading = true);

    // Use channelWithChannelInfo(): the album fetch needs a shared pointer.
    // Without services the channel finds no source and posts nothing.
    GXChannel(GXChannelInfo::Ptr info, const GXHostServices* services);
    ~GXChannel() override;

    // The placeholder list while a fetch runs, else the fetched albums (empty
    // before the first fetch has ended).
    Albums albums() const;
    void setAlbums(Albums albums);
    // Refreshes the albums unless the last fetch ended no more than 30 s ago.
    // With wait, returns when the fetch (a new one or the one it joined) ended,
    // or earlier when the host shuts down or the calling run-loop thread stops.
    void loadAlbumsAndWaitUntilDone(bool wait);
    // The first album of albums() with that ID, or nullptr.
    GXAlbum::Ptr findAlbumByAlbumID(const QString& albumID) const;
    // Whether that very album object is among the fetched albums (never the placeholder).
    bool containsAlbum(const GXAlbum::Ptr& album) const;
    bool isUpdating() const;

    // The services of a decoded channel; call before the channel is shared.
    void setServices(const GXHostServices& services);

    QString pictroveUUID() const;
    // The channel's source through the plug-in host; nullptr when not loaded.
    std::shared_ptr<GXPictrove> pictrove() const;

    QString uuid() const;
    QString title() const;
    void setTitle(const QString& title);
    QString channelDescription() const;
    QUrl url() const;

    GXChannelInfo::Ptr channelInfo() const;
    void setChannelInfo(GXChannelInfo::Ptr info);

    int counter() const;
    QDateTime lastPlayDate() const;
    int favoriteDegree() const;
    bool checked() const;
    void setChecked(bool checked);
    // Counts a play: counter + 1 and lastPlayDate now.
    void increaseCounter();
    void resetCounter();
    void touch();

    // Posts `name` with the channel as object, on the calling thread.
    void notifier(const QString& name) const;

    // Has the channel's source move clear user secrets of its settings into the
    // credential store. True when the channel info changed (it should be saved).
    bool secureChannelSettings() const;
    // {"channelInfo": the info's export dictionary}. Its settings carry no clear
    // user secret: one the store could not take is left out of the export.
    pw::Value exportDictionary() const;
    // Key-value lookup for sorting: "title", "uuid", "pictroveUUID",
    // "channelDescription", "counter", "checked", "favoriteDegree",
    // "lastPlayDate" and "pictroveName" (the source's name); Null otherwise.
    pw::Value valueForKey(const QString& key) const;

    // Archive record: "info", "favoriteDegree", "counter", "lastPlayDate", "checked".
    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override;
    static Ptr initWithCoder(pw::KeyedUnarchiver& coder);

private:
    std::shared_ptr<GXPictrove> findSource(const QString& pictroveUUID) const;
    void fetchAlbums(uint64_t fetch);
    void waitForFetch(std::unique_lock<std::mutex>& lock, uint64_t target);
    // The host is shutting down, or the calling run-loop thread is stopping.
    bool waitingEnds() const;

    GXAtomicField<GXChannelInfo::Ptr> m_channelInfo;
    GXAtomicField<Albums> m_albums;

    mutable std::mutex m_lock; // bookkeeping fields
    int m_favoriteDegree = 0;
    int m_counter = 0;
    QDateTime m_lastPlayDate;
    bool m_checked = true;

    mutable std::mutex m_fetchLock; // fetch state and clock
    std::condition_variable m_fetchEnded;
    bool m_isUpdating = false;
    uint64_t m_fetchesStarted = 0; // number of the latest fetch
    uint64_t m_fetchesEnded = 0;   // number of the latest fetch that has ended; waiters wait for theirs
    std::optional<pw::Clock::TimePoint> m_lastUpdate;
    std::shared_ptr<pw::Clock> m_clock; // the services' clock (the 30-s window)

    const GXHostServices* m_services = nullptr;
    // The services' jobs, held so that a fetch outliving the services can ask.
    std::shared_ptr<GXBackgroundJobs> m_jobs;
};
