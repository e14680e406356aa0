#pragma once
// GXDeviceManager: the device registry, owner of the paired frames. It keeps
// them in "devices.plist" in the data folder, runs discoveries and pairings on
// its device thread, reconnects every paired frame that is away (every 10 s),
// registers connected frames as displays with the display registry and
// announces every change. defaultManager() is the process's registry, made on
// first use from the process's services; tests make their own.
//
// Threading: every member may be called from any thread. Discoveries,
// pairings, reconnect timers and the handling of a broken link run on the
// device thread (a run loop on the services' clock); unpairing and
// disconnecting run on the caller's thread. `m_devicesLock` guards the list
// of paired frames (read through copies) and the writing of the frame file;
// no notification is posted while it is held.

#include "frame-link/GXDevice.h"
#include "frame-link/GXDeviceTiberne.h"
#include "frame-link/GXFrameLinkContext.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopThread.h"

#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class GXDeviceManager {
public:
    using Devices = std::vector<GXDevice::Ptr>;
    using DiscoveryTable = GXDeviceTiberne::DiscoveryTable;

    static constexpr const char* kFileName = "devices.plist";
    static constexpr const char* kDeviceFound = "DeviceFound";
    static constexpr const char* kEndEnumDevices = "EndEnumDevices";
    static constexpr const char* kDeviceDidPaired = "DeviceDidPaired";
    static constexpr const char* kDeviceDidUnpaired = "DeviceDidUnpaired";
    static constexpr const char* kDeviceDidDisconnected = "DeviceDidDisconnected";

    // The process's registry (GXHostServices::process()).
    static GXDeviceManager& defaultManager();

    // A registry on the host's services (the clock, the notification centre,
    // the configuration store and the display registry are required): the
    // device thread starts, "devices.plist" (in the configuration store's data
    // folder) is read and every paired frame gets a reconnect timer.
    explicit GXDeviceManager(const GXHostServices& services, GXFrameLinkOptions options = {});
    // Stops the device thread and ends the links of the frames it connected.
    ~GXDeviceManager();
    GXDeviceManager(const GXDeviceManager&) = delete;
    GXDeviceManager& operator=(const GXDeviceManager&) = delete;

    // The paired frames in the order they were loaded or first paired.
    Devices allDevices() const;
    // The paired frames whose status is connected or syncing.
    Devices connectedDevices() const;
    // The table of the latest discovery (empty before and while one starts).
    DiscoveryTable availableDevices() const;

    // Discovery on the device thread; returns at once. "DeviceFound" is posted
    // with a null object at the start and then once per frame found, with the
    // table (a const DiscoveryTable*, valid while the notice is delivered) as
    // object; "EndEnumDevices" at the end, also when stopped.
    void enumAvailableDevices();
    // Ends a running discovery within half a probe wait.
    void stopEnumeration();

    // Connects the frame on the device thread and, once it is connected, pairs
    // it: recorded, saved, registered as a display and announced with
    // "DeviceDidPaired" (user info "device" = its devID, "sender" = the
    // sender's address as a number, left out for none). Returns at once.
    void pairDevice(const GXDevice::Ptr& device, const void* sender);
    // Tells each frame to unpair, unregisters and forgets it, saves and posts
    // "DeviceDidUnpaired" (an empty list only saves and posts).
    void unpairDevices(const Devices& devices);
    void unpairDevice(const GXDevice::Ptr& device);
    // Ends the frame's link; it stays paired and is not reconnected until the
    // next start. Posts "DeviceDidDisconnected".
    void disconnectDevice(const GXDevice::Ptr& device);

    // Writes "devices.plist" (atomically); false when it could not be written.
    bool saveDevices() const;
    // Replaces the list with the paired frames of "devices.plist" and gives
    // each a reconnect timer. An unreadable file is moved aside and logged.
    void loadDevices();
    QString pathForDeviceDataFile() const;

    // Every connected frame's link ends (the application quits).
    void applicationWillTerminate();

    const GXFrameLinkContext::Ptr& context() const { return m_context; }
    pw::RunLoopThread& deviceThread() const { return *m_deviceThread; }

private:
    void runDiscovery();
    void pairOnDeviceThread(const GXDevice::Ptr& device, const void* sender);
    void recordDevice(const GXDevice::Ptr& device);
    void scheduleAutoReconnectTimer(const GXDevice::Ptr& device);
    void autoReconnect(const GXDevice* key, const std::weak_ptr<GXDevice>& device, pw::RunLoopThread::TimerId timer);
    void connectionBroken(const void* object);
    GXDevice::Ptr makeDevice(const QString& className) const;
    pw::NotificationCenter& center() const { return *m_context->services.notificationCenter; }

    GXFrameLinkContext::Ptr m_context;
    std::unique_ptr<pw::RunLoopThread> m_deviceThread;
    std::atomic<bool> m_processEnum{false};

    mutable std::mutex m_devicesLock;
    Devices m_allDevices;

    mutable std::mutex m_availableLock;
    DiscoveryTable m_availableDevices;

    // Device thread only: one reconnect timer per frame.
    std::map<const GXDevice*, pw::RunLoopThread::TimerId> m_reconnectTimers;

    pw::ObserverHandle m_brokenObserver;
};
