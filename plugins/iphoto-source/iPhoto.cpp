/*
 * Turns the property list a photo library keeps on disk into checked events, albums, photos and
 * picture paths. libraryFolder gives the folder, albumData reads the whole file in it, and events,
 * albums and photo then work on that dictionary, which the caller holds between calls. pictureFile
 * needs the same folder again to turn a photo's image path into a file on this computer. A failure
 * comes back as an empty optional or a shorter list.
 */
#include "iPhoto.h"

#include "PTHomePath.h"

#include "gxaddon/GXLog.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A library of many thousand photos keeps an album-data file of some hundred
// megabytes; past this it is no file of ours.
constexpr qint64 kMaxAlbumDataBytes = qint64(1) << 30;
// 16 * 1,048,576 = 16,777,216 bytes.
constexpr qint64 kMaxPreferencesBytes = qint64(16) << 20;

// An unreadable file and an unparsable one both end as nullopt; only the log line tells them
// apart, so callers pass the failure on without logging it again.
std::optional<pw::Value> readPropertyList(const QString& path, qint64 maxBytes)
{
    QString error;
    const std::optional<QByteArray> bytes = pw::readRegularFile(path, maxBytes, {}, &error);
    if (!bytes) {
        GXLOG("The photo library file %@ cannot be read: %@", path, error);
        return std::nullopt;
    }
    std::optional<pw::Value> list = pw::parsePropertyList(*bytes);
    if (!list)
        GXLOG("The photo library file %@ is no property list", path);
    return list;
}

// A missing key and a value that is no string both give a null string.
QString stringOf(const pw::Dictionary& record, const char* key)
{
    auto it = record.find(QString::fromLatin1(key));
    return it != record.end() && it->second.string() ? *it->second.string() : QString();
}

// Keeps the order of the file. A record without a number is dropped, but one without a name or a
// "KeyList" stays, with an empty name or no keys.
std::vector<iPhoto::Entry> entriesOf(const pw::Dictionary& albumData, const char* listKey, const char* idKey,
                                     const char* nameKey)
{
    std::vector<iPhoto::Entry> entries;
    auto list = albumData.find(QString::fromLatin1(listKey));
    if (list == albumData.end())
        return entries;
    const pw::Array* records = list->second.array();
    if (!records) {
        GXLOG("The photo library's \"%@\" is no list; it is left out", QString::fromLatin1(listKey));
        return entries;
    }
    // Looked up once for the whole list. Without this table no key can be matched, so the entries
    // still come, but with empty key lists.
    auto master = albumData.find(QStringLiteral("Master Image List"));
    const pw::Dictionary* photos = master != albumData.end() ? master->second.dictionary() : nullptr;

    size_t skippedRecords = 0;
    size_t skippedKeys = 0;
    for (const pw::Value& value : *records) {
        const pw::Dictionary* record = value.dictionary();
        std::optional<int64_t> id = record ? value.integerForKey(QString::fromLatin1(idKey)) : std::nullopt;
        if (!id) {
            ++skippedRecords;
            continue;
        }
        iPhoto::Entry entry;
        entry.id = *id;
        entry.name = stringOf(*record, nameKey);
        if (const pw::Array* keys = value.arrayForKey(QStringLiteral("KeyList"))) {
            for (const pw::Value& key : *keys) {
                const QString* text = key.string();
                // count goes before at, so at is asked only for a key that is there. The
                // dictionary test is the same as in photo(), so a key kept here is found there in
                // the same data. With "1" and "2" in the table, a list of "1", "2", "9" keeps the
                // first two and counts one skipped.
                if (text && photos && photos->count(*text) && (*photos).at(*text).dictionary())
                    entry.keys << *text;
                else
                    ++skippedKeys;
            }
        }
        entries.push_back(std::move(entry));
    }
    // Counted and logged once for each list, so a badly damaged file does not write one line per
    // record.
    if (skippedRecords)
        GXLOG("%@ entries of the photo library's \"%@\" have no number and are left out",
              QString::number(skippedRecords), QString::fromLatin1(listKey));
    if (skippedKeys)
        GXLOG("%@ photo keys of the photo library's \"%@\" name no photo and are left out",
              QString::number(skippedKeys), QString::fromLatin1(listKey));
    return entries;
}

// `path` cleaned, when it lies inside `folder`.
std::optional<QString> inside(const QString& folder, const QString& path)
{
    // Cleaning resolves ".." before the comparison: below "/P/Lib", the path "/P/Lib/../a.jpg"
    // becomes "/P/a.jpg" and is refused. The slash added to the root keeps "/P/Lib2/a.jpg" from
    // matching "/P/Lib".
    const QString root = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return clean;
}

