/*
 * Takes paired frames from the frame file to a live link and back. Loading gives each frame a
 * repeating timer on the device thread; a tick that finds the frame away queues a pairing, which
 * connects, records, saves and registers it. A broken link starts that timer again, so first
 * pairings and reconnections share one path. The constructor starts the thread before it loads,
 * because loading already queues work there.
 */
#include "frame-link/GXDeviceManager.h"

#include "config/GXConfigurationManager.h"
#include "gxaddon/GXLog.h"
#include "playback/GXTerminalManager.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kClass = QStringLiteral("class");
const QString kId = QStringLiteral("id");
const QString kIp = QStringLiteral("ip");
const QString kName = QStringLiteral("name");
const QString kPaired = QStringLiteral("paired");
const QString kSyncSettings = QStringLiteral("syncSettings");

// A missing id or address becomes a null string, which saveDevices leaves out, so an absent key
// does not turn into an empty one on rewriting.
QString optionalString(const pw::Value& entry, const QString& key)
{
    return entry.stringForKey(key).value_or(QString());
}

} // namespace

GXDeviceManager& GXDeviceManager::defaultManager()
{
    return gxProcessMember(GXHostServices::process().devices, "GXDeviceManager");
}

GXDeviceManager::GXDeviceManager(const GXHostServices& services, GXFrameLinkOptions options)
    : m_context(std::make_shared<const GXFrameLinkContext>(services, options))
{
    m_deviceThread = std::make_unique<pw::RunLoopThread>(QStringLiteral("device thread"), services.clock);
    m_deviceThread->start();
    m_brokenObserver = pw::ObserverHandle(
        center(), center().addObserver(QString::fromLatin1(GXDeviceTiberne::kDeviceConnectionBroken), nullptr,
                                       [this](const pw::Notification& notice) { connectionBroken(notice.object); }));
    loadDevices();
}

GXDeviceManager::~GXDeviceManager()
{
    // The observer goes first so that no broken link queues new work, then the discovery is told
    // to end because it occupies the device thread that is stopped next. Links are closed last,
    // when no reconnect timer can open them again.
    m_brokenObserver.reset();
    stopEnumeration();
    m_deviceThread->stop();
    for (const GXDevice::Ptr& device : allDevices()) {
        // Connecting is 1 and isConnected() starts at 2, so an attempt that is still under way
        // needs its own test.
        if (device->isConnected() || device->status() == GXDevice::Connecting)
            device->disconnect();
        m_context->services.terminals->unregisterTerminal(device.get());
    }
}

GXDeviceManager::Devices GXDeviceManager::allDevices() const
{
    std::lock_guard lock(m_devicesLock);
    return m_allDevices;
}

GXDeviceManager::Devices GXDeviceManager::connectedDevices() const
{
    Devices connected;
    // The loop walks a copy of the list, so the statuses are read without holding m_devicesLock.
    for (const GXDevice::Ptr& device : allDevices())
        if (device->isConnected())
            connected.push_back(device);
    return connected;
}

GXDeviceManager::DiscoveryTable GXDeviceManager::availableDevices() const
{
    std::lock_guard lock(m_availableLock);
    return m_availableDevices;
}

// Discovery

void GXDeviceManager::enumAvailableDevices()
{
    m_deviceThread->perform([this] { runDiscovery(); });
}

void GXDeviceManager::stopEnumeration()
{
    m_processEnum.store(false);
}

void GXDeviceManager::runDiscovery()
{
    {
        std::lock_guard lock(m_availableLock);
        m_availableDevices.clear();
    }
    center().post(QString::fromLatin1(kDeviceFound), nullptr);
    m_processEnum.store(true);
    GXDeviceTiberne::enumTiberne(m_context, m_processEnum, [this](const DiscoveryTable& table) {
        // The notice carries a bare pointer to this private copy, which observers can read without
        // m_availableLock. It is gone once the callback returns, so an observer that needs the
        // table later has to copy it.
        const auto snapshot = std::make_shared<const DiscoveryTable>(table);
        {
            std::lock_guard lock(m_availableLock);
            m_availableDevices = table;
        }
        GXLOG("availableDevicesUpdated: %d frames", int(table.size()));
        center().post(QString::fromLatin1(kDeviceFound), snapshot.get());
    });
    center().post(QString::fromLatin1(kEndEnumDevices), this);
}

// Pairing

void GXDeviceManager::pairDevice(const GXDevice::Ptr& device, const void* sender)
{
    if (!device)
        return;
    // The captured shared pointer keeps the frame alive until the queued pairing has run.
    m_deviceThread->perform([this, device, sender] { pairOnDeviceThread(device, sender); });
}

