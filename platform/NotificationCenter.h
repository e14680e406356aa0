#pragma once
// Named notifications with an object and a user-info dictionary. Observers are
// called synchronously on the posting thread, in the order they were added; a
// handler that touches the user interface moves its work to the main thread.
//
// Threading: every member may be called from any thread and from inside a
// handler. The observer list is copied before delivery; an observer removed
// during a post is not called afterwards, and removeObserver() waits for a
// handler of that observer running on another thread to finish.

#include "platform/Value.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace pw {

struct Notification {
    QString name;
    const void* object = nullptr; // the sender's identity, compared by address
    Dictionary userInfo;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = uint64_t;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; a null object any sender.
    Token addObserver(const QString& name, const void* object, Handler handler);
    void removeObserver(Token token);

    void post(const QString& name, const void* object = nullptr, Dictionary userInfo = {});

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Impl;
    Impl* d;
};

// Removes its observer when destroyed: keep one per subscription as a member.
class ObserverHandle {
public:
    ObserverHandle() = default;
    ObserverHandle(NotificationCenter& center, NotificationCenter::Token token) : m_center(&center), m_token(token) {}
    ObserverHandle(ObserverHandle&& o) noexcept { *this = std::move(o); }
    ObserverHandle& operator=(ObserverHandle&& o) noexcept
    {
        reset();
        m_center = o.m_center;
        m_token = o.m_token;
        o.m_center = nullptr;
        return *this;
    }
    ~ObserverHandle() { reset(); }
    void reset()
    {
        if (m_center)
            m_center->removeObserver(m_token);
        m_center = nullptr;
    }

private:
    NotificationCenter* m_center = nullptr;
    NotificationCenter::Token m_token = 0;
};

} // namespace pw
