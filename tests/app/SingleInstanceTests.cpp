// One program per user session and data folder: a second instance hands its
// files, or a request to bring the window back, to the first over a session
// bus (one of the test's own), and runs alone where there is no bus.

#include "platform/SingleInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// A session bus for one test.
class PrivateBus {
public:
    PrivateBus()
    {
        // The --nofork option keeps the daemon a direct child of this process, so that terminate()
        // in the destructor reaches it. The address arrives on standard output, which is the
        // channel QProcess reads from by default.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        // If the start fails or no output comes within five seconds, the address stays empty, and
        // the test stops on that before it makes any instance. The line read ends in a newline,
        // which trimmed() removes.
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromLatin1(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

TEST(SingleInstance, ALaterInstanceHandsItsFilesAndReopenToTheRunningOne)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    pw::test::TempDir data;
    const QString name = pw::SingleInstance::serviceNameForDataFolder(data.path());

    pw::SingleInstance first(name, bus.address());
    ASSERT_TRUE(first.hasBus());
    EXPECT_TRUE(first.claim());
    QSignalSpy files(&first, &pw::SingleInstance::fileHandedOver);
    QSignalSpy reopens(&first, &pw::SingleInstance::reopenRequested);

    pw::SingleInstance second(name, bus.address());
    EXPECT_FALSE(second.claim()) << "the name is taken";
    // The spies are read straight after handOver() without the test turning the event loop, so the
    // signal must have reached the first instance by the time the call returns true.
    EXPECT_TRUE(second.handOver({QStringLiteral("lists/holidays.pwgm")}));
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files[0][0].toString(), QDir::current().absoluteFilePath("lists/holidays.pwgm"))
        << "handed over as an absolute path";
    EXPECT_TRUE(second.handOver({}));
    EXPECT_EQ(reopens.count(), 1) << "no file: bring the window back";

    pw::test::TempDir otherData;
    pw::SingleInstance other(pw::SingleInstance::serviceNameForDataFolder(otherData.path()), bus.address());
    EXPECT_TRUE(other.claim()) << "another data folder runs its own instance";
}

TEST(SingleInstance, WithoutABusEveryProcessRunsAlone)
{
    // Nothing listens at this path, so no connection can be made. claim() still succeeds then,
    // while handOver() reports false, which tells the caller that nobody took its files.
    pw::SingleInstance lonely(QStringLiteral("org.pellwick.Pellwick.dtest"), QStringLiteral("unix:path=/nonexistent/bus"));
    EXPECT_FALSE(lonely.hasBus());
    EXPECT_TRUE(lonely.claim());
    EXPECT_FALSE(lonely.handOver({QStringLiteral("a.pwgm")}));
}

TEST(SingleInstance, TheNameDependsOnlyOnTheDataFolder)
{
    pw::test::TempDir a, b;
    const QString name = pw::SingleInstance::serviceNameForDataFolder(a.path());
    // The letter before the sixteen hex digits matters: an element of a D-Bus service name may not
    // begin with a digit, and a hash may.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^org\\.pellwick\\.Pellwick\\.d[0-9a-f]{16}$")).match(name).hasMatch());
    EXPECT_EQ(pw::SingleInstance::serviceNameForDataFolder(a.path() + "/"), name);
    // The folder x is never created, so the path has to be tidied as text, without the disk's
    // help.
    EXPECT_EQ(pw::SingleInstance::serviceNameForDataFolder(a.path() + "/x/.."), name);
    EXPECT_NE(pw::SingleInstance::serviceNameForDataFolder(b.path()), name);
}

} // namespace
