#pragma once
// GXFunctionListItem: one row of the sidebar, as the window's actions see it:
// one of the three roots (the records tagged "OnlineChannel", "PhotoLibrary"
// and "DeviceList"), or the model object itself below them (a playlist, a
// gallery channel or album, a frame). Two items are equal when they are the
// same root or the same object. The item holds its object, so the item last
// selected (GexlanMain's effectiveFunctionViewItem) keeps it alive.
//
// Threading: a value; made and read on the main thread.

#include "channels/GXPlaylist.h"
#include "frame-link/GXDevice.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"

#include <QString>

#include <memory>

class GXFunctionListItem {
public:
    enum class Kind { None, OnlineChannelRoot, PhotoLibraryRoot, DeviceListRoot, Playlist, GalleryChannel, GalleryAlbum, Device };

    static constexpr const char* kOnlineChannelTag = "OnlineChannel";
    static constexpr const char* kPhotoLibraryTag = "PhotoLibrary";
    static constexpr const char* kDeviceListTag = "DeviceList";

    GXFunctionListItem() = default;
    GXFunctionListItem(GXPlaylist::Ptr playlist);
    GXFunctionListItem(GXPLChannel::Ptr channel);
    GXFunctionListItem(GXPLAlbum::Ptr album);
    GXFunctionListItem(GXDevice::Ptr device);
    // A root; any other kind gives no item.
    static GXFunctionListItem root(Kind kind);
    // The root of a record's "tag"; no item for another tag.
    static GXFunctionListItem rootWithTag(const QString& tag);

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    bool isRoot() const;
    bool isGalleryObject() const { return m_kind == Kind::GalleryChannel || m_kind == Kind::GalleryAlbum; }
    // "OnlineChannel", "PhotoLibrary", "DeviceList"; empty for an item that is no root.
    QString rootTag() const;
    // The root this kind of item lives under (a root is its own).
    Kind rootKind() const;

    // The object, or nullptr when the item is of another kind.
    GXPlaylist::Ptr playlist() const;
    GXPLChannel::Ptr galleryChannel() const;
    GXPLAlbum::Ptr galleryAlbum() const;
    GXDevice::Ptr device() const;

    bool operator==(const GXFunctionListItem& other) const
    {
        return m_kind == other.m_kind && m_object == other.m_object;
    }

private:
    GXFunctionListItem(Kind kind, std::shared_ptr<void> object);

    Kind m_kind = Kind::None;
    std::shared_ptr<void> m_object;
};
