// The frame's remote control: its list screens browse the playlists, the
// channels of a playlist and the albums of a channel page by page, and its
// keys steer the slide show through the playback engine, naming the slide the
// frame shows. Everything here runs on the frame's reader thread, except the
// following of the engine, which runs where "PlayingChannelChanged" is posted.

#include "frame-link/GXDeviceTiberne.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "frame-link/GXFrameSocket.h"
#include "gxaddon/GXLog.h"
#include "playback/GXPlaybackManager.h"

#include <QDesktopServices>

#include <future>
#include <QUrl>
#include <QtEndian>

namespace {

// The title's UTF-8 bytes in an 80-byte field: cut before the character that
// would not fit whole, padded with zero bytes.
QByteArray titleField(const QString& title, int width)
{
    // The width counts bytes, not characters, so the title is converted to UTF-8 before it is
    // measured.
    QByteArray bytes = title.toUtf8();
    if (bytes.size() > width) {
        // Example with width 80: if byte 80 is the second byte of a two-byte character, cut steps
        // back to 79, where its lead byte stands, and truncating there drops the whole character.
        // Reading bytes[cut] is in range because the title is longer than the width.
        int cut = width;
        // Step back over continuation bytes to the start of the cut character.
        while (cut > 0 && (uint8_t(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    return gxframe::fixedField(bytes, size_t(width));
}

// Looks up an index that came from the frame. A list that was never loaded and an index past the
// end both give nullopt. The entry is returned by copy and may itself be a null pointer, which
// callers have to test separately.
template <class List>
std::optional<typename List::value_type> entryAt(const std::optional<List>& list, uint32_t index)
{
    if (!list || index >= list->size())
        return std::nullopt;
    return (*list)[index];
}

} // namespace

std::optional<GXDeviceTiberne::ListPosition> GXDeviceTiberne::readListPosition(int sock, const GXItemHead& head)
{
    // The record is four 32-bit numbers, so any other announced length cannot be decoded as a
    // position.
    if (head.datalen != 16) {
        GXLOG("A request of mode %d with %u data bytes instead of 16 is ignored", int(head.mode), head.datalen);
        return std::nullopt;
    }
    uint8_t record[16];
    // A short read gives no position, so a partly filled record is never decoded.
    if (gxframe::readn(sock, record, sizeof(record)) < int(sizeof(record)))
        return std::nullopt;
    ListPosition p;
    // The fields travel in big-endian order whatever the host uses: the bytes 00 00 01 02 give
    // 258.
    p.category = qFromBigEndian<uint32_t>(record);
    p.channel = qFromBigEndian<uint32_t>(record + 4);
    p.album = qFromBigEndian<uint32_t>(record + 8);
    p.index = qFromBigEndian<uint32_t>(record + 12);
    GXLOG("category: %d, channel: %d, album: %d, index: %d", p.category, p.channel, p.album, p.index);
    return p;
}

// Browse requests

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleModeListRequest(int sock, const GXItemHead& head)
{
    m_lastImage.set(QImage());
    const auto position = readListPosition(sock, head);
    if (!position)
        return Dispatch::Continue;
    const int level = head.type;
    m_currentChannelLevel.store(level);
    GXPlaybackManager* playback = m_context->services.playback;
    switch (head.key) {
    case 'p':
        // Only a request for the first page rebuilds the list. Later pages are cut from the same
        // snapshot, so a playlist or channel added meanwhile cannot shift entries between two
        // pages.
        if (position->index == 0) {
            // A new snapshot of the level, built from the snapshot above it:
            // the indexes name entries of the lists the frame was shown.
            if (level == 0) {
                if (GXChannelManager* channels = m_context->services.channels)
                    m_cachedPlaylists = channels->playlists();
                else
                    m_cachedPlaylists.emplace();
            } else if (level == 1) {
                // With three playlists cached, category 3 is refused: no page is sent and the
                // cached channels stay as they were. If no playlists were ever cached, the check
                // is passed over and the level becomes an empty list instead.
                if (m_cachedPlaylists && position->category >= m_cachedPlaylists->size()) {
                    GXLOG("The frame asked for the channels of playlist %d of %d", position->category,
                          int(m_cachedPlaylists->size()));
                    return Dispatch::Continue;
                }
                const auto playlist = entryAt(m_cachedPlaylists, position->category);
                // Both a missing and a null playlist lead to a loaded but empty list, which is
                // sent as a page with a total of 0.
                m_cachedChannels = playlist && *playlist ? (*playlist)->channels() : std::vector<GXChannel::Ptr>{};
            } else if (level == 2) {
                if (m_cachedChannels && position->channel >= m_cachedChannels->size()) {
                    GXLOG("The frame asked for the albums of channel %d of %d", position->channel,
                          int(m_cachedChannels->size()));
                    return Dispatch::Continue;
                }
                const auto channel = entryAt(m_cachedChannels, position->channel);
                if (channel && *channel) {
                    // The channel's fetch and its wait run on the clock; the
                    // reader waits for them on a thread of their own, so that
                    // it never becomes a sleeper of a test's clock.
                    const GXChannel::Ptr fetching = *channel;
                    // The lambda holds its own shared pointer, so the channel outlives the fetch.
                    // The explicit launch::async matters: a deferred task would run inside get(),
                    // on the reader thread itself.
                    auto albums = std::async(std::launch::async, [fetching] {
                        fetching->loadAlbumsAndWaitUntilDone(true);
                        return fetching->albums();
                    });
                    // Blocks the reader until the fetch is over, so the page below is cut from the
                    // finished list. The cached member is assigned here on the reader, not on the
                    // helper thread.
                    m_cachedAlbums = albums.get();
                } else {
                    m_cachedAlbums.emplace();
                }
            }
        }
        sendPage(level, position->index);
        break;
    // Pauses the show and answers from the existing snapshot; unlike 'p', index 0 does not rebuild
    // it here.
    case 'x':
        if (playback)
            playback->pause();
        sendPage(level, position->index);
        break;
    case 'y':
        sendPage(level, position->index);
        break;
    default:
        break;
    }
    return Dispatch::Continue;
}

// Sends one page of the cached list of a level: gathers all its titles, cuts out the part starting
// at first, and puts it behind the total in a single packet. Returns true only when the exchange
// ends with kConfirmAccepted.
bool GXDeviceTiberne::sendPage(int level, uint32_t first)
{
    QStringList titles;
    const char* leadReason = "Can not write packet header +$.";
    const char* entryReason = nullptr;
    const char* countLog = nullptr;
    switch (level) {
    case 0:
        // A list not yet loaded counts as empty. A null entry keeps its place with an empty title,
        // because the frame later names entries by their index in this list.
        for (const auto& playlist : m_cachedPlaylists.value_or(std::vector<std::shared_ptr<GXPlaylist>>{}))
            titles << (playlist ? playlist->title() : QString());
        leadReason = "Can not write +$.";
        entryReason = "Can not write playlist entry.";
        countLog = "playlistCount";
        break;
    case 1:
        for (const auto& channel : m_cachedChannels.value_or(std::vector<GXChannel::Ptr>{}))
            titles << (channel ? channel->title() : QString());
        entryReason = "Can not write channel entry.";
        countLog = "channelCount";
        break;
    case 2:
        for (const auto& album : m_cachedAlbums.value_or(std::vector<GXAlbum::Ptr>{}))
            titles << (album ? album->title() : QString());
        entryReason = "Can not write album entry.";
        countLog = "albumCount";
        break;
    // Other levels have no list; leaving here also means that entryReason and countLog are always
    // set when they are used below.
    default:
        return false;
    }
    if (!isLinkOpen())
        return false;
    // The first index is the frame's unsigned field; one past the end answers
    // an empty page rather than reading beyond the list.
    const uint32_t total = uint32_t(titles.size());
    // The comparison comes first because the subtraction is unsigned and would wrap for an index
    // past the end. With 10 titles and first 8, at most 2 entries are sent; with first 10, none.
    const uint32_t count = first < total ? std::min<uint32_t>(total - first, kPageEntries) : 0;
    if (first > total)
        GXLOG("The frame asked for a page from %u of a list of %u; the page is empty", first, total);

    GXItemHead head = GXItemHead::withMode(MODE_LIST);
    head.pages = uint16_t(total);
    head.cur_index = uint16_t(first);
    QByteArray data(4, '\0');
    // The data starts with the length of the whole list, not of this page, as a 32-bit big-endian
    // number. The entries follow, each kTitleSize bytes wide, so their positions follow from their
    // order alone.
    qToBigEndian<uint32_t>(total, data.data());
    for (uint32_t i = 0; i < count; ++i)
        data.append(titleField(titles[int(first + i)], kTitleSize));
    GXLOG("%s: %d", countLog, int(total));
    GXLOG("item count: %d", int(count));
    GXLOG("data len: %d", int(data.size()));

    Command c = command("sendPage", head, data);
    c.reasons = {leadReason, "Can not write packet header.", entryReason, "Can not write NULL terminator.",
                 "Can not confirm packet received."};
    return exchange(c) == kConfirmAccepted;
}

// Keys in the slide and full-size views

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleModeSlideRequest(int sock, const GXItemHead& head,
                                                                  const QString& slideID)
{
    GXLOG("slideID: %@", slideID);
    // The record is read before the key is looked at, since its bytes precede the next request on
    // the socket even when the key has no use for them.
    const auto position = readListPosition(sock, head);
    if (!position)
        return Dispatch::Continue;
    // Only 'u' uses the request's type and position. For other keys the result is dropped, so an
    // unknown key passes silently here.
    if (head.key != 'u') {
        handleViewKey(head.key, slideID);
        return Dispatch::Continue;
    }
    GXPlaybackManager* playback = m_context->services.playback;
    if (!playback)
        return Dispatch::Continue;
    switch (head.type) {
    case 0:
        playback->play();
        break;
    case 1: {
        const int level = currentChannelLevel();
        GXLOG("channel_level: %d", level);
        // The indexes are resolved against the snapshots the frame was shown, not the live lists.
        // An index without an entry starts nothing and leaves playback as it is.
        const auto playlist = entryAt(m_cachedPlaylists, position->category);
        if (!playlist)
            break;
        // The level decides how much of the position counts. At level 0 only the category is used;
        // at level 1, category 2 and channel 5 play the sixth channel of the third playlist.
        if (level == 0) {
            playback->playContent(*playlist, nullptr, nullptr);
            break;
        }
        const auto channel = entryAt(m_cachedChannels, position->channel);
        if (!channel)
            break;
        if (level == 1) {
            playback->playContent(*playlist, *channel, nullptr);
            break;
        }
        // Reached for any level other than 0 and 1; all three indexes must then name an entry.
        if (const auto album = entryAt(m_cachedAlbums, position->album))
            playback->playContent(*playlist, *channel, *album);
        break;
    }
    case 3:
        // Carries on with the current playlist if there is one; otherwise starts the first
        // playlist as a whole.
        if (playback->currentPlaylist())
            playback->play();
        else if (GXChannelManager* channels = m_context->services.channels)
            playback->playContent(channels->firstPlaylist(), nullptr, nullptr);
        break;
    default:
        break;
    }
    return Dispatch::Continue;
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleModeFSizeRequest(const GXItemHead& head, const QString& slideID)
{
    GXLOG("slideID: %@", slideID);
    // In this view 'u' pauses, while in the slide view the same key starts playback. No position
    // is read from the socket here.
    if (head.key == 'u') {
        if (GXPlaybackManager* playback = m_context->services.playback)
            playback->pause();
    } else if (!handleViewKey(head.key, slideID)) {
        // A zero key is logged as a space, so that no NUL character ends up in the log line.
        GXLOG("MODE_F_SIZE request not handled, key: %c\n", head.key ? head.key : ' ');
    }
    return Dispatch::Continue;
}

// Handles the keys that both views share. The result tells whether the key is known, not whether
// it had an effect: without a playback engine a known key does nothing and still returns true.
bool GXDeviceTiberne::handleViewKey(char key, const QString& slideID)
{
    GXPlaybackManager* playback = m_context->services.playback;
    switch (key) {
    case ';':
        if (playback)
            playback->refresh(this);
        return true;
    case ']':
        openSlidePage(slideID);
        return true;
    case 'f':
        if (playback)
            playback->rotate(-90, slideID);
        return true;
    case 'm':
        if (playback)
            playback->switchToNextChannel();
        return true;
    case 'n':
        if (playback)
            playback->switchToPreviousChannel();
        return true;
    case 'p':
        if (playback)
            playback->changeModeWithContentID(slideID);
        return true;
    case 'r':
        if (playback)
            playback->previousWithContentID(slideID);
        return true;
    case 't':
        if (playback)
            playback->nextWithContentID(slideID);
        return true;
    default:
        return false;
    }
}

void GXDeviceTiberne::openSlidePage(const QString& slideID)
{
    QUrl url;
    if (GXPlaybackManager* playback = m_context->services.playback)
        url = playback->urlOfContentWithContentID(slideID);
    // If the engine gives no address for this ID, the device's current content supplies one; if
    // that has none either, nothing is opened.
    if (url.isEmpty()) {
        if (const auto content = currentContent())
            url = content->url();
    }
    if (url.isEmpty())
        return;
    // A web page only: a link from a source never starts a program or opens a file.
    const QString scheme = url.scheme().toLower();
    // The scheme must match exactly, so a file: or mailto: address is logged and dropped before it
    // can reach the desktop.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        GXLOG("The slide's address %@ is no web page; it is not opened", url);
        return;
    }
    if (!QDesktopServices::openUrl(url))
        GXLOG("The desktop could not open %@", url);
}

// Following the engine

void GXDeviceTiberne::handlePlayInfoChanged()
{
    // The engine's state is taken over only in mode 1; in any other mode the device keeps its
    // current playlist, channel and album.
    if (mode() != 1)
        return;
    GXPlaybackManager* playback = m_context->services.playback;
    if (!playback)
        return;
    setCurrentPlaylist(playback->currentPlaylist());
    setCurrentChannel(playback->currentChannel());
    setCurrentAlbum(playback->currentAlbum());
}
