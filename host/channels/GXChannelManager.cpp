/*
 * Holds the channels and the groups that refer to them, and mirrors both to two archive files. The
 * first entry of m_playlists has the channels, and the later entries are groups that share the
 * same channel objects. Loading decodes the channel file first and then resolves the UUIDs stored
 * for the groups against playlist 0. Adding or removing an entry edits the lists under m_lock,
 * releases it, posts the notices and takes the lock again to save. Import works in two steps: a
 * dictionary is read into a ChannelList, which a second call merges into the lists. Code that
 * reaches for m_playlists.front() needs a load to have run before it.
 */
#include "channels/GXChannelManager.h"

#include "gxaddon/GXLog.h"
#include "pictrove/GXUUID.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <unordered_set>

namespace {

// Reads a stored file. Returns nothing when it does not exist; `readable`
// tells a file that exists but cannot be read.
std::optional<QByteArray> readStoredFile(const QString& path, bool& readable)
{
    readable = true;
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // An unreadable file gives an engaged but empty result, so the caller's test for an existing
    // file still succeeds and its set-aside branch runs. Returning nothing would make the file
    // look absent and leave it in the way of the next save.
    if (!file.open(QIODevice::ReadOnly)) {
        readable = false;
        return QByteArray();
    }
    return file.readAll();
}

// The groups name their channels by UUID only, so without the channel file
// they load empty and the next save writes them so: keep the playlist file as
// it was next to the channel file set aside, under the same suffix, so that
// both can be put back together.
void keepGroupsBeside(const QString& channelAside, const QString& channelPath, const QString& playlistPath)
{
    // An empty aside path means there is no suffix to reuse, so no copy is made.
    if (channelAside.isEmpty() || !QFileInfo::exists(playlistPath))
        return;
    // The part of the aside path beyond the original path is the suffix: with "/d/channels.data"
    // moved to "/d/channels.data.x", the copy becomes "/d/playlist.data.x". This needs the aside
    // name to begin with the full channel path. The playlist file is copied, not moved, because
    // loadFiles still reads it from its usual place afterwards.
    const QString copy = playlistPath + channelAside.mid(channelPath.size());
    QFile file(playlistPath);
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !pw::writeFileAtomically(copy, file.readAll(), &error))
        GXLOG("cannot keep the playlist file %@ as %@: %@", playlistPath, copy,
              error.isEmpty() ? file.errorString() : error);
    else
        GXLOG("playlist file %@ kept as %@", playlistPath, copy);
}

// Writes one of the two files. An encoding that came out empty (the archive
// refused something it could not write whole) leaves the file as it was.
bool writeStoreFile(const QString& path, const QByteArray& bytes, const char* what)
{
    if (bytes.isEmpty()) {
        GXLOG("cannot encode the %s; %@ is left as it was", what, path);
        return false;
    }
    QString error;
    if (!pw::writeFileAtomically(path, bytes, &error)) {
        GXLOG("cannot write the %s %@: %@", what, path, error);
        return false;
    }
    return true;
}

// Each channel once in playlist 0: a channel the file names again (the same
// record referred to twice, or another record with its UUID) is dropped.
GXChannelManager::Channels distinctChannels(const GXChannelManager::Channels& decoded, const QString& path)
{
    GXChannelManager::Channels kept;
    kept.reserve(decoded.size());
    std::unordered_set<const GXChannel*> objects;
    QSet<QString> uuids;
    size_t dropped = 0;
    for (const GXChannel::Ptr& channel : decoded) {
        const QString uuid = channel->uuid();
        // Channels without a UUID are compared by object only, so several of them can stay. For
        // the input A(u1), A again, B(u1), C and D without UUID, the result is A, C, D with
        // dropped at 2. The first holder of a UUID wins.
        if (!objects.insert(channel.get()).second || (!uuid.isEmpty() && uuids.contains(uuid))) {
            ++dropped;
            continue;
        }
        uuids.insert(uuid);
        kept.push_back(channel);
    }
    if (dropped)
        GXLOG("channel file %@ names %d channels more than once; the repeats are dropped", path, int(dropped));
    return kept;
}

