#pragma once
// GXTerminalRelay: what a window's controller registers with the display
// registry in its place. It forwards the three display operations to its
// owner until the owner detaches it on the way out, so a slide on its way
// never reaches a destroyed controller. The registry owns the relay; the
// owner keeps a shared reference to detach it.
//
// Threading: the operations arrive on the registry's thread; detach() (any
// thread) waits for an operation under way, then forwards nothing more.

#include "playback/GXTerminal.h"

#include <mutex>

template <class Owner>
class GXTerminalRelay : public GXTerminal {
public:
    explicit GXTerminalRelay(Owner* owner) : m_owner(owner) {}

    void showContent(const GXTerminalContent::Ptr& content) override
    {
        std::lock_guard lock(m_lock);
        if (m_owner)
            m_owner->showContent(content);
    }
    void setPlayingState(bool playing) override
    {
        std::lock_guard lock(m_lock);
        if (m_owner)
            m_owner->setPlayingState(playing);
    }
    void setOSDWithOPType(OPType opType, const QString& message) override
    {
        std::lock_guard lock(m_lock);
        if (m_owner)
            m_owner->setOSDWithOPType(opType, message);
    }
    void detach()
    {
        std::lock_guard lock(m_lock);
        m_owner = nullptr;
    }

private:
    std::mutex m_lock;
    Owner* m_owner;
};
