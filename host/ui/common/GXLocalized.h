#pragma once
// GXLocalized: the application's texts, looked up by their localisation keys in
// its string table ("Localizable.plist" of the program's resources); a key
// without an entry shows as itself.
//
// Threading: any thread (the main bundle is immutable once made).

#include <QString>

namespace pw {
class Bundle;
}

namespace GXLocalized {

QString text(const QString& key);
inline QString text(const char* key) { return text(QString::fromUtf8(key)); }
// The bundle whose string table the application's alerts read.
const pw::Bundle& applicationBundle();

} // namespace GXLocalized
