/*
 * Converts a drag's channels and albums between the Items map, a binary property list and the
 * store's download request. encode() writes the list; on a drop, the QMimeData form of decode()
 * checks the type and hands the bytes to the other form, which checks the structure entry by
 * entry. downloadRequest() then turns accepted items into what the store takes.
 */
#include "ui/gallery/GXPlaylistPboard.h"

#include "gallery/GXPLObject.h"
#include "gxaddon/GXLog.h"
#include "platform/Value.h"

#include <QMimeData>

QByteArray GXPlaylistPboard::encode(const Items& items)
{
    pw::Dictionary root;
    for (const auto& [uuid, albumIDs] : items) {
        pw::Array ids;
        for (const QString& id : albumIDs)
            ids.emplace_back(id);
        // A channel without album IDs is still written, with an empty array, since that stands for
        // all its albums.
        root[uuid] = pw::Value(std::move(ids));
    }
    return pw::toBinaryPropertyList(pw::Value(std::move(root)));
}

std::optional<GXPlaylistPboard::Items> GXPlaylistPboard::decode(const QByteArray& bytes)
{
    // Property lists in another form, such as XML, stop here before any parsing.
    if (!bytes.startsWith("bplist00"))
        return std::nullopt;
    const std::optional<pw::Value> root = pw::parsePropertyList(bytes);
    const pw::Dictionary* dictionary = root ? root->dictionary() : nullptr;
    if (!dictionary)
        return std::nullopt;
    Items items;
    size_t entries = 0;
    for (const auto& [uuid, value] : *dictionary) {
        const pw::Array* ids = value.array();
        if (!GXPLObject::isUUIDForm(uuid) || !ids)
            return std::nullopt;
        QStringList albumIDs;
        for (const pw::Value& id : *ids) {
            const QString* text = id.string();
            if (!text || text->isEmpty())
                return std::nullopt;
            albumIDs << *text;
        }
        // A channel counts as one entry besides its albums: one with 3 albums and one with none
        // make 5. Checking inside the loop stops an oversized list early.
        entries += 1 + size_t(albumIDs.size());
        if (entries > kMaxEntries)
            return std::nullopt;
        items.emplace(uuid, std::move(albumIDs));
    }
    return items;
}

std::optional<GXPlaylistPboard::Items> GXPlaylistPboard::decode(const QMimeData* data)
{
    const QString type = QString::fromLatin1(kType);
    if (!data || !data->hasFormat(type))
        return std::nullopt;
    std::optional<Items> items = decode(data->data(type));
    // Logged just for a drop that carries the type; one without it is turned away silently above.
    if (!items)
        GXLOG("a drop of %@ that is not a list of channels and albums was refused", type);
    return items;
}

GXPhotoLibraryManager::DownloadRequest GXPlaylistPboard::downloadRequest(const Items& items)
{
    GXPhotoLibraryManager::DownloadRequest request;
    for (const auto& [uuid, albumIDs] : items) {
        // The lookup creates the channel's entry, so a channel with no album IDs still reaches the
        // request.
        auto& wanted = request[uuid];
        for (const QString& id : albumIDs)
            wanted.emplace_back(id);
    }
    return request;
}
