/*
 * Defines the dictionary that describes one picture of a feed item, and reads it back. A channel
 * record and an item record are made first, then parameter() nests them beside the picture's
 * position and its optional addresses. Feed objects are reduced to text and numbers, so a
 * parameter does not depend on them afterwards. Entries without a value are mostly left out, and
 * the readers answer a missing entry with a null string, an empty URL or 0.
 */
#include "RSSContentParameter.h"

#include "gxrss/GXRSSImage.h"

namespace {

void setText(pw::Dictionary& record, const char* key, const QString& text)
{
    // Leaving out null text lets itemText return a null string for it, which retrieveContent
    // relies on when it tests the guid.
    if (!text.isNull())
        record[QString::fromLatin1(key)] = text;
}

QUrl urlForKey(const pw::Value& value, const char* key)
{
    const std::optional<QString> text = value.stringForKey(QString::fromLatin1(key));
    return text ? QUrl(*text) : QUrl();
}

} // namespace

pw::Value RSSContentParameter::channelRecord(const GXRSSChannel& channel, const QString& feedLoad)
{
    pw::Dictionary record;
    record[QStringLiteral("feed")] = feedLoad;
    setText(record, "title", channel.title());
    // The logo needs both an image and a non-empty address; otherwise the key is absent and
    // channelLogo gives an empty URL.
    if (const std::shared_ptr<GXRSSImage> image = channel.image(); image && !image->url().isEmpty())
        record[QStringLiteral("logo")] = image->url().toString(QUrl::FullyEncoded);
    return record;
}

pw::Value RSSContentParameter::itemRecord(const GXRSSItem& item, const QString& feedLoad)
{
    pw::Dictionary record;
    record[QStringLiteral("feed")] = feedLoad;
    setText(record, "title", item.title());
    setText(record, "description", item.description());
    if (!item.link().isEmpty())
        record[QStringLiteral("link")] = item.link().toString(QUrl::FullyEncoded);
    setText(record, "guid", item.guid());
    setText(record, "pubDate", item.pubDate());
    return record;
}

pw::Value RSSContentParameter::parameter(const pw::Value& channel, const pw::Value& item, int index, int total,
                                         int serial, const QUrl& url, const QUrl& referer)
{
    pw::Dictionary p;
    p[QString::fromLatin1(kChannel)] = channel;
    p[QString::fromLatin1(kItem)] = item;
    // An absent key, not an empty text, marks a parameter without a picture.
    if (!url.isEmpty())
        p[QString::fromLatin1(kURL)] = url.toString(QUrl::FullyEncoded);
    if (!referer.isEmpty())
        p[QString::fromLatin1(kReferer)] = referer.toString(QUrl::FullyEncoded);
    // Index counts from 1 but serial from 0: the first picture of the third of ten items has 3, 10
    // and 0.
    p[QString::fromLatin1(kIndex)] = index;
    p[QString::fromLatin1(kTotal)] = total;
    p[QString::fromLatin1(kSerial)] = serial;
    return p;
}

bool RSSContentParameter::isParameter(const pw::Value& parameter)
{
    // Only the two nested records are required; addresses and numbers may be missing, as their
    // readers have defaults.
    return parameter.dictionaryForKey(QString::fromLatin1(kItem)) &&
           parameter.dictionaryForKey(QString::fromLatin1(kChannel));
}

QUrl RSSContentParameter::url(const pw::Value& parameter)
{
    return urlForKey(parameter, kURL);
}

QUrl RSSContentParameter::referer(const pw::Value& parameter)
{
    return urlForKey(parameter, kReferer);
}

int RSSContentParameter::serial(const pw::Value& parameter)
{
    return int(parameter.integerForKey(QString::fromLatin1(kSerial)).value_or(0));
}

int RSSContentParameter::index(const pw::Value& parameter)
{
    // A result of 0 means the entry is missing, since real positions start at 1.
    return int(parameter.integerForKey(QString::fromLatin1(kIndex)).value_or(0));
}

int RSSContentParameter::total(const pw::Value& parameter)
{
    return int(parameter.integerForKey(QString::fromLatin1(kTotal)).value_or(0));
}

QString RSSContentParameter::itemText(const pw::Value& parameter, const char* key)
{
    // The key must be one that itemRecord writes, spelled the same, such as "pubDate"; any other
    // gives a null string.
    return parameter[kItem].stringForKey(QString::fromLatin1(key)).value_or(QString());
}

QString RSSContentParameter::channelTitle(const pw::Value& parameter)
{
    return parameter[kChannel].stringForKey(QStringLiteral("title")).value_or(QString());
}

QUrl RSSContentParameter::channelLogo(const pw::Value& parameter)
{
    return urlForKey(parameter[kChannel], "logo");
}
