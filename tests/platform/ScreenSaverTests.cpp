// Keep-awake: the screen saver hears about user activity over a private session bus.
#include "platform/ScreenSaver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdlib>

namespace {

// A stand-in screen saver that counts the calls it gets.
class FakeScreenSaver : public QDBusVirtualObject {
public:
    std::atomic<int> calls{0};
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // False leaves other messages unhandled, so only the activity call is counted and
        // answered.
        if (message.member() != QLatin1String("SimulateUserActivity"))
            return false;
        calls++;
        connection.send(message.createReply());
        return true;
    }
};

// A session bus of our own, so the test never talks to the real desktop.
class PrivateBus {
public:
    PrivateBus()
    {
        // The daemon prints its address on descriptor 1, standard output, where readLine() below
        // picks it up. With --nofork it stays our direct child, so kill() in the destructor
        // reaches it.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        // When the daemon can't be started the address stays empty, which callers take as "no
        // bus".
        if (!m_daemon.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        // Each round waits up to 100 ms for output and reads an empty line if none came, so the
        // loop tries again until an address arrives or 5 seconds have passed.
        while (m_address.isEmpty() && t.elapsed() < 5000) {
            m_daemon.waitForReadyRead(100);
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        }
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        // The wait lets the killed child end before its QProcess is destroyed.
        m_daemon.waitForFinished(2000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Polls about once a millisecond and handles Qt events in between, so D-Bus calls for objects on
// this thread can be delivered. The condition runs once more after the loop, so it may be called
// several times and must bear that.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return done();
}

} // namespace

TEST(ScreenSaver, WithoutASessionBusNothingHappens)
{
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The text is copied because changing the environment may invalidate the pointer from getenv.
    // Afterwards the pointer only tells whether the variable was set.
    const std::string saved = old ? old : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    pw::simulateUserActivity(); // returns at once and does nothing
    if (old)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

TEST(ScreenSaver, SimulatedActivityReachesTheScreenSaverService)
{
    PrivateBus bus;
    // Skipping comes before the environment is touched, so there is nothing to restore on this
    // path.
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8().constData(), 1);

    // The service gets a named connection of its own, apart from the one the sender uses.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "fake-screensaver");
    ASSERT_TRUE(service.isConnected());
    FakeScreenSaver saver;
    // The object is registered before the service name, so whoever sees the name finds an object
    // behind it.
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/ScreenSaver", &saver));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));

    QElapsedTimer sent;
    sent.start();
    pw::simulateUserActivity();
    EXPECT_LT(sent.elapsed(), 1000); // the caller never waits for the bus
    EXPECT_TRUE(waitFor([&] { return saver.calls >= 1; }));

    // Later calls go out too, one after the other.
    const int before = saver.calls;
    // The condition itself sends another activity on each poll and ends once the count has risen,
    // so it doesn't depend on one particular call arriving.
    EXPECT_TRUE(waitFor([&] {
        pw::simulateUserActivity();
        return saver.calls > before;
    }));

    // The connection must let go of the object before the local saver is destroyed at the end of
    // the test.
    service.unregisterObject("/org/freedesktop/ScreenSaver");
    QDBusConnection::disconnectFromBus("fake-screensaver");
    if (old)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
