/*
 * Builds a playlist from the gallery's channels and works out the channel, album and photo index
 * to start from. Each gallery channel is wrapped in a playable channel whose albums are loaded at
 * once, since the start album is searched among them. The result goes to the playback engine in
 * one call after the loop.
 */
#include "gallery/GXPLGalleryPlayer.h"

#include "channels/GXChannel.h"
#include "channels/GXPlaylist.h"
#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLPhoto.h"
#include "gallery/GXPhotoLibraryViewer.h"
#include "playback/GXPlaybackManager.h"

#include <any>

namespace {

// The channel's album that stands for the gallery album, or nullptr.
GXAlbum::Ptr albumFor(const GXChannel::Ptr& channel, const GXPLAlbum::Ptr& wanted)
{
    for (const GXAlbum::Ptr& album : channel->albums()) {
        const std::any info = album->userInfo();
        // The pointer form of any_cast gives null for user info of another type instead of
        // throwing. It points into the local copy, which must outlive it.
        const auto* held = std::any_cast<GXPLAlbum::Ptr>(&info);
        if (held && *held == wanted)
            return album;
    }
    return nullptr;
}

} // namespace

GXPLGalleryPlayer::GXPLGalleryPlayer(const GXHostServices& services) : m_services(services) {}

void GXPLGalleryPlayer::play(const std::vector<GXPLChannel::Ptr>& channels,
                             const std::shared_ptr<GXPLObject>& item) const
{
    const GXPlaylist::Ptr playlist = GXPlaylist::playlist(m_services);
    playlist->setTitle(QStringLiteral("MyGallery"));

    // At most one kind is expected to match; a null item gives null for all of them, and the start
    // values below stay unset.
    const auto itemChannel = std::dynamic_pointer_cast<GXPLChannel>(item);
    const auto itemAlbum = std::dynamic_pointer_cast<GXPLAlbum>(item);
    const auto itemPhoto = std::dynamic_pointer_cast<GXPLPhoto>(item);
    const GXPLAlbum::Ptr photoAlbum = itemPhoto ? itemPhoto->album() : nullptr;

    GXChannel::Ptr startChannel;
    GXAlbum::Ptr startAlbum;
    unsigned startIndex = 0;
    for (const GXPLChannel::Ptr& gallery : channels) {
        GXChannel::Ptr channel =
            GXChannel::channelWithChannelInfo(GXPhotoLibraryViewer::channelInfoForChannel(gallery), m_services);
        // Must be done before albumFor, which would find nothing in a channel without albums.
        channel->loadAlbumsAndWaitUntilDone(true);
        playlist->addChannel(channel);
        if (itemChannel && itemChannel == gallery) {
            startChannel = channel;
            startAlbum = nullptr;
            startIndex = 0;
        } else if (itemAlbum && itemAlbum->channel() == gallery) {
            startChannel = channel;
            startAlbum = albumFor(channel, itemAlbum);
            startIndex = 0;
        } else if (photoAlbum && photoAlbum->channel() == gallery) {
            startChannel = channel;
            startAlbum = albumFor(channel, photoAlbum);
            const int index = photoAlbum->indexOfPhoto(itemPhoto);
            // A photo no longer in its album gives a negative index, and play starts at the
            // album's first photo.
            startIndex = index < 0 ? 0 : unsigned(index);
        }
    }
    m_services.playback->playContent(playlist, startChannel, startAlbum, startIndex);
}