bool isRegularFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace

std::optional<QString> iPhoto::libraryFolder(const QString& chosenFolder)
{
    // Whether the chosen folder exists is not looked at here; a wrong one shows when albumData
    // finds no file in it.
    if (!chosenFolder.isEmpty())
        return PTHomePath::expand(chosenFolder);

    const QString home = pw::paths::homeFolder();
    const QString preferencesPath = home + QLatin1Char('/') + QString::fromLatin1(kPreferencesFile);
    if (!QFileInfo::exists(preferencesPath))
        return std::nullopt; // no photo application on this computer: nothing to log
    std::optional<pw::Value> preferences = readPropertyList(preferencesPath, kMaxPreferencesBytes);
    if (!preferences)
        return std::nullopt;
    std::optional<QString> root = preferences->stringForKey(QString::fromLatin1(kRootDirectoryKey));
    if (root && !root->isEmpty())
        return PTHomePath::expand(*root);
    return home + QLatin1Char('/') + QString::fromLatin1(kDefaultLibraryFolder);
}

std::optional<pw::Dictionary> iPhoto::albumData(const QString& folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(kAlbumDataFile);
    std::optional<pw::Value> list = readPropertyList(path, kMaxAlbumDataBytes);
    if (!list)
        return std::nullopt;
    if (!list->dictionary()) {
        GXLOG("The photo library file %@ holds no dictionary", path);
        return std::nullopt;
    }
    // The dictionary belongs to the local list, so the caller gets a copy of its own.
    return *list->dictionary();
}

std::vector<iPhoto::Entry> iPhoto::events(const pw::Dictionary& albumData)
{
    return entriesOf(albumData, "List of Rolls", "RollID", "RollName");
}

std::vector<iPhoto::Entry> iPhoto::albums(const pw::Dictionary& albumData)
{
    return entriesOf(albumData, "List of Albums", "AlbumId", "AlbumName");
}

// Fields the record lacks come back as null strings. A photo without a path is therefore still a
// photo here, and pictureFile answers it with nothing.
std::optional<iPhoto::Photo> iPhoto::photo(const pw::Dictionary& albumData, const QString& key)
{
    auto master = albumData.find(QStringLiteral("Master Image List"));
    const pw::Dictionary* photos = master != albumData.end() ? master->second.dictionary() : nullptr;
    if (!photos)
        return std::nullopt;
    auto it = photos->find(key);
    if (it == photos->end() || !it->second.dictionary())
        return std::nullopt;
    const pw::Dictionary& record = *it->second.dictionary();
    Photo photo;
    photo.imagePath = stringOf(record, "ImagePath");
    photo.caption = stringOf(record, "Caption");
    photo.comment = stringOf(record, "Comment");
    photo.guid = stringOf(record, "GUID");
    return photo;
}

std::optional<QString> iPhoto::pictureFile(const QString& folder, const QString& imagePath)
{
    if (imagePath.isEmpty() || folder.isEmpty())
        return std::nullopt;
    if (!QDir::isAbsolutePath(imagePath)) {
        std::optional<QString> path = inside(folder, folder + QLatin1Char('/') + imagePath);
        if (path && isRegularFile(*path))
            return path;
        return std::nullopt;
    }
    if (isRegularFile(imagePath))
        return QDir::cleanPath(imagePath);

    // A library copied from another computer names its pictures where they
    // were there: "/Users/x/Pictures/<library>/Masters/...".
    const QString libraryName = QFileInfo(QDir::cleanPath(folder)).fileName();
    // The root folder has no name, and the marker below would shrink to "//".
    if (libraryName.isEmpty())
        return std::nullopt;
    const QString marker = QLatin1Char('/') + libraryName + QLatin1Char('/');
    // With the folder "/home/me/Lib" and the path "/Users/x/Lib/Masters/a.jpg", the marker "/Lib/"
    // is found at 8; the rest from 8 + 5 = 13 is "Masters/a.jpg". The last match counts, so of two
    // nested folders with that name the inner one is used.
    const qsizetype at = imagePath.lastIndexOf(marker);
    if (at < 0)
        return std::nullopt;
    // The rest of the path may itself hold "..", so it passes through inside() like a relative
    // path.
    std::optional<QString> path = inside(folder, folder + QLatin1Char('/') + imagePath.mid(at + marker.size()));
    if (path && isRegularFile(*path))
        return path;
    return std::nullopt;
}
