#pragma once
// The content parameters of rss-source: one dictionary per picture of a feed
// item (or one without picture for an item that has none), which the host
// keeps, compares by value and hands back to retrieveContent().
//
//   "rssChannel"  the feed channel: {"feed", "title", "logo"}
//   "rssItem"     the feed item: {"feed", "title", "description", "link", "guid", "pubDate"}
//   "url"         the picture's address (http or https only); absent without picture
//   "referer"     the feed's address, for pictures found in the item's HTML only
//   "index", "total", "serial"   integers: the item's place in the channel
//                 (from 1), the channel's item count, the picture's place in the item (from 0)
//
// The feed objects travel as their values; "feed" names the feed load they
// come from, so parameters of one load equal themselves while those of a new
// load never equal older ones, even for the same picture. The item's record
// is shared by all parameters of the item.
//
// Stateless; any thread.

#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSItem.h"
#include "platform/Value.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

class RSSContentParameter {
public:
    static constexpr const char* kChannel = "rssChannel";
    static constexpr const char* kItem = "rssItem";
    static constexpr const char* kURL = "url";
    static constexpr const char* kReferer = "referer";
    static constexpr const char* kIndex = "index";
    static constexpr const char* kTotal = "total";
    static constexpr const char* kSerial = "serial";

    // The records of a channel and of an item of one feed load.
    static pw::Value channelRecord(const GXRSSChannel& channel, const QString& feedLoad);
    static pw::Value itemRecord(const GXRSSItem& item, const QString& feedLoad);

    // One parameter; an empty `url` or `referer` is left out.
    static pw::Value parameter(const pw::Value& channel, const pw::Value& item, int index, int total, int serial,
                               const QUrl& url, const QUrl& referer);

    // Reading a parameter handed back (wrong types count as absent).
    static bool isParameter(const pw::Value& parameter);
    static QUrl url(const pw::Value& parameter);
    static QUrl referer(const pw::Value& parameter);
    static int serial(const pw::Value& parameter);
    static int index(const pw::Value& parameter);
    static int total(const pw::Value& parameter);
    static QString itemText(const pw::Value& parameter, const char* key); // "title", "description", ...
    static QString channelTitle(const pw::Value& parameter);
    static QUrl channelLogo(const pw::Value& parameter);
};
