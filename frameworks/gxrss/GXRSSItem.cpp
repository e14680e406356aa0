/*
 * Builds a GXRSSItem from an RSS "item" or Atom "entry" in one pass over its direct children,
 * gathering values in locals and moving them into the new item at the end. Media elements go to
 * GXRSSMediaContent, whose results keep document order. The parser leaves rssChannel, categories,
 * enclosure and source unset. The link back to the channel is weak, so channel and item do not
 * keep each other alive.
 */
#include "gxrss/GXRSSItem.h"

#include "gxrss/GXRSSCategory.h"
#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSEnclosure.h"
#include "gxrss/GXRSSMediaContent.h"
#include "gxrss/GXRSSParsing.h"
#include "gxrss/GXRSSSource.h"
#include "platform/XmlDocument.h"

std::shared_ptr<GXRSSChannel> GXRSSItem::rssChannel() const
{
    // The weak pointer is copied under the object's lock and promoted afterwards, outside it; a
    // link never set also gives nullptr.
    return read(m_rssChannel).lock();
}

void GXRSSItem::setRssChannel(const std::shared_ptr<GXRSSChannel>& channel)
{
    // The explicit weak_ptr is needed because write() deduces one type from both arguments.
    write(m_rssChannel, std::weak_ptr<GXRSSChannel>(channel));
}

GXRSSItem::Ptr GXRSSItem::parseXMLElement(const pw::XmlElement& element)
{
    if (!gxrss::named(element.name(), u"item") && !gxrss::named(element.name(), u"entry"))
        return nullptr;
    auto item = GXRSSItem::item();
    // Fields are gathered first and set once: the later element still wins.
    QString title, description, author, guid, pubDate;
    QUrl link, comments;
    QList<GXRSSMediaContent::Ptr> media;

    for (const auto& node : element.children()) {
        const pw::XmlElement* child = node->element();
        if (!child)
            continue;
        const QString& name = child->name();
        if (gxrss::named(name, u"title")) {
            title = child->stringValue();
        } else if (gxrss::named(name, u"link")) {
            // Atom puts the address in "href", RSS in the element's text.
            if (const QString* href = child->attribute(u"href")) {
                // Atom: a link without "rel" is the alternate link; others are enclosures, replies...
                const QString* rel = child->attribute(u"rel");
                if (!rel || gxrss::named(*rel, u"alternate"))
                    link = gxrss::urlFromString(*href);
            } else {
                link = gxrss::urlFromString(child->stringValue());
            }
        } else if (gxrss::named(name, u"description") || gxrss::named(name, u"content")) {
            description = child->stringValue();
        } else if (gxrss::named(name, u"author")) {
            author = child->stringValue();
        } else if (gxrss::named(name, u"comments")) {
            comments = gxrss::urlFromString(child->stringValue());
        } else if (gxrss::named(name, u"id") || gxrss::named(name, u"guid")) {
            guid = child->stringValue();
        } else if (gxrss::named(name, u"pubDate") || gxrss::named(name, u"published")
                   || gxrss::named(name, u"dc:date")) {
            pubDate = child->stringValue();
        } else if (gxrss::named(name, u"media:content")) {
            if (auto content = GXRSSMediaContent::parseXMLElement(*child))
                media.append(std::move(content));
        }
    }
    // This waits until the loop ends because the link may come after or before the guid. Only a
    // null guid is replaced, and the encoded form turns "é" into "%C3%A9".
    if (guid.isNull() && !link.isEmpty())
        guid = link.toString(QUrl::FullyEncoded);

    item->setTitle(std::move(title));
    item->setLink(std::move(link));
    item->setDescription(std::move(description));
    item->setAuthor(std::move(author));
    item->setComments(std::move(comments));
    item->setGuid(std::move(guid));
    item->setPubDate(std::move(pubDate));
    item->setMediaContents(std::move(media));
    return item;
}
