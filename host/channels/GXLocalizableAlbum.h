#pragma once
// GXLocalizableAlbum: an album whose stored title is a key of the application's
// string table; the placeholder albums use it so they show the localized word.
// Shared by reference like any album; immutable once made, so any thread reads it.

#include "pictrove/GXAlbum.h"

#include <memory>

class GXLocalizableAlbum : public GXAlbum {
public:
    static std::shared_ptr<GXLocalizableAlbum> localizableAlbum(const QString& titleKey, const QString& albumID);

    // The stored title looked up in the main bundle's string table.
    QString title() const override;
};
