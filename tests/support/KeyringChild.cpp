/*
 * Runs a test a second time in a child process with its own home and session bus, and reports how
 * it ended. The role travels in an environment variable, which the child's run of the test reads
 * to take the branch with the checks. A skip and a pass both end with 0, so the merged output is
 * searched to tell them apart.
 */
#include "support/KeyringChild.h"

#include "platform/UUID.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace pw::test {

namespace {

const char* const kChildVariable = "PW_SECRET_SERVICE_CHILD";

// The reason a child gave for skipping, or an empty string when it ran.
QString skipReason(const QString& output)
{
    if (!output.contains(QLatin1String("[  SKIPPED ]")))
        return {};
    // `Skipped` and its line end are 8 characters; the reason is what follows, up to the next line
    // end.
    const qsizetype at = output.indexOf(QLatin1String("Skipped\n"));
    return at < 0 ? QStringLiteral("skipped") : output.mid(at + 8).section(QLatin1Char('\n'), 0, 0);
}

} // namespace

bool inKeyringChild(const char* role)
{
    return qEnvironmentVariable(kChildVariable) == QLatin1String(role);
}

bool isKeyringChild()
{
    return !qEnvironmentVariableIsEmpty(kChildVariable);
}

ChildRun runChild(const char* role, const QString& testName, bool withKeyring, TempDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, QString::fromLatin1(role));
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    const QString runtime = home.path() + "/run";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");

    QStringList command;
    if (withKeyring) {
        // The pipeline's status is the daemon's, so 77 means the daemon failed. `exec` lets the
        // test's own exit code come through, and printf adds no line end, which would become part
        // of the password.
        const QString script = home.path() + "/start-keyring.sh";
        writeFile(script,
                  "#!/bin/sh\n"
                  "printf '%s' \"$PW_KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock --components=secrets "
                  ">/dev/null 2>&1 || exit 77\n"
                  "exec \"$@\"\n");
        env.insert("PW_KEYRING_PASSWORD", newUUIDString()); // a fresh keyring's password, never reused
        command << QStandardPaths::findExecutable("dbus-run-session") << "--" << "/bin/sh" << script;
    } else {
        // A path with no socket makes the connection fail instead of reaching the user's own bus.
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-such-bus");
    }
    command << QCoreApplication::applicationFilePath() << "--gtest_filter=" + testName;

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // start() takes the list by reference, so it gets the arguments without the program name taken
    // off the front.
    child.start(command.takeFirst(), command);
    // Begins as -1 with no output, which is what a child that cannot be started returns; a timeout
    // or a crash gives -1 too.
    ChildRun run;
    if (!child.waitForStarted(10000))
        return run;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        run.output = QStringLiteral("timed out\n") + QString::fromLocal8Bit(child.readAll());
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

KeyringRun runInKeyringChild(const char* role)
{
    KeyringRun result;
    // Without this a child whose role did not match would start a child of its own, and so on.
    if (isKeyringChild()) {
        result.skipped = QStringLiteral("runs only in its own child");
    } else if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
               QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()) {
        result.skipped = QStringLiteral(
            "dbus-run-session or gnome-keyring-daemon is not installed; the real secret service cannot be started here");
    } else {
        TempDir home;
        result.run = runChild(role, currentTestName(), true, home);
        if (result.run.exitCode == 77)
            result.skipped = QStringLiteral("gnome-keyring-daemon could not be started on a private session bus");
        else if (result.run.exitCode == 0)
            result.skipped = skipReason(result.run.output);
    }
    return result;
}

QString currentTestName()
{
    // Null outside a running test, so this may be called only from within one.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromUtf8(info->test_suite_name()) + '.' + QString::fromUtf8(info->name());
}

} // namespace pw::test