// Group titles made unique: the title itself, else the title followed by " (n)"
// with the smallest n from 2 on that no playlist has. The n reached for each
// title is kept, which holds while titles are only added (one import).
class UniqueTitles {
public:
    explicit UniqueTitles(const GXChannelManager::Playlists& playlists)
    {
        for (const GXPlaylist::Ptr& playlist : playlists)
            m_taken.insert(playlist->title());
    }

    QString make(const QString& base)
    {
        // A title seen for the first time gets a 0 here, which the loop lifts to 1, the value that
        // stands for the bare title.
        int& n = m_reached[base];
        QString candidate;
        // With "A" and "A (2)" taken, make("A") tries n = 1 and n = 2, then returns "A (3)" and
        // leaves 3 in m_reached. The next make("A") starts at 3, finds it taken and returns "A
        // (4)". Starting from the stored n spares a rescan of the lower numbers.
        for (n = std::max(n, 1);; ++n) {
            candidate = n == 1 ? base : base + QStringLiteral(" (%1)").arg(n);
            if (!m_taken.contains(candidate))
                break;
        }
        // The playlists were read once, in the constructor, so a title handed out must be recorded
        // here or the next call could give it again.
        m_taken.insert(candidate);
        return candidate;
    }

private:
    QSet<QString> m_taken;
    QHash<QString, int> m_reached;
};

} // namespace

GXChannelManager& GXChannelManager::defaultManager()
{
    return gxProcessMember(GXHostServices::process().channels, "GXChannelManager");
}

// The services are kept by reference and must outlive the manager. With load false, m_playlists
// stays empty until loadPlaylistDataFromDisk() runs; adding, removing and saving all use its front
// element and must wait for that.
GXChannelManager::GXChannelManager(const GXHostServices& services, QString dataFolder, bool load)
    : m_services(services)
    , m_dataFolder(std::move(dataFolder))
    , m_albumRefreshes(services.clock, services.jobs)
{
    if (load)
        loadPlaylistDataFromDisk();
}

void GXChannelManager::postPlaylistUpdated(const GXPlaylist::Ptr& playlist) const
{
    // The notice carries the raw playlist pointer as its object. Without a notification center
    // nothing is posted, and the callers go on as usual.
    if (m_services.notificationCenter)
        m_services.notificationCenter->post(QString::fromLatin1(GXPlaylist::kPlaylistUpdated), playlist.get());
}

// --- lookups --------------------------------------------------------------

GXChannelManager::Playlists GXChannelManager::playlists() const
{
    // Only the list is copied; the playlists in it are shared. A caller can walk the copy without
    // the lock while others add or remove groups, but sees changes made to the playlists
    // themselves.
    std::lock_guard lock(m_lock);
    return m_playlists;
}

GXPlaylist::Ptr GXChannelManager::firstPlaylist() const
{
    std::lock_guard lock(m_lock);
    return m_playlists.empty() ? nullptr : m_playlists.front();
}

GXChannelManager::Playlists GXChannelManager::normalPlaylists() const
{
    std::lock_guard lock(m_lock);
    // Covers the empty list as well, where begin() + 1 would be invalid.
    if (m_playlists.size() <= 1)
        return {};
    return Playlists(m_playlists.begin() + 1, m_playlists.end());
}

GXPlaylist::Ptr GXChannelManager::currentPlaylist() const
{
    return m_currentPlaylist.get();
}

void GXChannelManager::setCurrentPlaylist(GXPlaylist::Ptr playlist)
{
    // The selection is a field of its own, outside m_lock, and whether the playlist is in
    // m_playlists is not checked.
    m_currentPlaylist.set(std::move(playlist));
}

GXChannel::Ptr GXChannelManager::findChannelByChannelUUID(const QString& uuid) const
{
    // Qt compares a null string equal to an empty one, so without this check a null uuid could
    // match a channel that has none. An empty string that is not null passes and is searched for.
    if (uuid.isNull())
        return nullptr;
    const GXPlaylist::Ptr all = firstPlaylist();
    if (!all)
        return nullptr;
    for (const GXChannel::Ptr& channel : all->channels())
        if (channel->uuid() == uuid)
            return channel;
    return nullptr;
}

