#pragma once
// The files a synchronisation writes on a frame's card and the file list the
// frame returns: the paths (by the gallery objects' UUIDs), the title and
// description records, the path field of an upload, the card name field of
// the gallery operations, and the file tree parsed from the frame's list. The
// one place that lays out these bytes; the frame's commands and the frame
// simulator both use it.
//
// Pure functions (readUploadPacket() reads a file); any thread.

#include "platform/Value.h"

#include <QByteArray>
#include <QString>

namespace gxframe {

// Sizes of a record's fields and of the upload's path field.
constexpr int kRecordTitleSize = 256;
constexpr int kRecordDescriptionSize = 1024;
constexpr int kRecordSize = kRecordTitleSize + kRecordDescriptionSize;
constexpr int kRecordSourceNameSize = 32;
constexpr int kChannelRecordSize = kRecordSize + kRecordSourceNameSize;
constexpr int kUploadPathSize = 255;
constexpr int kCardNameSize = 6;
// A file list line counts from this length on, and only this much of it.
constexpr int kFileListLineSize = 256;

// "/<channel>.INI", "/<channel>/<album>.INI", "/<channel>/<album>" (an album's
// folder) and "/<channel>/<album>/<photo>" (a photo's path without extension).
QString channelRecordPath(const QString& channel);
QString albumRecordPath(const QString& channel, const QString& album);
QString albumFolderPath(const QString& channel, const QString& album);
QString photoBasePath(const QString& channel, const QString& album, const QString& photo);

// A record: the title and the description with their markup removed, in
// UTF-8, each cut or zero-filled to its field (1280 bytes). A channel's record
// adds the source name's 32-byte field (1312 bytes). A cut may split a
// character, and a full field has no zero byte.
QByteArray syncRecord(const QString& title, const QString& description);
QByteArray channelSyncRecord(const QString& title, const QString& description, const QString& sourceName);

// The data of an upload: the path in UTF-8 cut or zero-filled to 255 bytes,
// then the file's bytes.
QByteArray uploadData(const QString& path, const QByteArray& fileBytes);

// The whole upload packet of a file read from `source`, built in `packet`
// (whose room is reused from one upload to the next): the lead byte, the
// upload's head, the path field, the file's bytes and the terminator, the
// same bytes as a host packet of uploadData(). The file's bytes are at
// kUploadFileOffset on. False, and `packet` empty, when the file cannot be
// read whole.
constexpr int kUploadFileOffset = 1 + 30 + kUploadPathSize;
bool readUploadPacket(const QString& source, const QString& path, QByteArray& packet);

// A card name as the gallery operations carry it: UTF-8, cut or zero-filled to
// 6 bytes.
QByteArray cardNameField(const QString& cardName);
// The name as that field holds it, cut on a character boundary so that it
// reads back unchanged (the commands' ids are made of it).
QString cardNameInField(const QString& cardName);

// The file tree of a file list: channel UUID → album UUID → photo UUID →
// Null. Only pictures (".JPG" in any case) count: "/C/A/P.JPG" adds photo P
// under album A of channel C, "/C/X.JPG" an empty album "X.JPG" under C,
// "/X.JPG" an empty channel "X.JPG". A line counts only from 256 characters
// on, and then only its first 256, without the spaces at both ends. Text that
// is not UTF-8 gives an empty tree.
pw::Dictionary parseFileList(const QByteArray& list);

} // namespace gxframe
