/*
 * Keeps one album's photo list and its folder in step: an album is built from an index element,
 * its photos are read from or written to "photos.xml", and photos are added, removed and looked up
 * in between. An album must be attached to a channel before it has a folder, so setChannel() comes
 * before loadPhotos(), and without a folder loading does nothing and saving fails. m_photosLock
 * guards the list, and helpers ending in "Locked" expect it to be held already. Folder paths are
 * worked out before that lock is taken. The shared default cover doubles as the mark that no
 * thumbnail has been made yet.
 */
#include "gallery/GXPLAlbum.h"

#include "gallery/GXPLChannel.h"
#include "gallery/GXPLIndexFile.h"
#include "gallery/GXPLPhoto.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSet>

#include <algorithm>

namespace {

// A plain folder drawing for when the application's resources are not at hand
// (tests, a broken install): the gallery tables always need some cover.
QImage drawnCover()
{
    // With a side of 66 the body below is 54 by 36 at (6, 18). The darker tab spans y 14 to 24 and
    // is painted first, so the body covers its lower part and 4 pixels stay visible above it.
    const int side = GXPLAlbum::kThumbnailSide;
    QImage image = GXImageExtend::imageWithSize(QSize(side, side));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(110, 150, 200));
    painter.drawRoundedRect(QRectF(6, 14, 24, 10), 3, 3);
    painter.setBrush(QColor(130, 170, 220));
    painter.drawRoundedRect(QRectF(6, 18, side - 12, side - 30), 4, 4);
    return image;
}

} // namespace

GXPLAlbum::ImagePtr GXPLAlbum::defaultCoverImage()
{
    // Initialised once, even when several threads arrive together, and the same pointer is
    // returned from then on. getThumbnail() here and in the channel compare against that pointer,
    // so building a second cover image would break them.
    static const ImagePtr cover = [] {
        const QString folder = pw::paths::applicationResourceFolder();
        QImage image;
        if (!folder.isEmpty())
            image.load(folder + QStringLiteral("/image_folder.png"));
        // Covers both a missing resource folder and a file that failed to load, since the image is
        // still null in either case.
        if (image.isNull())
            image = drawnCover();
        return std::make_shared<const QImage>(std::move(image));
    }();
    return cover;
}

GXPLAlbum::GXPLAlbum()
{
    // Starting from the shared cover is what lets getThumbnail() see that it still has a thumbnail
    // to make.
    setThumb(defaultCoverImage());
}

GXPLAlbum::Ptr GXPLAlbum::album()
{
    return std::make_shared<GXPLAlbum>();
}

GXPLAlbum::Ptr GXPLAlbum::albumWithXMLElement(const pw::XmlElement& element)
{
    const QString id = attributeValue(element, "id");
    // The id becomes the album's uuid, and path() refuses any uuid that is not of this form, so
    // such an entry could never have a folder.
    if (!isUUIDForm(id)) {
        GXLOG("skipping a gallery album whose id \"%@\" is no UUID", id);
        return nullptr;
    }
    Ptr album = GXPLAlbum::album();
    album->setTitle(attributeValue(element, "title"));
    album->setUuid(id);
    album->setAlbumID(attributeValue(element, "albumID"));
    album->setChecked(checkedFromString(element.attribute(u"checked")));
    album->setDescription(attributeValue(element, "description"));
    return album;
}

std::unique_ptr<pw::XmlElement> GXPLAlbum::archiveToXML() const
{
    // The attribute names must match those read in albumWithXMLElement(), or a value is lost on
    // the next load. Photos are not part of the element, as they have an index of their own.
    auto element = std::make_unique<pw::XmlElement>(QStringLiteral("album"));
    element->setAttribute(QStringLiteral("id"), uuid());
    element->setAttribute(QStringLiteral("albumID"), albumID());
    element->setAttribute(QStringLiteral("title"), title());
    element->setAttribute(QStringLiteral("checked"), checkedString(checked()));
    element->setAttribute(QStringLiteral("description"), description());
    return element;
}

QString GXPLAlbum::folderPath() const
{
    // The channel is held weakly, so the locked pointer keeps it alive for the length of the call;
    // a detached album gets an empty path.
    const std::shared_ptr<GXPLChannel> owner = channel();
    return owner ? placeIn(owner->folderPath()) : QString();
}

QString GXPLAlbum::path() const
{
    const std::shared_ptr<GXPLChannel> owner = channel();
    // owner->path() is called for its effect too: it creates the channel's folder, which must
    // exist because the mkdir() below makes a single level.
    if (!owner || !isUUIDForm(uuid()) || owner->path().isEmpty())
        return QString();
    const QString folder = folderPath();
    if (!folder.isEmpty() && !QDir(folder).exists())
        QDir().mkdir(folder);
    return folder;
}

GXPLAlbum::PhotoPtr GXPLAlbum::findPhotoByPhotoID(const QString& pid) const
{
    std::lock_guard lock(m_photosLock);
    return findPhotoByPhotoIDLocked(pid);
}

// The caller holds m_photosLock. addPhoto() needs this form because the mutex is not recursive and
// the public lookup would lock it a second time.
GXPLAlbum::PhotoPtr GXPLAlbum::findPhotoByPhotoIDLocked(const QString& pid) const
{
    // A content without an ID is never the same picture as another.
    if (pid.isEmpty())
        return nullptr;
    for (const PhotoPtr& photo : m_photos)
        if (photo->pid() == pid)
            return photo;
    return nullptr;
}

GXPLAlbum::PhotoPtr GXPLAlbum::findPhotoByUUID(const QString& uuid) const
{
    std::lock_guard lock(m_photosLock);
    for (const PhotoPtr& photo : m_photos)
        if (photo->uuid() == uuid)
            return photo;
    return nullptr;
}

