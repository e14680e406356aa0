#pragma once
// Atomic properties of the feed objects: each getter returns a copy taken under
// the field's lock, each setter swaps the value in under it and releases the old
// one outside. Qt's string, URL and list types are implicitly shared, so copies
// are cheap. Safe from any thread.

#include <mutex>
#include <utility>

template <typename T>
class GXRSSAtomic {
public:
    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            std::swap(m_value, value);
        }
        // `value` now holds the old one and is released here, outside the lock.
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

#define GXRSS_PROPERTY(Type, getter, setter)                       \
public:                                                            \
    Type getter() const { return m_##getter.get(); }               \
    void setter(Type value) { m_##getter.set(std::move(value)); }  \
                                                                   \
private:                                                           \
    GXRSSAtomic<Type> m_##getter;                                  \
                                                                   \
public:
