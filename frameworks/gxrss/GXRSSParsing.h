#pragma once
// Conversions shared by the feed parsers (internal to the framework): names are
// compared exactly as written, texts are kept unchanged.

#include <QString>
#include <QUrl>

#include <cstdint>

namespace gxrss {

// The parse of a string into a URL; an empty URL when the string is not a valid one.
inline QUrl urlFromString(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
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
