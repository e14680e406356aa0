#include "ui/common/GXMainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>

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

void GXMainThread::setQuitting(bool value)
{
    quitting.store(value);
}

bool GXMainThread::isQuitting()
{
    return quitting.load();
}
