#pragma once
// GXPLGalleryPlayer: plays My Gallery. It builds a temporary "MyGallery"
// playlist holding one channel per gallery channel (played through the
// built-in My Gallery source), finds where the given item starts, and asks the
// playback engine to play from there. The playlist is never added to the
// channel manager or saved. Owned by the gallery store.
//
// Threading: play() runs on the caller's thread (the main thread) and waits
// there for each gallery channel's album list, which the gallery source
// answers from memory.

#include "gallery/GXPLChannel.h"
#include "gallery/GXPLObject.h"
#include "services/GXHostServices.h"

#include <memory>
#include <vector>

class GXPLGalleryPlayer {
public:
    explicit GXPLGalleryPlayer(const GXHostServices& services);

    // Plays the channels, starting at the item (a gallery channel, album or
    // photo); with nullptr, or an item none of them holds, from the start.
    void play(const std::vector<GXPLChannel::Ptr>& channels, const std::shared_ptr<GXPLObject>& item) const;

private:
    const GXHostServices& m_services;
};
