#include "gxaddon/GXRegexp.h"

#include "gxaddon/GXLog.h"

#include <QByteArray>

#include <regex.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QString errorText(int code, const regex_t* re)
{
    char buffer[128];
    regerror(code, re, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Frees the compiled expression on every path out of match().
struct CompiledExpression {
    regex_t re;
    bool compiled = false;
    ~CompiledExpression()
    {
        if (compiled)
            regfree(&re);
    }
};

// What one piece of a pattern (an atom, or a group with what is inside it)
// asks of the matcher.
struct Weight {
    int repeats = 0;       // repeats applied on top of one another
    int64_t count = 1;     // product of the counts of nested {m,n} repeats
    bool backReference = false;
    bool group = false; // a whole group, not yet repeated

    void merge(const Weight& other)
    {
        repeats = std::max(repeats, other.repeats);
        count = std::max(count, other.count);
        backReference = backReference || other.backReference;
    }
};

// The largest count of an interval "{m}", "{m,}", "{m,n}" or "{,n}" at `at` (just past
// the '{'), and where it ends; nothing when it is no interval (a plain '{').
std::optional<std::pair<int64_t, qsizetype>> interval(const QByteArray& p, qsizetype at)
{
    int64_t numbers[2] = {-1, -1};
    int which = 0;
    qsizetype i = at;
    for (; i < p.size() && p[i] != '}'; ++i) {
        const char c = p[i];
        if (c == ',' && which == 0) {
            which = 1;
        } else if (c >= '0' && c <= '9') {
            int64_t& n = numbers[which];
            n = std::min<int64_t>((n < 0 ? 0 : n) * 10 + (c - '0'), 1 << 20);
        } else {
            return std::nullopt;
        }
    }
    // "{,n}" is "{0,n}" to the matcher.
    if (i >= p.size() || (numbers[0] < 0 && which == 0))
        return std::nullopt;
    return std::make_pair(std::max<int64_t>({numbers[0], numbers[1], 1}), i + 1);
}

// Why a pattern is past the limits, or an empty string when it is within them.
QString pastTheLimits(const QByteArray& p)
{
    if (p.size() > GXRegexp::kMaxPatternLength)
        return QStringLiteral("longer than %1 bytes").arg(GXRegexp::kMaxPatternLength);
    struct Group {
        Weight inside;              // everything in the group so far
        std::optional<Weight> last; // the piece a repeat would apply to
    };
    std::vector<Group> groups(1);
    // The matcher tries every way through repeated groups for a back-reference.
    bool backReference = false;
    bool repeatedGroup = false;
    for (qsizetype i = 0; i < p.size(); ++i) {
        Group& group = groups.back();
        const char c = p[i];
        Weight repeated;
        int64_t count = 0;
        if (c == '(') {
            if (int(groups.size()) > GXRegexp::kMaxGroupNesting)
                return QStringLiteral("groups nest deeper than %1").arg(GXRegexp::kMaxGroupNesting);
            groups.emplace_back();
            continue;
        }
        if (c == ')' && groups.size() > 1) {
            Weight whole = group.inside;
            whole.group = true;
            groups.pop_back();
            groups.back().inside.merge(whole);
            groups.back().last = whole;
            continue;
        }
        if (c == '|') {
            group.last.reset();
            continue;
        }
        if (c == '*' || c == '+' || c == '?') {
            count = 1;
        } else if (c == '{') {
            if (const auto found = interval(p, i + 1)) {
                count = found->first;
                i = found->second - 1;
            }
        }
        if (count > 0) {
            if (!group.last)
                continue; // a repeat of nothing; the matcher says what it makes of it
            repeated = *group.last;
            if (repeated.backReference)
                return QStringLiteral("a back-reference is repeated");
            repeatedGroup = repeatedGroup || repeated.group;
            repeated.group = false;
            repeated.repeats += 1;
            repeated.count *= count;
            if (repeated.repeats > GXRegexp::kMaxRepeatNesting)
                return QStringLiteral("repeats nest deeper than %1").arg(GXRegexp::kMaxRepeatNesting);
            if (repeated.count > GXRegexp::kMaxRepeatCount)
                return QStringLiteral("repeat counts multiply past %1").arg(GXRegexp::kMaxRepeatCount);
            group.last = repeated;
            group.inside.merge(repeated);
            continue;
        }
        Weight atom;
        if (c == '[') {
            // A bracket expression: "]" right after "[" or "[^" is a member, and
            // so is anything in "[:...:]", "[=...=]" or "[. ... .]".
            qsizetype j = i + 1;
            if (j < p.size() && p[j] == '^')
                ++j;
            if (j < p.size() && p[j] == ']')
                ++j;
            while (j < p.size() && p[j] != ']') {
                if (p[j] == '[' && j + 1 < p.size() && (p[j + 1] == ':' || p[j + 1] == '=' || p[j + 1] == '.')) {
                    const char close = p[j + 1];
                    const qsizetype end = p.indexOf(QByteArray(1, close) + ']', j + 2);
                    j = end < 0 ? p.size() : end + 2;
                    continue;
                }
                ++j;
            }
            i = j;
        } else if (c == '\\' && i + 1 < p.size()) {
            ++i;
            atom.backReference = p[i] >= '1' && p[i] <= '9';
            backReference = backReference || atom.backReference;
        }
        group.inside.merge(atom);
        group.last = atom;
    }
    if (backReference && repeatedGroup)
        return QStringLiteral("a back-reference with a repeated group");
    return {};
}

} // namespace

GXRegexp::GXRegexp(QString expression) : m_expression(std::move(expression)) {}

GXRegexp GXRegexp::regexpWithExpression(const QString& expression) { return GXRegexp(expression); }

std::optional<GXRegexpMatch> GXRegexp::match(const QString& subject) const
{
    const QByteArray pattern = m_expression.toUtf8();
    const QByteArray text = subject.toUtf8();

    if (const QString why = pastTheLimits(pattern); !why.isEmpty()) {
        GXLOG("error: pattern refused (%@): %@", why, m_expression.left(80));
        return std::nullopt;
    }

    CompiledExpression expr;
    const int compileResult = regcomp(&expr.re, pattern.constData(), REG_EXTENDED);
    if (compileResult != 0) {
        GXLOG("error: regcomp: %s\n", errorText(compileResult, &expr.re));
        return std::nullopt;
    }
    expr.compiled = true;

    regmatch_t found[kMaxGroups + 1];
    const int execResult = regexec(&expr.re, text.constData(), kMaxGroups + 1, found, 0);
    if (execResult == REG_NOMATCH)
        return std::nullopt;
    if (execResult != 0) {
        GXLOG("error: regexec: %s\n", errorText(execResult, &expr.re));
        return std::nullopt;
    }

    // A subject with a NUL character ends there for the library.
    const regoff_t length = regoff_t(qstrlen(text.constData()));
    const size_t groups = std::min<size_t>(expr.re.re_nsub, kMaxGroups);
    GXRegexpMatch result;
    for (size_t i = 0; i <= groups; ++i) {
        const regoff_t start = found[i].rm_so;
        const regoff_t end = found[i].rm_eo;
        if (start < 0 || end < start || end > length) {
            result.matches.append(QString()); // took no part in the match
            continue;
        }
        // An offset inside a multi-byte character (possible outside a UTF-8
        // locale) decodes the broken piece as U+FFFD rather than failing.
        QString piece = QString::fromUtf8(text.constData() + start, qsizetype(end - start));
        if (piece.isNull())
            piece = QStringLiteral("");
        result.matches.append(piece);
    }
    return result;
}