GXPlaylist::Ptr GXChannelManager::findPlaylistByPlaylistUUID(const QString& uuid) const
{
    if (uuid.isNull())
        return nullptr;
    for (const GXPlaylist::Ptr& playlist : playlists())
        if (playlist->uuid() == uuid)
            return playlist;
    return nullptr;
}

bool GXChannelManager::containsChannel(const GXChannel::Ptr& channel) const
{
    const GXPlaylist::Ptr all = firstPlaylist();
    return all && all->containsChannel(channel);
}

bool GXChannelManager::containsPlaylist(const GXPlaylist::Ptr& playlist) const
{
    if (!playlist)
        return false;
    std::lock_guard lock(m_lock);
    return std::find(m_playlists.begin(), m_playlists.end(), playlist) != m_playlists.end();
}

// --- changes --------------------------------------------------------------

GXChannel::Ptr GXChannelManager::addChannel(GXChannel::Ptr channel)
{
    if (!channel)
        return nullptr;
    if (channel->uuid().isEmpty()) {
        savePlaylistDataToDisk();
        return nullptr;
    }
    GXPlaylist::Ptr all;
    {
        // The search for the UUID and the insertion share one hold of the lock; otherwise two
        // threads adding the same UUID could both find it free.
        std::lock_guard lock(m_lock);
        all = m_playlists.front();
        const QString uuid = channel->uuid();
        for (const GXChannel::Ptr& existing : all->channels())
            if (existing->uuid() == uuid)
                return nullptr;
        all->addChannels({channel});
    }
    postPlaylistUpdated(all);
    updatePlaylistsAndSaveToDisk(true);
    return channel;
}

GXChannel::Ptr GXChannelManager::addChannelByChannelInfo(GXChannelInfo::Ptr info)
{
    if (!info)
        return nullptr;
    if (info->uuid().isEmpty()) {
        // The UUID goes into the caller's own info object, before the channel is built from it.
        // Being freshly generated, it is not checked against playlist 0 as addChannel does.
        info->setUuid(stringWithNewUUID());
        GXChannel::Ptr channel = GXChannel::channelWithChannelInfo(info, m_services);
        GXPlaylist::Ptr all;
        {
            std::lock_guard lock(m_lock);
            all = m_playlists.front();
            all->addChannels({channel});
        }
        postPlaylistUpdated(all);
        updatePlaylistsAndSaveToDisk(true);
        return channel;
    }
    GXChannel::Ptr existing = findChannelByChannelUUID(info->uuid());
    // The existing channel object is kept and only its info is exchanged, so groups and other
    // holders of the pointer see the new info.
    if (existing)
        existing->setChannelInfo(std::move(info));
    // Reached for an unknown UUID too: the notices go out and both files are saved, although the
    // caller gets nullptr.
    updatePlaylistsAndSaveToDisk(true);
    return existing;
}

void GXChannelManager::copyChannels(const Channels& channels)
{
    for (const GXChannel::Ptr& channel : channels) {
        const GXChannelInfo::Ptr info = channel ? channel->channelInfo() : nullptr;
        if (!info)
            continue;
        GXChannelInfo::Ptr copy = GXChannelInfo::channelInfoWithChannelInfo(*info);
        // The empty UUID sends the copy into the branch that makes a new channel. With the UUID
        // left in place, addChannelByChannelInfo would find the original and hand it the copy as
        // its new info.
        copy->setUuid(QString());
        // Each copy is announced and saved by its own call, so three usable channels mean three
        // saves of both files.
        if (GXChannel::Ptr added = addChannelByChannelInfo(std::move(copy)))
            added->loadAlbumsAndWaitUntilDone(false);
    }
}

void GXChannelManager::removeChannels(const Channels& channels)
{
    removeChannels(channels, firstPlaylist());
}

void GXChannelManager::removeChannels(const Channels& channels, const GXPlaylist::Ptr& fromPlaylist)
{
    if (!fromPlaylist)
        return;
    {
        std::lock_guard lock(m_lock);
        // Compared by object under the lock, which also keeps the list of groups steady while the
        // loop walks it.
        if (fromPlaylist == m_playlists.front()) {
            // Leaving playlist 0 deletes the channel: it leaves every group too.
            for (const GXPlaylist::Ptr& playlist : m_playlists)
                playlist->removeChannels(channels);
        } else {
            fromPlaylist->removeChannels(channels);
        }
    }
    updatePlaylistsAndSaveToDisk(true);
}

