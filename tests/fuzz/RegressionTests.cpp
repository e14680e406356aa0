// The minimal input of every fault the readers had, each with what must happen to
// it (regressions/cases.txt), and the seed corpora, which every reader must read.

#include "FuzzReaders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

struct Case {
    QString reader;
    QString file;
    QString expected;
    int line = 0;
};

// "reader | file | what must happen | why", one a line; '#' starts a comment.
std::vector<Case> cases()
{
    std::vector<Case> out;
    QFile table(QStringLiteral(PW_FUZZ_REGRESSIONS "/cases.txt"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    int line = 0;
    while (!table.atEnd()) {
        ++line;
        const QString text = QString::fromUtf8(table.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = text.split(QLatin1Char('|'));
        out.push_back({fields.value(0).trimmed(), fields.value(1).trimmed(), fields.value(2).trimmed(), line});
    }
    return out;
}

} // namespace

TEST(FuzzRegressions, EveryMinimalInputHasItsOutcome)
{
    pwfuzz::quietLog();
    const std::vector<Case> table = cases();
    ASSERT_FALSE(table.empty()) << "no regression table at " PW_FUZZ_REGRESSIONS;
    for (const Case& c : table) {
        SCOPED_TRACE(QStringLiteral("cases.txt:%1 %2").arg(c.line).arg(c.file).toStdString());
        const pwfuzz::Reader* reader = pwfuzz::reader(c.reader);
        ASSERT_TRUE(reader) << "no reader " << c.reader.toStdString();
        QFile file(QStringLiteral(PW_FUZZ_REGRESSIONS "/") + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString outcome = reader->read(file.readAll());
        // "read" alone asks only that it is read; anything else is the whole outcome.
        if (c.expected == QLatin1String("read"))
            EXPECT_TRUE(outcome.startsWith(QLatin1String("read"))) << outcome.left(300).toStdString();
        else
            EXPECT_EQ(outcome, c.expected);
    }
}

TEST(FuzzRegressions, EverySeedIsRead)
{
    pwfuzz::quietLog();
    for (const pwfuzz::Reader& reader : pwfuzz::readers()) {
        const auto seeds = reader.seeds();
        EXPECT_FALSE(seeds.empty()) << reader.name;
        for (const auto& [name, bytes] : seeds) {
            EXPECT_FALSE(bytes.isEmpty()) << reader.name << " " << name.toStdString();
            EXPECT_TRUE(reader.read(bytes).startsWith(QLatin1String("read"))) << reader.name << " " << name.toStdString();
        }
    }
}
