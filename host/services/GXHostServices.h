#pragma once
// GXHostServices: the one set of services that the host's managers talk to —
// the clock, the notification centre, the credential store, the keep-awake
// call and the managers themselves. GXHost builds it, once for the process at
// start-up or once per test fixture, and hands it by reference to every manager
// and to each channel and playlist when it is made; nobody reaches for a
// process-wide instance behind it. The managers' defaultManager() give the
// members of the process's set.
//
// Threading: the set is filled before the managers it holds are shared with
// other threads and does not change afterwards; reading it needs no lock. A
// member that the builder has not made yet (or a test left out) is null.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

class GXBackgroundJobs;
class GXChannelManager;
class GXConfigurationManager;
class GXDeviceManager;
class GXPhotoLibraryManager;
class GXPictroveManager;
class GXPlaybackManager;
class GXTerminalManager;
namespace pw {
class Clock;
class CredentialStore;
class NotificationCenter;
} // namespace pw

struct GXHostServices {
    std::shared_ptr<pw::Clock> clock;
    pw::NotificationCenter* notificationCenter = nullptr;
    std::shared_ptr<pw::CredentialStore> credentials;
    // Keeps the computer awake while a slide show plays (the screen saver's
    // "user activity"); called on the playing thread.
    std::function<void()> keepAwake;
    // The background jobs that use this set (album fetches and refreshes);
    // closed first at shut-down. A set without it (some tests) never closes.
    std::shared_ptr<GXBackgroundJobs> jobs;

    GXConfigurationManager* configuration = nullptr;
    GXPictroveManager* plugins = nullptr;
    GXChannelManager* channels = nullptr;
    GXTerminalManager* terminals = nullptr;
    GXPlaybackManager* playback = nullptr;
    GXPhotoLibraryManager* gallery = nullptr;
    GXDeviceManager* devices = nullptr;

    // The process's set, filled by GXHost::startProcess(). Empty before.
    // Never destroyed, like the host: threads still running at exit read it.
    static GXHostServices& process()
    {
        static GXHostServices* const services = new GXHostServices;
        return *services;
    }
};

// The member of the process's set behind a manager's defaultManager(). Asking
// before start-up made it is a programming error: said on stderr, then abort.
template <class Manager>
Manager& gxProcessMember(Manager* member, const char* className)
{
    if (!member) {
        std::fprintf(stderr, "%s::defaultManager() called before the host was started\n", className);
        std::abort();
    }
    return *member;
}
