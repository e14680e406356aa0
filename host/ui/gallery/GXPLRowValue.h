#pragma once
// GXPLRowValue: what column 0 of a gallery table gives its row cell, made anew
// for every call: the row's gallery channel (channel table) or album (album
// table), the asking table and whether the row is selected at that moment.
// The row cells read nothing else.
//
// Threading: a value; made and read on the main thread.

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"

#include <QMetaType>

class QAbstractItemView;

struct GXPLRowValue {
    GXPLChannel::Ptr channel;
    GXPLAlbum::Ptr album;
    const QAbstractItemView* tableView = nullptr;
    bool isSelected = false;
};
Q_DECLARE_METATYPE(GXPLRowValue)
