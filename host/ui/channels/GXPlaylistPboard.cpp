/*
 * Converts between a map of channel UUIDs with album IDs and drag data. Outgoing, mimeData() wraps
 * the bytes from archive(); incoming, read() passes through hasType() and then unarchive(). Both
 * directions depend on the same layout, so archive() and unarchive() must change together.
 */
#include "ui/channels/GXPlaylistPboard.h"

#include "gxaddon/GXLog.h"
#include "platform/Value.h"

#include <QMimeData>

QByteArray GXPlaylistPboard::archive(const Contents& contents)
{
    pw::Dictionary dictionary;
    for (const auto& [uuid, albumIDs] : contents) {
        pw::Array ids;
        for (const QString& id : albumIDs)
            ids.emplace_back(id);
        dictionary.emplace(uuid, pw::Value(std::move(ids)));
    }
    return pw::toBinaryPropertyList(pw::Value(std::move(dictionary)));
}

std::optional<GXPlaylistPboard::Contents> GXPlaylistPboard::unarchive(const QByteArray& bytes)
{
    // Checked before parsing, so a property list in XML text is refused here.
    if (!bytes.startsWith("bplist00"))
        return std::nullopt;
    const std::optional<pw::Value> root = pw::parsePropertyList(bytes);
    const pw::Dictionary* dictionary = root ? root->dictionary() : nullptr;
    if (!dictionary)
        return std::nullopt;
    Contents contents;
    for (const auto& [uuid, value] : *dictionary) {
        const pw::Array* ids = value.array();
        // One bad entry discards everything: {"A": ["1"], "B": 5} gives nothing, not just A. An
        // empty array passes and stays an empty list.
        if (uuid.isEmpty() || !ids)
            return std::nullopt;
        QStringList albumIDs;
        for (const pw::Value& id : *ids) {
            const QString* text = id.string();
            if (!text)
                return std::nullopt;
            albumIDs << *text;
        }
        contents.emplace(uuid, std::move(albumIDs));
    }
    return contents;
}

QMimeData* GXPlaylistPboard::mimeData(const Contents& contents)
{
    // Created without a parent, so the caller takes ownership.
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(kType), archive(contents));
    return data;
}

bool GXPlaylistPboard::hasType(const QMimeData* data)
{
    return data && data->hasFormat(QString::fromLatin1(kType));
}

std::optional<GXPlaylistPboard::Contents> GXPlaylistPboard::read(const QMimeData* data)
{
    // Also covers null data, which makes the dereference below possible.
    if (!hasType(data))
        return std::nullopt;
    std::optional<Contents> contents = unarchive(data->data(QString::fromLatin1(kType)));
    if (!contents)
        GXLOG("A dropped channel list is not what the channel list writes; refused");
    return contents;
}
