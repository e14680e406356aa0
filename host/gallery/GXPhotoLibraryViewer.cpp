/*
 * Presents the gallery as a picture source of its own. A gallery channel travels in the channel
 * info's user object, its albums in the user info of the albums made from them, and each photo as
 * a dictionary of UUIDs and texts that is looked up again when its content is wanted. Questions
 * about layout and name are passed on to the source behind the online channel with the same UUID.
 * The viewer keeps nothing but the services, so its answers follow the gallery as it is at the
 * time of the call.
 */
#include "gallery/GXPhotoLibraryViewer.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "plugins/GXPictroveManager.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXStringExtend.h"

#include <QPainter>
#include <QUrl>

#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace {

// The first four keys together identify a photo, and isGalleryParameter() wants all of them, the
// library as an integer. Title and description are carried along for a photo that is gone by the
// time it is shown.
const QString kPhotoKey = QStringLiteral("MyGalleryPhoto");
const QString kAlbumKey = QStringLiteral("album");
const QString kChannelKey = QStringLiteral("channel");
const QString kLibraryKey = QStringLiteral("library");
const QString kTitleKey = QStringLiteral("title");
const QString kDescriptionKey = QStringLiteral("description");

// nullptr for an info that carries something else: any_cast on a pointer reports a wrong type
// instead of throwing. It matches the exact type, so channelInfoForChannel() has to go on storing
// a GXPLChannel::Ptr.
GXPLChannel::Ptr galleryChannelOf(const GXChannelInfo::Ptr& info)
{
    if (!info)
        return nullptr;
    // A named local, because the pointer from any_cast points into it and is read until the
    // return.
    const std::any object = info->userObject();
    const auto* channel = std::any_cast<GXPLChannel::Ptr>(&object);
    return channel ? *channel : nullptr;
}

// Works like galleryChannelOf(), on the user info that retrieveAlbums() stores.
GXPLAlbum::Ptr galleryAlbumOf(const GXAlbum::Ptr& album)
{
    if (!album)
        return nullptr;
    const std::any object = album->userInfo();
    const auto* plAlbum = std::any_cast<GXPLAlbum::Ptr>(&object);
    return plAlbum ? *plAlbum : nullptr;
}

// "YYYY:MM:DD hh:mm:ss" as EXIF writes it, read in local time.
QDateTime dateFromExif(const QString& original)
{
    QString text = original;
    // Only the date part is changed: "2009:07:14 18:30:05" becomes "2009-07-14 18:30:05", as the
    // colons of the time come after the tenth character. The minimum keeps the loop inside shorter
    // texts.
    for (int i = 0; i < std::min<qsizetype>(10, text.size()); ++i)
        if (text[i] == u':')
            text[i] = u'-';
    text = text.trimmed();
    // Fullest format first, since each has to match the whole text: "2009-07-14 18:30" fails the
    // first and fits the second.
    for (const char* format : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
        QDateTime date = QDateTime::fromString(text, QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    // Takes forms with a "T" between date and time. Text that fits nothing gives a null QDateTime,
    // which the caller has to test for.
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    return date.isValid() ? date : QDateTime();
}

// Whether the parameter is one of ours, whether or not its photo is still there.
bool isGalleryParameter(const pw::Value& parameter)
{
    return parameter.stringForKey(kPhotoKey) && parameter.stringForKey(kAlbumKey) &&
           parameter.stringForKey(kChannelKey) && parameter.integerForKey(kLibraryKey);
}

// The picture shrunk into the size (never enlarged), centred on black; only
// black without a picture.
QImage letterboxed(const pw::Image* picture, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    // Whole pixels for the slide, so a width of 1023.6 gives 1024. The caller makes sure that both
    // sides are at least 1.
    QImage slide(QSize(int(std::lround(W)), int(std::lround(H))), QImage::Format_ARGB32_Premultiplied);
    slide.fill(Qt::black);
    if (!picture)
        return slide;
    double w = picture->pixelSize().width();
    double h = picture->pixelSize().height();
    // Width first, then height on the result, both keeping the proportions. A 2000×3000 picture in
    // 1200×800 becomes 1200×1800, then about 533×800, drawn at x 333, y 0. In each step the other
    // side is worked out first, as it needs the old value.
    if (w > W) {
        h = h * W / w;
        w = W;
    }
    if (h > H) {
        w = w * H / h;
        h = H;
    }
    QPainter painter(&slide);
    // A picture smaller than the slide keeps its size: 300×200 in 1200×800 is drawn at (450, 300).
    GXImageExtend::drawInRect(painter, *picture, QRectF((W - w) / 2, (H - h) / 2, w, h));
    return slide;
}

} // namespace

GXPhotoLibraryViewer::GXPhotoLibraryViewer(const GXHostServices& services)
    : m_services(services)
{
}

GXChannelInfo::Ptr GXPhotoLibraryViewer::channelInfoForChannel(const GXPLChannel::Ptr& channel)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    // An info without a channel is still returned; retrieveAlbums() then finds no albums for it.
    if (!channel)
        return info;
    info->setTitle(channel->title());
    info->setDescription(channel->description());
    info->setPictroveUUID(QString::fromLatin1(kPictroveUUID));
    // The same UUID as the online channel's, which is what onlineChannelFor() searches by.
    info->setUuid(channel->uuid());
    info->setUserObject(channel);
    return info;
}

