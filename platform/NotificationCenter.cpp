/*
 * Keeps a list of observers under one mutex and delivers each post to the entries that match.
 * post() copies the matching entries under the lock, then runs their handlers with the lock
 * released, so a handler can call back into the center. Each entry's removed flag and running list
 * tie the two sides together: post() checks the flag and records its thread before a call, while
 * removeObserver() sets the flag and waits until no other thread is recorded.
 */
#include "platform/NotificationCenter.h"

#include "platform/Singleton.h"

#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pw {

namespace {
struct Observer {
    NotificationCenter::Token token = 0;
    QString name;
    const void* object = nullptr;
    NotificationCenter::Handler handler;
    bool removed = false;                 // guarded by Impl::m
    // A thread appears twice when its handler posts again and reaches the same observer.
    std::vector<std::thread::id> running; // threads inside the handler, guarded by Impl::m

    bool matches(const QString& n, const void* o) const
    {
        return (name.isEmpty() || name == n) && (!object || object == o);
    }
};
} // namespace

struct NotificationCenter::Impl {
    std::mutex m;
    std::condition_variable handlerDone;
    std::vector<std::shared_ptr<Observer>> observers; // in the order added
    // Starting at 1 keeps 0, the token of a fresh Observer, from matching a listed entry.
    Token nextToken = 1;
};

NotificationCenter::NotificationCenter() : d(new Impl) {}

NotificationCenter::~NotificationCenter()
{
    delete d;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    return ProcessSingleton<NotificationCenter>::instance();
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* object, Handler handler)
{
    auto o = std::make_shared<Observer>();
    o->name = name;
    o->object = object;
    o->handler = std::move(handler);
    std::lock_guard lock(d->m);
    o->token = d->nextToken++;
    d->observers.push_back(o);
    return o->token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::unique_lock lock(d->m);
    auto it = std::find_if(d->observers.begin(), d->observers.end(), [&](const auto& o) { return o->token == token; });
    if (it == d->observers.end())
        return;
    // This reference keeps the entry alive for the wait below once it has left the list.
    std::shared_ptr<Observer> o = *it;
    d->observers.erase(it);
    o->removed = true;
    // Wait for the handler running on other threads; one running on this thread
    // (a handler removing itself) is left to finish.
    const auto self = std::this_thread::get_id();
    d->handlerDone.wait(lock, [&] {
        return std::all_of(o->running.begin(), o->running.end(), [&](auto id) { return id == self; });
    });
}

void NotificationCenter::post(const QString& name, const void* object, Dictionary userInfo)
{
    const Notification note{name, object, std::move(userInfo)};
    std::vector<std::shared_ptr<Observer>> snapshot;
    {
        std::lock_guard lock(d->m);
        for (const auto& o : d->observers)
            if (o->matches(name, object))
                snapshot.push_back(o);
    }
    const auto self = std::this_thread::get_id();
    for (const auto& o : snapshot) {
        {
            std::lock_guard lock(d->m);
            // Checking the flag and recording the thread under one lock leaves no gap: a removal
            // either stops this call or sees it running.
            if (o->removed)
                continue;
            o->running.push_back(self);
        }
        // An exception must not skip the bookkeeping below, or a later removeObserver() on another
        // thread would wait forever.
        try {
            o->handler(note);
        } catch (const std::exception& e) {
            qWarning("Observer of \"%s\" failed: %s", qPrintable(name), e.what());
        } catch (...) {
            qWarning("Observer of \"%s\" failed with an unknown exception", qPrintable(name));
        }
        std::lock_guard lock(d->m);
        // Erases a single entry, so a nested post leaves the outer call recorded.
        o->running.erase(std::find(o->running.begin(), o->running.end(), self));
        d->handlerDone.notify_all();
    }
}

} // namespace pw
