#pragma once
// GXPLAlbum: one downloaded album, the folder G/<channel>/<uuid> with its
// "photos.xml" and one JPEG per photo. albumID is the source's album ID, by
// which a new download of the same album finds it. Owned by its channel's
// list; it knows its channel only weakly.
//
// Threading: the photo-list lock guards the list for every change, lookup and
// copy, and is held while "photos.xml" is written from it; readers walk copies
// (photos()). The thumbnail is atomic.

#include "gallery/GXPLObject.h"
#include "platform/XmlDocument.h"

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class GXPLChannel;
class GXPLPhoto;

class GXPLAlbum : public GXPLObject, public std::enable_shared_from_this<GXPLAlbum> {
public:
    using Ptr = std::shared_ptr<GXPLAlbum>;
    using PhotoPtr = std::shared_ptr<GXPLPhoto>;
    using Photos = std::vector<PhotoPtr>;
    using ImagePtr = std::shared_ptr<const QImage>;

    static constexpr const char* kIndexFileName = "photos.xml";
    static constexpr int kThumbnailSide = 66;

    // The one default cover image ("image_folder" of the application's
    // resources, or a drawn stand-in); compare with it by identity.
    static ImagePtr defaultCoverImage();

    static Ptr album();
    // From an "album" element; nullptr when its "id" is not of UUID form.
    static Ptr albumWithXMLElement(const pw::XmlElement& element);
    std::unique_ptr<pw::XmlElement> archiveToXML() const override;

    std::shared_ptr<GXPLChannel> channel() const { return m_channel.get().lock(); }
    void setChannel(const std::shared_ptr<GXPLChannel>& channel) { m_channel.set(channel); }
    GX_PROPERTY(QString, albumID, setAlbumID)
    GX_PROPERTY(ImagePtr, thumb, setThumb)

public:
    // The channel's path + "/<uuid>", created when missing; empty outside a
    // channel or when the uuid is not of UUID form.
    QString path() const;
    // The same place, never created: for readers.
    QString folderPath() const;

    // The first photo with that pid; an empty pid never matches.
    PhotoPtr findPhotoByPhotoID(const QString& pid) const;
    PhotoPtr findPhotoByUUID(const QString& uuid) const;
    // The photo already held with that pid (logged), or the given one appended
    // (and "photos.xml" rewritten).
    PhotoPtr addPhoto(const PhotoPtr& photo);
    // Deletes the photo's file and drops it; the thumbnail is made again later.
    void removePhoto(const PhotoPtr& photo);
    Photos photos() const;
    int photoCount() const;
    // Position of the photo in the list, or -1.
    int indexOfPhoto(const PhotoPtr& photo) const;

    // The 66×66 centred square of the first readable photo, made once; the
    // default cover while there is none.
    ImagePtr getThumbnail();

    // Writes "photos.xml" atomically; false (logged) when it could not be written.
    bool savePhotos() const;
    // Reads "photos.xml"; a missing or unparsable file leaves the list as it
    // was. Of photos sharing a file (their uuid, without case) the first loads,
    // and only then is the index rewritten; photos sharing a pid all load.
    // Makes no folder.
    void loadPhotos();

    GXPLAlbum();

private:
    PhotoPtr findPhotoByPhotoIDLocked(const QString& pid) const;
    bool savePhotosLocked(const QString& folder) const;

    mutable std::mutex m_photosLock;
    Photos m_photos;
    GXAtomicField<std::weak_ptr<GXPLChannel>> m_channel;
};
