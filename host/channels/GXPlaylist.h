#pragma once
// GXPlaylist: one playlist, a title, an identity and an ordered list of
// channels (each at most once; membership by object identity). Playlist 0 of
// the channel manager holds every channel; the others are the user's groups.
//
// A playlist is handed the host's services when it is made (where it posts, and
// the channel manager that resolves channel UUIDs); a decoded one gets them from
// the manager that decoded it (setServices) before anyone else sees it.
//
// Threading: shared by every thread. The playlist's own lock guards its channel
// list for every operation on it; title and uuid are atomic. "PlaylistUpdated"
// is posted with no lock held. Lock order: manager, playlist, channel.

#include "channels/GXChannel.h"
#include "platform/KeyedArchive.h"
#include "services/GXHostServices.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class GXChannelManager;

class GXPlaylist : public pw::KeyedArchivable {
public:
    using Ptr = std::shared_ptr<GXPlaylist>;
    using Channels = std::vector<GXChannel::Ptr>;

    static constexpr const char* kArchiveClassName = "GXPlaylist";
    static constexpr const char* kPlaylistUpdated = "PlaylistUpdated";

    // How sortChannels orders: by a channel's valueForKey(key).
    struct SortDescriptor {
        QString key;
        bool ascending = true;
        bool caseInsensitive = false;
    };

    // A new empty playlist titled with the localized "NewGroup", with a new UUID.
    static Ptr playlist(const GXHostServices& services);

    // Without services the playlist posts nothing and resolves no UUID.
    explicit GXPlaylist(const GXHostServices* services = nullptr);
    void setServices(const GXHostServices& services);

    // Appends the channel unless it is null or already in the list; when
    // appended, posts "PlaylistUpdated" with the playlist as object.
    void addChannel(const GXChannel::Ptr& channel);
    // Appends all, unchecked and without a notice (loading playlist 0).
    void addChannels(const Channels& channels);
    // Finds the channel in the manager (default: the services' one) and adds it.
    void addChannelByChannelUUID(const QString& uuid);
    void addChannelByChannelUUID(const QString& uuid, const GXChannelManager& manager);
    void addChannelsByChannelUUIDs(const QStringList& uuids);
    void addChannelsByChannelUUIDs(const QStringList& uuids, const GXChannelManager& manager);

    void removeChannel(const GXChannel::Ptr& channel);
    void removeChannels(const Channels& channels);
    void removeAllChannels();
    void setChannels(Channels channels);
    // Sorts in place, stable; the first descriptor decides, later ones break ties.
    void sortChannelsBySortDescriptors(const std::vector<SortDescriptor>& descriptors);
    bool containsChannel(const GXChannel::Ptr& channel) const;
    // A copy of the list.
    Channels channels() const;
    int count() const;
    // Position of the channel in the list, or -1.
    int indexOfChannel(const GXChannel::Ptr& channel) const;

    QString title() const;
    void setTitle(const QString& title);
    QString uuid() const;
    void setUuid(const QString& uuid);

    // {"title": title when set, "channels": the channels' UUIDs in order}.
    pw::Value exportDictionary() const;

    // Archive record: "title", "channels" (the channel UUIDs), "uuid". A decoded
    // playlist holds the UUIDs only (decodedChannelUUIDs); the channel manager
    // resolves them against its playlist 0 and sets the channels.
    QString archiveClassName() const override { return kArchiveClassName; }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override;
    static Ptr initWithCoder(pw::KeyedUnarchiver& coder);
    QStringList decodedChannelUUIDs() const;

private:
    const GXHostServices* m_services = nullptr;
    GXAtomicField<QString> m_title;
    GXAtomicField<QString> m_uuid;
    mutable std::mutex m_lock; // m_channels, m_decodedUUIDs
    Channels m_channels;
    QStringList m_decodedUUIDs;
};