void GXChannelManager::removeAll()
{
    {
        std::lock_guard lock(m_lock);
        // Cuts the list down to playlist 0 and keeps that very object, so pointers to it, such as
        // the current playlist, stay valid while its channels go.
        m_playlists.resize(1);
        m_playlists.front()->removeAllChannels();
    }
    updatePlaylistsAndSaveToDisk(true);
}

void GXChannelManager::resetChannelCounter(const Channels& channels)
{
    for (const GXChannel::Ptr& channel : channels)
        if (channel)
            channel->resetCounter();
    updatePlaylistsAndSaveToDisk(true);
}

void GXChannelManager::setChannelCheckFlag(const GXChannel::Ptr& channel, bool checked)
{
    if (channel)
        channel->setChecked(checked);
    updatePlaylistsAndSaveToDisk(true);
}

GXPlaylist::Ptr GXChannelManager::addPlaylist(GXPlaylist::Ptr playlist)
{
    return addPlaylist(std::move(playlist), true);
}

GXPlaylist::Ptr GXChannelManager::addPlaylist(GXPlaylist::Ptr playlist, bool checkName)
{
    if (!playlist)
        return nullptr;
    {
        std::lock_guard lock(m_lock);
        // The titles are collected and the group appended under one lock, so two threads adding
        // the same title cannot get the same result. The title of playlist 0 counts as taken too.
        // Without checkName the title stays as given, even if another group has it.
        if (checkName)
            playlist->setTitle(UniqueTitles(m_playlists).make(playlist->title()));
        m_playlists.push_back(playlist);
    }
    updatePlaylistsAndSaveToDisk(true);
    return playlist;
}

void GXChannelManager::removePlaylist(const GXPlaylist::Ptr& playlist)
{
    {
        std::lock_guard lock(m_lock);
        // Refusing playlist 0 keeps the front element that the other methods rely on. For this
        // case, for null and for a playlist not in the list, nothing is announced or saved.
        if (!playlist || playlist == m_playlists.front())
            return;
        auto it = std::find(m_playlists.begin(), m_playlists.end(), playlist);
        if (it == m_playlists.end())
            return;
        m_playlists.erase(it);
    }
    updatePlaylistsAndSaveToDisk(true);
}

// --- files ----------------------------------------------------------------

bool GXChannelManager::updatePlaylistsAndSaveToDisk(bool save)
{
    if (pw::NotificationCenter* center = m_services.notificationCenter) {
        center->post(QString::fromLatin1(kPlaylistModified), this);
        center->post(QString::fromLatin1(kChannelModified), this);
    }
    // The write follows the notices, so an observer that looks at the files when notified may
    // still find the previous contents. Without save the result is true, since no write could
    // fail.
    return save ? savePlaylistDataToDisk() : true;
}

bool GXChannelManager::saveChannelDataToDisk()
{
    std::lock_guard lock(m_lock);
    return saveLocked(true);
}

bool GXChannelManager::savePlaylistDataToDisk()
{
    std::lock_guard lock(m_lock);
    return saveLocked(false);
}

// The caller must hold m_lock. It covers both the walk over m_playlists and the writing, so two
// saves cannot mix their files.
bool GXChannelManager::saveLocked(bool channelsOnly) const
{
    bool ok = writeStoreFile(pathForChannelDataFile(), archiveChannels(m_playlists.front()->channels()), "channel file");
    if (channelsOnly)
        return ok;
    // Playlist 0 is left out because loading rebuilds it from the channel file; the first group
    // stored is the one at index 1.
    const Playlists groups(m_playlists.begin() + 1, m_playlists.end());
    // The write stands before "&& ok" on purpose: the other way round, a failed channel file would
    // short-circuit the expression and the playlist file would not be written.
    return writeStoreFile(pathForPlaylistDataFile(), archivePlaylists(groups), "playlist file") && ok;
}

