#pragma once
// Reading a file that outside data names (a file URL from a feed, a plug-in or a
// stored parameter). Only a regular file is read: opening a fifo blocks until a
// writer comes and a device may never end, so both are refused before any read.
// The bytes are read in pieces up to a cap, and a caller's cancel ends the read
// between pieces.
//
// Stateless; any thread. The cancel check is called on the reading thread.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pw {

// The whole file, or nothing (and the reason in `error`) when it is no regular
// file, holds more than `maxBytes`, cannot be read, or `cancelled` said so.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes,
                                          const std::function<bool()>& cancelled = {}, QString* error = nullptr);

} // namespace pw
