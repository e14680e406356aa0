#pragma once
// A source for channel tests, the built-in source of the tests' plug-in host
// (fakeServices()). Tests set what it answers and may hold an album fetch open
// with a gate, or for a time of a test's clock.

#include "pictrove/GXPictrove.h"
#include "platform/Clock.h"
#include "services/GXHostServices.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class FakeSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "9E8D7C6B-5A49-4382-9170-FAKE50URCE00";
    static std::shared_ptr<FakeSource> shared();

    // Back to answering no albums, gate open, no delay, no calls counted.
    void reset();
    void setAlbums(std::vector<GXAlbum::Ptr> albums);
    // While closed, retrieveAlbums waits (after counting the call).
    void closeGate();
    void openGate();
    // Each album fetch then takes `seconds` of that clock (after counting the call).
    void setAlbumDelay(std::shared_ptr<pw::Clock> clock, double seconds);
    // Waits until `n` calls of retrieveAlbums have begun.
    bool waitForCalls(int n);
    int albumCalls() const;

    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Fake Source"); }
    QString pictroveDescription() const override { return QStringLiteral("answers what the test says"); }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<GXAlbum::Ptr> m_albums;
    bool m_gateOpen = true;
    std::shared_ptr<pw::Clock> m_delayClock;
    double m_delay = 0;
    int m_calls = 0;
};

// A channel info fed by the fake source.
GXChannelInfo::Ptr fakeChannelInfo(const QString& title);

// Services whose plug-in host holds `source` as its one built-in source,
// posting on the default centre, on the system clock. A new set at each call;
// it lives as long as the test binary.
const GXHostServices& servicesWithSource(std::shared_ptr<GXPictrove> source);

// The services of servicesWithSource(FakeSource::shared()), made once.
const GXHostServices& fakeServices();