void GXChannelManager::loadPlaylistDataFromDisk()
{
    loadFiles();
    // Has to follow loadFiles, because it may rewrite the channel file from playlist 0. Run before
    // playlist 0 is filled, that save would lack the loaded channels.
    secureChannelSettings(firstPlaylist()->channels());
}

void GXChannelManager::secureChannelSettings(const Channels& channels) const
{
    bool changed = false;
    // The loop does not stop at the first change, since every channel passed in has to be handled;
    // the flag only decides whether one save follows.
    for (const GXChannel::Ptr& channel : channels)
        if (channel && channel->secureChannelSettings())
            changed = true;
    if (!changed)
        return;
    GXLOG("Moved clear secrets of older channels into the credential store");
    std::lock_guard lock(m_lock);
    // Saves all of playlist 0, whichever channels were passed in. The playlist file is not
    // written, as the settings belong to the channels.
    saveLocked(true);
}

void GXChannelManager::loadFiles()
{
    // Playlist 0 first, so the groups can find their channels in it.
    auto all = std::make_shared<GXPlaylist>(&m_services);
    // Title and UUID are set anew at each load, because playlist 0 itself is stored in neither
    // file.
    all->setTitle(pw::Bundle::mainBundle().localizedString(QStringLiteral("AllChannels")));
    all->setUuid(QStringLiteral("0"));

    const QString channelPath = pathForChannelDataFile();
    bool readable = true;
    // A missing file skips the whole block and leaves playlist 0 empty, with no log line and
    // nothing set aside.
    if (std::optional<QByteArray> bytes = readStoredFile(channelPath, readable)) {
        QString error;
        // An unreadable file is not decoded but treated like one that failed to decode, so both
        // end in the branch that moves it aside.
        std::optional<Channels> channels = readable ? unarchiveChannels(*bytes, &error) : std::nullopt;
        if (channels) {
            all->addChannels(distinctChannels(*channels, channelPath));
        } else {
            // Keep the damaged file rather than let the next save overwrite it.
            const QString aside = pw::moveAside(channelPath);
            GXLOG("channel file %@ cannot be read (%@); moved aside to %@", channelPath,
                  readable ? error : QStringLiteral("unreadable"), aside);
            keepGroupsBeside(aside, channelPath, pathForPlaylistDataFile());
        }
    }
    {
        // Playlist 0 must be in the list before the groups are decoded, since unarchivePlaylists
        // gets it through firstPlaylist(). The lock is released again because decoding posts
        // notices, so for a while other threads can see playlist 0 without groups.
        std::lock_guard lock(m_lock);
        m_playlists.clear();
        m_playlists.push_back(all);
    }

    const QString playlistPath = pathForPlaylistDataFile();
    Playlists groups;
    // readStoredFile sets readable afresh, so a failure noted for the channel file does not carry
    // over.
    if (std::optional<QByteArray> bytes = readStoredFile(playlistPath, readable)) {
        QString error;
        std::optional<Playlists> decoded = readable ? unarchivePlaylists(*bytes, &error) : std::nullopt;
        if (decoded) {
            groups = std::move(*decoded);
        } else {
            // A damaged playlist file costs only the groups: the channels loaded above stay, and
            // the next save writes a new playlist file.
            const QString aside = pw::moveAside(playlistPath);
            GXLOG("playlist file %@ cannot be read (%@); moved aside to %@", playlistPath,
                  readable ? error : QStringLiteral("unreadable"), aside);
        }
    }
    {
        std::lock_guard lock(m_lock);
        m_playlists.insert(m_playlists.end(), groups.begin(), groups.end());
    }
    // Each load puts the selection back on playlist 0, as the playlists from before the load are
    // no longer in the list.
    setCurrentPlaylist(all);
}

QString GXChannelManager::pathForChannelDataFile() const
{
    // Asking for the path also creates the folder, parents included. If that fails the path is
    // returned all the same, and the failure shows again when the file is written.
    if (!QFileInfo::exists(m_dataFolder) && !QDir().mkpath(m_dataFolder))
        GXLOG("cannot create the data folder %@", m_dataFolder);
    return QDir(m_dataFolder).filePath(QString::fromLatin1(kChannelFileName));
}

