/*
 * Gives a frame without a link its behaviour: connecting, disconnecting and unpairing answer false
 * and the display calls do nothing, so a derived frame overrides them.
 */
#include "frame-link/GXDevice.h"

GXDevice::Ptr GXDevice::device()
{
    return std::make_shared<GXDevice>();
}

GXDevice::GXDevice()
{
    m_name.set(QStringLiteral(""));
    setDevID(QStringLiteral(""));
    setDevIP(QStringLiteral(""));
    m_fwVersion.set(QStringLiteral(""));
}

GXDevice::~GXDevice() = default;

void GXDevice::setName(const QString& name)
{
    std::lock_guard lock(m_objectLock);
    storeName(name);
}

pw::Value GXDevice::deviceProperty() const
{
    std::lock_guard lock(m_propertyLock);
    return m_deviceProperty;
}

void GXDevice::setDeviceProperty(pw::Value property)
{
    // The replaced value ends up in this outer variable, so it is released after the lock and not
    // while other threads wait.
    pw::Value old;
    {
        std::lock_guard lock(m_propertyLock);
        old = std::exchange(m_deviceProperty, std::move(property));
    }
}

void GXDevice::updateDeviceProperty(const std::function<pw::Value(const pw::Value&)>& change)
{
    pw::Value old;
    {
        std::lock_guard lock(m_propertyLock);
        // The callback runs with m_propertyLock held, so it must not call the property or cache
        // members of the same frame: the mutex is not recursive.
        old = std::exchange(m_deviceProperty, change(m_deviceProperty));
    }
}

pw::Value GXDevice::cache() const
{
    std::lock_guard lock(m_propertyLock);
    return m_cache;
}

void GXDevice::setCache(pw::Value cache)
{
    pw::Value old;
    {
        std::lock_guard lock(m_propertyLock);
        old = std::exchange(m_cache, std::move(cache));
    }
}

bool GXDevice::connect()
{
    return false;
}

bool GXDevice::disconnect()
{
    return false;
}

bool GXDevice::unpair()
{
    return false;
}

void GXDevice::setOSDWithOPType(OPType, const QString&) {}

void GXDevice::showContent(const GXTerminalContent::Ptr&) {}

void GXDevice::setPlayingState(bool) {}
