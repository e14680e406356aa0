#pragma once
// Writing stored files: the new content goes to a temporary file in the same
// folder, is flushed to disk and renamed over the old one, so a crash leaves
// either the old file or the new one, never a torn one.

#include <QByteArray>
#include <QString>

namespace pw {

// Returns false (and, when given, the reason in `error`) when the file could not
// be written; the old file is then unchanged.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Moves an unreadable stored file aside ("<name>.unreadable-<timestamp>") so
// that a fresh one can be written without losing it; returns the new path or
// an empty string.
QString moveAside(const QString& path);

} // namespace pw