QString GXChannelManager::pathForPlaylistDataFile() const
{
    if (!QFileInfo::exists(m_dataFolder) && !QDir().mkpath(m_dataFolder))
        GXLOG("cannot create the data folder %@", m_dataFolder);
    return QDir(m_dataFolder).filePath(QString::fromLatin1(kPlaylistFileName));
}

QByteArray GXChannelManager::archiveChannels(const Channels& channels)
{
    return pw::KeyedArchiver::archivedDataWithArray(channels);
}

std::optional<GXChannelManager::Channels> GXChannelManager::unarchiveChannels(const QByteArray& bytes,
                                                                              QString* error) const
{
    std::optional<Channels> channels = pw::KeyedUnarchiver::unarchiveArray<GXChannel>(bytes, error);
    if (channels) {
        // The decoder is given only the bytes, so the services have to be attached here before the
        // channels are handed out.
        for (const GXChannel::Ptr& channel : *channels)
            channel->setServices(m_services);
    }
    return channels;
}

QByteArray GXChannelManager::archivePlaylists(const Playlists& playlists)
{
    return pw::KeyedArchiver::archivedDataWithArray(playlists);
}

std::optional<GXChannelManager::Playlists> GXChannelManager::unarchivePlaylists(const QByteArray& bytes,
                                                                                QString* error) const
{
    std::optional<Playlists> decoded = pw::KeyedUnarchiver::unarchiveArray<GXPlaylist>(bytes, error);
    if (!decoded)
        return std::nullopt;
    // Playlist 0's channels by UUID (the first of each), so that every group
    // resolves its channels in one pass.
    QHash<QString, GXChannel::Ptr> byUUID;
    // On a manager that has not loaded yet there is no playlist 0; the map then stays empty and
    // every UUID a group names counts as unknown.
    if (const GXPlaylist::Ptr all = firstPlaylist()) {
        for (const GXChannel::Ptr& channel : all->channels()) {
            const QString uuid = channel->uuid();
            if (!byUUID.contains(uuid))
                byUUID.insert(uuid, channel);
        }
    }
    Playlists playlists;
    std::unordered_set<const GXPlaylist*> seenGroups;
    size_t repeatedGroups = 0;
    size_t unknown = 0;
    size_t repeated = 0;
    for (const GXPlaylist::Ptr& playlist : *decoded) {
        // Repeats are found by object: an archive may refer to one group twice. Two separate group
        // records both stay, even with equal UUIDs or titles.
        if (!seenGroups.insert(playlist.get()).second) {
            ++repeatedGroups;
            continue;
        }
        playlist->setServices(m_services);
        Channels members;
        std::unordered_set<const GXChannel*> seen;
        // With a and b in playlist 0, a group naming a, x, a, b ends up with a, b in that order,
        // while unknown and repeated each go up by 1. The group is then filled with the channel
        // objects of playlist 0, not with copies.
        for (const QString& uuid : playlist->decodedChannelUUIDs()) {
            const auto found = byUUID.constFind(uuid);
            if (found == byUUID.constEnd())
                ++unknown;
            else if (!seen.insert(found->get()).second)
                ++repeated;
            else
                members.push_back(*found);
        }
        // Read before the move below, which gives the vector away.
        const size_t count = members.size();
        playlist->setChannels(std::move(members));
        // The group already has its channels when these go out, but loadFiles puts it into
        // m_playlists only later, so an observer cannot yet find it through the manager.
        for (size_t i = 0; i < count; ++i) // one notice per channel added, as addChannel posts
            postPlaylistUpdated(playlist);
        playlists.push_back(playlist);
    }
    // One line for the whole file, however many entries a hostile one holds.
    if (repeatedGroups)
        GXLOG("playlist file names %d groups more than once; the repeats are dropped", int(repeatedGroups));
    if (unknown || repeated)
        GXLOG("playlist file: %d channel entries of unknown channels and %d repeated ones dropped", int(unknown),
              int(repeated));
    return playlists;
}

// --- export ---------------------------------------------------------------

