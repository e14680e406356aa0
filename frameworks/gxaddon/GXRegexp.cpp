#include "gxaddon/GXRegexp.h"

#include "gxaddon/GXLog.h"

#include <QByteArray>

#include <regex.h>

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

} // namespace

GXRegexp::GXRegexp(QString expression) : m_expression(std::move(expression)) {}

GXRegexp GXRegexp::regexpWithExpression(const QString& expression) { return GXRegexp(expression); }

std::optional<GXRegexpMatch> GXRegexp::match(const QString& subject) const
{
    const QByteArray pattern = m_expression.toUtf8();
    const QByteArray text = subject.toUtf8();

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
