#pragma once
// GXRSSItem: one item of an RSS channel or one entry of an Atom feed. Made by
// parseXMLElement() and owned by its channel's `entries` (or whoever else holds the
// shared pointer); it owns its media contents. `rssChannel` does not own: it reads
// as nullptr once the channel is gone, so keep the channel if you need it.
// Every property is atomic, so a finished item may be read from any thread.

#include "gxrss/GXRSSProperty.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace pw {
class XmlElement;
}
class GXRSSChannel;
class GXRSSCategory;
class GXRSSEnclosure;
class GXRSSSource;
class GXRSSMediaContent;

class GXRSSItem : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSItem>;
    static Ptr item() { return std::make_shared<GXRSSItem>(); }

    // An element named "item" or "entry"; any other name gives nullptr.
    static Ptr parseXMLElement(const pw::XmlElement& element);

    std::shared_ptr<GXRSSChannel> rssChannel() const;
    void setRssChannel(const std::shared_ptr<GXRSSChannel>& channel);

    GXRSS_PROPERTY(QString, title, setTitle)
    GXRSS_PROPERTY(QUrl, link, setLink)
    // The raw text of "description" or "content", markup included.
    GXRSS_PROPERTY(QString, description, setDescription)
    GXRSS_PROPERTY(QString, author, setAuthor)
    GXRSS_PROPERTY(QList<std::shared_ptr<GXRSSCategory>>, categories, setCategories)
    GXRSS_PROPERTY(QUrl, comments, setComments)
    GXRSS_PROPERTY(std::shared_ptr<GXRSSEnclosure>, enclosure, setEnclosure)
    // "guid" or "id"; else the link's absolute string; null when neither exists.
    GXRSS_PROPERTY(QString, guid, setGuid)
    // The date exactly as written ("pubDate", "published" or "dc:date").
    GXRSS_PROPERTY(QString, pubDate, setPubDate)
    GXRSS_PROPERTY(std::shared_ptr<GXRSSSource>, source, setSource)
    GXRSS_PROPERTY(QList<std::shared_ptr<GXRSSMediaContent>>, mediaContents, setMediaContents)

private:
    std::weak_ptr<GXRSSChannel> m_rssChannel;
};