namespace {

// Null entries are skipped, so the array can be shorter than the list.
pw::Array exportOf(const GXChannelManager::Channels& channels)
{
    pw::Array out;
    out.reserve(channels.size());
    for (const GXChannel::Ptr& channel : channels)
        if (channel)
            out.push_back(channel->exportDictionary());
    return out;
}

pw::Array exportOf(const GXChannelManager::Playlists& playlists)
{
    pw::Array out;
    out.reserve(playlists.size());
    for (const GXPlaylist::Ptr& playlist : playlists)
        if (playlist)
            out.push_back(playlist->exportDictionary());
    return out;
}

} // namespace

pw::Value GXChannelManager::exportAll() const
{
    // Both parts of the export work from this one snapshot, so a group added or removed meanwhile
    // cannot shift the list between them. Playlist 0 must be there, or begin() + 1 is invalid.
    const Playlists all = playlists();
    const Playlists groups(all.begin() + 1, all.end());
    secureChannelSettings(all.front()->channels());
    return pw::Dictionary{
        {QStringLiteral("channels"), exportOf(all.front()->channels())},
        {QStringLiteral("groups"), exportOf(groups)},
        {QStringLiteral("type"), 0},
    };
}

pw::Value GXChannelManager::exportChannels(const Channels& channels) const
{
    secureChannelSettings(channels);
    // Carries no "groups" key; readChannelList takes its absence as an empty list of groups.
    return pw::Dictionary{
        {QStringLiteral("channels"), exportOf(channels)},
        {QStringLiteral("type"), 1},
    };
}

pw::Value GXChannelManager::exportGroups(const Playlists& groups) const
{
    // Every channel of the groups once, in order of first appearance.
    Channels members;
    for (const GXPlaylist::Ptr& group : groups) {
        if (!group)
            continue;
        // Channels are compared by object: groups holding a, b and b, c give a, b, c. Each one is
        // searched for in the whole result so far, so the time grows with the square of the number
        // of channels.
        for (const GXChannel::Ptr& channel : group->channels())
            if (std::find(members.begin(), members.end(), channel) == members.end())
                members.push_back(channel);
    }
    secureChannelSettings(members);
    return pw::Dictionary{
        {QStringLiteral("channels"), exportOf(members)},
        {QStringLiteral("groups"), exportOf(groups)},
        {QStringLiteral("type"), 2},
    };
}

// --- import ---------------------------------------------------------------

std::optional<GXChannelManager::ChannelList> GXChannelManager::readChannelList(const pw::Value& dictionary) const
{
    if (!dictionary.dictionary()) {
        GXLOG("channel list is not a dictionary");
        return std::nullopt;
    }
    const std::optional<int64_t> type = dictionary.integerForKey(QStringLiteral("type"));
    // The range is checked on the 64-bit value, before it is narrowed to int below.
    if (!type || *type < 0 || *type > 2) {
        GXLOG("channel list of unknown type %@", dictionary["type"]);
        return std::nullopt;
    }
    ChannelList list;
    list.type = int(*type);

    if (const pw::Array* channels = dictionary.arrayForKey(QStringLiteral("channels"))) {
        for (const pw::Value& record : *channels) {
            GXChannel::Ptr channel =
                record.dictionary() ? GXChannel::channelFromDictionary(record, m_services, false) : nullptr;
            if (!channel) {
                GXLOG("skipping a channel record that does not fit: %@", record);
                continue;
            }
            // The UUID is taken from the raw record because the rebuilt channel has a new one,
            // while the groups in the file still name the old. Without it the channel stays in the
            // list under an empty string, which importChannelList lets no group refer to.
            const QString fileUUID = record["channelInfo"].stringForKey(QStringLiteral("uuid")).value_or(QString());
            list.channels.emplace_back(fileUUID, std::move(channel));
        }
    } else if (!dictionary["channels"].isNull()) {
        // Reached only when the key holds something of another type; a missing one passes without
        // a log line and leaves the list empty.
        GXLOG("channel list: \"channels\" is not an array; ignored");
    }

    if (const pw::Array* groups = dictionary.arrayForKey(QStringLiteral("groups"))) {
        for (const pw::Value& record : *groups) {
            if (!record.dictionary()) {
                GXLOG("skipping a group record that is not a dictionary: %@", record);
                continue;
            }
            ChannelList::Group group;
            // A missing title stays null, apart from an empty one, so that importChannelList can
            // tell whether to keep the new playlist's own title.
            group.title = record.stringForKey(QStringLiteral("title")).value_or(QString());
            if (const pw::Array* uuids = record.arrayForKey(QStringLiteral("channels"))) {
                for (const pw::Value& uuid : *uuids)
                    if (const QString* s = uuid.string())
                        group.channelUUIDs.append(*s);
            }
            list.groups.push_back(std::move(group));
        }
    } else if (!dictionary["groups"].isNull()) {
        GXLOG("channel list: \"groups\" is not an array; ignored");
    }
    return list;
}

