#pragma once
// GXPLChannel: one downloaded channel of the gallery, the folder G/<uuid> with
// its "albums.xml" and one folder per album. Its uuid is that of the online
// channel it came from. Owned by the gallery store's channel list; it knows
// its store only weakly (the store gives the gallery folder).
//
// Threading: shared by the downloaders, the main thread and the frame
// synchronisation. The album-list lock guards the list for every change,
// lookup and copy, and is held while "albums.xml" is written from it; readers
// walk copies (albums()).

#include "gallery/GXPLObject.h"
#include "pictrove/GXPictrove.h"
#include "platform/XmlDocument.h"

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class GXPLAlbum;
class GXPhotoLibraryManager;

class GXPLChannel : public GXPLObject, public std::enable_shared_from_this<GXPLChannel> {
public:
    using Ptr = std::shared_ptr<GXPLChannel>;
    using AlbumPtr = std::shared_ptr<GXPLAlbum>;
    using Albums = std::vector<AlbumPtr>;
    using ImagePtr = std::shared_ptr<const QImage>;

    static constexpr const char* kIndexFileName = "albums.xml";

    static Ptr channel();
    // From a "channel" element; nullptr when its "id" is not of UUID form.
    static Ptr channelWithXMLElement(const pw::XmlElement& element);
    std::unique_ptr<pw::XmlElement> archiveToXML() const override;

    // The store whose folder holds this channel; none until a store adds it.
    void setLibrary(std::weak_ptr<const GXPhotoLibraryManager> library);
    std::shared_ptr<const GXPhotoLibraryManager> library() const;

    // G/<uuid>, created (one level) when missing; empty when the uuid is not of
    // UUID form or the store is gone.
    QString path() const;
    // The same place, never created: for readers.
    QString folderPath() const;
    // The source of the online channel with this uuid; nullptr when it is gone.
    std::shared_ptr<GXPictrove> pictrove() const;
    // The first album thumbnail of its own, else the default cover.
    ImagePtr getThumbnail() const;

    AlbumPtr findAlbumByAlbumID(const QString& albumID) const;
    AlbumPtr findAlbumByUUID(const QString& uuid) const;
    bool containsAlbum(const AlbumPtr& album) const;
    // The album already held with that albumID, or the given one appended (and
    // "albums.xml" rewritten).
    AlbumPtr addAlbum(const AlbumPtr& album);
    // Deletes the album's folder and drops it; the index is the caller's to write.
    void removeAlbum(const AlbumPtr& album);
    void removeAllAlbums();
    Albums albums() const;
    int photoCount() const;

    // Writes "albums.xml" atomically; false (logged) when it could not be written.
    bool saveAlbums() const;
    // Reads "albums.xml" and every album's "photos.xml". A missing or unparsable
    // file leaves the list as it was. Of albums sharing an albumID or a folder
    // (their uuid, without case) the first loads, and only then is the index
    // rewritten (once). Makes no folder.
    void loadAlbums();

private:
    AlbumPtr findAlbumByAlbumIDLocked(const QString& albumID) const;
    bool saveAlbumsLocked(const QString& folder) const;

    mutable std::mutex m_albumsLock;
    Albums m_albums;
    GXAtomicField<std::weak_ptr<const GXPhotoLibraryManager>> m_library;
};
