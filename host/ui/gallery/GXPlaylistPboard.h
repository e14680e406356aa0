#pragma once
// GXPlaylistPboard: the data of the pasteboard type "PlaylistPboardType", the
// channels and albums dragged from the channel list: one dictionary from a
// channel's UUID to the album IDs wanted of it (an empty list: all its
// albums), as a binary property list. Reading is strict: anything but a
// dictionary of UUID-form strings to lists of non-empty strings is refused
// whole, never half used.
//
// Threading: stateless; any thread.

#include "gallery/GXPhotoLibraryManager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class QMimeData;

class GXPlaylistPboard {
public:
    static constexpr const char* kType = "PlaylistPboardType";
    // More than this many channels or albums in one drag is not ours.
    static constexpr size_t kMaxEntries = 100000;

    using Items = std::map<QString, QStringList>;

    static QByteArray encode(const Items& items);
    static std::optional<Items> decode(const QByteArray& bytes);
    // The type's data of a drop; nothing when it lacks the type or is refused.
    static std::optional<Items> decode(const QMimeData* data);
    // The store's request for the items (album IDs as such).
    static GXPhotoLibraryManager::DownloadRequest downloadRequest(const Items& items);
};
