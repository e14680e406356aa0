#include "gxaddon/GXLog.h"
#include "gxaddon/GXRegexp.h"

#include "GXTestPrinters.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    QString pattern;
    QString subject;
    std::optional<QStringList> expected;
};

// Collects log lines for the duration of one test.
class CapturedLog {
public:
    CapturedLog()
    {
        GXLog::setSink([this](const QString& l) { lines.push_back(l); });
    }
    ~CapturedLog() { GXLog::setSink(nullptr); }
    std::vector<QString> lines;
};

// Switches the character type of the C library for one test.
class ScopedCTypeLocale {
public:
    explicit ScopedCTypeLocale(const char* name) : m_saved(std::setlocale(LC_CTYPE, nullptr))
    {
        m_active = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCTypeLocale() { std::setlocale(LC_CTYPE, m_saved.c_str()); }
    bool active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};

} // namespace

TEST(GXRegexp, MatchGivesWholeMatchThenGroups)
{
    const Case cases[] = {
        {"two groups", "([a-z]+)-([0-9]+)", "id: abc-42 end", QStringList{"abc-42", "abc", "42"}},
        {"no groups", "b+", "abbbc", QStringList{"bbb"}},
        {"leftmost longest", "a|ab|abc", "xabcd", QStringList{"abc"}},
        {"non-ASCII subject", "<b>(.*)</b>", "café <b>x</b>", QStringList{"<b>x</b>", "x"}},
        {"non-ASCII group", "([^ ]+) <", "café <b>", QStringList{"café <", "café"}},
        {"empty group", "a()b", "ab", QStringList{"ab", ""}},
        {"no match", "[0-9]+", "abc", std::nullopt},
        {"empty subject", "x", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto m = GXRegexp::regexpWithExpression(c.pattern).match(c.subject);
        ASSERT_EQ(m.has_value(), c.expected.has_value()) << c.name;
        if (m) {
            EXPECT_EQ(m->matches, *c.expected) << c.name;
        }
    }
}

TEST(GXRegexp, EmptyGroupIsEmptyNotAbsent)
{
    const auto m = GXRegexp("a()b").match("ab");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->matches.size(), 2);
    EXPECT_FALSE(m->matches[1].isNull());
}

TEST(GXRegexp, GroupThatTookNoPartIsNullAndKeepsPositions)
{
    const auto m = GXRegexp("(a)|(b)(c)?").match("xb");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->matches.size(), 4);
    EXPECT_EQ(m->matches[0], "b");
    EXPECT_TRUE(m->matches[1].isNull());
    EXPECT_EQ(m->matches[2], "b");
    EXPECT_TRUE(m->matches[3].isNull());
}

TEST(GXRegexp, AtMostNineGroupsAreReturned)
{
    const auto m = GXRegexp("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)").match("abcdefghijk");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->matches.size(), 10);
    EXPECT_EQ(m->matches[0], "abcdefghijk");
    EXPECT_EQ(m->matches[9], "i");
}

TEST(GXRegexp, BadPatternGivesNothingAndIsLogged)
{
    CapturedLog log;
    EXPECT_FALSE(GXRegexp("([a-z").match("abc"));
    EXPECT_FALSE(GXRegexp("a{2,1}").match("aa"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(log.lines[0].contains("error: regcomp: ")) << log.lines[0].toStdString();
}

TEST(GXRegexp, OffsetsInsideAMultiByteCharacterDoNotBreakTheMatch)
{
    // In the C locale the library matches single bytes, so "." can take half of "é".
    ScopedCTypeLocale c("C");
    ASSERT_TRUE(c.active());
    const auto m = GXRegexp("caf(.)").match("café au lait");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->matches.size(), 2);
    EXPECT_TRUE(m->matches[0].startsWith("caf"));
    EXPECT_EQ(m->matches[1], QString(QChar(0xFFFD)));

    // "é+" repeats only the last byte of "é" here.
    const auto whole = GXRegexp("é+").match("xééy");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->matches[0], "é");
}

TEST(GXRegexp, UTF8LocaleMatchesWholeCharacters)
{
    ScopedCTypeLocale utf8("C.UTF-8");
    if (!utf8.active())
        GTEST_SKIP() << "no C.UTF-8 locale";
    const auto m = GXRegexp("caf(.)").match("café au lait");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->matches[1], "é");
}

TEST(GXRegexp, SubjectWithNulCharacterEndsThere)
{
    const QString subject = QString("ab") + QChar(0) + QString("cd");
    EXPECT_FALSE(GXRegexp("cd").match(subject));
    const auto m = GXRegexp("b.*").match(subject);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->matches[0], "b");
}

TEST(GXRegexp, PatternsPastTheLimitsAreRefusedWithALogLine)
{
    // Each of these keeps the system's matcher busy for seconds or eats gigabytes.
    const std::pair<const char*, QString> refused[] = {
        {"too long", QString(GXRegexp::kMaxPatternLength + 1, QLatin1Char('a'))},
        {"stacked repeats", QStringLiteral("a") + QString(15, QLatin1Char('+'))},
        {"repeats nested through groups", QStringLiteral("(((((a+)+)+)+)+)+")},
        {"groups nested too deep", QString(12, QLatin1Char('(')) + QStringLiteral("a") + QString(12, QLatin1Char(')'))},
        {"a back-reference in a repeat", QStringLiteral("((a)\\2*)*\\1")},
        {"a repeated group holding a back-reference", QStringLiteral("(a)(b\\1)+")},
        {"a back-reference beside repeated groups", QStringLiteral("(a|(a)(|a)+|b)?(a|(a)(|a)+|b)?\\1")},
        {"a huge repeat count", QStringLiteral("x{1,32767}")},
        {"a huge repeat count without its minimum", QStringLiteral("x{,31031}")},
        {"repeat counts that multiply", QStringLiteral("(a{1,100}){1,100}")},
    };
    for (const auto& [name, pattern] : refused) {
        CapturedLog log;
        EXPECT_FALSE(GXRegexp(pattern).match(QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"))) << name;
        ASSERT_EQ(log.lines.size(), 1u) << name;
        EXPECT_TRUE(log.lines[0].contains(QLatin1String("pattern refused"))) << name;
    }
    // What the program's own callers use, and its neighbours within the limits.
    const std::pair<QString, QString> accepted[] = {
        {QStringLiteral("<[iI][mM][gG] [^<>]*src=\"([^ ]+)\""), QStringLiteral("<img width=1 src=\"a.jpg\">")},
        {QStringLiteral("<[iI][mM][gG] [^<>]*src=([^ ]+)"), QStringLiteral("<IMG src=b.jpg >")},
        {QStringLiteral("[]()|*+?{}]+x"), QStringLiteral("(|)x")},
        {QStringLiteral("[[:alpha:]]+-[0-9]{2,3}"), QStringLiteral("abc-123")},
        {QStringLiteral("((a+)b)+"), QStringLiteral("aab")},
        {QStringLiteral("(a)\\1"), QStringLiteral("aa")},
        {QStringLiteral("a{1,100}b{1,9}"), QStringLiteral("ab")},
        {QStringLiteral("xa{,3}b"), QStringLiteral("xaab")},
    };
    for (const auto& [pattern, subject] : accepted)
        EXPECT_TRUE(GXRegexp(pattern).match(subject)) << pattern.toStdString();
}
