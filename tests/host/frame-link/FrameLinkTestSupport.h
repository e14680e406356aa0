#pragma once
// What the frame-link tests share: loopback addresses of their own (so that
// tests running side by side never meet on a port), short link times on the
// system clock, a log of the frame family's notifications, and a fixture with
// a configuration store, a display registry, simulated frames and, on demand,
// a device registry — all on the loopback discovery setting, exactly as a
// person trying the application without a frame would set it up.

#include "config/GXConfigurationManager.h"
#include "frame-link/GXDeviceManager.h"
#include "frame-link/GXDeviceTiberne.h"
#include "frame-simulator/FrameSimulator.h"
#include "playback/GXTerminalManager.h"
#include "platform/NotificationCenter.h"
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

class FrameLinkFixture : public ::testing::Test {
protected:
    FrameLinkFixture();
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

    pw::test::TempDir m_dir;
    LoopbackNet m_net;
    pw::NotificationCenter m_center;
    GXHostServices m_services; // the clock, the centre, the store and the display registry below
    std::unique_ptr<GXConfigurationManager> m_configuration;
    std::unique_ptr<GXTerminalManager> m_terminals;
    NoticeLog m_log{m_center};
    GXFrameLinkOptions m_options = fastOptions();
    std::vector<std::unique_ptr<framesim::FrameSimulator>> m_frames;
    GXFrameLinkContext::Ptr m_context;
    GXHostServices m_otherServices; // a test's variant of the set (another clock)
    std::unique_ptr<GXDeviceManager> m_registry;

private:
    void updateProbeSetting();
};

} // namespace frametest
