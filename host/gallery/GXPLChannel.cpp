#include "gallery/GXPLChannel.h"

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLIndexFile.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"

#include <QDir>

#include <algorithm>

GXPLChannel::Ptr GXPLChannel::channel()
{
    return std::make_shared<GXPLChannel>();
}

GXPLChannel::Ptr GXPLChannel::channelWithXMLElement(const pw::XmlElement& element)
{
    const QString id = attributeValue(element, "id");
    if (!isUUIDForm(id)) {
        GXLOG("skipping a gallery channel whose id \"%@\" is no UUID", id);
        return nullptr;
    }
    Ptr channel = GXPLChannel::channel();
    channel->setTitle(attributeValue(element, "title"));
    channel->setUuid(id);
    channel->setChecked(checkedFromString(element.attribute(u"checked")));
    channel->setDescription(attributeValue(element, "description"));
    return channel;
}

std::unique_ptr<pw::XmlElement> GXPLChannel::archiveToXML() const
{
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

QString GXPLChannel::path() const
{
    const QString id = uuid();
    const std::shared_ptr<const GXPhotoLibraryManager> store = library();
    if (!store || !isUUIDForm(id))
        return QString();
    const QString root = store->photoLibraryPath();
    if (root.isEmpty())
        return QString();
    const QString folder = root + u'/' + id;
    if (!QDir(folder).exists())
        QDir().mkdir(folder); // one level: a missing gallery folder stays missing
    return folder;
}

std::shared_ptr<GXPictrove> GXPLChannel::pictrove() const
{
    const std::shared_ptr<const GXPhotoLibraryManager> store = library();
    return store ? store->sourceOfOnlineChannel(uuid()) : nullptr;
}

GXPLChannel::ImagePtr GXPLChannel::getThumbnail() const
{
    const ImagePtr cover = GXPLAlbum::defaultCoverImage();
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
    return album && std::find(m_albums.begin(), m_albums.end(), album) != m_albums.end();
}

GXPLChannel::AlbumPtr GXPLChannel::addAlbum(const AlbumPtr& album)
{
    if (!album)
        return nullptr;
    std::lock_guard lock(m_albumsLock);
    if (AlbumPtr existing = findAlbumByAlbumID(album->albumID()))
        return existing;
    m_albums.push_back(album);
    album->setChannel(shared_from_this());
    saveAlbums();
    return album;
}

void GXPLChannel::removeAlbum(const AlbumPtr& album)
{
    if (!album)
        return;
    std::lock_guard lock(m_albumsLock);
    auto it = std::find(m_albums.begin(), m_albums.end(), album);
    if (it == m_albums.end())
        return;
    const QString folder = album->path();
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    album->setChannel(nullptr);
    m_albums.erase(it);
}

void GXPLChannel::removeAllAlbums()
{
    std::lock_guard lock(m_albumsLock);
    for (const AlbumPtr& album : m_albums) {
        const QString folder = album->path();
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        album->setChannel(nullptr);
    }
    m_albums.clear();
}

GXPLChannel::Albums GXPLChannel::albums() const
{
    std::lock_guard lock(m_albumsLock);
    return m_albums;
}

int GXPLChannel::photoCount() const
{
    int count = 0;
    for (const AlbumPtr& album : albums())
        count += album->photoCount();
    return count;
}

QByteArray GXPLChannel::indexData(const Albums& albums)
{
    return GXPLIndexFile::data("albums", albums);
}

bool GXPLChannel::saveAlbums() const
{
    const QString folder = path();
    if (folder.isEmpty()) {
        GXLOG("cannot write the album index of gallery channel %@: it has no folder", uuid());
        return false;
    }
    return GXPLIndexFile::write(GXPLIndexFile::path(folder, kIndexFileName), m_albumsLock,
                                [this] { return indexData(m_albums); });
}

void GXPLChannel::loadAlbums()
{
    const QString folder = path();
    if (folder.isEmpty())
        return;
    std::optional<Albums> loaded =
        GXPLIndexFile::read(GXPLIndexFile::path(folder, kIndexFileName), &GXPLAlbum::albumWithXMLElement);
    if (!loaded)
        return;
    bool droppedDuplicates = false;
    {
        std::lock_guard lock(m_albumsLock);
        m_albums.clear();
        for (AlbumPtr& album : *loaded) {
            if (findAlbumByAlbumID(album->albumID())) {
                droppedDuplicates = true;
                continue;
            }
            m_albums.push_back(album);
            album->setChannel(shared_from_this());
        }
    }
    if (droppedDuplicates)
        saveAlbums();
    for (const AlbumPtr& album : albums())
        album->loadPhotos();
}
