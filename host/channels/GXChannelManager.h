#pragma once
// GXChannelManager: owns every channel and playlist and keeps them on disk in
// "channels.data" (the channels of playlist 0) and "playlist.data" (the
// groups), both keyed archives rewritten after every change. Playlist 0 (uuid
// "0", titled "AllChannels") holds every channel; a channel exists exactly
// when it is in playlist 0. It also builds the export dictionaries of
// channel-list files. GXHost makes the process's manager, which loads both
// files; tests make private instances on a temporary data folder.
//
// Threading: every member may be called from any thread. The manager's lock
// guards the playlist list, changes of a playlist's channels made through the
// manager, and the writing of both files. Locks are taken in the order manager,
// playlist, channel; no notification is posted while one is held, so observers
// may call back in.

#include "channels/GXAlbumRefreshQueue.h"
#include "channels/GXChannel.h"
#include "channels/GXPlaylist.h"
#include "services/GXHostServices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class GXChannelManager {
public:
    using Channels = std::vector<GXChannel::Ptr>;
    using Playlists = std::vector<GXPlaylist::Ptr>;

    static constexpr const char* kPlaylistModified = "PlaylistModified";
    static constexpr const char* kChannelModified = "ChannelModified";
    static constexpr const char* kChannelFileName = "channels.data";
    static constexpr const char* kPlaylistFileName = "playlist.data";

    // The process's manager (GXHostServices::process()).
    static GXChannelManager& defaultManager();

    // A manager on the given data folder, loaded from its files unless `load`
    // is false (then loadPlaylistDataFromDisk() does it, once the manager is
    // reachable by those who observe its loading); its channels and playlists
    // get the services.
    GXChannelManager(const GXHostServices& services, QString dataFolder, bool load = true);
    GXChannelManager(const GXChannelManager&) = delete;
    GXChannelManager& operator=(const GXChannelManager&) = delete;

    // All playlists, playlist 0 first (a snapshot).
    Playlists playlists() const;
    GXPlaylist::Ptr firstPlaylist() const;
    // Playlists 1 to n.
    Playlists normalPlaylists() const;
    GXPlaylist::Ptr currentPlaylist() const;
    void setCurrentPlaylist(GXPlaylist::Ptr playlist);

    GXChannel::Ptr findChannelByChannelUUID(const QString& uuid) const;
    GXPlaylist::Ptr findPlaylistByPlaylistUUID(const QString& uuid) const;
    bool containsChannel(const GXChannel::Ptr& channel) const;
    bool containsPlaylist(const GXPlaylist::Ptr& playlist) const;

    // Adds a made channel (the import). nullptr when it has no uuid (both files
    // are saved anyway) or when playlist 0 already has that uuid (nothing saved).
    GXChannel::Ptr addChannel(GXChannel::Ptr channel);
    // A new channel for an info without uuid (it gets one); the existing
    // channel with the info's uuid gets the info; nullptr for an unknown uuid.
    GXChannel::Ptr addChannelByChannelInfo(GXChannelInfo::Ptr info);
    // Duplicates each channel into playlist 0 with a new uuid and refreshes it.
    void copyChannels(const Channels& channels);
    // From playlist 0: the channels leave every playlist; from a group: only it.
    void removeChannels(const Channels& channels);
    void removeChannels(const Channels& channels, const GXPlaylist::Ptr& fromPlaylist);
    // Drops every group and empties playlist 0.
    void removeAll();
    void resetChannelCounter(const Channels& channels);
    void setChannelCheckFlag(const GXChannel::Ptr& channel, bool checked);
    // Appends a group; with checkName its title is made unique (" (2)", " (3)"...).
    GXPlaylist::Ptr addPlaylist(GXPlaylist::Ptr playlist);
    GXPlaylist::Ptr addPlaylist(GXPlaylist::Ptr playlist, bool checkName);
    // Removes a group (its channels stay); playlist 0 is never removed.
    void removePlaylist(const GXPlaylist::Ptr& playlist);

    // Posts "PlaylistModified" then "ChannelModified" (object: the manager)
    // and, with save, writes both files. Returns false when a write failed.
    bool updatePlaylistsAndSaveToDisk(bool save);
    // The channel file only.
    bool saveChannelDataToDisk();
    // The channel file, then the playlist file. Failures are logged.
    bool savePlaylistDataToDisk();
    // Rebuilds every playlist from the two files. A file that cannot be decoded
    // is moved aside (and logged) before it could be overwritten; with the
    // channel file, a copy of the playlist file is kept beside it. A channel
    // stands once in playlist 0 (by object and by UUID) and once in a group, a
    // group once in the list; repeats the files hold are dropped and logged.
    // Clear user secrets of older channels are then moved into the credential
    // store by their sources, and the channel file is saved when any moved.
    void loadPlaylistDataFromDisk();
    QString pathForChannelDataFile() const;
    QString pathForPlaylistDataFile() const;
    QString dataFolder() const { return m_dataFolder; }

    // Export dictionaries of channel-list files. Clear user secrets of the
    // exported channels are moved into the credential store first (the channel
    // file is saved when any moved); one that cannot be moved is left out.
    pw::Value exportAll() const;                                 // "type" 0
    pw::Value exportChannels(const Channels& channels) const;    // "type" 1
    pw::Value exportGroups(const Playlists& groups) const;       // "type" 2

    // A channel-list dictionary read back (the import). Every value is
    // type-checked; records that do not fit are skipped.
    struct ChannelList {
        struct Group {
            QString title;             // null when absent
            QStringList channelUUIDs;  // the file's UUIDs of its channels
        };
        int type = 0;
        // Each rebuilt channel (with a new UUID) and the UUID the file gave it.
        std::vector<std::pair<QString, GXChannel::Ptr>> channels;
        std::vector<Group> groups;
    };
    // Nothing when the root is not a dictionary or "type" is not 0, 1 or 2.
    // The rebuilt channels get this manager's services; their albums are not
    // fetched yet.
    std::optional<ChannelList> readChannelList(const pw::Value& dictionary) const;
    // Adds the channels as addChannel does (one without a UUID, or with one
    // playlist 0 holds, is left out) and rebuilds each group as a new playlist
    // of the added channels it names, with a unique title as addPlaylist gives;
    // with replaceAll, everything there was goes first. Announces and saves
    // once, at the end; the added channels' albums are then fetched through the
    // manager's refresh queue, a few at a time.
    void importChannelList(const ChannelList& list, bool replaceAll);

    // The file formats: an archived array of GXChannel / GXPlaylist.
    static QByteArray archiveChannels(const Channels& channels);
    // Decoded channels and playlists get this manager's services.
    std::optional<Channels> unarchiveChannels(const QByteArray& bytes, QString* error = nullptr) const;
    static QByteArray archivePlaylists(const Playlists& playlists);
    // The playlists' channels are resolved against this manager's playlist 0;
    // a group the archive names again, and a channel a group names again, are
    // dropped (logged), as are UUIDs that playlist 0 does not hold.
    std::optional<Playlists> unarchivePlaylists(const QByteArray& bytes, QString* error = nullptr) const;

    const GXHostServices& services() const { return m_services; }

private:
    void postPlaylistUpdated(const GXPlaylist::Ptr& playlist) const;
    bool saveLocked(bool channelsOnly) const;
    void loadFiles();
    // Secures the channels' settings and saves the channel file when any changed.
    void secureChannelSettings(const Channels& channels) const;

    const GXHostServices& m_services;
    QString m_dataFolder;
    mutable std::recursive_mutex m_lock;
    Playlists m_playlists;
    GXAtomicField<GXPlaylist::Ptr> m_currentPlaylist;
    GXAlbumRefreshQueue m_albumRefreshes;
};
