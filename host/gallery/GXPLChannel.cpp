/*
 * Keeps a channel's album list and its folder in step, in the same way as an album does for its
 * photos: entries are read from "albums.xml", changed in memory and written back. The folder comes
 * from the store, so setLibrary() must precede loadAlbums(), and an album is given its channel
 * before its own photos are loaded. m_albumsLock guards the list; work that goes into the albums
 * or deletes folders runs on copies or after the lock is released. Removing albums leaves the
 * index untouched until saveAlbums() is called.
 */
#include "gallery/GXPLChannel.h"

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLIndexFile.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"

#include <QDir>
#include <QSet>

#include <algorithm>

GXPLChannel::Ptr GXPLChannel::channel()
{
    return std::make_shared<GXPLChannel>();
}

GXPLChannel::Ptr GXPLChannel::channelWithXMLElement(const pw::XmlElement& element)
{
    const QString id = attributeValue(element, "id");
    // The id becomes the uuid that names the channel's folder and finds its online source, so an
    // entry without a proper one is refused.
    if (!isUUIDForm(id)) {
        GXLOG("skipping a gallery channel whose id \"%@\" is no UUID", id);
        return nullptr;
    }
    // The result has neither store nor albums yet; both are supplied afterwards by setLibrary()
    // and loadAlbums().
    Ptr channel = GXPLChannel::channel();
    channel->setTitle(attributeValue(element, "title"));
    channel->setUuid(id);
    channel->setChecked(checkedFromString(element.attribute(u"checked")));
    channel->setDescription(attributeValue(element, "description"));
    return channel;
}

std::unique_ptr<pw::XmlElement> GXPLChannel::archiveToXML() const
{
    // These names are read back by channelWithXMLElement() and must stay the same on both sides.
    // The albums are left out, as they are stored in the channel's own index.
    auto element = std::make_unique<pw::XmlElement>(QStringLiteral("channel"));
    element->setAttribute(QStringLiteral("id"), uuid());
    element->setAttribute(QStringLiteral("title"), title());
    element->setAttribute(QStringLiteral("checked"), checkedString(checked()));
    element->setAttribute(QStringLiteral("description"), description());
    return element;
}

void GXPLChannel::setLibrary(std::weak_ptr<const GXPhotoLibraryManager> library)
{
    m_library.set(std::move(library));
}

std::shared_ptr<const GXPhotoLibraryManager> GXPLChannel::library() const
{
    return m_library.get().lock();
}

QString GXPLChannel::folderPath() const
{
    // The store is held weakly, and the locked pointer keeps it alive while its folder is asked
    // for. Without a store the path is empty, which callers treat as "no folder".
    const std::shared_ptr<const GXPhotoLibraryManager> store = library();
    return store ? placeIn(store->photoLibraryPath()) : QString();
}

QString GXPLChannel::path() const
{
    const QString folder = folderPath();
    if (!folder.isEmpty() && !QDir(folder).exists())
        QDir().mkdir(folder); // one level: a missing gallery folder stays missing
    return folder;
}

std::shared_ptr<GXPictrove> GXPLChannel::pictrove() const
{
    // The link to the online channel is the shared uuid alone, looked up anew on each call, so no
    // source is kept alive from here.
    const std::shared_ptr<const GXPhotoLibraryManager> store = library();
    return store ? store->sourceOfOnlineChannel(uuid()) : nullptr;
}

GXPLChannel::ImagePtr GXPLChannel::getThumbnail() const
{
    const ImagePtr cover = GXPLAlbum::defaultCoverImage();
    // Walks a copy, so m_albumsLock is not held while an album decodes pictures for its thumbnail.
    // An album that answers with the shared cover has no picture of its own and is passed over.
    for (const AlbumPtr& album : albums()) {
        ImagePtr thumb = album->getThumbnail();
        if (thumb && thumb != cover && !thumb->isNull())
            return thumb;
    }
    return cover;
}

GXPLChannel::AlbumPtr GXPLChannel::findAlbumByAlbumID(const QString& albumID) const
{
    std::lock_guard lock(m_albumsLock);
    return findAlbumByAlbumIDLocked(albumID);
}

// The caller holds m_albumsLock. Unlike the lookup of photos by pid, an empty albumID matches
// here, so two albums without one count as the same album.
GXPLChannel::AlbumPtr GXPLChannel::findAlbumByAlbumIDLocked(const QString& albumID) const
{
    for (const AlbumPtr& album : m_albums)
        if (album->albumID() == albumID)
            return album;
    return nullptr;
}

GXPLChannel::AlbumPtr GXPLChannel::findAlbumByUUID(const QString& uuid) const
{
    std::lock_guard lock(m_albumsLock);
    for (const AlbumPtr& album : m_albums)
        if (album->uuid() == uuid)
            return album;
    return nullptr;
}

bool GXPLChannel::containsAlbum(const AlbumPtr& album) const
{
    std::lock_guard lock(m_albumsLock);
    // Compares pointers, so another object describing the same album is not contained; null gives
    // false.
    return album && std::find(m_albums.begin(), m_albums.end(), album) != m_albums.end();
}

