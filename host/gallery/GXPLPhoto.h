#pragma once
// GXPLPhoto: one downloaded picture, the file G/<channel>/<album>/<uuid>.jpg.
// pid is the source's uniqueID, by which a new download finds a picture it
// already holds. Owned by its album's list; it knows its album only weakly.
//
// Threading: every field is atomic; the file operations run on the caller's
// thread and take no lock.

#include "gallery/GXPLObject.h"
#include "pictrove/GXContent.h"
#include "platform/Image.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class GXPLAlbum;

class GXPLPhoto : public GXPLObject {
public:
    using Ptr = std::shared_ptr<GXPLPhoto>;

    // Stored pictures are fitted into this box; finished slides are drawn at 800×480.
    static constexpr int kMaxStoredSide = 1920;
    static constexpr double kImageTimeOut = 60.0;

    // A new photo with a fresh uuid and an empty pid.
    static Ptr photo();
    // From a "photo" element; nullptr when its "id" is not of UUID form.
    static Ptr photoWithXMLElement(const pw::XmlElement& element);
    std::unique_ptr<pw::XmlElement> archiveToXML() const override;

    std::shared_ptr<GXPLAlbum> album() const { return m_album.get().lock(); }
    void setAlbum(const std::shared_ptr<GXPLAlbum>& album) { m_album.set(album); }
    GX_PROPERTY(QString, pid, setPid)

public:
    uint32_t rotation() const { return m_rotation.load(); }
    void setRotation(uint32_t rotation) { m_rotation.store(rotation); }

    // The album's folder + "/<uuid>.jpg"; neither is created. Empty outside an album.
    QString path() const;
    QString hPath() const { return path(); }
    // Whether the picture's file is there.
    bool hasFile() const;

    // The picture read from the file; nullptr when it is missing or unreadable.
    pw::Image::Ptr image() const;
    pw::Image::Ptr hImage() const { return image(); }
    // The same through the toolkit's loader (file URL, 60 s), one point per pixel.
    pw::Image::Ptr imageIn72DPI() const;
    // JPEG bytes of the picture fitted into the box: the stored bytes when the
    // picture is smaller on both sides, else re-encoded; empty when unreadable.
    QByteArray imageDataForResolution(QSizeF box) const;

    // The JPEG a content's picture is stored as: fitted into 1920×1920, turned
    // upright, its properties written back with orientation 1. Nothing when the
    // content has no picture or it cannot be encoded.
    static std::optional<QByteArray> jpegDataFromContent(const GXContent::Ptr& content);
    // The JPEG a finished slide is stored as (fitted into 1920×1920, best quality, no properties).
    static std::optional<QByteArray> jpegDataFromImage(const QImage& image);
    // Writes bytes to path() atomically, making the album's folder when it is
    // missing; false (logged) when that failed.
    bool writeImageData(const QByteArray& jpeg) const;

    // The two together; false when there was nothing to write or the write failed.
    bool saveImageFromContent(const GXContent::Ptr& content) const;
    bool saveImage(const QImage& image) const;
    bool saveHImage(const QImage& image) const { return saveImage(image); }

    // Items of the gallery's image browser.
    QString imageUID() const { return uuid(); }
    QString imageRepresentation() const { return path(); }
    QString imageTitle() const { return title(); }

private:
    GXAtomicField<std::weak_ptr<GXPLAlbum>> m_album;
    std::atomic<uint32_t> m_rotation{0};
};
