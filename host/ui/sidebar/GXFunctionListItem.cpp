/*
 * Tags a type-erased shared pointer with a kind, so that one value type can stand for a root or
 * for a model object of the sidebar. The public constructors and root() all go through the private
 * constructor, which settles the kind once. The typed accessors read that kind before they cast
 * the pointer back, and rootKind() groups the kinds under their roots.
 */
#include "ui/sidebar/GXFunctionListItem.h"

// A null object is accepted only for the kinds from OnlineChannelRoot to DeviceListRoot, so the
// three roots must stay adjacent in the enum. A null playlist, for example, ends as Kind::None.
// m_kind is declared before m_object and so tests the parameter before it is moved from.
GXFunctionListItem::GXFunctionListItem(Kind kind, std::shared_ptr<void> object)
    : m_kind(object || (kind >= Kind::OnlineChannelRoot && kind <= Kind::DeviceListRoot) ? kind : Kind::None),
      m_object(std::move(object))
{
}

GXFunctionListItem::GXFunctionListItem(GXPlaylist::Ptr playlist) : GXFunctionListItem(Kind::Playlist, std::move(playlist)) {}
GXFunctionListItem::GXFunctionListItem(GXPLChannel::Ptr channel)
    : GXFunctionListItem(Kind::GalleryChannel, std::move(channel))
{
}
GXFunctionListItem::GXFunctionListItem(GXPLAlbum::Ptr album) : GXFunctionListItem(Kind::GalleryAlbum, std::move(album)) {}
GXFunctionListItem::GXFunctionListItem(GXDevice::Ptr device) : GXFunctionListItem(Kind::Device, std::move(device)) {}

GXFunctionListItem GXFunctionListItem::root(Kind kind)
{
    if (kind != Kind::OnlineChannelRoot && kind != Kind::PhotoLibraryRoot && kind != Kind::DeviceListRoot)
        return {};
    // Roots hold no object, so two roots of one kind compare equal.
    return GXFunctionListItem(kind, nullptr);
}

GXFunctionListItem GXFunctionListItem::rootWithTag(const QString& tag)
{
    if (tag == QLatin1String(kOnlineChannelTag))
        return root(Kind::OnlineChannelRoot);
    if (tag == QLatin1String(kPhotoLibraryTag))
        return root(Kind::PhotoLibraryRoot);
    if (tag == QLatin1String(kDeviceListTag))
        return root(Kind::DeviceListRoot);
    return {};
}

bool GXFunctionListItem::isRoot() const
{
    return m_kind == Kind::OnlineChannelRoot || m_kind == Kind::PhotoLibraryRoot || m_kind == Kind::DeviceListRoot;
}

QString GXFunctionListItem::rootTag() const
{
    switch (m_kind) {
    case Kind::OnlineChannelRoot:
        return QString::fromLatin1(kOnlineChannelTag);
    case Kind::PhotoLibraryRoot:
        return QString::fromLatin1(kPhotoLibraryTag);
    case Kind::DeviceListRoot:
        return QString::fromLatin1(kDeviceListTag);
    default:
        return {};
    }
}

GXFunctionListItem::Kind GXFunctionListItem::rootKind() const
{
    switch (m_kind) {
    case Kind::OnlineChannelRoot:
    case Kind::Playlist:
        return Kind::OnlineChannelRoot;
    case Kind::PhotoLibraryRoot:
    case Kind::GalleryChannel:
    case Kind::GalleryAlbum:
        return Kind::PhotoLibraryRoot;
    case Kind::DeviceListRoot:
    case Kind::Device:
        return Kind::DeviceListRoot;
    case Kind::None:
        break;
    }
    return Kind::None;
}

GXPlaylist::Ptr GXFunctionListItem::playlist() const
{
    // static_pointer_cast checks nothing at run time; the kind test is what makes the cast valid,
    // here and in the accessors below.
    return m_kind == Kind::Playlist ? std::static_pointer_cast<GXPlaylist>(m_object) : nullptr;
}

GXPLChannel::Ptr GXFunctionListItem::galleryChannel() const
{
    return m_kind == Kind::GalleryChannel ? std::static_pointer_cast<GXPLChannel>(m_object) : nullptr;
}

GXPLAlbum::Ptr GXFunctionListItem::galleryAlbum() const
{
    return m_kind == Kind::GalleryAlbum ? std::static_pointer_cast<GXPLAlbum>(m_object) : nullptr;
}

GXDevice::Ptr GXFunctionListItem::device() const
{
    return m_kind == Kind::Device ? std::static_pointer_cast<GXDevice>(m_object) : nullptr;
}
