#include "playback/GXContentIDRegistry.h"

#include <algorithm>

uint32_t GXContentIDRegistry::serialOf(const std::shared_ptr<const void>& object)
{
    if (!object)
        return 0;
    std::lock_guard lock(m_lock);
    // The weak reference keeps the object's control block, so a new object can
    // never take over a dead one's number, even at the same address.
    auto it = m_serials.find(object);
    if (it != m_serials.end())
        return it->second;
    if (m_serials.size() >= m_pruneAt) {
        for (auto i = m_serials.begin(); i != m_serials.end();)
            i = i->first.expired() ? m_serials.erase(i) : std::next(i);
        m_pruneAt = std::max(kFirstPrune, 2 * m_serials.size());
    }
    const uint32_t serial = m_nextSerial++;
    if (m_nextSerial == 0)
        m_nextSerial = 1;
    m_serials.emplace(object, serial);
    return serial;
}

QString GXContentIDRegistry::contentID(const std::shared_ptr<const void>& channel,
                                       const std::shared_ptr<const void>& album, int index)
{
    return QString::asprintf("%x-%x-%d", serialOf(channel), serialOf(album), index);
}
