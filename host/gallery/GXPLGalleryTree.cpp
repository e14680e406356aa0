/*
 * Holds the list of gallery channels, reads and writes its index file, and deletes channels,
 * albums and photos together with their files. Removals take the write lock exclusively, while
 * downloaders share it through whileListed, so a file write and a deletion cannot overlap. The
 * channel list has a lock of its own, taken inside the write lock where both are needed. Index
 * files are saved and changes announced after the write lock is released.
 */
#include "gallery/GXPLGalleryTree.h"

#include "config/GXConfigurationManager.h"
#include "gallery/GXPLIndexFile.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// The path getters make a missing folder first, so a folder that is not there
// now could not be made (the gallery folder itself is missing): that is no
// deletion, though QDir counts it as one.
bool removeFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir() && QDir(folder).removeRecursively();
}

} // namespace

GXPLGalleryTree::GXPLGalleryTree(GXConfigurationManager& configuration, std::function<void(const char*)> post)
    : m_configuration(configuration), m_post(std::move(post))
{
}

// Call this before channels are added or loaded: each gets the owner at that moment, and those
// already listed are not updated.
void GXPLGalleryTree::setOwner(std::weak_ptr<const GXPhotoLibraryManager> owner)
{
    m_owner = std::move(owner);
}

// --- folder -----------------------------------------------------------------

void GXPLGalleryTree::prepareDefaultLocation(const void* sender)
{
    // A location already stored is kept, so a folder chosen earlier is not replaced by the
    // default.
    if (m_configuration.getValueForKey(QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory)).string())
        return;
    const QString location = QStringLiteral("%1/Pellwick MyGallery").arg(pw::paths::documentsFolder());
    m_configuration.setValue(location, QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory), sender);
}

QString GXPLGalleryTree::photoLibraryPath() const
{
    std::lock_guard lock(m_folderLock);
    const pw::Value value =
        m_configuration.getValueForKey(QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory));
    const QString* path = value.string();
    return path ? *path : QString();
}

void GXPLGalleryTree::setPhotoLibraryPath(const QString& path, const void* sender)
{
    std::lock_guard lock(m_folderLock);
    m_configuration.setValue(path, QString::fromLatin1(kLocationKey), QString::fromLatin1(kCategory), sender);
}

// --- channels ---------------------------------------------------------------

GXPLGalleryTree::Channels GXPLGalleryTree::channels() const
{
    // Returns a copy of the list, so callers can walk it without the lock while channels come and
    // go.
    std::lock_guard lock(m_channelsLock);
    return m_channels;
}

GXPLChannel::Ptr GXPLGalleryTree::findChannelByUUID(const QString& uuid) const
{
    std::lock_guard lock(m_channelsLock);
    for (const GXPLChannel::Ptr& channel : m_channels)
        if (channel->uuid() == uuid)
            return channel;
    return nullptr;
}

void GXPLGalleryTree::addChannel(const GXPLChannel::Ptr& channel)
{
    if (!channel)
        return;
    channel->setLibrary(m_owner);
    {
        std::lock_guard lock(m_channelsLock);
        m_channels.push_back(channel);
    }
    // Posted after the lock is released, so a listener can ask for the channels again.
    m_post(GXPhotoLibraryManager::kPhotoLibraryModified);
}

bool GXPLGalleryTree::saveChannels() const
{
    const QString folder = photoLibraryPath();
    if (folder.isEmpty()) {
        GXLOG("cannot write the gallery index: no gallery folder is set");
        return false;
    }
    // mkdir makes only the last folder of the path; its parent must exist already.
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    // Held through the write, so the list cannot change while it is turned into data and two saves
    // cannot write the file at the same time.
    std::lock_guard lock(m_channelsLock);
    return GXPLIndexFile::write(GXPLIndexFile::path(folder, kIndexFileName),
                                GXPLIndexFile::data("channels", m_channels));
}

