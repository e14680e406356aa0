/*
 * Keeps an ordered channel list that several threads may edit, and moves it to and from archives
 * as channel UUIDs. Each list operation locks for itself alone, so two calls in a row are not one
 * atomic step. Adding by UUID goes through a manager lookup and ends in addChannel, the one path
 * that checks for duplicates and posts the update notice. Decoding yields UUIDs alone, which have
 * to be resolved to channels afterwards.
 */
#include "channels/GXPlaylist.h"

#include "channels/GXChannelManager.h"
#include "pictrove/GXUUID.h"
#include "platform/Bundle.h"
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace {

// Orders two sort keys: absent values first, then by type and value.
int compareValues(const pw::Value& a, const pw::Value& b, bool caseInsensitive)
{
    // Two absent values tie, and an absent one sorts below a present one. The caller negates the
    // result for a descending key, which moves absent values to the end.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (const QString* sa = a.string()) {
        if (const QString* sb = b.string())
            return sa->compare(*sb, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    if (a.isNumber() && b.isNumber()) {
        const double da = *a.toReal(), db = *b.toReal();
        return da < db ? -1 : da > db ? 1 : 0;
    }
    if (a.toBool() && b.toBool())
        return int(*a.toBool()) - int(*b.toBool());
    if (a.date() && b.date())
        return *a.date() < *b.date() ? -1 : *b.date() < *a.date() ? 1 : 0;
    // Values that no case above can compare are ordered by their type numbers; two of the same
    // type tie.
    return int(a.type()) - int(b.type());
}

} // namespace

GXPlaylist::Ptr GXPlaylist::playlist(const GXHostServices& services)
{
    auto playlist = std::make_shared<GXPlaylist>(&services);
    playlist->setTitle(pw::Bundle::mainBundle().localizedString(QStringLiteral("NewGroup")));
    playlist->setUuid(stringWithNewUUID());
    return playlist;
}

GXPlaylist::GXPlaylist(const GXHostServices* services)
    : m_services(services)
{
}

void GXPlaylist::setServices(const GXHostServices& services)
{
    // Only the address is kept, so the services must outlive the playlist. It is written and read
    // without the lock, hence the need to set it before other threads can reach the playlist.
    m_services = &services;
}

void GXPlaylist::addChannel(const GXChannel::Ptr& channel)
{
    if (!channel)
        return;
    {
        // Search and append share one lock, so two threads adding the same channel cannot both
        // miss it. The block ends before the post because an observer may call back into this
        // playlist, and one thread cannot lock a std::mutex twice.
        std::lock_guard lock(m_lock);
        if (std::find(m_channels.begin(), m_channels.end(), channel) != m_channels.end())
            return;
        m_channels.push_back(channel);
    }
    if (m_services && m_services->notificationCenter)
        m_services->notificationCenter->post(QString::fromLatin1(kPlaylistUpdated), this);
}

void GXPlaylist::addChannels(const Channels& channels)
{
    std::lock_guard lock(m_lock);
    m_channels.insert(m_channels.end(), channels.begin(), channels.end());
}

void GXPlaylist::addChannelByChannelUUID(const QString& uuid)
{
    if (m_services && m_services->channels)
        addChannelByChannelUUID(uuid, *m_services->channels);
}

void GXPlaylist::addChannelByChannelUUID(const QString& uuid, const GXChannelManager& manager)
{
    if (GXChannel::Ptr channel = manager.findChannelByChannelUUID(uuid))
        addChannel(channel);
}

void GXPlaylist::addChannelsByChannelUUIDs(const QStringList& uuids)
{
    if (m_services && m_services->channels)
        addChannelsByChannelUUIDs(uuids, *m_services->channels);
}

void GXPlaylist::addChannelsByChannelUUIDs(const QStringList& uuids, const GXChannelManager& manager)
{
    // Each channel really appended posts its own notice: of three UUIDs, one unknown and one
    // already listed, a single notice results.
    for (const QString& uuid : uuids)
        addChannelByChannelUUID(uuid, manager);
}

void GXPlaylist::removeChannel(const GXChannel::Ptr& channel)
{
    std::lock_guard lock(m_lock);
    m_channels.erase(std::remove(m_channels.begin(), m_channels.end(), channel), m_channels.end());
}

void GXPlaylist::removeChannels(const Channels& channels)
{
    std::lock_guard lock(m_lock);
    m_channels.erase(std::remove_if(m_channels.begin(), m_channels.end(),
                                    [&](const GXChannel::Ptr& c) {
                                        return std::find(channels.begin(), channels.end(), c) != channels.end();
                                    }),
                     m_channels.end());
}

void GXPlaylist::removeAllChannels()
{
    std::lock_guard lock(m_lock);
    m_channels.clear();
}

void GXPlaylist::setChannels(Channels channels)
{
    std::lock_guard lock(m_lock);
    // Takes the list as given: duplicates are not checked, so the caller must pass each channel
    // once, and no notice is posted.
    m_channels = std::move(channels);
}

void GXPlaylist::sortChannelsBySortDescriptors(const std::vector<SortDescriptor>& descriptors)
{
    if (descriptors.empty())
        return;
    // The keys are read without the lock, since one may ask the channel's
    // source; the order is applied only if the list did not change meanwhile.
    const Channels before = channels();
    // Keys are read once per channel and stored beside it, so the comparison sees fixed values
    // even if a channel changes during the sort.
    std::vector<std::pair<std::vector<pw::Value>, GXChannel::Ptr>> keyed;
    keyed.reserve(before.size());
    for (const GXChannel::Ptr& channel : before) {
        std::vector<pw::Value> keys;
        for (const SortDescriptor& descriptor : descriptors)
            keys.push_back(channel ? channel->valueForKey(descriptor.key) : pw::Value());
        keyed.emplace_back(std::move(keys), channel);
    }
    // The first non-zero comparison decides. By title ascending, then count descending, (A, 1),
    // (B, 5), (A, 3) becomes (A, 3), (A, 1), (B, 5). A full tie answers false, as a strict
    // ordering must.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        for (size_t i = 0; i < descriptors.size(); ++i) {
            int c = compareValues(a.first[i], b.first[i], descriptors[i].caseInsensitive);
            if (!descriptors[i].ascending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    Channels sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    std::lock_guard lock(m_lock);
    // Compares channel pointers position by position. If another thread changed the list since the
    // copy, the sorted one is dropped, since storing it would undo that change.
    if (m_channels == before)
        m_channels = std::move(sorted);
}

bool GXPlaylist::containsChannel(const GXChannel::Ptr& channel) const
{
    if (!channel)
        return false;
    std::lock_guard lock(m_lock);
    return std::find(m_channels.begin(), m_channels.end(), channel) != m_channels.end();
}

GXPlaylist::Channels GXPlaylist::channels() const
{
    std::lock_guard lock(m_lock);
    return m_channels;
}

int GXPlaylist::count() const
{
    std::lock_guard lock(m_lock);
    return int(m_channels.size());
}

int GXPlaylist::indexOfChannel(const GXChannel::Ptr& channel) const
{
    if (!channel)
        return -1;
    std::lock_guard lock(m_lock);
    auto it = std::find(m_channels.begin(), m_channels.end(), channel);
    return it == m_channels.end() ? -1 : int(it - m_channels.begin());
}

QString GXPlaylist::title() const
{
    return m_title.get();
}

void GXPlaylist::setTitle(const QString& title)
{
    m_title.set(title);
}

QString GXPlaylist::uuid() const
{
    return m_uuid.get();
}

void GXPlaylist::setUuid(const QString& uuid)
{
    m_uuid.set(uuid);
}

pw::Value GXPlaylist::exportDictionary() const
{
    pw::Array uuids;
    for (const GXChannel::Ptr& channel : channels())
        uuids.push_back(channel->uuid());
    pw::Dictionary dictionary;
    const QString t = title();
    if (!t.isNull())
        dictionary[QStringLiteral("title")] = t;
    dictionary[QStringLiteral("channels")] = pw::Value(std::move(uuids));
    return dictionary;
}

void GXPlaylist::encodeWithCoder(pw::KeyedArchiver& coder) const
{
    QStringList uuids;
    {
        // Asking a channel for its UUID under this lock follows the order playlist before channel.
        // The lock is released before the coder is called.
        std::lock_guard lock(m_lock);
        for (const GXChannel::Ptr& channel : m_channels)
            uuids.append(channel->uuid());
    }
    coder.encodeString(QStringLiteral("title"), title());
    coder.encodeStrings(QStringLiteral("channels"), uuids);
    coder.encodeString(QStringLiteral("uuid"), uuid());
}

GXPlaylist::Ptr GXPlaylist::initWithCoder(pw::KeyedUnarchiver& coder)
{
    auto playlist = std::make_shared<GXPlaylist>();
    playlist->setTitle(coder.decodeString(QStringLiteral("title")).value_or(QString()));
    // A record without "channels" decodes to an empty list; only a value of the wrong kind rejects
    // the whole playlist.
    if (coder.containsValue(QStringLiteral("channels"))) {
        std::optional<QStringList> uuids = coder.decodeStrings(QStringLiteral("channels"));
        if (!uuids)
            return nullptr; // something else than a list of channel UUIDs
        // No lock is needed while no other thread has the new playlist. m_channels stays empty, so
        // count() is 0 until channels are set.
        playlist->m_decodedUUIDs = std::move(*uuids);
    }
    playlist->setUuid(coder.decodeString(QStringLiteral("uuid")).value_or(QString()));
    return playlist;
}

QStringList GXPlaylist::decodedChannelUUIDs() const
{
    std::lock_guard lock(m_lock);
    return m_decodedUUIDs;
}
