#include "ui/common/GXMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <semaphore>

namespace {
std::atomic<bool> quitting{false};
}

bool GXMainThread::isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool GXMainThread::perform(QObject* context, std::function<void()> work, Mode mode)
{
    if (!context || !work || !QCoreApplication::instance())
        return false;
    if (isMainThread()) {
        work();
        return true;
    }
    if (mode == NoWait)
        return QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    if (quitting.load())
        return false;
    // A blocking hand-off is released when the context goes away before it ran.
    return QMetaObject::invokeMethod(context, std::move(work), Qt::BlockingQueuedConnection);
}

namespace {

// Releases a waiting poster when the work it waits for has run or was dropped
// (the queued call destroyed without running).
struct Release {
    std::shared_ptr<std::binary_semaphore> done;
    ~Release()
    {
        if (done)
            done->release();
    }
};

} // namespace

bool GXMainThread::perform(GXHandOffGate& gate, std::function<void()> work, Mode mode)
{
    if (!work || !QCoreApplication::instance())
        return false;
    if (isMainThread()) {
        if (gate.isClosed())
            return false;
        work();
        return true;
    }
    if (mode == Wait && quitting.load())
        return false;
    auto done = std::make_shared<std::binary_semaphore>(0);
    {
        std::lock_guard lock(gate.m_lock);
        if (gate.m_closed)
            return false;
        if (mode == NoWait)
            return QMetaObject::invokeMethod(gate.m_context, std::move(work), Qt::QueuedConnection);
        auto release = std::make_shared<Release>();
        release->done = done;
        QMetaObject::invokeMethod(
            gate.m_context, [work = std::move(work), release = std::move(release)] { work(); }, Qt::QueuedConnection);
    }
    done->acquire();
    return true;
}

void GXHandOffGate::close()
{
    {
        std::lock_guard lock(m_lock);
        m_closed = true;
    }
    // What was queued and has not run is dropped; its waiting posters go on.
    QCoreApplication::removePostedEvents(m_context, QEvent::MetaCall);
}

bool GXHandOffGate::isClosed() const
{
    std::lock_guard lock(m_lock);
    return m_closed;
}

void GXMainThread::setQuitting(bool value)
{
    quitting.store(value);
}

bool GXMainThread::isQuitting()
{
    return quitting.load();
}