GXPLAlbum::PhotoPtr GXPLAlbum::addPhoto(const PhotoPtr& photo)
{
    if (!photo)
        return nullptr;
    // The folder is looked up before the list is locked: the lookup takes the
    // store's and the configuration's locks.
    const QString folder = path();
    std::lock_guard lock(m_photosLock);
    // The lookup and the append happen under one lock, so two threads adding the same pid cannot
    // both append. Callers must go on with the returned photo, which may not be the one they
    // passed.
    if (PhotoPtr existing = findPhotoByPhotoIDLocked(photo->pid())) {
        GXLOG("The photo exists\n");
        return existing;
    }
    m_photos.push_back(photo);
    // shared_from_this() needs the album to be owned by a shared_ptr, as album() arranges.
    photo->setAlbum(shared_from_this());
    // The result is not passed on: the photo stays in the list even when the index could not be
    // written.
    savePhotosLocked(folder);
    return photo;
}

void GXPLAlbum::removePhoto(const PhotoPtr& photo)
{
    if (!photo)
        return;
    // Asked for while the photo still belongs to the album, because it is detached below before
    // its file is deleted.
    const QString file = photo->path();
    {
        std::lock_guard lock(m_photosLock);
        auto it = std::find(m_photos.begin(), m_photos.end(), photo);
        if (it == m_photos.end())
            return;
        photo->setAlbum(nullptr);
        m_photos.erase(it);
    }
    if (!file.isEmpty())
        QFile::remove(file);
    // Puts back the "not made yet" mark, as the old thumbnail may show the removed photo. The
    // index is not written here; savePhotos() does that.
    setThumb(defaultCoverImage());
}

GXPLAlbum::Photos GXPLAlbum::photos() const
{
    std::lock_guard lock(m_photosLock);
    return m_photos;
}

int GXPLAlbum::photoCount() const
{
    std::lock_guard lock(m_photosLock);
    return int(m_photos.size());
}

int GXPLAlbum::indexOfPhoto(const PhotoPtr& photo) const
{
    // Searches a copy by pointer identity, so a different object with the same uuid is not found,
    // and the position may be out of date once the list changes.
    const Photos list = photos();
    auto it = std::find(list.begin(), list.end(), photo);
    return it == list.end() ? -1 : int(it - list.begin());
}

GXPLAlbum::ImagePtr GXPLAlbum::getThumbnail()
{
    const ImagePtr cover = defaultCoverImage();
    const Photos list = photos();
    if (list.empty()) {
        // An emptied album falls back to the cover, while a null thumbnail is left null.
        if (thumb())
            setThumb(cover);
        return thumb();
    }
    for (const PhotoPtr& photo : list) {
        // Ends the walk once a thumbnail is set, whether by the previous round or by another
        // thread. Unreadable pictures leave the cover in place, so the next photo is tried.
        if (thumb() != cover)
            break;
        const pw::Image::Ptr picture = photo->image();
        if (!picture)
            continue;
        const QSize size = picture->pixelSize();
        // The largest centred square is cut out: a 3000 by 2000 picture gives side 2000 and a
        // square starting at (500, 0).
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            continue;
        // The stored picture is upright; a decode near the thumbnail's size is enough.
        const QRectF square((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
        QImage small = GXImageExtend::imageWithSize(QSize(kThumbnailSide, kThumbnailSide));
        {
            QPainter painter(&small);
            GXImageExtend::drawInRect(painter, *picture, QRectF(0, 0, kThumbnailSide, kThumbnailSide), square);
        }
        setThumb(std::make_shared<const QImage>(std::move(small)));
    }
    return thumb();
}

bool GXPLAlbum::savePhotos() const
{
    const QString folder = path();
    std::lock_guard lock(m_photosLock);
    return savePhotosLocked(folder);
}

bool GXPLAlbum::savePhotosLocked(const QString& folder) const
{
    // The caller holds m_photosLock and passes the folder in, since calling path() here would take
    // further locks beneath it.
    if (folder.isEmpty()) {
        GXLOG("cannot write the photo index of gallery album %@: it has no folder", uuid());
        return false;
    }
    return GXPLIndexFile::write(GXPLIndexFile::path(folder, kIndexFileName), GXPLIndexFile::data("photos", m_photos));
}

void GXPLAlbum::loadPhotos()
{
    // folderPath() rather than path(), so that loading creates nothing on disk.
    const QString folder = folderPath();
    if (folder.isEmpty())
        return;
    const QString file = GXPLIndexFile::path(folder, kIndexFileName);
    std::optional<Photos> loaded = GXPLIndexFile::read(file, &GXPLPhoto::photoWithXMLElement);
    if (!loaded)
        return;
    int dropped = 0;
    QString firstDropped;
    {
        std::lock_guard lock(m_photosLock);
        m_photos.clear();
        // Two entries for one file would delete each other's picture.
        QSet<QString> files;
        files.reserve(qsizetype(loaded->size()));
        for (PhotoPtr& photo : *loaded) {
            // "AB" and "ab" count as one file, because a disk that ignores case would store both
            // under the same name.
            const QString fileKey = photo->uuid().toLower();
            if (files.contains(fileKey)) {
                if (dropped++ == 0)
                    firstDropped = photo->uuid();
                photo.reset(); // a hostile index may repeat it many times
                continue;
            }
            files.insert(fileKey);
            photo->setAlbum(shared_from_this());
            m_photos.push_back(std::move(photo));
        }
    }
    if (dropped) {
        // One line for a file, however many entries it repeats.
        GXLOG("skipped %@ gallery photos of %@ naming a file already listed (the first: %@.jpg)", dropped, file,
              firstDropped);
        // Called after the block above has released m_photosLock, which savePhotos() takes again.
        savePhotos();
    }
}
