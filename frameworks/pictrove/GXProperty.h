#pragma once
// Atomic properties for the content records: each getter returns a copy taken
// under the field's lock, each setter replaces the value under it. Qt's string,
// byte-array and URL types are implicitly shared, so these copies are cheap.

#include "platform/Value.h"

#include <mutex>
#include <utility>

template <typename T>
class GXAtomicField {
public:
    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        T old;
        {
            std::lock_guard lock(m_mutex);
            old = std::exchange(m_value, std::move(value));
        }
        // old is released outside the lock
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

#define GX_PROPERTY(Type, getter, setter)                  \
public:                                                    \
    Type getter() const { return m_##getter.get(); }       \
    void setter(Type value) { m_##getter.set(std::move(value)); } \
                                                           \
protected:                                                 \
    GXAtomicField<Type> m_##getter;                        \
                                                           \
public:
