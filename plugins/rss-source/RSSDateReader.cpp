/*
 * Turns a feed's date text into a QDateTime by trying two grammars in a fixed order. The trimmed
 * text goes to rfc822() first, and iso8601() sees it only when that gives no valid date. A failure
 * in either is a null QDateTime, so one isValid() check covers them. No state is kept beyond
 * constant tables and compiled patterns.
 */
#include "RSSDateReader.h"

#include <QRegularExpression>

#include <optional>

namespace {

// Longer texts are no date of a feed; they are not looked at.
constexpr qsizetype kMaxDateLength = 128;

// Compares just the first three letters, in either case, so "Jun" and "JUNE" both give 6.
std::optional<int> monthNumber(QStringView name)
{
    static const char16_t* const months[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                             u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    for (int i = 0; i < 12; ++i)
        if (name.left(3).compare(QStringView(months[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return std::nullopt;
}

// Minutes east of UTC for a zone of RFC 822; nothing for an unknown name.
std::optional<int> zoneOffset(const QString& zone)
{
    if (zone.isEmpty())
        return std::nullopt;
    if (zone[0] == u'+' || zone[0] == u'-') {
        // "-05:30" loses its colon, becomes 5 * 60 + 30 = 330 and returns -330.
        const QString digits = zone.mid(1).remove(u':');
        if (digits.size() != 4)
            return std::nullopt;
        const int minutes = digits.left(2).toInt() * 60 + digits.mid(2).toInt();
        return zone[0] == u'-' ? -minutes : minutes;
    }
    static const struct {
        const char* name;
        int hours;
    } names[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},    {"EST", -5}, {"EDT", -4},
                 {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const auto& n : names)
        if (zone.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.hours * 60;
    return std::nullopt;
}

QDateTime rfc822(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^(?:[A-Za-z]{3,9},?\\s+)?(\\d{1,2})\\s+([A-Za-z]{3,9})\\.?\\s+(\\d{2}|\\d{4})\\s+"
        "(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([+-]\\d{2}:?\\d{2}|[A-Za-z]{1,5}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const std::optional<int> month = monthNumber(m.capturedView(2));
    if (!month)
        return {};
    int year = m.capturedView(3).toInt();
    // Two-digit years split at 50: 49 becomes 2049, 50 becomes 1950.
    if (m.capturedView(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, *month, m.capturedView(1).toInt());
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(),
                     m.capturedView(6).isEmpty() ? 0 : m.capturedView(6).toInt());
    // Numbers that fit the pattern can still be impossible, such as 31 Feb or 25:00.
    if (!date.isValid() || !time.isValid())
        return {};
    if (!m.capturedView(7).isEmpty()) {
        // An unknown zone name fails the whole date rather than passing as local time. The offset
        // comes in minutes, while QDateTime takes seconds.
        const std::optional<int> offset = zoneOffset(m.captured(7));
        if (!offset)
            return {};
        return QDateTime(date, time, Qt::OffsetFromUTC, *offset * 60);
    }
    return QDateTime(date, time);
}

QDateTime iso8601(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return {};
    // A date alone, or a time without zone, is the reader's local time.
    static const QRegularExpression zoned(QStringLiteral("T.*(Z|[+-]\\d{2}(:?\\d{2})?)$"));
    // The T in the pattern matters: without it the "-10" of "2003-06-10" would pass for an offset.
    if (!zoned.match(text).hasMatch())
        date = QDateTime(date.date(), date.time());
    return date;
}

} // namespace

QDateTime RSSDateReader::dateFromString(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > kMaxDateLength)
        return {};
    QDateTime date = rfc822(trimmed);
    if (!date.isValid())
        date = iso8601(trimmed);
    return date.isValid() ? date : QDateTime();
}
