/*
 * Plays a picture source whose album answers are scripted by a test. The settings, the gate and
 * the call counter share one mutex and one condition variable. A fetch counts itself and wakes
 * waitForCalls, then waits for the gate and for the optional clock delay, and reads the albums
 * last. The shared source keeps its state from test to test, so a test should start with reset().
 */
#include "FakeSource.h"

#include "plugins/GXPictroveManager.h"
#include "support/HostTestSupport.h"

#include <chrono>

std::shared_ptr<FakeSource> FakeSource::shared()
{
    // The holder is not deleted, so the source outlives static destruction at exit.
    static auto* source = new std::shared_ptr<FakeSource>(std::make_shared<FakeSource>());
    return *source;
}

const GXHostServices& servicesWithSource(std::shared_ptr<GXPictrove> source)
{
    auto* services = new GXHostServices(pw::test::bareServices());
    services->plugins = new GXPictroveManager(QStringList{}, {std::move(source)});
    return *services;
}

const GXHostServices& fakeServices()
{
    static const GXHostServices& services = servicesWithSource(FakeSource::shared());
    return services;
}

void FakeSource::reset()
{
    std::lock_guard lock(m_lock);
    m_albums.clear();
    m_gateOpen = true;
    m_delayClock.reset();
    m_delay = 0;
    m_calls = 0;
    m_changed.notify_all();
}

void FakeSource::setAlbums(std::vector<GXAlbum::Ptr> albums)
{
    std::lock_guard lock(m_lock);
    m_albums = std::move(albums);
}

void FakeSource::closeGate()
{
    std::lock_guard lock(m_lock);
    m_gateOpen = false;
}

void FakeSource::openGate()
{
    std::lock_guard lock(m_lock);
    m_gateOpen = true;
    m_changed.notify_all();
}

bool FakeSource::waitForCalls(int n)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_calls >= n; });
}

void FakeSource::setAlbumDelay(std::shared_ptr<pw::Clock> clock, double seconds)
{
    std::lock_guard lock(m_lock);
    m_delayClock = std::move(clock);
    m_delay = seconds;
}

int FakeSource::albumCalls() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

std::vector<GXAlbum::Ptr> FakeSource::retrieveAlbums(GXChannelInfo::Ptr, double)
{
    std::unique_lock lock(m_lock);
    ++m_calls;
    m_changed.notify_all();
    // A gate left shut delays the answer by ten seconds instead of hanging the test.
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_gateOpen; });
    if (const std::shared_ptr<pw::Clock> clock = m_delayClock; clock && m_delay > 0) {
        const double delay = m_delay;
        // Sleeping without the lock lets a test change the albums or read the counter meanwhile;
        // the local copy keeps the clock alive across a reset().
        lock.unlock();
        clock->sleepFor(pw::seconds(delay));
        lock.lock();
    }
    return m_albums;
}

GXChannelInfo::Ptr fakeChannelInfo(const QString& title)
{
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setTitle(title);
    info->setPictroveUUID(QString::fromLatin1(FakeSource::kUUID));
    info->setUserInfo(QByteArray("settings of ") + title.toUtf8());
    return info;
}