GXPLChannel::AlbumPtr GXPLChannel::addAlbum(const AlbumPtr& album)
{
    if (!album)
        return nullptr;
    // The folder is looked up before the list is locked: the lookup takes the
    // store's and the configuration's locks.
    const QString folder = path();
    std::lock_guard lock(m_albumsLock);
    // Checked under the same lock as the append, so one albumID cannot be added twice by two
    // downloaders. The album passed in is then left unattached, and the caller must use the
    // returned one.
    if (AlbumPtr existing = findAlbumByAlbumIDLocked(album->albumID()))
        return existing;
    m_albums.push_back(album);
    album->setChannel(shared_from_this());
    // A failed write is logged but does not undo the append.
    saveAlbumsLocked(folder);
    return album;
}

void GXPLChannel::removeAlbum(const AlbumPtr& album)
{
    if (!album)
        return;
    // Must come before setChannel(nullptr): the path is built through the channel and would be
    // empty afterwards, leaving the folder on disk.
    const QString folder = album->folderPath();
    {
        std::lock_guard lock(m_albumsLock);
        auto it = std::find(m_albums.begin(), m_albums.end(), album);
        // An album this channel does not hold is left alone, its folder included.
        if (it == m_albums.end())
            return;
        album->setChannel(nullptr);
        m_albums.erase(it);
    }
    // Deleting can take long, so it runs after the lock is released and other threads can use the
    // list meanwhile.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

void GXPLChannel::removeAllAlbums()
{
    Albums removed;
    {
        std::lock_guard lock(m_albumsLock);
        // The swap empties the list in one step, so readers see either the whole old list or none
        // of it while the folders are deleted below.
        removed.swap(m_albums);
    }
    for (const AlbumPtr& album : removed) {
        // Read before the album is detached, for the same reason as in removeAlbum().
        const QString folder = album->folderPath();
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        album->setChannel(nullptr);
    }
}

GXPLChannel::Albums GXPLChannel::albums() const
{
    std::lock_guard lock(m_albumsLock);
    return m_albums;
}

int GXPLChannel::photoCount() const
{
    int count = 0;
    // Each album is counted under its own lock, one after another, so the sum may mix moments
    // while downloads are adding photos.
    for (const AlbumPtr& album : albums())
        count += album->photoCount();
    return count;
}

bool GXPLChannel::saveAlbums() const
{
    const QString folder = path();
    std::lock_guard lock(m_albumsLock);
    return saveAlbumsLocked(folder);
}

// The caller holds m_albumsLock and has looked up the folder beforehand, which keeps the store's
// locks from being taken under this one.
bool GXPLChannel::saveAlbumsLocked(const QString& folder) const
{
    if (folder.isEmpty()) {
        GXLOG("cannot write the album index of gallery channel %@: it has no folder", uuid());
        return false;
    }
    return GXPLIndexFile::write(GXPLIndexFile::path(folder, kIndexFileName), GXPLIndexFile::data("albums", m_albums));
}

void GXPLChannel::loadAlbums()
{
    const QString folder = folderPath();
    if (folder.isEmpty())
        return;
    const QString file = GXPLIndexFile::path(folder, kIndexFileName);
    std::optional<Albums> loaded = GXPLIndexFile::read(file, &GXPLAlbum::albumWithXMLElement);
    if (!loaded)
        return;
    int sameFolder = 0;
    int sameAlbumID = 0;
    QString firstDropped;
    {
        std::lock_guard lock(m_albumsLock);
        // Reached only after a successful read, so a damaged or missing file cannot empty a list
        // already in memory.
        m_albums.clear();
        // Two entries for one folder would delete each other's photos; folder
        // names are compared without case, as the disk may ignore it.
        QSet<QString> albumIDs;
        QSet<QString> folders;
        albumIDs.reserve(qsizetype(loaded->size()));
        folders.reserve(qsizetype(loaded->size()));
        for (AlbumPtr& album : *loaded) {
            const QString folderKey = album->uuid().toLower();
            const bool repeatsFolder = folders.contains(folderKey);
            // Entries are compared with those kept so far. For uuid/albumID pairs A/1, a/2, B/1
            // the first is kept, the second repeats its folder and the third its albumID, so both
            // counts end at 1 and firstDropped is "a". An entry repeating both counts as a
            // repeated folder.
            if (repeatsFolder || albumIDs.contains(album->albumID())) {
                if (sameFolder + sameAlbumID == 0)
                    firstDropped = album->uuid();
                ++(repeatsFolder ? sameFolder : sameAlbumID);
                album.reset(); // a hostile index may repeat it many times
                continue;
            }
            folders.insert(folderKey);
            albumIDs.insert(album->albumID());
            m_albums.push_back(album);
            // Gives the album the folder that loadPhotos() needs further down.
            album->setChannel(shared_from_this());
        }
    }
    if (sameFolder + sameAlbumID) {
        // One line for a file, however many entries it repeats.
        GXLOG("skipped %@ gallery albums of %@ naming a folder already listed and %@ repeating an albumID "
              "(the first: %@)",
              sameFolder, file, sameAlbumID, firstDropped);
        // Takes m_albumsLock itself, so it has to stay outside the block above.
        saveAlbums();
    }
    // Photos are read from a copy of the list without m_albumsLock, since every album asks this
    // channel for its folder and takes its own lock. Dropped entries are gone by now, so no folder
    // is loaded twice.
    for (const AlbumPtr& album : albums())
        album->loadPhotos();
}
