#pragma once
// The channel files ("channels.data", "playlist.data") and channel-list files
// as readers of outside bytes: each input is loaded by a real channel manager
// on a temporary data folder, a channel list through the import. The readers
// are listed among readers() in FuzzReaders.cpp; bench_hostile_inputs times the
// loading alone, on inputs made from the channels and groups below.
//
// Any thread: each call has a temporary folder of its own.

#include "FuzzReaders.h"

#include "channels/GXChannelManager.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace pwfuzz {

// A data folder holding these files loaded (an empty playlist file is left
// out), and what was read: "read N channels, groups [channels of each]", or
// "refused" when the channel file was set aside as unreadable. The rules are
// not checked.
QString loadChannelFiles(const QByteArray& channels, const QByteArray& playlists);
// A channel-list file imported into an empty data folder, read as above.
QString importChannelListFile(const QByteArray& bytes);

// The readers: the input as the channel file, as the playlist file (beside a
// channel file of three numbered channels), or as a channel-list file; the
// rules checked (an abort when one is broken) and what was read saved and
// loaded again.
QString readChannelFile(const QByteArray& bytes);
QString readPlaylistFile(const QByteArray& bytes);
QString readChannelList(const QByteArray& bytes);

std::vector<std::pair<QString, QByteArray>> channelFileSeeds();
std::vector<std::pair<QString, QByteArray>> playlistFileSeeds();
std::vector<std::pair<QString, QByteArray>> channelListSeeds();

// Channels "Channel 0", "Channel 1", ... with the UUIDs
// "00000000-0000-4000-8000-000000000000", "...-000000000001", ..., of no source;
// and a group of such channels, its UUID made from its title.
GXChannelManager::Channels numberedChannels(size_t count);
GXPlaylist::Ptr groupOf(const QString& title, GXChannelManager::Channels channels);

} // namespace pwfuzz