void GXPLGalleryTree::loadChannels()
{
    const QString folder = photoLibraryPath();
    if (folder.isEmpty())
        return;
    const QString file = GXPLIndexFile::path(folder, kIndexFileName);
    std::optional<Channels> read = GXPLIndexFile::read(file, &GXPLChannel::channelWithXMLElement);
    // Without a readable index the current list stays as it is.
    if (!read)
        return;
    Channels loaded;
    {
        std::lock_guard lock(m_channelsLock);
        // Two entries for one folder would delete each other's photos. Folder
        // names are compared without case: the gallery may live on a disk that
        // ignores it.
        QSet<QString> folders;
        folders.reserve(qsizetype(m_channels.size() + read->size()));
        // Starting from the channels already listed makes a repeated load harmless to the list. If
        // "ABC" is listed, an entry "abc" has the same key and is dropped.
        for (const GXPLChannel::Ptr& channel : m_channels)
            folders.insert(channel->uuid().toLower());
        int dropped = 0;
        QString firstDropped;
        for (GXPLChannel::Ptr& channel : *read) {
            const QString key = channel->uuid().toLower();
            if (folders.contains(key)) {
                if (dropped++ == 0)
                    firstDropped = channel->uuid();
                channel.reset(); // a hostile index may repeat it many times
                continue;
            }
            folders.insert(key);
            channel->setLibrary(m_owner);
            m_channels.push_back(channel);
            loaded.push_back(channel);
        }
        // One line for a file, however many entries it repeats.
        if (dropped)
            GXLOG("skipped %@ gallery channels of %@ naming a folder already listed (the first: %@)", dropped, file,
                  firstDropped);
    }
    // Only the channels just added load their albums, and they do so outside the list's lock,
    // which other threads may be waiting for.
    for (const GXPLChannel::Ptr& channel : loaded)
        channel->loadAlbums();
}

// --- removals ---------------------------------------------------------------

bool GXPLGalleryTree::removeChannel(const GXPLChannel::Ptr& channel)
{
    if (!channel)
        return false;
    bool removed = false;
    {
        // Under the write lock no downloader writes into the folder being
        // deleted, and afterwards none finds the channel listed.
        std::unique_lock writeLock(m_writeLock);
        const QString folder = channel->path();
        // The folder goes first: if it cannot be deleted, the channel stays listed and its
        // remaining files can still be reached.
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
        return false;
    // Must run after the block above, because saving takes the list's lock itself.
    saveChannels();
    m_post(GXPhotoLibraryManager::kPhotoLibraryModified);
    return true;
}

bool GXPLGalleryTree::removeAlbum(const GXPLAlbum::Ptr& album)
{
    const GXPLChannel::Ptr channel = album ? album->channel() : nullptr;
    if (!channel)
        return false;
    {
        std::unique_lock writeLock(m_writeLock);
        const QString folder = album->path();
        if (!removeFolder(folder)) {
            GXLOG("cannot delete the folder of gallery album %@; it stays", album->title());
            return false;
        }
        // Still under the write lock, so a downloader that was waiting for it finds the album no
        // longer listed and writes nothing.
        channel->removeAlbum(album);
    }
    channel->saveAlbums();
    m_post(GXPhotoLibraryManager::kPhotoLibraryModified);
    return true;
}

bool GXPLGalleryTree::removePhoto(const GXPLPhoto::Ptr& photo)
{
    const GXPLAlbum::Ptr album = photo ? photo->album() : nullptr;
    if (!album)
        return false;
    {
        std::unique_lock writeLock(m_writeLock);
        const QString file = photo->path();
        // Unlike a folder, a file that cannot be deleted does not stop the removal: the photo
        // leaves the album either way.
        if (!file.isEmpty())
            QFile::remove(file);
        album->removePhoto(photo);
    }
    album->savePhotos();
    m_post(GXPhotoLibraryManager::kPhotoLibraryModified);
    return true;
}

void GXPLGalleryTree::purge(const GXPLChannel::Ptr& channel)
{
    {
        std::unique_lock writeLock(m_writeLock);
        // Done under the exclusive lock, so no download write is under way while the albums go;
        // afterwards whileListed refuses them. Nothing is posted here, unlike in the removals
        // above.
        channel->removeAllAlbums();
    }
    channel->saveAlbums();
}

// --- writes of the downloaders ----------------------------------------------

bool GXPLGalleryTree::isListed(const GXPLChannel::Ptr& channel, const GXPLAlbum::Ptr& album) const
{
    // Compares the object, not just the UUID: a channel removed and made again under the same UUID
    // is a different one, and a download for the old one is refused.
    if (findChannelByUUID(channel->uuid()) != channel)
        return false;
    // A null album asks about the channel alone, as when a downloader is about to add an album.
    return !album || (album->channel() == channel && channel->containsAlbum(album));
}

bool GXPLGalleryTree::whileListed(const GXPLChannel::Ptr& channel, const GXPLAlbum::Ptr& album,
                                  const std::function<void()>& write) const
{
    // Shared, so several downloaders can write at once, and held from the check to the end of the
    // write, so a removal cannot come in between. The write must not call a removal itself: that
    // would wait for this very lock.
    std::shared_lock writeLock(m_writeLock);
    if (!channel || !isListed(channel, album))
        return false;
    write();
    return true;
}
