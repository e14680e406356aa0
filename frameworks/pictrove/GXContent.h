#pragma once
// GXContent: one picture as a source delivers it. Shared by reference across
// threads; each field is atomic. The slide item derives from it.

#include "pictrove/GXProperty.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <any>
#include <atomic>
#include <memory>

namespace pw {
class Image;
}

class GXContent {
public:
    using Ptr = std::shared_ptr<GXContent>;
    using ImagePtr = std::shared_ptr<const pw::Image>;
    virtual ~GXContent() = default;

    static Ptr content() { return std::make_shared<GXContent>(); }

    // The description that asks the slide composer for the picture's EXIF facts.
    static constexpr const char* kYieldToExif = "<YieldToExif>";

    virtual ImagePtr mainImage() const { return m_mainImage.get(); }
    void setMainImage(ImagePtr image) { m_mainImage.set(std::move(image)); }

    GX_PROPERTY(QString, title, setTitle)
    GX_PROPERTY(QString, description, setDescription)
    GX_PROPERTY(QUrl, url, setUrl)
    // The image's property dictionary (EXIF facts; "Orientation" among them).
    GX_PROPERTY(pw::Value, exif, setExif)
    GX_PROPERTY(QDateTime, date, setDate)
    GX_PROPERTY(QString, uniqueID, setUniqueID)
    // Private to the source that made the content; carried along unchanged.
    GX_PROPERTY(std::any, userInfo, setUserInfo)

public:
    bool isCopyrighted() const { return m_isCopyrighted.load(); }
    void setIsCopyrighted(bool value) { m_isCopyrighted.store(value); }

protected:
    GXAtomicField<ImagePtr> m_mainImage;
    std::atomic<bool> m_isCopyrighted{false};
};
