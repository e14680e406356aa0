// The channel files and channel-list files as the channel manager reads them.
// The rules the loader keeps: a channel stands once in playlist 0 (by object
// and UUID) and once in a group, a group once in the list, a group's channels
// are in playlist 0, and what was read is saved and loads again the same.

#include "ChannelReaders.h"

#include "doubles/ManualClock.h"
#include "platform/NotificationCenter.h"
#include "services/GXBackgroundJobs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <set>

namespace pwfuzz {

namespace {

// The album fetches and refreshes of an import run on this clock.
const std::shared_ptr<pw::ManualClock>& channelClock()
{
    static const auto clock = std::make_shared<pw::ManualClock>();
    return clock;
}

// Without a source (an album fetch ends at once with the placeholder album),
// posting into a centre of their own that nobody observes.
const GXHostServices& channelServices()
{
    static pw::NotificationCenter center;
    static const GXHostServices services = [] {
        GXHostServices s;
        s.clock = channelClock();
        s.notificationCenter = &center;
        return s;
    }();
    return services;
}

// Returns once no album fetch or refresh of `services` runs: one still running
// when the input is over would outlive the manager it came from. The clock
// alone cannot tell: a refresh woken by its fetch's end is not yet busy again.
void waitForRefreshes(const GXHostServices& services)
{
    channelClock()->runUntilIdle();
    services.jobs->close(*channelClock(), pw::seconds(3600));
}

QString account(const GXChannelManager& manager)
{
    QStringList groups;
    for (const GXPlaylist::Ptr& group : manager.normalPlaylists())
        groups << QString::number(group->count());
    return QStringLiteral("read %1 channels, groups [%2]")
        .arg(manager.firstPlaylist()->count())
        .arg(groups.join(QStringLiteral(", ")));
}

void checkLists(GXChannelManager& manager, const QString& folder, const GXHostServices& services = channelServices())
{
    std::set<const GXChannel*> all;
    QSet<QString> uuids;
    for (const GXChannel::Ptr& channel : manager.firstPlaylist()->channels()) {
        check(all.insert(channel.get()).second, "a channel stands once in playlist 0");
        const QString uuid = channel->uuid();
        check(uuid.isEmpty() || !uuids.contains(uuid), "no two channels of playlist 0 share a UUID");
        uuids.insert(uuid);
    }
    std::set<const GXPlaylist*> groups;
    for (const GXPlaylist::Ptr& group : manager.normalPlaylists()) {
        check(groups.insert(group.get()).second, "a group stands once in the list");
        std::set<const GXChannel*> members;
        for (const GXChannel::Ptr& channel : group->channels()) {
            check(members.insert(channel.get()).second, "a channel stands once in a group");
            check(all.count(channel.get()) == 1, "a group's channel is in playlist 0");
        }
    }
    check(manager.savePlaylistDataToDisk(), "what was loaded can be saved");
    GXChannelManager again(services, folder);
    check(account(again) == account(manager), "what was saved loads again the same");
}

// A data folder in a temporary home, holding the given files.
struct DataFolder {
    QTemporaryDir home;
    QString path = home.filePath(QStringLiteral("Pellwick"));
    QString channelFile = QDir(path).filePath(QString::fromLatin1(GXChannelManager::kChannelFileName));
    QString playlistFile = QDir(path).filePath(QString::fromLatin1(GXChannelManager::kPlaylistFileName));

