#pragma once
// The bytes a channel's settings dictionary travels in (GXChannelInfo userInfo):
// a binary property list of the dictionary. Channel files and exported channel
// lists hold these bytes, so the format stays as it is. URLs are kept as their
// strings; the plug-in makes them URLs again when it reads them.
//
// Stateless; any thread.

#include "platform/Value.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

class PTSettingsArchive {
public:
    static QByteArray archive(const pw::Dictionary& settings);
    // The settings, or nothing when the bytes are not a binary property list
    // whose root is a dictionary of plain property-list values (no archive
    // references, at any depth).
    static std::optional<pw::Dictionary> unarchive(const QByteArray& bytes);

    // URLs in settings: stored as their encoded text, read back as URLs. A value
    // that is no string, or no valid URL, reads as an empty URL.
    static void setURL(pw::Dictionary& settings, const QString& key, const QUrl& url);
    static QUrl urlForKey(const pw::Dictionary& settings, const QString& key);
};
