#pragma once
// GXAlbum: one album, event or folder of a source. Shared by reference across
// threads; each field is atomic. Albums have no equality: compare `albumID`.

#include "pictrove/GXProperty.h"

#include <QString>
#include <QUrl>

#include <any>
#include <memory>

class GXAlbum {
public:
    using Ptr = std::shared_ptr<GXAlbum>;
    virtual ~GXAlbum() = default;

    static Ptr album() { return std::make_shared<GXAlbum>(); }

    GX_PROPERTY(QString, albumID, setAlbumID)
    GX_PROPERTY(QString, description, setDescription)
    GX_PROPERTY(QUrl, url, setUrl)
    // Private to the source that made the album.
    GX_PROPERTY(std::any, userInfo, setUserInfo)

public:
    // Subclasses may present a different title (the placeholder albums do).
    virtual QString title() const { return m_title.get(); }
    void setTitle(QString value) { m_title.set(std::move(value)); }

protected:
    GXAtomicField<QString> m_title;
};
