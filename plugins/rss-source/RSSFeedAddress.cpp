#include "RSSFeedAddress.h"

#include "platform/HttpClient.h"

namespace {

// "scheme:" at the start, by the grammar of URLs. A colon followed by a digit
// is a port ("example.com:8080/rss"), not the end of a scheme.
bool hasScheme(const QString& text)
{
    if (text.isEmpty() || !text[0].isLetter() || text[0].unicode() > 0x7F)
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return !(i + 1 < text.size() && text[i + 1].isDigit());
        const bool schemeCharacter = c.unicode() <= 0x7F && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        if (!schemeCharacter)
            return false;
    }
    return false;
}

} // namespace

QString RSSFeedAddress::normalized(const QString& typed)
{
    // Only the space character: a tab or line feed around the address stays
    // and makes it fail, as it would in the field.
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && typed[start] == u' ')
        ++start;
    while (end > start && typed[end - 1] == u' ')
        --end;
    QString text = typed.mid(start, end - start);

    if (text.startsWith(QLatin1String("feed://"), Qt::CaseInsensitive))
        text.replace(0, 7, QStringLiteral("http://"));
    if (!hasScheme(text))
        text.prepend(QStringLiteral("http://"));
    return text;
}

QUrl RSSFeedAddress::feedURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !pw::isHttpUrl(url) || url.host().isEmpty())
        return QUrl();
    return url;
}
