#pragma once
// GXDevice: a frame as the rest of the application sees it — its name,
// address, identity, firmware, status, pairing, properties and sync settings —
// and a display of the slide show. This base class shows nothing and cannot
// connect; GXDeviceTiberne is the frame that does. Frames are always held by
// shared pointer (the registry, a discovery table, the display registry and
// the user interface share them).
//
// Threading: every member may be called from any thread. Each field is atomic
// on its own; the property dictionaries are immutable values replaced whole
// under `m_propertyLock`, so a reader always gets a consistent snapshot.
// `m_objectLock` is the frame object's own lock (a rename and its command
// happen under one hold of it); it is taken before a frame's socket lock,
// never after.

#include "pictrove/GXProperty.h"
#include "playback/GXTerminal.h"
#include "platform/Value.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class GXDevice : public GXTerminal, public std::enable_shared_from_this<GXDevice> {
public:
    using Ptr = std::shared_ptr<GXDevice>;

    enum Status { Disconnected = 0, Connecting = 1, Connected = 2, Syncing = 3 };
    enum SyncType { SyncTypeSynchronisation = 0, SyncTypeDeletion = 1 };

    static constexpr const char* kClassName = "GXDevice";

    static Ptr device();
    GXDevice();
    ~GXDevice() override;
    GXDevice(const GXDevice&) = delete;
    GXDevice& operator=(const GXDevice&) = delete;

    // The class name stored in "devices.plist".
    virtual QString className() const { return QString::fromLatin1(kClassName); }

    QString name() const { return m_name.get(); }
    // Stores the name; a frame with an open link also sends it.
    virtual void setName(const QString& name);
    GX_PROPERTY(QString, devIP, setDevIP)
    GX_PROPERTY(QString, devID, setDevID)
    GX_PROPERTY(GXTerminalContent::Ptr, currentContent, setCurrentContent)

public:
    QString fwVersion() const { return m_fwVersion.get(); }
    int status() const { return m_status.load(); }
    // Status connected or syncing.
    bool isConnected() const { return status() >= Connected; }

    int syncType() const { return m_syncType.load(); }
    void setSyncType(int type) { m_syncType.store(type); }
    bool isPaired() const { return m_isPaired.load(); }
    void setIsPaired(bool paired) { m_isPaired.store(paired); }
    bool shouldEndAutoReconnect() const { return m_shouldEndAutoReconnect.load(); }
    void setShouldEndAutoReconnect(bool end) { m_shouldEndAutoReconnect.store(end); }

    // The frame's device information (a dictionary), Null before the first answer.
    pw::Value deviceProperty() const;
    void setDeviceProperty(pw::Value property);
    // Replaces the dictionary with what `change` makes of it, in one step.
    void updateDeviceProperty(const std::function<pw::Value(const pw::Value&)>& change);
    // The frame's sync settings record, kept in "devices.plist" as "syncSettings".
    pw::Value cache() const;
    void setCache(pw::Value cache);

    // Connecting and ending the link; this base class cannot and answers false.
    virtual bool connect();
    virtual bool disconnect();
    virtual bool unpair();

    // The display contract: this base class shows nothing.
    void setOSDWithOPType(OPType opType, const QString& message) override;
    void showContent(const GXTerminalContent::Ptr& content) override;
    void setPlayingState(bool playing) override;

protected:
    void setFwVersion(const QString& version) { m_fwVersion.set(version); }
    void setStatus(int status) { m_status.store(status); }
    // Moves the status from `from` to `to` in one step; false (nothing
    // changed) when it was not `from`.
    bool changeStatus(int from, int to) { return m_status.compare_exchange_strong(from, to); }
    // Stores the name without telling the frame.
    void storeName(const QString& name) { m_name.set(name); }

    mutable std::recursive_mutex m_objectLock;

private:
    GXAtomicField<QString> m_name;
    GXAtomicField<QString> m_fwVersion;
    std::atomic<int> m_status{Disconnected};
    std::atomic<int> m_syncType{SyncTypeSynchronisation};
    std::atomic<bool> m_isPaired{false};
    std::atomic<bool> m_shouldEndAutoReconnect{false};

    mutable std::mutex m_propertyLock; // m_deviceProperty, m_cache
    pw::Value m_deviceProperty;
    pw::Value m_cache;
};
