#pragma once
// Conversions shared by the feed parsers (internal to the framework): names are
// compared exactly as written, texts are kept unchanged.

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace gxrss {

// Exact, case-sensitive name comparison against a literal (length first, no strlen).
template <size_t N>
inline bool named(const QString& name, const char16_t (&literal)[N])
{
    return name.size() == qsizetype(N - 1) && QStringView(name) == QStringView(literal, qsizetype(N - 1));
}

// Whether every character may stand in a URL as it is (RFC 3986) and every '%'
// starts an escape. For such strings the tolerant parse gives exactly the strict
// result, only faster.
inline bool isPlainUrlText(const QString& text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* end = p + text.size();
    auto isHex = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    for (; p < end; ++p) {
        const char16_t c = *p;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            continue;
        switch (c) {
        case u'-': case u'.': case u'_': case u'~': case u':': case u'/': case u'?': case u'#':
        case u'[': case u']': case u'@': case u'!': case u'$': case u'&': case u'\'': case u'(':
        case u')': case u'*': case u'+': case u',': case u';': case u'=':
            continue;
        case u'%':
            if (end - p < 3 || !isHex(p[1]) || !isHex(p[2]))
                return false;
            p += 2;
            continue;
        default:
            return false;
        }
    }
    return true;
}

// The parse of a string into a URL; an empty URL when the string is not a valid one.
inline QUrl urlFromString(const QString& text)
{
    QUrl url(text, isPlainUrlText(text) ? QUrl::TolerantMode : QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

// The leading decimal integer of a string (leading blanks and a sign allowed),
// 0 when there is none; values beyond 32 bits are clamped.
inline int32_t integerFromString(const QString& text)
{
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    while (p < end && p->isSpace())
        ++p;
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+')) {
        negative = *p == u'-';
        ++p;
    }
    int64_t value = 0;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (p->unicode() - u'0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1; // keep going past the digits without overflowing
    }
    if (negative)
        return value > int64_t(INT32_MAX) ? INT32_MIN : int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

} // namespace gxrss