void GXChannelManager::importChannelList(const ChannelList& list, bool replaceAll)
{
    // A list from an older version may carry clear secrets; keep none on disk.
    for (const auto& entry : list.channels)
        if (entry.second)
            entry.second->secureChannelSettings();

    Channels added;
    std::vector<std::pair<GXPlaylist::Ptr, size_t>> groups; // and the number of channels each got
    GXPlaylist::Ptr all;
    {
        // Clearing, adding channels and building groups share one hold of the lock, so a thread
        // asking the manager for its playlists sees the list before or after the import, not
        // halfway.
        std::lock_guard lock(m_lock);
        // Comes before the known UUIDs and titles are gathered, so channels and groups about to
        // vanish neither block an imported channel nor force a number onto a title.
        if (replaceAll) {
            m_playlists.resize(1);
            m_playlists.front()->removeAllChannels();
        }
        all = m_playlists.front();
        QSet<QString> known;
        for (const GXChannel::Ptr& channel : all->channels())
            known.insert(channel->uuid());
        // The channels by the UUID the file gave them; a file may give two the same.
        QHash<QString, Channels> byFileUUID;
        for (const auto& [fileUUID, channel] : list.channels) {
            const QString uuid = channel ? channel->uuid() : QString();
            // Channels left out here do not enter byFileUUID either, so groups do not get them.
            // Importing the same ChannelList again without replaceAll therefore adds no channels,
            // and its groups come out empty.
            if (uuid.isEmpty() || known.contains(uuid))
                continue;
            // Recording the UUID at once also catches a second channel in the same list that has
            // it.
            known.insert(uuid);
            added.push_back(channel);
            byFileUUID[fileUUID].push_back(channel);
        }
        all->addChannels(added);

        // One instance serves the whole import: with no such title present, three groups called
        // "News" become "News", "News (2)" and "News (3)".
        UniqueTitles titles(m_playlists);
        for (const ChannelList::Group& group : list.groups) {
            GXPlaylist::Ptr playlist = GXPlaylist::playlist(m_services);
            if (!group.title.isNull())
                playlist->setTitle(group.title);
            playlist->setTitle(titles.make(playlist->title()));
            Channels members;
            std::unordered_set<const GXChannel*> seen;
            for (const QString& uuid : group.channelUUIDs) {
                if (uuid.isEmpty())
                    continue;
                // If the file gave c1 and c2 the same UUID, a group naming it gets both. Naming it
                // twice changes nothing, because seen lets each object in once.
                for (const GXChannel::Ptr& channel : byFileUUID.value(uuid))
                    if (seen.insert(channel.get()).second)
                        members.push_back(channel);
            }
            // The size has to be noted before the vector is moved into the playlist; the notices
            // after the lock are counted from it.
            groups.emplace_back(playlist, members.size());
            playlist->setChannels(std::move(members));
            m_playlists.push_back(playlist);
        }
    }
    // The notices addChannel and a group's addChannel post, then one
    // announcement and one save for the whole list.
    for (size_t i = 0; i < added.size(); ++i)
        postPlaylistUpdated(all);
    for (const auto& [group, count] : groups)
        for (size_t i = 0; i < count; ++i)
            postPlaylistUpdated(group);
    updatePlaylistsAndSaveToDisk(true);
    // Gets only the channels really added, after they are saved and with m_lock released.
    m_albumRefreshes.refresh(added);
}
