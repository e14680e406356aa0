/*
 * Turns a folder on disk into albums, lists of picture URLs and loaded pictures. retrieveAlbums
 * marks each sub-folder album with its path as userInfo, retrieveContentParameterList reads that
 * mark to choose between a recursive walk and a flat listing, and retrieveContent loads one of the
 * file URLs from such a list. Folders are read through listFolder, which fixes the order and tells
 * real files and folders from the rest. Exceptions derived from std::exception are logged in the
 * three retrieve methods and become an empty result.
 */
#include "PTDisk.h"

#include "PTExifDate.h"
#include "PTHomePath.h"
#include "PTImageTypes.h"
#include "PTPictroveUUIDs.h"
#include "PTShuffle.h"
#include "SettingController.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXPlugin.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

GX_EXPORT_PICTROVE_PLUGIN(PTDisk)

namespace {

enum class EntryKind { Folder, File, Other };

struct Entry {
    QString name;
    EntryKind kind;
};

// The entries of one folder, hidden ones included, sorted by name. Symbolic
// links and special files come back as Other: a link may point anywhere,
// loops included, and a fifo named like a picture would block the reader.
std::vector<Entry> listFolder(const QString& folder)
{
    std::vector<Entry> entries;
    QDir dir(folder);
    const QFileInfoList infos =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    entries.reserve(size_t(infos.size()));
    for (const QFileInfo& info : infos) {
        // The link test comes first because QFileInfo follows links: isDir() and isFile() would
        // answer for the target, and a link to a folder would pass as Folder.
        EntryKind kind = EntryKind::Other;
        if (!info.isSymLink()) {
            if (info.isDir())
                kind = EntryKind::Folder;
            else if (info.isFile())
                kind = EntryKind::File;
        }
        entries.push_back({info.fileName(), kind});
    }
    // QString's operator< compares code units and ignores the locale, so "B.jpg" comes before
    // "a.jpg" on every system.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

QString fileURLText(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Depth first, each folder in name order, the way a directory enumerator goes.
void walkFolder(const QString& folder, pw::Array& out, int depth)
{
    // Without links there are no loops; the bound only guards absurd trees.
    constexpr int kMaxDepth = 64;
    // The walk starts at depth 0, so folders at depths 0 to 64 are read, and one at depth 65 is
    // left out with everything below it.
    if (depth > kMaxDepth) {
        GXLOG("The folder %@ lies too deep; its pictures are left out", folder);
        return;
    }
    for (const Entry& entry : listFolder(folder)) {
        // Files and folders share one name order: "a.jpg", a folder "b" and "c.jpg" give a.jpg,
        // then the pictures of b, then c.jpg.
        const QString path = folder + QLatin1Char('/') + entry.name;
        if (entry.kind == EntryKind::Folder)
            walkFolder(path, out, depth + 1);
        else if (entry.kind == EntryKind::File && PTDisk::isPictureFileName(entry.name))
            out.push_back(fileURLText(path));
    }
}

// Gives nothing when the path is missing, empty or not a string. Callers take that as "no folder
// chosen" and answer with an empty result.
std::optional<QString> folderPathOf(const pw::Dictionary& settings)
{
    auto it = settings.find(QString::fromUtf8(PTDisk::kPathKey));
    if (it == settings.end() || !it->second.string() || it->second.string()->isEmpty())
        return std::nullopt;
    return PTHomePath::expand(*it->second.string());
}

} // namespace

PTDisk::PTDisk(const QString& bundlePath) : PTPictroveBase(bundlePath) {}

QString PTDisk::pictroveUUID() const
{
    return QString::fromLatin1(pt::kDiskPictroveUUID);
}

const QStringList& PTDisk::pictureExtensions()
{
    return PTImageTypes::pictureExtensions();
}

bool PTDisk::isPictureFileName(const QString& fileName)
{
    // The text after the last dot decides: "trip.2.jpg" is tested as "jpg". "photo" and "photo."
    // are refused before the lookup.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    return PTImageTypes::isPictureExtension(fileName.mid(dot + 1));
}

// Gives one album for the folder itself, if it directly holds a picture, then one for each direct
// sub-folder in name order. Sub-folders are not searched here, so an album may turn out to be
// empty.
std::vector<GXAlbum::Ptr> PTDisk::retrieveAlbums(GXChannelInfo::Ptr channelInfo, double)
{
    std::vector<GXAlbum::Ptr> albums;
    try {
        std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
        if (!settings)
            return albums;
        std::optional<QString> folder = folderPathOf(*settings);
        if (!folder)
            return albums;
        if (!QFileInfo(*folder).isDir()) {
            GXLOG("The picture folder %@ cannot be read", *folder);
            return albums;
        }

        GXAlbum::Ptr top = GXAlbum::album();
        top->setAlbumID(*folder);
        top->setTitle(localizedString(QStringLiteral("TopDirectory")));
        top->setDescription(QStringLiteral("Images in %1").arg(*folder));
        // Added before it is known whether the folder holds pictures, so that one pass is enough.
        // The loop only appends, so this album is still at the front when the check after the loop
        // removes it.
        albums.push_back(top);

        bool holdsPictures = false;
        for (const Entry& entry : listFolder(*folder)) {
            if (entry.kind == EntryKind::Folder) {
                const QString path = *folder + QLatin1Char('/') + entry.name;
                GXAlbum::Ptr album = GXAlbum::album();
                album->setAlbumID(path);
                album->setTitle(entry.name);
                // retrieveContentParameterList reads this back with any_cast<QString>. The stored
                // type must stay QString, or the album would list nothing.
                album->setUserInfo(path);
                album->setUrl(QUrl::fromLocalFile(path + QLatin1Char('/')));
                albums.push_back(album);
            } else if (entry.kind == EntryKind::File && isPictureFileName(entry.name)) {
                holdsPictures = true;
            }
        }
        if (!holdsPictures)
            albums.erase(albums.begin());
    } catch (const std::exception& e) {
        GXLOG("Listing the albums failed: %@", e);
        // Albums gathered before the failure are dropped, so the caller gets a full list or an
        // empty one.
        albums.clear();
    }
    return albums;
}

pw::Array PTDisk::retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double)
{
    pw::Array list;
    try {
        std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
        if (!settings)
            return list;

        // The top-folder album (and the host's placeholder) carries no userInfo;
        // a sub-folder album carries its folder's path.
        const std::any albumInfo = ofAlbum ? ofAlbum->userInfo() : std::any();
        if (albumInfo.has_value()) {
            // The pointer form of any_cast gives null for another type, where the value form would
            // throw.
            const QString* subFolder = std::any_cast<QString>(&albumInfo);
            if (!subFolder)
                return list; // not one of our albums
            walkFolder(*subFolder, list, 0);
        } else {
            std::optional<QString> folder = folderPathOf(*settings);
            if (!folder)
                return list;
            // Only direct files count here: each sub-folder is an album of its own, and walking
            // down would list its pictures in both.
            for (const Entry& entry : listFolder(*folder)) {
                if (entry.kind == EntryKind::File && isPictureFileName(entry.name))
                    list.push_back(fileURLText(*folder + QLatin1Char('/') + entry.name));
            }
        }

        // 1 is the id of the random-order button in SettingController. A missing key or another
        // value keeps the name order.
        auto method = settings->find(QString::fromUtf8(kPlayingMethodKey));
        if (method != settings->end() && method->second.toInteger() == 1)
            PTShuffle::shuffle(list);
    } catch (const std::exception& e) {
        GXLOG("Listing the pictures failed: %@", e);
        list.clear();
    }
    return list;
}

GXContent::Ptr PTDisk::retrieveContent(const pw::Value& parameter, double timeOut)
{
    try {
        const QString* text = parameter.string();
        if (!text)
            return nullptr;
        // StrictMode refuses a malformed URL instead of repairing it. The list's texts are fully
        // encoded, so a file "a b.jpg" arrives as "a%20b.jpg".
        const QUrl url(*text, QUrl::StrictMode);
        // Our parameters are file URLs; anything else is not a picture of ours.
        if (!url.isValid() || !url.isLocalFile())
            return nullptr;

        GXImageExtend::ImagePtr image = GXImageExtend::imageFromURL(url, timeOut);
        if (!image)
            return nullptr;

        GXContent::Ptr content = GXContent::content();
        content->setMainImage(image);
        const QString absolute = url.toString(QUrl::FullyEncoded);
        content->setTitle(absolute.section(QLatin1Char('/'), -1));
        // Points to the folder that holds the picture: "/pics/a.jpg" gives "/pics".
        content->setUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).path()));
        content->setDescription(QString::fromLatin1(GXContent::kYieldToExif));
        PTExifDate::setExifAndDate(*content, *image);
        content->setUniqueID(absolute);
        return content;
    } catch (const std::exception& e) {
        GXLOG("Loading a picture failed: %@", e);
        return nullptr;
    }
}

std::unique_ptr<PTSettingController> PTDisk::makeSettingController()
{
    return std::make_unique<SettingController>(bundle());
}

QUrl PTDisk::channelURLForSettings(const pw::Dictionary& settings) const
{
    std::optional<QString> folder = folderPathOf(settings);
    return folder ? QUrl::fromLocalFile(*folder) : QUrl();
}
