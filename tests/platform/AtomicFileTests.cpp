// Stored files are replaced whole or not at all; unreadable ones are set aside.
#include "platform/AtomicFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using pw::test::readFile;
using pw::test::TempDir;
using pw::test::writeFile;

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneWhole)
{
    TempDir dir;
    const QString path = dir.file("config.plist");
    QString error;
    ASSERT_TRUE(pw::writeFileAtomically(path, "first version", &error)) << error.toStdString();
    EXPECT_EQ(readFile(path), "first version");
    // The new text is shorter than the old, 6 bytes against 13, so a write over the old bytes
    // would leave a tail that the next check would catch.
    ASSERT_TRUE(pw::writeFileAtomically(path, "second", &error));
    EXPECT_EQ(readFile(path), "second");
    // Empty data still gives a file, of 0 bytes, and does not remove the old one. The error
    // argument may be left out.
    ASSERT_TRUE(pw::writeFileAtomically(path, QByteArray()));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.plist"});
}

TEST(AtomicFile, FailedWriteIsReportedAndLeavesTheOldFile)
{
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("not-a-folder"), "x"));
    ASSERT_TRUE(QDir().mkpath(dir.file("a-folder")));
    const QString cases[] = {
        dir.file("missing/channels.data"),      // folder does not exist
        dir.file("not-a-folder/channels.data"), // "folder" is a file
        dir.file("a-folder"),                   // target is a folder
        QString(),                              // no name
    };
    for (const QString& path : cases) {
        // A fresh string for each case, so a message from an earlier failure cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(pw::writeFileAtomically(path, "data", &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(pw::writeFileAtomically(path, "data")); // without a reason wanted
    }
    // The plain file that stood where a folder was wanted keeps its content after the failed
    // attempts.
    EXPECT_EQ(readFile(dir.file("not-a-folder")), "x");
}

TEST(AtomicFile, WriteIntoAReadOnlyFolderFailsAndKeepsTheOldContent)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write into read-only folders";
    TempDir dir;
    const QString folder = dir.file("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/playlist.data";
    // The old file has to be written before the folder is locked, as nothing can be created there
    // afterwards.
    ASSERT_TRUE(pw::writeFileAtomically(path, "old"));
    // Without write permission on the folder no entry can be added or renamed in it, though the
    // file inside stays readable.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    QString error;
    EXPECT_FALSE(pw::writeFileAtomically(path, "new", &error));
    EXPECT_FALSE(error.isEmpty());
    // Permission is given back so that the folder's entries can be removed again. Only EXPECT
    // checks stand between the two changes, so a failure there cannot skip this line; an ASSERT
    // would.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile(path), "old");
}

TEST(AtomicFile, MoveAsideKeepsTheOldFileUnderANewName)
{
    TempDir dir;
    const QString path = dir.file("channels.data");
    // A missing file is no failure to report: the empty result says that nothing was moved.
    EXPECT_TRUE(pw::moveAside(path).isEmpty()); // nothing to move
    ASSERT_TRUE(writeFile(path, "garbage one"));
    const QString first = pw::moveAside(path);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.startsWith(path + ".unreadable-")) << first.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(readFile(first), "garbage one");
    // A second one in the same second gets a name of its own.
    ASSERT_TRUE(writeFile(path, "garbage two"));
    // Both files were set aside from the same path, so the second name must differ, or the first
    // content would be lost.
    const QString second = pw::moveAside(path);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), "garbage one");
    EXPECT_EQ(readFile(second), "garbage two");
}
