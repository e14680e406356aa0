/*
 * Stores one gallery photo as a JPEG and reads it back. Saving has two steps: a static function
 * fits the picture into the stored box and encodes it, then writeImageData() puts the bytes at
 * path(), so a caller can encode before it takes a lock for the write. path() is worked out on
 * each call from the album's folder and the uuid; once the album is gone it is empty and the
 * readers return nothing. The XML element carries id, title, description and pid, but neither the
 * check box nor the rotation.
 */
#include "gallery/GXPLPhoto.h"

#include "gallery/GXPLAlbum.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXUUID.h"
#include "platform/AtomicFile.h"
#include "platform/Exif.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace {

const QSizeF kStoredBox(GXPLPhoto::kMaxStoredSide, GXPLPhoto::kMaxStoredSide);

// The properties of a picture made upright: orientation 1 at the top level and
// in "{TIFF}" (when it held one), and the upright pixel size.
pw::Value uprightProperties(const pw::Value& properties, QSize upright)
{
    // The properties must be a dictionary, as this dereferences them unchecked; the caller gets
    // here only after reading an orientation from one.
    pw::Dictionary copy = *properties.dictionary();
    // The pixels are already turned, so keeping the old value would make a viewer turn the picture
    // a second time.
    copy[QStringLiteral("Orientation")] = 1;
    copy[QStringLiteral("PixelHeight")] = upright.height();
    copy[QStringLiteral("PixelWidth")] = upright.width();
    const QString tiffKey = QStringLiteral("{TIFF}");
    if (const pw::Dictionary* tiff = properties.dictionaryForKey(tiffKey)) {
        // A "{TIFF}" dictionary without an orientation stays as it was copied and gains no key.
        if (tiff->count(QStringLiteral("Orientation"))) {
            pw::Dictionary tiffCopy = *tiff;
            tiffCopy[QStringLiteral("Orientation")] = 1;
            copy[tiffKey] = std::move(tiffCopy);
        }
    }
    return copy;
}

} // namespace

GXPLPhoto::Ptr GXPLPhoto::photo()
{
    Ptr photo = std::make_shared<GXPLPhoto>();
    photo->setUuid(stringWithNewUUID());
    photo->setPid(QStringLiteral(""));
    return photo;
}

GXPLPhoto::Ptr GXPLPhoto::photoWithXMLElement(const pw::XmlElement& element)
{
    const QString id = attributeValue(element, "id");
    // Returning nullptr makes GXPLIndexFile::read() skip this entry and keep the others.
    if (!isUUIDForm(id)) {
        GXLOG("skipping a gallery photo whose id \"%@\" is no UUID", id);
        return nullptr;
    }
    Ptr photo = std::make_shared<GXPLPhoto>();
    photo->setTitle(attributeValue(element, "title"));
    photo->setUuid(id);
    photo->setDescription(attributeValue(element, "description"));
    photo->setPid(attributeValue(element, "pid"));
    return photo;
}

std::unique_ptr<pw::XmlElement> GXPLPhoto::archiveToXML() const
{
    auto element = std::make_unique<pw::XmlElement>(QStringLiteral("photo"));
    element->setAttribute(QStringLiteral("id"), uuid());
    element->setAttribute(QStringLiteral("title"), title());
    element->setAttribute(QStringLiteral("description"), description());
    element->setAttribute(QStringLiteral("pid"), pid());
    return element;
}

QString GXPLPhoto::path() const
{
    // Holding the shared pointer keeps the album alive until its folder path has been read.
    const std::shared_ptr<GXPLAlbum> owner = album();
    return owner ? placeIn(owner->folderPath(), QStringLiteral(".jpg")) : QString();
}

bool GXPLPhoto::hasFile() const
{
    const QString file = path();
    return !file.isEmpty() && QFileInfo(file).isFile();
}

pw::Image::Ptr GXPLPhoto::image() const
{
    const QString file = path();
    if (file.isEmpty())
        return nullptr;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    return pw::Image::fromEncoded(in.readAll());
}

pw::Image::Ptr GXPLPhoto::imageIn72DPI() const
{
    const QString file = path();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return nullptr;
    // pw::Image always measures in pixels, whatever resolution the file declares.
    return GXImageExtend::imageFromURL(QUrl::fromLocalFile(file), kImageTimeOut);
}

