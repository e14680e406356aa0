#pragma once
// Tests against the real secret service: the test runs itself again in a
// child process of its executable, on a private session bus with a throw-away
// keyring (dbus-run-session and gnome-keyring-daemon), so that the user's own
// keyring is never touched and libsecret's process-wide connection starts
// fresh. The child knows its role from the environment:
//
//     if (pw::test::inKeyringChild("role")) { ...checks...; return; }
//     const pw::test::KeyringRun keyring = pw::test::runInKeyringChild("role");
//     if (!keyring.skipped.isEmpty()) GTEST_SKIP() << keyring.skipped.toStdString();
//     EXPECT_EQ(keyring.run.exitCode, 0) << keyring.run.output.toStdString();
//
// Threading: the test's thread; the child is waited for (at most 60 s).

#include "support/TestSupport.h"

#include <QString>

namespace pw::test {

// Whether this process is the child running `role`, or a child at all.
bool inKeyringChild(const char* role);
bool isKeyringChild();

struct ChildRun {
    int exitCode = -1;
    QString output;
};

// Runs one test of this executable again in the given role, its home in
// `home`; with a keyring, under dbus-run-session with gnome-keyring started
// and unlocked (exit code 77 when it could not be); without, on a session bus
// that does not exist.
ChildRun runChild(const char* role, const QString& testName, bool withKeyring, TempDir& home);

struct KeyringRun {
    QString skipped; // why the checks did not run; empty when they did
    ChildRun run;
};

// Runs the calling test again in a child with a fresh, unlocked keyring on a
// private session bus; a skip in the child is a skip of the test.
KeyringRun runInKeyringChild(const char* role);

// "Suite.Test" of the test running now.
QString currentTestName();

} // namespace pw::test