// Follows photo, album, channel and library upwards. If any link is missing the photo could not be
// found again, so the result is a null value, which retrieveContentParameterList() leaves out.
pw::Value GXPhotoLibraryViewer::parameterForPhoto(const GXPLPhoto::Ptr& photo)
{
    const GXPLAlbum::Ptr album = photo ? photo->album() : nullptr;
    const GXPLChannel::Ptr channel = album ? album->channel() : nullptr;
    const auto library = channel ? channel->library() : nullptr;
    if (!library)
        return {};
    return pw::Dictionary{
        {kPhotoKey, photo->uuid()},
        {kAlbumKey, album->uuid()},
        {kChannelKey, channel->uuid()},
        {kLibraryKey, library->serial()},
        {kTitleKey, photo->title()},
        {kDescriptionKey, photo->description()},
    };
}

// The way back from parameterForPhoto(), from the library down. nullptr means either that the
// parameter is not ours or that something on the way is gone; isGalleryParameter() tells the two
// apart.
GXPLPhoto::Ptr GXPhotoLibraryViewer::photoForParameter(const pw::Value& parameter)
{
    const std::optional<QString> photoID = parameter.stringForKey(kPhotoKey);
    const std::optional<QString> albumID = parameter.stringForKey(kAlbumKey);
    const std::optional<QString> channelID = parameter.stringForKey(kChannelKey);
    const std::optional<int64_t> serial = parameter.integerForKey(kLibraryKey);
    if (!photoID || !albumID || !channelID || !serial)
        return nullptr;
    const auto library = GXPhotoLibraryManager::libraryWithSerial(*serial);
    const GXPLChannel::Ptr channel = library ? library->findChannelByUUID(*channelID) : nullptr;
    const GXPLAlbum::Ptr album = channel ? channel->findAlbumByUUID(*albumID) : nullptr;
    return album ? album->findPhotoByUUID(*photoID) : nullptr;
}

void GXPhotoLibraryViewer::showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector)
{
    // The gallery has no settings.
}

std::vector<GXAlbum::Ptr> GXPhotoLibraryViewer::retrieveAlbums(GXChannelInfo::Ptr channelInfo, double)
{
    std::vector<GXAlbum::Ptr> albums;
    const GXPLChannel::Ptr channel = galleryChannelOf(channelInfo);
    if (!channel)
        return albums;
    for (const GXPLAlbum::Ptr& plAlbum : channel->albums()) {
        GXAlbum::Ptr album = GXAlbum::album();
        album->setTitle(plAlbum->title());
        album->setDescription(plAlbum->description());
        // retrieveContentParameterList() gets back to the gallery album through this.
        album->setUserInfo(plAlbum);
        albums.push_back(std::move(album));
    }
    return albums;
}

pw::Array GXPhotoLibraryViewer::retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr ofAlbum, double)
{
    pw::Array parameters;
    const GXPLAlbum::Ptr album = galleryAlbumOf(ofAlbum);
    if (!album)
        return parameters;
    for (const GXPLPhoto::Ptr& photo : album->photos()) {
        pw::Value parameter = parameterForPhoto(photo);
        if (!parameter.isNull())
            parameters.push_back(std::move(parameter));
    }
    return parameters;
}

GXContent::Ptr GXPhotoLibraryViewer::retrieveContent(const pw::Value& parameter, double)
{
    // Looked up afresh, so changes made to the photo since the list was built are shown.
    if (const GXPLPhoto::Ptr photo = photoForParameter(parameter))
        return contentForPhoto(photo);
    if (!isGalleryParameter(parameter))
        return nullptr;
    // The photo was removed while the gallery played: its texts alone, as for
    // a photo whose file is missing, so the show moves on at once instead of
    // waiting for a content that will never come.
    GXContent::Ptr content = GXContent::content();
    // The two texts are not part of the isGalleryParameter() test, so either may be missing and is
    // then empty.
    content->setTitle(GXStringExtend::stripHTMLTags(parameter.stringForKey(kTitleKey).value_or(QString())));
    content->setDescription(GXStringExtend::stripHTMLTags(parameter.stringForKey(kDescriptionKey).value_or(QString())));
    return content;
}

