// The credential store against a real secret service: each test starts a
// private session bus with a throw-away keyring and runs its checks in a child
// process of this executable inside it, so the user's own keyring is never
// touched and libsecret's process-wide connection starts fresh.

#include "platform/SecretServiceCredentialStore.h"
#include "platform/UUID.h"

#include "support/KeyringChild.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

using Status = pw::CredentialStore::Status;
using pw::test::inKeyringChild;
using pw::test::KeyringRun;
using pw::test::runInKeyringChild;

// One service name for all the tests; in the keyring tests the accounts are new UUIDs, so entries
// do not collide.
const QString kService = QStringLiteral("2501F1D7-11A4-4BB5-86BE-6627263450B0");

// Locks the default keyring through the service itself; false when that
// cannot be done here.
bool lockDefaultKeyring()
{
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (dbusSend.isEmpty())
        return false;
    // Waits for dbus-send to end. A negative result, given when the program cannot start or
    // crashes, differs from 0 and so counts as a failure, like an error exit.
    return QProcess::execute(dbusSend, {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                        "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                                        "array:objpath:/org/freedesktop/secrets/aliases/default"}) == 0;
}

} // namespace

TEST(SecretServiceCredentialStore, KeepsSecretsInARealKeyring)
{
    // The body runs in two processes. In the parent this is false and control goes on to start the
    // child below; in the child it is true, and the return at the end of the block keeps the child
    // from starting a child of its own.
    if (inKeyringChild("keyring")) {
        pw::SecretServiceCredentialStore store;
        const QString account = pw::newUUIDString();
        EXPECT_EQ(store.lookupSecret(kService, account).status, Status::NotFound);
        // Letters outside ASCII show that the text survives the way into the keyring and back.
        pw::CredentialStore::Result stored = store.storeSecret(kService, account, QStringLiteral("pässwörd 1"));
        ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
        EXPECT_EQ(store.lookupSecret(kService, account).secret, QStringLiteral("pässwörd 1"));
        ASSERT_TRUE(store.storeSecret(kService, account, QStringLiteral("second")).ok());
        EXPECT_EQ(store.lookupSecret(kService, account).secret, QStringLiteral("second")) << "replaced, not added";
        // The account exists, but under another service: a lookup has to match both.
        EXPECT_EQ(store.lookupSecret(QStringLiteral("other-service"), account).status, Status::NotFound);

        // A second account under the same service shows that a removal takes away just the one
        // entry asked for.
        const QString other = pw::newUUIDString();
        ASSERT_TRUE(store.storeSecret(kService, other, QStringLiteral("kept")).ok());
        EXPECT_TRUE(store.removeSecret(kService, account).ok());
        EXPECT_EQ(store.lookupSecret(kService, account).status, Status::NotFound);
        // Removing what is already gone counts as success, so callers need not look it up first.
        EXPECT_TRUE(store.removeSecret(kService, account).ok());
        EXPECT_EQ(store.lookupSecret(kService, other).secret, QStringLiteral("kept"));
        return;
    }
    const KeyringRun keyring = runInKeyringChild("keyring");
    // A non-empty text is the reason why the child could not be used here; the test is then
    // skipped and not failed.
    if (!keyring.skipped.isEmpty())
        GTEST_SKIP() << keyring.skipped.toStdString();
    // Failed checks in the child reach the parent only through the exit code, so the child's
    // output is printed with it.
    EXPECT_EQ(keyring.run.exitCode, 0) << keyring.run.output.toStdString();
}

TEST(SecretServiceCredentialStore, FailsWhenItIsLocked)
{
    if (inKeyringChild("locked")) {
        pw::SecretServiceCredentialStore store;
        const QString account = pw::newUUIDString();
        // The entry is stored before locking, so it does exist: NotFound would be a wrong answer
        // below, and Unavailable the right one.
        ASSERT_TRUE(store.storeSecret(kService, account, QStringLiteral("kept")).ok());
        if (!lockDefaultKeyring())
            GTEST_SKIP() << "the keyring could not be locked here (no dbus-send, or the service refused to lock); "
                            "what a locked keyring gives was not checked";
        pw::CredentialStore::Lookup locked = store.lookupSecret(kService, account);
        EXPECT_EQ(locked.status, Status::Unavailable) << "a locked keyring is a failure, never an empty answer";
        EXPECT_TRUE(locked.secret.isEmpty());
        // Uses a new account, so a locked keyring refuses additions too and not just access to
        // entries it already holds.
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
    if (inKeyringChild("nobus")) {
        pw::SecretServiceCredentialStore store;
        EXPECT_EQ(store.storeSecret(kService, "ACCOUNT", "x").status, Status::Unavailable);
        EXPECT_EQ(store.lookupSecret(kService, "ACCOUNT").status, Status::Unavailable);
        EXPECT_EQ(store.removeSecret(kService, "ACCOUNT").status, Status::Unavailable);
        EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("HOME") + "/.local/share/keyrings"))
            << "nothing falls back to a file";
        return;
    }
    // Reached in a child that was started for another mode. Without this skip that child would go
    // on to start one itself.
    if (pw::test::isKeyringChild())
        GTEST_SKIP() << "runs only in its own child";
    // Declared here in the parent so that the folder is still there to be searched after the child
    // has ended.
    pw::test::TempDir home;
    pw::test::ChildRun run = pw::test::runChild("nobus", pw::test::currentTestName(), false, home);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QDir data(home.path());
    // Lists the plain files directly in the home folder; sub-folders and dot files are not part of
    // this check.
    const QStringList left = data.entryList(QDir::Files | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}