void GXDeviceManager::pairOnDeviceThread(const GXDevice::Ptr& device, const void* sender)
{
    if (!m_deviceThread->isCurrent())
        return;
    // A failed attempt ends here without a notice or a change to the list. For a frame with a
    // reconnect timer, the next tick tries again.
    if (!device->connect())
        return;
    // The flag and the list entry must both be in place before saving: saveDevices writes only
    // listed frames, and loadDevices drops an entry whose flag is false.
    device->setIsPaired(true);
    recordDevice(device);
    saveDevices();
    m_context->services.terminals->registerTerminal(device);
    pw::Dictionary info{{QStringLiteral("device"), device->devID()}};
    if (sender)
        info[QStringLiteral("sender")] = int64_t(reinterpret_cast<uintptr_t>(sender));
    // Reconnections come through here too, so observers get this notice each time a frame returns,
    // then with the registry's own address as sender.
    center().post(QString::fromLatin1(kDeviceDidPaired), this, std::move(info));
}

void GXDeviceManager::recordDevice(const GXDevice::Ptr& device)
{
    std::lock_guard lock(m_devicesLock);
    // Frames are matched by devID and not by object, so a known frame held in a new object takes
    // over its old place. With A and B listed, pairing a new object with B's devID leaves two
    // entries, the second now the new object.
    const auto same = std::find_if(m_allDevices.begin(), m_allDevices.end(),
                                   [&](const GXDevice::Ptr& listed) { return listed->devID() == device->devID(); });
    if (same == m_allDevices.end())
        m_allDevices.push_back(device);
    else if (*same != device)
        *same = device;
}

void GXDeviceManager::unpairDevices(const Devices& devices)
{
    for (const GXDevice::Ptr& device : devices) {
        if (!device)
            continue;
        // The answer is not checked: a frame that cannot be told is still forgotten here.
        device->unpair();
        m_context->services.terminals->unregisterTerminal(device.get());
        // Clearing the flag also ends a running reconnect timer, which checks it at its next tick.
        device->setIsPaired(false);
        // Held only to the end of this pass, since saveDevices takes the same non-recursive lock
        // after the loop.
        std::lock_guard lock(m_devicesLock);
        m_allDevices.erase(std::remove(m_allDevices.begin(), m_allDevices.end(), device), m_allDevices.end());
    }
    saveDevices();
    center().post(QString::fromLatin1(kDeviceDidUnpaired), this);
}

void GXDeviceManager::unpairDevice(const GXDevice::Ptr& device)
{
    unpairDevices({device});
}

void GXDeviceManager::disconnectDevice(const GXDevice::Ptr& device)
{
    // When disconnect() answers false, as the base class does, the frame stays registered as a
    // display and nothing is posted.
    if (!device || !device->disconnect())
        return;
    m_context->services.terminals->unregisterTerminal(device.get());
    center().post(QString::fromLatin1(kDeviceDidDisconnected), this);
}

// Reconnection

void GXDeviceManager::connectionBroken(const void* object)
{
    // The object is only an address to compare with the listed frames; it is not dereferenced, as
    // the frame may be gone by the time this runs.
    m_deviceThread->perform([this, object] {
        GXDevice::Ptr device;
        for (const GXDevice::Ptr& listed : allDevices())
            if (listed.get() == object)
                device = listed;
        if (!device)
            return; // not one of the paired frames
        center().post(QString::fromLatin1(kDeviceDidDisconnected), this);
        scheduleAutoReconnectTimer(device);
    });
}

void GXDeviceManager::scheduleAutoReconnectTimer(const GXDevice::Ptr& device)
{
    device->setShouldEndAutoReconnect(false);
    const GXDevice* key = device.get();
    // The timer holds the frame weakly, so waiting for a frame does not keep it alive; the raw
    // pointer serves only as the map key.
    std::weak_ptr<GXDevice> weak = device;
    m_deviceThread->perform([this, key, weak] {
        if (const auto it = m_reconnectTimers.find(key); it != m_reconnectTimers.end())
            m_deviceThread->cancelTimer(it->second);
        // The callback needs the timer's id, which is known only after scheduleTimer returns, so
        // both share this cell. It is filled before a tick can run because ticks use this same
        // thread.
        auto id = std::make_shared<pw::RunLoopThread::TimerId>(0);
        *id = m_deviceThread->scheduleTimer(m_context->options.reconnectInterval, true,
                                            [this, key, weak, id] { autoReconnect(key, weak, *id); });
        m_reconnectTimers[key] = *id;
        // The first attempt does not wait for the interval. The map entry is made before it,
        // because this call may already stop the timer and erase the entry.
        autoReconnect(key, weak, *id);
    });
}

