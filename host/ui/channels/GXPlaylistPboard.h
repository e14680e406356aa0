#pragma once
// GXPlaylistPboard: the drag data of channels and albums dragged from the
// channel list ("PlaylistPboardType"): one dictionary, channel UUID → the IDs
// of the dragged albums (empty: the whole channel), in the binary property
// list that also carries a channel's plug-in settings. Only this application
// writes it; what it reads back is someone else's data until proven otherwise,
// so reading takes only exactly that shape and refuses anything else whole.
//
// Stateless; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

class QMimeData;

class GXPlaylistPboard {
public:
    static constexpr const char* kType = "PlaylistPboardType";
    // Channel UUID → album IDs; an empty list stands for every album.
    using Contents = std::map<QString, QStringList>;

    static QByteArray archive(const Contents& contents);
    // The contents, or nothing when the bytes are not a binary property list
    // whose root is a dictionary of non-empty strings to arrays of strings.
    static std::optional<Contents> unarchive(const QByteArray& bytes);

    // Drag data holding the contents as the one type.
    static QMimeData* mimeData(const Contents& contents);
    static bool hasType(const QMimeData* data);
    static std::optional<Contents> read(const QMimeData* data);
};
