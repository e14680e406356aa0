#pragma once
// The gallery's three index files ("channels.xml", "albums.xml", "photos.xml")
// as readers of outside bytes: each input is loaded by a real gallery store on
// a temporary folder. The readers are listed among readers() in
// FuzzReaders.cpp; bench_hostile_inputs times the loading alone.
//
// Not for several threads at once: the readers share one temporary folder.

#include "FuzzReaders.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace pwfuzz {

enum class GalleryIndex { Channels, Albums, Photos };

// The input loaded in place of that index, and what was read ("read N
// channels, M albums, P photos"); the rules are not checked.
QString loadGalleryIndex(GalleryIndex level, const QByteArray& bytes);

// The same, the rules checked (an abort when one is broken) and the gallery
// written back and read again.
QString readGalleryChannels(const QByteArray& bytes);
QString readGalleryAlbums(const QByteArray& bytes);
QString readGalleryPhotos(const QByteArray& bytes);

std::vector<std::pair<QString, QByteArray>> galleryChannelSeeds();
std::vector<std::pair<QString, QByteArray>> galleryAlbumSeeds();
std::vector<std::pair<QString, QByteArray>> galleryPhotoSeeds();

} // namespace pwfuzz
