#pragma once
// RecordedPlayback: a slide show in virtual time to a display that records
// what it is shown, for tests that play channels end to end: a manual clock, a
// display registry with one recording display, and an engine on the test's
// configuration, channels and notification centre, with the sources of the
// process's plug-in host. Header-only, since it needs the host library, which
// the shared test support does not link. Owned by the test; the engine stops
// when it goes.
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

#include <memory>
#include <mutex>
#include <vector>

namespace pw::test {

// A display that keeps every slide it is shown.
class SlideRecorder : public GXTerminal {
public:
    void setOSDWithOPType(int, const QString&) override {}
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
    RecordedPlayback(GXConfigurationManager& configuration, GXChannelManager& channels,
                     pw::NotificationCenter& center)
        : m_clock(std::make_shared<pw::ManualClock>()), m_terminals(m_clock),
          m_display(std::make_shared<SlideRecorder>())
    {
        m_terminals.registerTerminal(m_display);
        GXPlaybackManager::Environment env;
        env.clock = m_clock;
        env.configuration = &configuration;
        env.channelManager = &channels;
        env.terminals = &m_terminals;
        env.notificationCenter = &center;
        env.findPictroveByUUID = [](const QString& uuid) {
            return GXPictroveManager::defaultManager().findPictroveByUUID(uuid);
        };
        env.keepAwake = [] {};
        m_engine = std::make_unique<GXPlaybackManager>(env);
    }
    ~RecordedPlayback() { m_engine->stop(); }
    RecordedPlayback(const RecordedPlayback&) = delete;
    RecordedPlayback& operator=(const RecordedPlayback&) = delete;

    const std::shared_ptr<pw::ManualClock>& clock() const { return m_clock; }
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
    std::unique_ptr<GXPlaybackManager> m_engine;
};

} // namespace pw::test
