#pragma once
// The bytes a channel's settings dictionary travels in (GXChannelInfo userInfo):
// a binary property list of the dictionary. Channel files and exported channel
// lists hold these bytes, so the format stays as it is. URLs are kept as their
// strings; the plug-in makes them URLs again when it reads them.
//
// Stateless; any thread.

#include "pictrove/GXChannelInfo.h"
#include "platform/Value.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

class PTSettingsArchive {
public:
    // The bytes, or an empty array (logged) when the settings hold what a
    // property list cannot keep whole (a string with a NUL, a date far from 2001,
    // a null in a list): a caller then keeps the bytes it had, never stores none.
    static QByteArray archive(const pw::Dictionary& settings);
    // archive() into the channel's user info; false (and the user info as it
    // was) when the settings cannot be archived.
    static bool archiveInto(GXChannelInfo& channelInfo, const pw::Dictionary& settings);
    // The settings, or nothing when the bytes are not a binary property list
    // whose root is a dictionary of plain property-list values (no archive
    // references, at any depth).
    static std::optional<pw::Dictionary> unarchive(const QByteArray& bytes);

    // URLs in settings: stored as their encoded text, read back as URLs. A value
    // that is no string, or no valid URL, reads as an empty URL.
    static void setURL(pw::Dictionary& settings, const QString& key, const QUrl& url);
    static QUrl urlForKey(const pw::Dictionary& settings, const QString& key);
};