GXContent::Ptr GXPhotoLibraryViewer::contentForPhoto(const GXPLPhoto::Ptr& photo)
{
    if (!photo)
        return nullptr;
    GXContent::Ptr content = GXContent::content();
    content->setTitle(GXStringExtend::stripHTMLTags(photo->title()));
    content->setDescription(GXStringExtend::stripHTMLTags(photo->description()));
    // Without a picture the content still gets its texts, path and user info, but no image,
    // properties or date.
    const pw::Image::Ptr picture = photo->imageIn72DPI();
    if (picture) {
        const pw::Value& properties = picture->properties();
        if (properties.dictionary()) {
            // The whole property dictionary is handed over, not just its "{Exif}" part, which is
            // searched below for the date.
            content->setExif(properties);
            if (const pw::Dictionary* exif = properties.dictionaryForKey(QStringLiteral("{Exif}"))) {
                auto it = exif->find(QStringLiteral("DateTimeOriginal"));
                if (it != exif->end() && it->second.string()) {
                    const QDateTime date = dateFromExif(*it->second.string());
                    // A date that cannot be read leaves the content's date untouched.
                    if (date.isValid())
                        content->setDate(date);
                }
            }
        }
        content->setMainImage(picture);
    }
    const QString file = photo->path();
    if (!file.isEmpty())
        content->setUrl(QUrl::fromLocalFile(file));
    content->setUserInfo(photo);
    return content;
}

std::shared_ptr<GXChannel> GXPhotoLibraryViewer::onlineChannelFor(const GXChannelInfo::Ptr& info) const
{
    if (!info)
        return nullptr;
    const QString uuid = info->uuid();
    if (uuid.isEmpty())
        return nullptr;
    if (const GXPLChannel::Ptr channel = galleryChannelOf(info)) {
        // A gallery channel asks its own library, which may run on other services than this
        // viewer. When that library is gone the answer is nullptr, with no second try through the
        // viewer's services.
        const auto library = channel->library();
        return library ? library->onlineChannel(uuid) : nullptr;
    }
    return m_services.channels ? m_services.channels->findChannelByChannelUUID(uuid) : nullptr;
}

std::shared_ptr<GXPictrove> GXPhotoLibraryViewer::sourceFor(const std::shared_ptr<GXChannel>& online,
                                                            const GXChannelInfo::Ptr& info) const
{
    if (!online)
        return nullptr;
    const GXPLChannel::Ptr channel = galleryChannelOf(info);
    const auto library = channel ? channel->library() : nullptr;
    // Here the viewer's own plug-in host does step in when the info leads to no library.
    std::shared_ptr<GXPictrove> source =
        library ? library->findPictroveByUUID(online->pictroveUUID())
                : (m_services.plugins ? m_services.plugins->findPictroveByUUID(online->pictroveUUID()) : nullptr);
    // A channel that names the gallery itself would ask itself forever.
    if (!source || source->pictroveUUID() == pictroveUUID())
        return nullptr;
    return source;
}

bool GXPhotoLibraryViewer::shouldUseCustomLayout(GXChannelInfo::Ptr channelInfo)
{
    const std::shared_ptr<GXChannel> online = onlineChannelFor(channelInfo);
    const std::shared_ptr<GXPictrove> source = sourceFor(online, channelInfo);
    if (!source || !source->supportsShouldUseCustomLayout())
        return false;
    // sourceFor() gives nullptr without an online channel, so a source at this point means that
    // online is set too.
    return source->shouldUseCustomLayout(online->channelInfo());
}

// Tries the source's name for this very channel, then the source's general name; without a source
// it is the gallery's own name.
QString GXPhotoLibraryViewer::pictroveNameByChannelInfo(GXChannelInfo::Ptr channelInfo)
{
    const std::shared_ptr<GXChannel> online = onlineChannelFor(channelInfo);
    const std::shared_ptr<GXPictrove> source = sourceFor(online, channelInfo);
    if (!source)
        return QString::fromLatin1(kPictroveName);
    if (source->supportsPictroveNameByChannelInfo())
        return source->pictroveNameByChannelInfo(online->channelInfo());
    return source->pictroveName();
}

// Content without a picture gives a black slide. The exceptions thrown here do not leave the
// method: they lead to the fallback at its end.
QImage GXPhotoLibraryViewer::composedContent(GXContent::Ptr content, QSizeF forResolution)
{
    const GXContent::ImagePtr picture = content ? content->mainImage() : nullptr;
    try {
        // A side below 1 could round to 0 and leave no image to paint on.
        if (forResolution.width() < 1 || forResolution.height() < 1)
            throw std::invalid_argument("no size to draw at");
        if (picture && picture->pixelSize().isEmpty())
            throw std::invalid_argument("the picture has no size");
        return letterboxed(picture.get(), forResolution);
    } catch (const std::exception& e) {
        GXLOG("%@\n", e);
        // The picture as decoded, neither scaled nor framed, so its size can differ from the one
        // asked for; a null image when there is no picture.
        return picture ? picture->decoded() : QImage();
    }
}
