#include "gxaddon/GXLog.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Captures the lines of the log for one test and restores standard error after it.
class CapturedLog {
public:
    CapturedLog()
    {
        GXLog::setSink([this](const QString& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~CapturedLog() { GXLog::setSink(nullptr); }
    std::vector<QString> lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<QString> m_lines;
};

// The message part of a log line ("<file>:<line> <function>: <message>").
QString messageOf(const QString& line)
{
    const qsizetype at = line.indexOf(QStringLiteral(": "));
    return at < 0 ? QString() : line.mid(at + 2);
}

} // namespace

TEST(GXLog, LineNamesFileWithoutFolderFunctionAndLine)
{
    CapturedLog log;
    const int line = __LINE__ + 1;
    GXLOG("Can not fetch content, retry.\n");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], QStringLiteral("LogTests.cpp:%1 TestBody: Can not fetch content, retry.").arg(line));
}

TEST(GXLog, OutsideTextIsPrintedLiterallyNeverAsFormat)
{
    CapturedLog log;
    const QString outside = QStringLiteral("title %@ %n %s %d %% %1 %2");
    GXLOG("got: %@", outside);
    GXLOG("raw: %s", "a%nb%@c");
    GXLOG("%@ and %@", std::string("%p%p"), QByteArray("%x"));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(messageOf(lines[0]), QStringLiteral("got: title %@ %n %s %d %% %1 %2"));
    EXPECT_EQ(messageOf(lines[1]), QStringLiteral("raw: a%nb%@c"));
    EXPECT_EQ(messageOf(lines[2]), QStringLiteral("%p%p and %x"));
}

TEST(GXLog, FormatsConversionsLikePrintf)
{
    struct Case {
        const char* name;
        QString result;
        QString expected;
    };
    const double pi = 3.14159;
    const Case cases[] = {
        {"decimal", GXLog::format("%d/%i/%u", {gxlog::argument(-5), gxlog::argument(7), gxlog::argument(8u)}), "-5/7/8"},
        {"long", GXLog::format("%ld %lu %lld %zu", {gxlog::argument(-5L), gxlog::argument(6UL), gxlog::argument(7LL), gxlog::argument(size_t(9))}), "-5 6 7 9"},
        {"hex", GXLog::format("%x %X %#x %08x", {gxlog::argument(255), gxlog::argument(255), gxlog::argument(255), gxlog::argument(0xbeef)}), "ff FF 0xff 0000beef"},
        {"negative hex keeps type width", GXLog::format("%x", {gxlog::argument(int32_t(-1))}), "ffffffff"},
        {"real", GXLog::format("%f %.2f %g", {gxlog::argument(1.5), gxlog::argument(pi), gxlog::argument(0.25)}), "1.500000 3.14 0.25"},
        {"width", GXLog::format("[%5d][%-5d][%05d][%-4s]", {gxlog::argument(42), gxlog::argument(42), gxlog::argument(-42), gxlog::argument("ab")}), "[   42][42   ][-0042][ab  ]"},
        {"string precision", GXLog::format("%.3s", {gxlog::argument("abcdef")}), "abc"},
        {"char", GXLog::format("%c", {gxlog::argument(int('A'))}), "A"},
        {"percent", GXLog::format("100%% done", QStringList{}), "100% done"},
        {"unknown conversion literal", GXLog::format("a %y %n b", {gxlog::argument(1)}), "a %y %n b"},
        {"missing argument literal", GXLog::format("%d and %@", {gxlog::argument(1)}), "1 and %@"},
        {"extra arguments ignored", GXLog::format("only", {gxlog::argument(1)}), "only"},
        {"trailing percent", GXLog::format("50%", QStringList{}), "50%"},
        {"number through %@", GXLog::format("%@ %@", {gxlog::argument(12), gxlog::argument(true)}), "12 YES"},
        {"text through %d", GXLog::format("%d", {gxlog::argument("x")}), "x"},
        {"utf8 format", GXLog::format("café %@", {gxlog::argument("été")}), "café été"},
        {"string list", GXLog::format("%@", QStringList{"a", "b"}), "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(GXLog, ArgumentsOfEveryKindHaveAReadableForm)
{
    EXPECT_EQ(gxlog::argument(std::runtime_error("Socket Error")).readable(), "Socket Error");
    EXPECT_EQ(gxlog::argument(QStringList{"a", "b"}).readable(), "(a, b)");
    EXPECT_EQ(gxlog::argument(QByteArray("\x01\xff", 2)).readable(), "<01ff>");
    EXPECT_EQ(gxlog::argument(static_cast<const char*>(nullptr)).readable(), "(null)");
    enum class Mode { A = 3 };
    EXPECT_EQ(gxlog::argument(Mode::A).readable(), "3");
    EXPECT_TRUE(gxlog::argument(reinterpret_cast<const void*>(0x10)).readable().startsWith("0x10"));
}

TEST(GXLog, UrlPasswordIsNotLogged)
{
    const QString text = gxlog::argument(QUrl("http://user:secret@127.0.0.1/feed")).readable();
    EXPECT_FALSE(text.contains("secret")) << text.toStdString();
    EXPECT_TRUE(text.contains("127.0.0.1/feed"));
}

TEST(GXLog, ConcurrentCallsKeepLinesWhole)
{
    CapturedLog log;
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                GXLOG("thread %d line %d %@", t, i, QStringLiteral("payload-%1").arg(t));
        });
    }
    for (auto& th : threads)
        th.join();
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    const QRegularExpression shape(QStringLiteral("^thread (\\d) line (\\d+) payload-(\\d)$"));
    std::set<QString> seen;
    for (const QString& line : lines) {
        const auto m = shape.match(messageOf(line));
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(1), m.captured(3));
        seen.insert(messageOf(line));
    }
    EXPECT_EQ(seen.size(), lines.size());
}

TEST(GXLog, StandardErrorGetsWholeLinesFromManyThreads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stderr.txt");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int fd = open(path.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDERR_FILENO);
    close(fd);

    constexpr int kThreads = 6;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                GXLOG("worker %d says %@", t, QString(40, QChar('a' + t)));
        });
    }
    for (auto& th : threads)
        th.join();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    int count = 0;
    const QRegularExpression shape(QStringLiteral("^LogTests\\.cpp:\\d+ operator\\(\\): worker (\\d) says ([a-z])\\2{39}$"));
    for (const QByteArray& l : lines) {
        if (l.isEmpty())
            continue;
        ++count;
        const auto m = shape.match(QString::fromUtf8(l));
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        EXPECT_EQ(m.captured(2).at(0).unicode() - 'a', m.captured(1).toInt());
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST(GXLog, SinkThatLogsDoesNotDeadlock)
{
    std::vector<QString> got;
    GXLog::setSink([&got](const QString& line) {
        got.push_back(line);
        if (got.size() == 1)
            GXLOG("from inside the sink"); // goes to standard error instead
    });
    GXLOG("outer");
    GXLog::setSink(nullptr);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].endsWith("outer"));
}

// A format made at run time (outside text) does not compile as a log format.
static_assert(std::is_constructible_v<gxlog::Format, const char (&)[4]>);
static_assert(!std::is_constructible_v<gxlog::Format, const char*>);
static_assert(!std::is_constructible_v<gxlog::Format, QString>);
