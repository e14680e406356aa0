#pragma once
// Host set-ups for tests: a set of services for tests of one manager, and a
// whole host (GXHost) on a temporary home with the test's clock and sources.
// Header-only, since it needs the host libraries, which the shared test
// support does not link.
//
// Threading: made and destroyed on the test's thread.

#include "services/GXHost.h"
#include "services/GXHostServices.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "support/ChannelsTestSupport.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

namespace pw::test {

// Services that post on the process's default centre, on the system clock, and
// hold nothing else: for a test of one manager made on its own. They live as
// long as the test binary, as the managers that keep them need.
inline const GXHostServices& bareServices()
{
    static const GXHostServices services = [] {
        GXHostServices s;
        s.clock = Clock::system();
        s.notificationCenter = &NotificationCenter::defaultCenter();
        return s;
    }();
    return services;
}

// The options of a host on `home`'s data folder with the build's default files,
// no plug-in folder, the default centre and the given built-in sources.
inline GXHost::Options hostOptions(const ScopedHome& home, std::vector<std::shared_ptr<GXPictrove>> sources = {},
                                   std::shared_ptr<Clock> clock = Clock::system())
{
    GXHost::Options options;
    options.dataFolder = home.dataFolder();
    options.seedFolder = channelstest::seedFolder();
    options.builtInSources = std::move(sources);
    options.clock = std::move(clock);
    options.notificationCenter = &NotificationCenter::defaultCenter();
    options.keepAwake = [] {};
    return options;
}

// For work on the host's own threads in real time (My Gallery's downloads):
// true once `done` holds, false when `milliseconds` passed first.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace pw::test
