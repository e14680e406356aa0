/*
 * Feeds channels from a photo library on the local disk, whose events and albums both become
 * albums of the channel. Each album carries its library folder and photo keys as user info;
 * listing its content turns every key into a parameter with folder and key, and loading a
 * parameter reads the library's data again to find the picture file. The three retrieval methods
 * keep nothing in the object between calls. Each catches standard exceptions, logs them and
 * returns an empty list or null.
 */
#include "PTiPhoto.h"

#include "PTExifDate.h"
#include "PTPictroveUUIDs.h"
#include "PTSettingValues.h"
#include "PTShuffle.h"
#include "iPhoto.h"
#include "iPhotoSettingController.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXPlugin.h"

#include <algorithm>
#include <exception>
#include <utility>

GX_EXPORT_PICTROVE_PLUGIN(PTiPhoto)

namespace {

// What an album of ours carries to its content list: the library it came from
// and its photo keys.
struct AlbumKeys {
    QString library;
    QStringList keys;
};

// An empty list of IDs matches nothing, so a channel set to chosen albums with none chosen shows
// none.
bool chosen(const std::vector<int64_t>& ids, int64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

PTiPhoto::PTiPhoto(const QString& bundlePath) : PTPictroveBase(bundlePath) {}

QString PTiPhoto::pictroveUUID() const
{
    return QString::fromLatin1(pt::kIPhotoPictroveUUID);
}

// Gives an empty list if the key is absent or its value is no array. Entries that do not convert
// to an integer are skipped; the rest keep their order and duplicates.
std::vector<int64_t> PTiPhoto::integerListSetting(const pw::Dictionary& settings, const char* key)
{
    std::vector<int64_t> list;
    auto it = settings.find(QString::fromUtf8(key));
    if (it == settings.end() || !it->second.array())
        return list;
    for (const pw::Value& value : *it->second.array()) {
        if (std::optional<int64_t> number = value.toInteger())
            list.push_back(*number);
    }
    return list;
}

std::vector<GXAlbum::Ptr> PTiPhoto::retrieveAlbums(GXChannelInfo::Ptr channelInfo, double)
{
    std::vector<GXAlbum::Ptr> result;
    try {
        // Settings that do not decode show everything, in library order.
        const pw::Dictionary settings = channelSettings(channelInfo).value_or(pw::Dictionary{});
        const std::optional<QString> library = iPhoto::libraryFolder(PTSettingValues::string(settings, kLibraryPathKey));
        if (!library)
            return result;
        const std::optional<pw::Dictionary> albumData = iPhoto::albumData(*library);
        if (!albumData)
            return result;

        // Appends one album per entry, in library order. In mode 1 only listed IDs pass: entries
        // 1, 3, 7 with the IDs 7 and 3 give 3, then 7. In any other mode the ID list has no
        // effect.
        auto add = [&](const std::vector<iPhoto::Entry>& entries, const char* modeKey, const char* idsKey,
                       const QString& prefix) {
            const bool onlyChosen = PTSettingValues::integer(settings, modeKey) == 1;
            const std::vector<int64_t> ids = integerListSetting(settings, idsKey);
            for (const iPhoto::Entry& entry : entries) {
                if (onlyChosen && !chosen(ids, entry.id))
                    continue;
                GXAlbum::Ptr album = GXAlbum::album();
                // Events and albums are numbered separately, so event 12 and album 12 can both
                // exist; the prefix given to events keeps their album IDs apart.
                album->setAlbumID(prefix + QString::number(entry.id));
                album->setTitle(entry.name);
                album->setUserInfo(AlbumKeys{*library, entry.keys});
                result.push_back(album);
            }
        };
        add(iPhoto::events(*albumData), kEventCheckModeKey, kEventIDsKey, QString::fromLatin1(kEventIDPrefix));
        add(iPhoto::albums(*albumData), kAlbumCheckModeKey, kAlbumIDsKey, QString());
    } catch (const std::exception& e) {
        GXLOG("Listing the photo library's albums failed: %@", e);
        // Drops what was added before the failure. If the events are listed and the albums then
        // throw, the caller gets an empty list, not half of one.
        result.clear();
    }
    return result;
}

pw::Array PTiPhoto::retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double)
{
    pw::Array list;
    try {
        // Held in a local because the pointer from any_cast refers into it. The pointer form gives
        // null for another type or an empty value, where the reference form would throw.
        const std::any info = ofAlbum ? ofAlbum->userInfo() : std::any();
        const AlbumKeys* album = std::any_cast<AlbumKeys>(&info);
        if (!album)
            return list; // the host's placeholder, or not one of our albums
        list.reserve(size_t(album->keys.size()));
        for (const QString& key : album->keys) {
            // Built in a local and emplaced: GCC 12 falsely warns that the strings of
            // a moved temporary may be uninitialised.
            pw::Dictionary parameter;
            parameter.emplace(QString::fromLatin1(kParameterLibraryKey), album->library);
            parameter.emplace(QString::fromLatin1(kParameterPhotoKey), key);
            list.emplace_back(std::move(parameter));
        }
        // Only the play mode is needed here. Settings that do not decode leave the photos in the
        // album's order.
        const pw::Dictionary settings = channelSettings(channelInfo).value_or(pw::Dictionary{});
        if (PTSettingValues::integer(settings, kPlayModeKey) == 1)
            PTShuffle::shuffle(list);
    } catch (const std::exception& e) {
        GXLOG("Listing the photos of an album failed: %@", e);
        list.clear();
    }
    return list;
}

GXContent::Ptr PTiPhoto::retrieveContent(const pw::Value& parameter, double timeOut)
{
    try {
        const std::optional<QString> library = parameter.stringForKey(QString::fromLatin1(kParameterLibraryKey));
        const std::optional<QString> key = parameter.stringForKey(QString::fromLatin1(kParameterPhotoKey));
        if (!library || !key)
            return nullptr;
        // The parameter holds only folder and key, so the data is read again for every photo. A
        // photo removed since the listing is no longer found and gives null.
        const std::optional<pw::Dictionary> albumData = iPhoto::albumData(*library);
        if (!albumData)
            return nullptr;
        const std::optional<iPhoto::Photo> photo = iPhoto::photo(*albumData, *key);
        if (!photo)
            return nullptr;
        const std::optional<QString> file = iPhoto::pictureFile(*library, photo->imagePath);
        if (!file) {
            GXLOG("The picture of photo %@ is no file of the library", *key);
            return nullptr;
        }
        const QUrl url = QUrl::fromLocalFile(*file);
        GXImageExtend::ImagePtr image = GXImageExtend::imageFromURL(url, timeOut);
        if (!image)
            return nullptr;

        GXContent::Ptr content = GXContent::content();
        content->setTitle(photo->caption);
        // A photo without a comment gets the constant kYieldToExif as its description, not an
        // empty text.
        content->setDescription(photo->comment.isEmpty() ? QString::fromLatin1(GXContent::kYieldToExif)
                                                         : photo->comment);
        content->setUrl(url);
        content->setMainImage(image);
        PTExifDate::setExifAndDate(*content, *image);
        // The unique ID is the photo's guid, not the key by which it was looked up.
        content->setUniqueID(photo->guid);
        return content;
    } catch (const std::exception& e) {
        GXLOG("Loading a photo of the library failed: %@", e);
        return nullptr;
    }
}

std::unique_ptr<PTSettingController> PTiPhoto::makeSettingController()
{
    return std::make_unique<iPhotoSettingController>(bundle());
}
