#pragma once
// GXRSSChannel: an RSS channel or an Atom feed element, with its items. Made by
// parseXMLElement() and owned by its feed's `entries` (or whoever else holds the
// shared pointer); it owns its items and its image. `rssFeed` does not own: it
// reads as nullptr once the feed is gone. Every property is atomic, so a finished
// channel may be read from any thread; parsing touches no shared state.

#include "gxrss/GXRSSProperty.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace pw {
class XmlElement;
}
class GXRSSFeed;
class GXRSSCategory;
class GXRSSImage;
class GXRSSItem;

class GXRSSChannel : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSChannel>;
    static Ptr channel() { return std::make_shared<GXRSSChannel>(); }

    // An element named "channel" or "feed"; any other name gives nullptr.
    static Ptr parseXMLElement(const pw::XmlElement& element);

    std::shared_ptr<GXRSSFeed> rssFeed() const;
    void setRssFeed(const std::shared_ptr<GXRSSFeed>& feed);

    GXRSS_PROPERTY(QString, title, setTitle)
    GXRSS_PROPERTY(QUrl, link, setLink)
    GXRSS_PROPERTY(QString, description, setDescription)
    GXRSS_PROPERTY(QString, language, setLanguage)
    GXRSS_PROPERTY(QString, copyright, setCopyright)
    GXRSS_PROPERTY(std::shared_ptr<GXRSSCategory>, category, setCategory)
    GXRSS_PROPERTY(QString, ttl, setTtl)
    GXRSS_PROPERTY(std::shared_ptr<GXRSSImage>, image, setImage)
    GXRSS_PROPERTY(QString, rating, setRating)
    GXRSS_PROPERTY(QString, textInput, setTextInput)
    GXRSS_PROPERTY(QString, skipHours, setSkipHours)
    GXRSS_PROPERTY(QString, skipDays, setSkipDays)
    GXRSS_PROPERTY(QString, pubDate, setPubDate)
    GXRSS_PROPERTY(QString, lastBuildDate, setLastBuildDate)
    GXRSS_PROPERTY(QUrl, docs, setDocs)
    GXRSS_PROPERTY(QString, generator, setGenerator)
    GXRSS_PROPERTY(QString, managingEditor, setManagingEditor)
    GXRSS_PROPERTY(QString, webMaster, setWebMaster)
    GXRSS_PROPERTY(QList<std::shared_ptr<GXRSSItem>>, entries, setEntries)

private:
    std::weak_ptr<GXRSSFeed> m_rssFeed;
};
