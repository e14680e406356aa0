// The host as start-up builds it: one set of services shared by every manager,
// the My Gallery source as the plug-in host's built-in source, and the
// process's managers reachable through defaultManager() from the moment each
// is made.

#include "services/GXHost.h"

#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "gallery/GXPhotoLibraryViewer.h"
#include "plugins/GXPictroveManager.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "support/HostTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Stands in for a source handed to the host through its options. Its UUID is what the lookup and
// the channel below are matched on.
class NamedSource : public GXPictrove {
public:
    explicit NamedSource(QString uuid) : m_uuid(std::move(uuid)) {}
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Named"); }
    QString pictroveDescription() const override { return QString(); }
    QString pictroveUUID() const override { return m_uuid; }

private:
    QString m_uuid;
};

} // namespace

TEST(Host, EveryManagerSharesOneSetOfServices)
{
    // Declared before the host, so it is destroyed after it and the host's folders last as long as
    // the host does.
    pw::test::ScopedHome home;
    auto extra = std::make_shared<NamedSource>(QStringLiteral("11111111-2222-4333-8444-555555555555"));
    GXHost host(pw::test::hostOptions(home, {extra}));
    const GXHostServices& services = host.services();

    // An ASSERT, because the lines below reach through these services and would be meaningless
    // with one of them null.
    ASSERT_TRUE(services.configuration && services.plugins && services.channels && services.terminals &&
                services.playback && services.gallery);
    EXPECT_EQ(services.notificationCenter, &pw::NotificationCenter::defaultCenter());
    EXPECT_EQ(host.configuration().dataFolder(), home.dataFolder());
    EXPECT_EQ(host.channels().dataFolder(), home.dataFolder());

    // My Gallery first among the built-in sources, then the given ones; none of
    // them is listed as a plug-in.
    const auto builtIns = host.plugins().builtInSources();
    ASSERT_EQ(builtIns.size(), 2u);
    EXPECT_EQ(builtIns[0], host.gallerySource());
    EXPECT_EQ(builtIns[1], extra);
    EXPECT_TRUE(host.plugins().plugins().empty());
    // With no plug-ins loaded, the lookup can only be answered from the built-in sources.
    EXPECT_EQ(host.plugins().findPictroveByUUID(QString::fromLatin1(GXPhotoLibraryViewer::kPictroveUUID)),
              host.gallerySource());

    // A channel made by the manager finds its source through the same host.
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    // The channel is given nothing but the UUID; turning it into the source object is left to the
    // host's own plug-in manager.
    info->setPictroveUUID(extra->pictroveUUID());
    EXPECT_EQ(host.channels().addChannelByChannelInfo(info)->pictrove(), extra);
}

TEST(Host, TwoHostsLiveSideBySideWithoutSharingAnything)
{
    // Each host needs its own home: settings written under a home are read by the next host that
    // starts on it, as the test below relies on.
    pw::test::ScopedHome one;
    pw::test::ScopedHome two;
    GXHost first(pw::test::hostOptions(one));
    GXHost second(pw::test::hostOptions(two));
    first.configuration().setSmartZoomInMode(7, nullptr);
    // 7 was set in the first host; the second still answers 2, the value it started with.
    EXPECT_EQ(second.configuration().smartZoomInMode(), 2);
    EXPECT_NE(first.gallerySource(), second.gallerySource());
    EXPECT_NE(&first.channels(), &second.channels());
}

// Runs in two stages on one home: a first host writes a setting, a channel and a group, then the
// process's host starts and must find all three.
TEST(HostProcess, TheChannelManagerIsReachableFromItsOwnLoadingAndTheUserAgentSettingApplies)
{
    pw::test::ScopedHome home;
    QString uuid;
    {
        // The scope ends this host before the next one starts, so whatever the second finds has
        // come through the home and not from a live object.
        GXHost writer(pw::test::hostOptions(home));
        writer.configuration().setValue(QStringLiteral("Viewer/2.0"), QString::fromLatin1(GXHost::kUserAgentKey),
                                        QStringLiteral("Generic"));
        GXChannel::Ptr a = writer.channels().addChannelByChannelInfo(GXChannelInfo::channelInfo());
        GXPlaylist::Ptr group = GXPlaylist::playlist(writer.services());
        // One channel in the group is what makes the observer's expected count 1.
        group->addChannel(a);
        writer.channels().addPlaylist(group);
        uuid = a->uuid();
    }
    // An observer of the loading's "PlaylistUpdated" asks for the process's
    // manager while the groups are read.
    int seen = -1;
    // Registered before startProcess, since the groups are read inside that call and the
    // notification would otherwise be missed.
    pw::ObserverHandle handle(pw::NotificationCenter::defaultCenter(),
                              pw::NotificationCenter::defaultCenter().addObserver(
                                  QString::fromLatin1(GXPlaylist::kPlaylistUpdated), nullptr,
                                  [&](const pw::Notification&) {
                                      // Runs while startProcess has not yet returned, so
                                      // defaultManager() must already give the manager that is
                                      // loading. If no notification came, seen would stay at -1.
                                      seen = GXChannelManager::defaultManager().firstPlaylist()->count();
                                  }));
    GXHost& host = GXHost::startProcess(pw::test::hostOptions(home));
    // Ends the observing here, so that a later "PlaylistUpdated" cannot change seen before it is
    // checked.
    handle.reset();
    EXPECT_EQ(seen, 1);
    // A second call, even without options, gives back the host that is already running instead of
    // making another.
    EXPECT_EQ(&host, &GXHost::startProcess());
    EXPECT_EQ(&GXChannelManager::defaultManager(), &host.channels());
    EXPECT_EQ(&GXConfigurationManager::defaultManager(), &host.configuration());
    EXPECT_EQ(&GXPlaybackManager::defaultManager(), &host.playback());
    EXPECT_EQ(&GXTerminalManager::defaultManager(), &host.terminals());
    EXPECT_EQ(&GXPhotoLibraryManager::defaultManager(), &host.gallery());
    EXPECT_EQ(&GXPictroveManager::defaultManager(), &host.plugins());
    EXPECT_EQ(host.channels().findChannelByChannelUUID(uuid)->uuid(), uuid);
    EXPECT_EQ(host.channels().normalPlaylists().size(), 1u);
    // The stored setting has to reach the HTTP code at start-up; nothing in this test sets the
    // user agent directly.
    EXPECT_EQ(pw::defaultUserAgent(), QByteArray("Viewer/2.0"));
}
