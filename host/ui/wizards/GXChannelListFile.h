#pragma once
// GXChannelListFile: the channel-list file ("*.pwgm", an XML property list)
// that the export wizard writes and the import wizard reads. Writing is atomic:
// an existing file is replaced only by a complete new one. Reading checks the
// type of every key before anything is built: a file that is no property list,
// is cut short or holds a value of the wrong type is refused whole, with the
// reason, so an import never starts on half a file.
//
// Stateless; any thread (the import reads on its own thread).

#include "channels/GXChannelManager.h"
#include "platform/Value.h"

#include <QString>

#include <optional>

class GXChannelListFile {
public:
    static constexpr const char* kExtension = "pwgm";
    // The key of the file name the save panel proposes.
    static constexpr const char* kProposedName = "PellwickExport";

    // The dictionary of an export as an XML property list at `path`; false
    // (and the reason) when it could not be written, the old file then untouched.
    static bool write(const QString& path, const pw::Value& channelList, QString* error = nullptr);

    // The channels and groups of the file at `path`, rebuilt by `manager` (new
    // UUIDs, albums not fetched yet); nothing, and the reason, when the file
    // cannot be read or any key has the wrong type. A file without "type"
    // counts as one of everything (0).
    static std::optional<GXChannelManager::ChannelList> read(const QString& path, const GXChannelManager& manager,
                                                             QString* error = nullptr);
    // The same checks on a dictionary already read; the reason, or a null text.
    static QString checkTypes(const pw::Value& root);
};
