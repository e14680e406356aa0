#pragma once
// GXRegexp: finds the first (leftmost, longest) match of a POSIX extended regular
// expression and its groups. The pattern is compiled anew for every match, so a
// matcher holds nothing but its pattern. Patterns are the program's own, never
// outside text: the system's matcher runs out of memory or time on some (stacked
// repeats, large repeat counts, back-references in repeats or beside repeated
// groups), so a pattern past the limits below, or with a back-reference and a
// repeated group, is refused with a log line before it reaches the matcher.
//
// Threading: immutable; match() may run on any number of threads at once.

#include <QString>
#include <QStringList>

#include <optional>

// The result of a match: the whole match first, then group 1, group 2 and so on,
// at most nine groups. A group that took no part in the match is a null QString
// (isNull()), so that every group keeps its position.
struct GXRegexpMatch {
    QStringList matches;
};

class GXRegexp {
public:
    static constexpr int kMaxGroups = 9;
    // The limits of a pattern: its UTF-8 length, the nesting of its groups, the
    // repeats applied on top of one another (directly or through groups), and the
    // product of the counts of nested {m,n} repeats.
    static constexpr int kMaxPatternLength = 1000;
    static constexpr int kMaxGroupNesting = 10;
    static constexpr int kMaxRepeatNesting = 4;
    static constexpr int kMaxRepeatCount = 1000;

    explicit GXRegexp(QString expression);
    static GXRegexp regexpWithExpression(const QString& expression);

    const QString& expression() const { return m_expression; }

    // Matching works on the UTF-8 bytes of pattern and subject. Nothing when the
    // pattern does not match, or when it is past the limits, does not compile or
    // matching fails (all three logged).
    std::optional<GXRegexpMatch> match(const QString& subject) const;

private:
    QString m_expression;
};
