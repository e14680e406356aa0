#pragma once
// GXRegexp: finds the first (leftmost, longest) match of a POSIX extended regular
// expression and its groups. The pattern is compiled anew for every match, so a
// matcher holds nothing but its pattern.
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

    explicit GXRegexp(QString expression);
    static GXRegexp regexpWithExpression(const QString& expression);

    const QString& expression() const { return m_expression; }

    // Matching works on the UTF-8 bytes of pattern and subject. Nothing when the
    // pattern does not match, or when it does not compile or matching fails (both
    // logged).
    std::optional<GXRegexpMatch> match(const QString& subject) const;

private:
    QString m_expression;
};
