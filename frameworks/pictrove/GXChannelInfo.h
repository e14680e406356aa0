#pragma once
// GXChannelInfo: the persistent description of one channel, handed between the
// host and the plug-ins. Shared by reference (std::shared_ptr) across threads;
// every field read or write is atomic under the object's own lock, with no lock
// across several fields: a reader that needs a consistent set copies the info.

#include "pictrove/GXProperty.h"
#include "platform/KeyedArchive.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <any>
#include <memory>

class GXChannelInfo : public pw::KeyedArchivable {
public:
    using Ptr = std::shared_ptr<GXChannelInfo>;
    static constexpr const char* kArchiveClassName = "GXChannelInfo";

    static Ptr channelInfo();
    // A new info carrying the six fields of the given one (a shallow copy).
    static Ptr channelInfoWithChannelInfo(const GXChannelInfo& other);
    // Builds an info from an export dictionary; a value of the wrong type counts
    // as absent. Returns nullptr when the value is not a dictionary.
    static Ptr channelInfoFromDictionary(const pw::Value& dictionary);

    // Export dictionary of the fields that are set ("url" as its absolute string).
    pw::Value exportDictionary() const;

    // Keyed-archive record of the six fields ("title", "description", "uuid",
    // "pictroveUUID", "userInfo" as data, "url" as a URL object); nil fields are
    // written as nil and missing or mistyped keys read as nil. `userObject` is
    // never archived.
    QString archiveClassName() const override { return QString::fromLatin1(kArchiveClassName); }
    void encodeWithCoder(pw::KeyedArchiver& coder) const override;
    static Ptr initWithCoder(pw::KeyedUnarchiver& coder);

    GX_PROPERTY(QString, title, setTitle)
    GX_PROPERTY(QString, description, setDescription)
    GX_PROPERTY(QString, uuid, setUuid)
    GX_PROPERTY(QString, pictroveUUID, setPictroveUUID)
    // The plug-in's settings as opaque bytes; the host never looks inside.
    GX_PROPERTY(QByteArray, userInfo, setUserInfo)
    GX_PROPERTY(QUrl, url, setUrl)
    // Live object of the built-in gallery source (its gallery channel). Such infos
    // exist only in the temporary "MyGallery" playlist and are never archived.
    GX_PROPERTY(std::any, userObject, setUserObject)

    // A null QString / QByteArray / QUrl means "nil".
};