    bool write(const QByteArray& channels, const QByteArray& playlists) const
    {
        auto put = [](const QString& file, const QByteArray& bytes) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
        };
        return QDir().mkpath(path) && put(channelFile, channels) && (playlists.isEmpty() || put(playlistFile, playlists));
    }
};

// Loads the files; "refused" when the one under test was set aside as unreadable.
QString load(const QByteArray& channels, const QByteArray& playlists, bool testsPlaylists, bool checked)
{
    DataFolder folder;
    if (!folder.write(channels, playlists))
        return QStringLiteral("refused");
    GXChannelManager manager(channelServices(), folder.path);
    if (!QFileInfo::exists(testsPlaylists ? folder.playlistFile : folder.channelFile))
        return QStringLiteral("refused"); // moved aside, kept as it was
    if (checked)
        checkLists(manager, folder.path);
    return account(manager);
}

QString import(const QByteArray& bytes, bool checked)
{
    const std::optional<pw::Value> value = pw::parsePropertyList(bytes);
    if (!value)
        return QStringLiteral("refused");
    DataFolder folder;
    GXHostServices services = channelServices();
    services.jobs = std::make_shared<GXBackgroundJobs>();
    GXChannelManager manager(services, folder.path);
    const auto list = manager.readChannelList(*value);
    if (!list)
        return QStringLiteral("refused");
    manager.importChannelList(*list, false);
    if (checked)
        checkLists(manager, folder.path, services);
    const QString outcome = account(manager);
    waitForRefreshes(services);
    return outcome;
}

} // namespace

GXChannelManager::Channels numberedChannels(size_t count)
{
    GXChannelManager::Channels channels;
    channels.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
        info->setTitle(QStringLiteral("Channel %1").arg(i));
        info->setUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
        info->setPictroveUUID(QStringLiteral("9E8D7C6B-5A49-4382-9170-0000000000D1"));
        channels.push_back(GXChannel::channelWithChannelInfo(info, channelServices()));
    }
    return channels;
}

GXPlaylist::Ptr groupOf(const QString& title, GXChannelManager::Channels channels)
{
    auto group = std::make_shared<GXPlaylist>();
    group->setTitle(title);
    group->setUuid(QStringLiteral("G-") + title);
    group->setChannels(std::move(channels));
    return group;
}

QString loadChannelFiles(const QByteArray& channels, const QByteArray& playlists)
{
    return load(channels, playlists, false, false);
}

QString importChannelListFile(const QByteArray& bytes)
{
    return import(bytes, false);
}

QString readChannelFile(const QByteArray& bytes)
{
    return load(bytes, {}, false, true);
}

QString readPlaylistFile(const QByteArray& bytes)
{
    // An empty input is no file at all, which is not what is under test.
    if (bytes.isEmpty())
        return QStringLiteral("refused");
    return load(GXChannelManager::archiveChannels(numberedChannels(3)), bytes, true, true);
}

QString readChannelList(const QByteArray& bytes)
{
    return import(bytes, true);
}

std::vector<std::pair<QString, QByteArray>> channelFileSeeds()
{
    const auto c = numberedChannels(3);
    return {
        {QStringLiteral("three.data"), GXChannelManager::archiveChannels(c)},
        {QStringLiteral("shared.data"), GXChannelManager::archiveChannels({c[0], c[1], c[0]})},
        {QStringLiteral("empty.data"), GXChannelManager::archiveChannels({})},
    };
}

std::vector<std::pair<QString, QByteArray>> playlistFileSeeds()
{
    const auto c = numberedChannels(3);
    const auto trips = groupOf(QStringLiteral("Trips"), {c[2], c[0]});
    return {
        {QStringLiteral("groups.data"), GXChannelManager::archivePlaylists({trips, groupOf(QStringLiteral("Empty"), {})})},
        {QStringLiteral("shared.data"), GXChannelManager::archivePlaylists({trips, trips})},
    };
}

std::vector<std::pair<QString, QByteArray>> channelListSeeds()
{
    const auto c = numberedChannels(3);
    pw::Array channels;
    for (const auto& channel : c)
        channels.push_back(channel->exportDictionary());
    const pw::Array groups{groupOf(QStringLiteral("Trips"), {c[2], c[0]})->exportDictionary(),
                           groupOf(QStringLiteral("Trips"), {c[1]})->exportDictionary()};
    return {
        {QStringLiteral("all.pwgm"),
         pw::toXMLPropertyList(pw::Dictionary{{"type", 0}, {"channels", channels}, {"groups", groups}})},
        {QStringLiteral("channels.pwgm"), pw::toXMLPropertyList(pw::Dictionary{{"type", 1}, {"channels", channels}})},
    };
}

} // namespace pwfuzz