void GXDeviceManager::autoReconnect(const GXDevice* key, const std::weak_ptr<GXDevice>& weak,
                                    pw::RunLoopThread::TimerId timer)
{
    auto stopTimer = [&] {
        m_deviceThread->cancelTimer(timer);
        // The entry is erased only if it still names this timer. If timer 3 has been replaced by
        // timer 4, stopping 3 must leave the entry for 4.
        if (const auto it = m_reconnectTimers.find(key); it != m_reconnectTimers.end() && it->second == timer)
            m_reconnectTimers.erase(it);
    };
    const GXDevice::Ptr device = weak.lock();
    if (!device || !device->isPaired() || device->shouldEndAutoReconnect()) {
        stopTimer();
        return;
    }
    switch (device->status()) {
    case GXDevice::Disconnected:
        // This only queues the attempt. If it succeeds, the next tick finds status 2 and cancels
        // the timer in the default branch.
        pairDevice(device, this);
        break;
    case GXDevice::Connecting:
        break; // an attempt is under way
    default:
        stopTimer();
        break;
    }
}

// The frame file

QString GXDeviceManager::pathForDeviceDataFile() const
{
    const QString folder = m_context->services.configuration->dataFolder();
    // A failure is only logged and the path is returned all the same.
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        GXLOG("cannot create the data folder %@", folder);
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

bool GXDeviceManager::saveDevices() const
{
    pw::Array entries;
    {
        std::lock_guard lock(m_devicesLock);
        for (const GXDevice::Ptr& device : m_allDevices) {
            pw::Dictionary entry;
            entry[kClass] = device->className();
            // Null fields are left out of the entry, and loadDevices reads the absent key as null
            // again.
            if (!device->devID().isNull())
                entry[kId] = device->devID();
            if (!device->devIP().isNull())
                entry[kIp] = device->devIP();
            if (!device->name().isNull())
                entry[kName] = device->name();
            entry[kPaired] = device->isPaired();
            if (const pw::Value cache = device->cache(); !cache.isNull())
                entry[kSyncSettings] = cache;
            entries.emplace_back(std::move(entry));
        }
    }
    const QString path = pathForDeviceDataFile();
    QString error;
    if (!pw::writeFileAtomically(path, pw::toXMLPropertyList(pw::Value(std::move(entries))), &error)) {
        GXLOG("cannot write the frame file %@: %@", path, error);
        return false;
    }
    return true;
}

GXDevice::Ptr GXDeviceManager::makeDevice(const QString& className) const
{
    // A name that matches neither class gives null and loadDevices skips the entry, so the next
    // save drops it from the file. A new frame class needs a branch here.
    if (className == QLatin1String(GXDeviceTiberne::kClassName))
        return GXDeviceTiberne::create(m_context);
    if (className == QLatin1String(GXDevice::kClassName))
        return GXDevice::device();
    return nullptr;
}

void GXDeviceManager::loadDevices()
{
    const QString path = pathForDeviceDataFile();
    pw::Array entries;
    QFile file(path);
    if (file.exists()) {
        // Stays empty when the file cannot be opened or parsed. Both cases, and a root that is not
        // an array, move the file aside, so the next save cannot overwrite it; a missing file just
        // means no entries.
        std::optional<pw::Value> root;
        if (file.open(QIODevice::ReadOnly))
            root = pw::parsePropertyList(file.readAll());
        // Closed before it may be moved, since Windows can refuse to rename an open file.
        file.close();
        if (root && root->array()) {
            entries = *root->array();
        } else {
            // Keep it: it names the frames this host was paired with.
            const QString aside = pw::moveAside(path);
            GXLOG("unreadable frame file %@ moved aside to %@; no frame is paired", path, aside);
        }
    }
    Devices loaded;
    for (const pw::Value& entry : entries) {
        const GXDevice::Ptr device = makeDevice(optionalString(entry, kClass));
        if (!device) {
            GXLOG("frame file entry of class %@ names no frame class; skipped", entry[kClass]);
            continue;
        }
        device->setDevID(optionalString(entry, kId));
        device->setDevIP(optionalString(entry, kIp));
        device->setName(optionalString(entry, kName));
        if (const pw::Value& cache = entry[kSyncSettings]; cache.dictionary())
            device->setCache(cache);
        device->setIsPaired(entry.boolForKey(kPaired).value_or(false));
        // An entry with a false or missing paired flag is not kept. Of three entries, one unpaired
        // and one of an unknown class, a single frame is listed.
        if (device->isPaired())
            loaded.push_back(device);
    }
    {
        std::lock_guard lock(m_devicesLock);
        m_allDevices = loaded;
    }
    // Timers start after the list is stored, because connectionBroken looks frames up in it.
    for (const GXDevice::Ptr& device : loaded)
        scheduleAutoReconnectTimer(device);
}

void GXDeviceManager::applicationWillTerminate()
{
    // Only the links end; the list and the file stay as they are, so the frames are still paired
    // at the next start.
    for (const GXDevice::Ptr& device : connectedDevices())
        device->disconnect();
}
