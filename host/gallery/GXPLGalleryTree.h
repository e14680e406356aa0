#pragma once
// GXPLGalleryTree: the gallery channels of one store in "channels.xml" order,
// each with its albums and photos, the gallery folder (the setting
// "Generic"/"MyGalleryLocation") and the removals, which delete folders and
// files. Owned by GXPhotoLibraryManager, which adds the download queue and
// playing to it; the downloaders write into the tree only through
// whileListed().
//
// Threading: any thread. The channel-list lock guards the list (readers get
// copies) and the folder lock the setting. The write lock (a shared mutex)
// orders the gallery's file writes against removals: downloaders hold it
// shared while they check that their channel and album are still in the
// gallery and write into them; removals hold it alone while they delete.
// Nothing is posted while a lock is held.

#include "config/GXSettingsKeys.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class GXConfigurationManager;
class GXPhotoLibraryManager;

class GXPLGalleryTree {
public:
    using Channels = std::vector<GXPLChannel::Ptr>;
    static constexpr const char* kCategory = GXSettingsKeys::kGeneric;
    static constexpr const char* kLocationKey = GXSettingsKeys::kMyGalleryLocation;
    static constexpr const char* kIndexFileName = "channels.xml";

    // `post` announces a change ("PhotoLibraryModified") on the caller's thread.
    GXPLGalleryTree(GXConfigurationManager& configuration, std::function<void(const char* name)> post);
    GXPLGalleryTree(const GXPLGalleryTree&) = delete;
    GXPLGalleryTree& operator=(const GXPLGalleryTree&) = delete;

    // The store whose channels these are; a channel added to the tree knows it
    // (weakly) for the gallery folder.
    void setOwner(std::weak_ptr<const GXPhotoLibraryManager> owner);

    // Stores "<Documents>/Pellwick MyGallery" when no folder is set.
    void prepareDefaultLocation(const void* sender);
    QString photoLibraryPath() const;
    void setPhotoLibraryPath(const QString& path, const void* sender);

    Channels channels() const;
    GXPLChannel::Ptr findChannelByUUID(const QString& uuid) const;
    // Appends (nullptr ignored) and posts; does not save.
    void addChannel(const GXPLChannel::Ptr& channel);
    // Writes "channels.xml" atomically, making the gallery folder (one level)
    // first; false (logged) when it failed.
    bool saveChannels() const;
    // Reads "channels.xml" and every channel's albums and photos, appending to
    // the list; an entry naming the folder of a channel already listed is
    // dropped (logged). Makes no folder.
    void loadChannels();

    // Deletes the channel's folder; only when that worked the channel leaves
    // (index rewritten, posted). The same for albums; a photo leaves even when
    // its file cannot be deleted. True when the object left the gallery.
    bool removeChannel(const GXPLChannel::Ptr& channel);
    bool removeAlbum(const GXPLAlbum::Ptr& album);
    bool removePhoto(const GXPLPhoto::Ptr& photo);
    // Deletes every album of the channel with its folder and writes the emptied "albums.xml".
    void purge(const GXPLChannel::Ptr& channel);

    // Runs `write` under the shared write lock when the channel (and the album,
    // when one is given) is still in the gallery; false, and nothing ran, when not.
    bool whileListed(const GXPLChannel::Ptr& channel, const GXPLAlbum::Ptr& album,
                     const std::function<void()>& write) const;

private:
    bool isListed(const GXPLChannel::Ptr& channel, const GXPLAlbum::Ptr& album) const;

    GXConfigurationManager& m_configuration;
    const std::function<void(const char*)> m_post;
    std::weak_ptr<const GXPhotoLibraryManager> m_owner;

    mutable std::mutex m_folderLock;
    mutable std::mutex m_channelsLock;
    Channels m_channels;
    mutable std::shared_mutex m_writeLock;
};
