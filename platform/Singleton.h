#pragma once
// The process-wide form of every manager's `defaultManager`: the instance is
// made on first use, under a lock (concurrent first callers wait for the one
// construction), and never destroyed, so threads still running at exit can use
// it. Managers keep a public or protected constructor so that tests can make
// private instances next to the shared one.
//
//     GXChannelManager& GXChannelManager::defaultManager()
//     {
//         return pw::ProcessSingleton<GXChannelManager>::instance();
//     }
//
// A class with a protected constructor befriends pw::ProcessSingleton<T>.
// Threading: instance() may be called from any thread; a constructor must not
// call its own class's instance() (that would wait for itself).

namespace pw {

template <class T>
class ProcessSingleton {
public:
    static T& instance()
    {
        // A function-local static is initialised once, under the runtime's lock.
        static T* const object = new T();
        return *object;
    }
};

} // namespace pw
