#pragma once
// RecordedPlayback: a slide show in virtual time to a display that records
// what it is shown, for tests that play channels end to end: a manual clock, a
// display registry with one recording display, and an engine on the test's
// services (configuration, channels, plug-in host, notification centre), whose
// copy with the clock, registry and engine it offers as services(). Header-only,
// since it needs the host library, which the shared test support does not link.
// Owned by the test; the engine stops when it goes.
//
// Threading: the test thread drives the clock and reads the slides; the
// display records from the engine's threads under its own lock.

#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "plugins/GXPictroveManager.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminal.h"
#include "playback/GXTerminalManager.h"
#include "doubles/ManualClock.h"
#include "platform/NotificationCenter.h"
#include "services/GXHostServices.h"

#include <memory>
#include <mutex>
#include <vector>

namespace pw::test {

// A display that keeps every slide it is shown.
class SlideRecorder : public GXTerminal {
public:
    void setOSDWithOPType(OPType, const QString&) override {}
    void showContent(const GXTerminalContent::Ptr& content) override
    {
        std::lock_guard lock(m_lock);
        m_slides.push_back(content);
    }
    void setPlayingState(bool) override {}

    std::vector<GXTerminalContent::Ptr> slides() const
    {
        std::lock_guard lock(m_lock);
        return m_slides;
    }

private:
    mutable std::mutex m_lock;
    std::vector<GXTerminalContent::Ptr> m_slides;
};

class RecordedPlayback {
public:
    explicit RecordedPlayback(const GXHostServices& base) : RecordedPlayback(base, std::make_shared<pw::ManualClock>()) {}
    // On a clock the test already drives (the base services' own, say).
    RecordedPlayback(const GXHostServices& base, std::shared_ptr<pw::ManualClock> clock)
        : m_clock(std::move(clock)), m_terminals(m_clock),
          m_display(std::make_shared<SlideRecorder>()), m_services(base)
    {
        m_terminals.registerTerminal(m_display);
        m_services.clock = m_clock;
        m_services.terminals = &m_terminals;
        m_services.keepAwake = [] {};
        m_engine = std::make_unique<GXPlaybackManager>(m_services);
        m_services.playback = m_engine.get();
    }
    ~RecordedPlayback() { m_engine->stop(); }
    RecordedPlayback(const RecordedPlayback&) = delete;
    RecordedPlayback& operator=(const RecordedPlayback&) = delete;

    const std::shared_ptr<pw::ManualClock>& clock() const { return m_clock; }
    const GXHostServices& services() const { return m_services; }
    GXPlaybackManager& engine() { return *m_engine; }
    SlideRecorder& display() { return *m_display; }

    // Advances the clock in steps of 0.1 s until `count` slides were shown or
    // `seconds` of virtual time passed; the slides shown.
    std::vector<GXTerminalContent::Ptr> playUntil(size_t count, double seconds)
    {
        for (double t = 0; t < seconds && m_display->slides().size() < count; t += 0.1)
            m_clock->advance(0.1);
        return m_display->slides();
    }

private:
    std::shared_ptr<pw::ManualClock> m_clock;
    GXTerminalManager m_terminals;
    std::shared_ptr<SlideRecorder> m_display;
    GXHostServices m_services;
    std::unique_ptr<GXPlaybackManager> m_engine;
};

} // namespace pw::test
