#pragma once
// What the frame-link tests share: loopback addresses of their own (so that
// tests running side by side never meet on a port), short link times, a log of
// the frame family's notifications, a source of pictures whose pixels tell
// which slide they are, and a fixture with simulated frames and, on demand, a
// device registry, on the loopback discovery setting exactly as a person
// trying the application without a frame would set it up. The fixture runs on
// a set of services of its own (configuration store, display registry, system
// clock), or on a whole host (GXHost: engine, channels, plug-in host) whose
// clock is a manual one.

#include "config/GXConfigurationManager.h"
#include "frame-link/GXDeviceManager.h"
#include "frame-link/GXDeviceTiberne.h"
#include "frame-simulator/FrameSimulator.h"
#include "playback/GXTerminalManager.h"
#include "channels/GXChannel.h"
#include "doubles/ManualClock.h"
#include "pictrove/GXPictrove.h"
#include "platform/NotificationCenter.h"
#include "services/GXHost.h"
#include "services/GXHostServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace frametest {

using Milliseconds = std::chrono::milliseconds;

// A block of loopback addresses for one test: the host's adapter and frames.
struct LoopbackNet {
    QString base; // "127.a.b."
    int first = 0;
    QString host() const { return base + QString::number(first); }
    QString frame(int index) const { return base + QString::number(first + 1 + index); }
    static LoopbackNet make();
};

// Link times short enough for tests, on the system clock.
GXFrameLinkOptions fastOptions();

class NoticeLog {
public:
    struct Notice {
        QString name;
        const void* object = nullptr;
        pw::Dictionary userInfo;
    };
    explicit NoticeLog(pw::NotificationCenter& center);
    std::vector<Notice> notices(const QString& name) const;
    int count(const QString& name) const;
    // Real-time wait until `name` was posted `count` times in all.
    bool waitFor(const QString& name, int count = 1, Milliseconds timeOut = Milliseconds(5000)) const;
    void clear();

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Notice> m_notices;
    pw::ObserverHandle m_observer;
};

// Real-time wait for a condition, polling.
bool eventually(const std::function<bool()>& condition, Milliseconds timeOut = Milliseconds(5000));

// Channels of pictures: a channel's settings (its info's userInfo) are
// "<albums>x<slides>"; album i of a channel has ID "a<i>" and title "Album
// <i>", slide j of it the parameter "<channel title>/a<i>/<j>", the web
// address "https://example.com/" followed by the parameter (slide 1 of album
// 0 has a file address instead) and a colour of its own. The source draws each slide itself: its colour over the
// top half, white below, so a frame's picture shows which slide it is and
// which way it was turned.
class PictureSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "F7A3E5E0-0000-4000-8000-0000000F7A3E";

    static QColor colourOf(const QString& parameter);
    static GXChannelInfo::Ptr channelInfo(const QString& title, int albums, int slides);

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr album, double) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double) override;
    QString pictroveName() const override { return QStringLiteral("Pictures"); }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }
    bool supportsShouldUseCustomLayout() const override { return true; }
    bool shouldUseCustomLayout(GXChannelInfo::Ptr) override { return true; }
    bool supportsComposedContent() const override { return true; }
    QImage composedContent(GXContent::Ptr content, QSizeF size) override;
};

// The colour over most of a region of a decoded picture.
QColor colourAt(const QImage& image, const QPoint& point);
bool near(const QColor& a, const QColor& b, int tolerance = 12);

class FrameLinkFixture : public ::testing::Test {
protected:
    enum class Services { Own, Host };
    explicit FrameLinkFixture(Services services = Services::Own);
    ~FrameLinkFixture() override;

    // A started simulator on the next frame address; the probe setting names it.
    framesim::FrameSimulator& addFrame(framesim::Settings settings = {});
    // A frame object for that simulator as the frame file would give it.
    GXDeviceTiberne::Ptr deviceFor(const framesim::FrameSimulator& frame);
    // A connected frame object whose answers to the connection's requests
    // (device, cards, channels, general information) have all been handled.
    GXDeviceTiberne::Ptr connectedDevice(framesim::FrameSimulator& frame);
    // The context a test's own frame objects use.
    GXFrameLinkContext::Ptr context();
    // The device registry on the fixture's services (made on first use).
    GXDeviceManager& registry();
    void dropRegistry() { m_registry.reset(); }
    QString devicesFile() const;

    // Host mode: a channel of the picture source with `albums` albums of
    // `slides` slides, added to the host's channel manager.
    GXChannel::Ptr addChannel(const QString& title, int albums, int slides);
    // Host mode: moves the manual clock on in small steps until the condition
    // holds (it may need the frame's answers, which come in real time).
    bool advanceUntil(const std::function<bool()>& condition, double seconds = 10);

    pw::test::TempDir m_dir;
    LoopbackNet m_net;
    pw::NotificationCenter m_center;
    GXHostServices m_services; // own mode: the clock, the centre, the store and the display registry below
    std::unique_ptr<GXConfigurationManager> m_ownConfiguration;
    std::unique_ptr<GXTerminalManager> m_terminals;
    // Host mode.
    std::unique_ptr<pw::test::ScopedHome> m_home;
    std::shared_ptr<pw::ManualClock> m_clock;
    std::shared_ptr<PictureSource> m_source;
    std::unique_ptr<GXHost> m_host;
    // The services the frames use, and their store.
    const GXHostServices* m_base = nullptr;
    GXConfigurationManager* m_configuration = nullptr;
    std::unique_ptr<NoticeLog> m_logOwner;
    NoticeLog& m_log;
    GXFrameLinkOptions m_options = fastOptions();
    std::vector<std::unique_ptr<framesim::FrameSimulator>> m_frames;
    GXFrameLinkContext::Ptr m_context;
    GXHostServices m_otherServices; // a test's variant of the set (another clock)
    std::unique_ptr<GXDeviceManager> m_registry;

private:
    void updateProbeSetting();
};

} // namespace frametest
