#pragma once
// GXPlayInfo: the play state of the slide-show engine (which playlist, channel,
// album and slide play, and how the play was asked for). The engine keeps one
// under its play-state lock; every slide item carries a copy, and frames and the
// user interface read copies. A plain value: copy it, never share one across threads.

#include "playback/GXContentListItem.h"
#include "pictrove/GXAlbum.h"

#include <memory>

class GXChannel;
class GXPlaylist;

struct GXPlayInfo {
    // How the play was asked for; decided before any channel or album stands in.
    enum PlayType {
        PlayTypeNone = 0,
        PlayTypePlaylist = 1,
        PlayTypeChannel = 2,
        PlayTypeAlbum = 3,
        PlayTypeAlbumFromIndex = 4,
    };

    std::shared_ptr<GXPlaylist> playlist;
    std::shared_ptr<GXChannel> channel;
    GXAlbum::Ptr album; // null when no album could be chosen
    // One item per slide of the album; empty until the loader fills it. Copies share it.
    GXContentListPtr contentParameterList = std::make_shared<const GXContentList>();
    // May stand outside the list between steps (one past the end, or -1).
    int playIndex = 0;
    int playType = PlayTypeNone;
};