QByteArray GXPLPhoto::imageDataForResolution(QSizeF box) const
{
    const QString file = path();
    if (file.isEmpty())
        return {};
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const pw::Image::Ptr picture = pw::Image::fromEncoded(bytes);
    if (!picture)
        return {};
    const QSize size = picture->pixelSize();
    // Both sides must be strictly smaller. For an 800×480 box, a 640×400 picture returns its
    // stored bytes without another lossy encoding, while an 800×400 one matches the box in width
    // and is fitted and encoded again.
    if (size.width() < box.width() && size.height() < box.height())
        return bytes;
    const QImage fitted = GXImageExtend::adjustImageSizeByReferenceSize(*picture, box, false, false);
    if (fitted.isNull())
        return {};
    return GXImageExtend::JPEGRepresentation(fitted, picture->properties());
}

std::optional<QByteArray> GXPLPhoto::jpegDataFromContent(const GXContent::Ptr& content)
{
    const GXContent::ImagePtr main = content ? content->mainImage() : nullptr;
    if (!main)
        return std::nullopt;
    pw::Value properties = content->exif();
    // Fitting may come before turning because the box is square: a 4000×3000 picture with
    // orientation 6 shrinks to 1920×1440 and turns into 1440×1920, still within the box.
    QImage picture = GXImageExtend::adjustImageSizeByReferenceSize(*main, kStoredBox, false, false);
    if (picture.isNull()) {
        GXLOG("the picture of \"%@\" cannot be decoded", content->title());
        return std::nullopt;
    }
    std::optional<int64_t> orientation;
    if (properties.dictionary()) {
        orientation = properties.integerForKey(QStringLiteral("Orientation"));
        if (!orientation) // a real-valued orientation still names one
            if (std::optional<double> real = properties.realForKey(QStringLiteral("Orientation")))
                orientation = int64_t(*real);
    }
    // Orientation 1 is upright already; a missing, zero or negative one is treated the same, and
    // pixels and properties stay as they are.
    if (orientation && *orientation > 1) {
        picture = GXImageExtend::rotateByExifOrientation(picture, int(*orientation));
        // Must follow the turn, because picture.size() then gives the upright width and height.
        properties = uprightProperties(properties, picture.size());
    }
    // Only a dictionary is handed on as properties; without one the picture is encoded alone.
    QByteArray jpeg = properties.dictionary() ? GXImageExtend::JPEGRepresentation(picture, properties)
                                              : GXImageExtend::JPEGRepresentation(picture);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

std::optional<QByteArray> GXPLPhoto::jpegDataFromImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage fitted = GXImageExtend::adjustImageSizeByReferenceSize(image, kStoredBox, false, false);
    QByteArray jpeg = GXImageExtend::JPEGRepresentation(fitted, 1.0);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

// Calls the album's path() for its side effect of making the folder, since the photo's own path()
// only builds a name. It takes no lock, so a caller that must keep removals out runs it inside
// GXPLGalleryTree::whileListed().
bool GXPLPhoto::writeImageData(const QByteArray& jpeg) const
{
    // The album's folder is made now that something is written into it.
    if (const std::shared_ptr<GXPLAlbum> owner = album())
        owner->path();
    const QString file = path();
    if (file.isEmpty()) {
        GXLOG("cannot store photo %@: it has no place in the gallery", uuid());
        return false;
    }
    QString error;
    if (!pw::writeFileAtomically(file, jpeg, &error)) {
        GXLOG("cannot store photo %@: %@", file, error);
        return false;
    }
    return true;
}

bool GXPLPhoto::saveImageFromContent(const GXContent::Ptr& content) const
{
    const std::optional<QByteArray> jpeg = jpegDataFromContent(content);
    // When encoding fails nothing is written, so a file already at path() stays untouched.
    return jpeg && writeImageData(*jpeg);
}

bool GXPLPhoto::saveImage(const QImage& image) const
{
    const std::optional<QByteArray> jpeg = jpegDataFromImage(image);
    return jpeg && writeImageData(*jpeg);
}
