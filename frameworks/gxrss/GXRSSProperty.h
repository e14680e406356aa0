#pragma once
// Atomic properties of the feed objects. Every object has one lock that guards all
// of its properties: a getter returns a copy taken under it, a setter swaps the new
// value in under it and releases the old one outside. Qt's string, URL and list
// types are implicitly shared, so the copies are cheap. Safe from any thread.

#include <mutex>
#include <utility>

class GXRSSObject {
protected:
    GXRSSObject() = default;
    GXRSSObject(const GXRSSObject&) = delete;
    GXRSSObject& operator=(const GXRSSObject&) = delete;

    template <typename T>
    T read(const T& field) const
    {
        std::lock_guard lock(m_lock);
        return field;
    }
    template <typename T>
    void write(T& field, T value)
    {
        {
            std::lock_guard lock(m_lock);
            std::swap(field, value);
        }
        // `value` holds the old one now and is released here, outside the lock.
    }

private:
    mutable std::mutex m_lock;
};

#define GXRSS_PROPERTY(Type, getter, setter)                         \
public:                                                              \
    Type getter() const { return read(m_##getter); }                 \
    void setter(Type value) { write(m_##getter, std::move(value)); } \
                                                                     \
private:                                                             \
    Type m_##getter{};                                               \
                                                                     \
public:
