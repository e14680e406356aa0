// The credential store against a real secret service: each test starts a
// private session bus with a throw-away keyring and runs its checks in a child
// process of this executable inside it, so the user's own keyring is never
// touched and libsecret's process-wide connection starts fresh.

#include "platform/SecretServiceCredentialStore.h"
#include "platform/UUID.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

using Status = pw::CredentialStore::Status;

const char* const kChildVariable = "PW_SECRET_SERVICE_CHILD";
const QString kService = QStringLiteral("2501F1D7-11A4-4BB5-86BE-6627263450B0");

bool inChild(const char* role)
{
    return qEnvironmentVariable(kChildVariable) == QLatin1String(role);
}

// Locks the default keyring through the service itself; false when that
// cannot be done here.
bool lockDefaultKeyring()
{
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        return false;
    return QProcess::execute(dbusSend, {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                        "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                                        "array:objpath:/org/freedesktop/secrets/aliases/default"}) == 0;
}

struct ChildRun {
    int exitCode = -1;
    QString output;
};

// Runs one test of this executable again in the given role; with a keyring,
// under dbus-run-session with gnome-keyring started and unlocked.
ChildRun runChild(const char* role, const QString& testName, bool withKeyring, pw::test::TempDir& home)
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
        const QString script = home.path() + "/start-keyring.sh";
        pw::test::writeFile(script,
                            "#!/bin/sh\n"
                            "printf '%s' \"$PW_KEYRING_PASSWORD\" | gnome-keyring-daemon --unlock --components=secrets "
                            ">/dev/null 2>&1 || exit 77\n"
                            "exec \"$@\"\n");
        env.insert("PW_KEYRING_PASSWORD", pw::newUUIDString()); // a fresh keyring's password, never reused
        command << QStandardPaths::findExecutable("dbus-run-session") << "--" << "/bin/sh" << script;
    } else {
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-such-bus");
    }
    command << QCoreApplication::applicationFilePath() << "--gtest_filter=" + testName;

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(command.takeFirst(), command);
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

QString currentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromUtf8(info->test_suite_name()) + '.' + QString::fromUtf8(info->name());
}

} // namespace

namespace {

// The reason a child gave for skipping, or an empty string when it ran.
QString skipReason(const QString& output)
{
    if (!output.contains(QLatin1String("[  SKIPPED ]")))
        return {};
    const qsizetype at = output.indexOf(QLatin1String("Skipped\n"));
    return at < 0 ? QStringLiteral("skipped") : output.mid(at + 8).section(QLatin1Char('\n'), 0, 0);
}

struct KeyringRun {
    QString skipped; // why the checks did not run; empty when they did
    ChildRun run;
};

// Runs the calling test again in a child with a fresh, unlocked keyring on a
// private session bus; a skip in the child is a skip of the test.
KeyringRun runInKeyringChild(const char* role)
{
    KeyringRun result;
    if (!qEnvironmentVariableIsEmpty(kChildVariable)) {
        result.skipped = QStringLiteral("runs only in its own child");
    } else if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
               QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()) {
        result.skipped = QStringLiteral(
            "dbus-run-session or gnome-keyring-daemon is not installed; the real secret service cannot be started here");
    } else {
        pw::test::TempDir home;
        result.run = runChild(role, currentTestName(), true, home);
        if (result.run.exitCode == 77)
            result.skipped = QStringLiteral("gnome-keyring-daemon could not be started on a private session bus");
        else if (result.run.exitCode == 0)
            result.skipped = skipReason(result.run.output);
    }
    return result;
}

} // namespace

TEST(SecretServiceCredentialStore, KeepsSecretsInARealKeyring)
{
    if (inChild("keyring")) {
        pw::SecretServiceCredentialStore store;
        const QString account = pw::newUUIDString();
        EXPECT_EQ(store.lookupSecret(kService, account).status, Status::NotFound);
        pw::CredentialStore::Result stored = store.storeSecret(kService, account, QStringLiteral("pässwörd 1"));
        ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
        EXPECT_EQ(store.lookupSecret(kService, account).secret, QStringLiteral("pässwörd 1"));
        ASSERT_TRUE(store.storeSecret(kService, account, QStringLiteral("second")).ok());
        EXPECT_EQ(store.lookupSecret(kService, account).secret, QStringLiteral("second")) << "replaced, not added";
        EXPECT_EQ(store.lookupSecret(QStringLiteral("other-service"), account).status, Status::NotFound);

        const QString other = pw::newUUIDString();
        ASSERT_TRUE(store.storeSecret(kService, other, QStringLiteral("kept")).ok());
        EXPECT_TRUE(store.removeSecret(kService, account).ok());
        EXPECT_EQ(store.lookupSecret(kService, account).status, Status::NotFound);
        EXPECT_TRUE(store.removeSecret(kService, account).ok());
        EXPECT_EQ(store.lookupSecret(kService, other).secret, QStringLiteral("kept"));
        return;
    }
    const KeyringRun keyring = runInKeyringChild("keyring");
    if (!keyring.skipped.isEmpty())
        GTEST_SKIP() << keyring.skipped.toStdString();
    EXPECT_EQ(keyring.run.exitCode, 0) << keyring.run.output.toStdString();
}

TEST(SecretServiceCredentialStore, FailsWhenItIsLocked)
{
    if (inChild("locked")) {
        pw::SecretServiceCredentialStore store;
        const QString account = pw::newUUIDString();
        ASSERT_TRUE(store.storeSecret(kService, account, QStringLiteral("kept")).ok());
        if (!lockDefaultKeyring())
            GTEST_SKIP() << "the keyring could not be locked here (no dbus-send, or the service refused to lock); "
                            "what a locked keyring gives was not checked";
        pw::CredentialStore::Lookup locked = store.lookupSecret(kService, account);
        EXPECT_EQ(locked.status, Status::Unavailable) << "a locked keyring is a failure, never an empty answer";
        EXPECT_TRUE(locked.secret.isEmpty());
        EXPECT_EQ(store.storeSecret(kService, pw::newUUIDString(), QStringLiteral("x")).status, Status::Unavailable);
        return;
    }
    const KeyringRun keyring = runInKeyringChild("locked");
    if (!keyring.skipped.isEmpty())
        GTEST_SKIP() << keyring.skipped.toStdString();
    EXPECT_EQ(keyring.run.exitCode, 0) << keyring.run.output.toStdString();
}

TEST(SecretServiceCredentialStore, WithoutASecretServiceEveryOperationFails)
{
    if (inChild("nobus")) {
        pw::SecretServiceCredentialStore store;
        EXPECT_EQ(store.storeSecret(kService, "ACCOUNT", "x").status, Status::Unavailable);
        EXPECT_EQ(store.lookupSecret(kService, "ACCOUNT").status, Status::Unavailable);
        EXPECT_EQ(store.removeSecret(kService, "ACCOUNT").status, Status::Unavailable);
        EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("HOME") + "/.local/share/keyrings"))
            << "nothing falls back to a file";
        return;
    }
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "runs only in its own child";
    pw::test::TempDir home;
    ChildRun run = runChild("nobus", currentTestName(), false, home);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QDir data(home.path());
    const QStringList left = data.entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}
