/*
 * The tests write files into a temporary directory and read them back through pw::readRegularFile,
 * which gives the whole content on success, or no value and an error message. One test reads a
 * file as large as its cap and an empty one; the other runs a table of paths, caps and cancel
 * flags that must all be refused.
 */
#include "platform/RegularFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

TEST(RegularFile, ReadsARegularFileWithinTheCap)
{
    pw::test::TempDir dir;
    const QByteArray bytes(3 * 1024 * 1024 + 7, 'x'); // more than one piece
    ASSERT_TRUE(pw::test::writeFile(dir.file("a.jpg"), bytes));
    QString error;
    const auto read = pw::readRegularFile(dir.file("a.jpg"), bytes.size(), {}, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(*read, bytes);

    ASSERT_TRUE(pw::test::writeFile(dir.file("empty.jpg"), QByteArray()));
    // An empty file is a success: a refused read would hold no value and compare unequal to the
    // empty array.
    EXPECT_EQ(pw::readRegularFile(dir.file("empty.jpg"), 10), QByteArray());
}

TEST(RegularFile, RefusesWhatIsNoRegularFileOrTooLargeOrCancelled)
{
    pw::test::TempDir dir;
    const QString fifo = dir.file("fifo");
    // Nothing opens the fifo for writing, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 101 bytes miss the cap of 100 by one, yet fit the cap of 1000 in the last case, where only
    // the cancel flag can cause the refusal.
    ASSERT_TRUE(pw::test::writeFile(dir.file("big"), QByteArray(101, 'b')));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.file("zero")));
    struct Case {
        const char* name;
        QString path;
        qint64 cap;
        bool cancel;
    };
    const Case cases[] = {
        {"a fifo", fifo, 100, false},
        {"a device", QStringLiteral("/dev/zero"), 100, false},
        {"a link to a device", dir.file("zero"), 100, false},
        {"a folder", dir.path(), 100, false},
        {"a missing file", dir.file("missing"), 100, false},
        {"no name", QString(), 100, false},
        {"one byte past the cap", dir.file("big"), 100, false},
        {"a cancelled read", dir.file("big"), 1000, true},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(pw::readRegularFile(c.path, c.cap, [&] { return c.cancel; }, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}
