/*
 * Tells the desktop's screen saver over D-Bus that the user is active, without holding up the
 * caller. simulateUserActivity() sets a pending flag and posts sendNow() to a dedicated loop
 * thread, made on first use; the flag keeps at most one send in the queue. sendNow() clears it,
 * then tries the known object paths in turn.
 */
#include "platform/ScreenSaver.h"

#include "platform/RunLoopThread.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <atomic>

namespace pw {

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")};
const int kReplyTimeoutMs = 2000;

std::atomic<bool> g_pending{false};

// Blocking is fine here: this runs on the screen-saver thread only.
void sendNow()
{
    // Cleared before the blocking call, not after it: a request that comes while this one is
    // waiting for its reply queues one more send.
    g_pending = false;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QCoreApplication::instance())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    for (const QString& path : kPaths) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kInterface,
                                                           QStringLiteral("SimulateUserActivity"));
        const QDBusMessage reply = bus.call(call, QDBus::Block, kReplyTimeoutMs);
        // A normal reply ends the search; an error other than the two below moves on to the next
        // path.
        if (reply.type() != QDBusMessage::ErrorMessage)
            return;
        // No such service: the other path cannot help either.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
            return;
    }
}

RunLoopThread& screenSaverThread()
{
    // Never destroyed, like the other process-wide threads.
    static RunLoopThread* const thread = [] {
        auto* t = new RunLoopThread(QStringLiteral("ScreenSaver"));
        t->start();
        return t;
    }();
    return *thread;
}
} // namespace

void simulateUserActivity()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    if (g_pending.exchange(true))
        return; // one is already on its way
    screenSaverThread().perform(&sendNow);
}

} // namespace pw
