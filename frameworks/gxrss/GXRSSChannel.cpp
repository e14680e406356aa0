/*
 * Builds a channel from an RSS "channel" or Atom "feed" element in one pass over its direct
 * children. Child elements are matched by name and their text stored as it stands, apart from
 * links, images and items, which are converted; unmatched names are ignored. A repeated element
 * overwrites the earlier value, while items add up in document order.
 */
#include "gxrss/GXRSSChannel.h"

#include "gxrss/GXRSSFeed.h"
#include "gxrss/GXRSSImage.h"
#include "gxrss/GXRSSItem.h"
#include "gxrss/GXRSSParsing.h"
#include "platform/XmlDocument.h"

std::shared_ptr<GXRSSFeed> GXRSSChannel::rssFeed() const
{
    return read(m_rssFeed).lock();
}

void GXRSSChannel::setRssFeed(const std::shared_ptr<GXRSSFeed>& feed)
{
    // The feed holds its channels by shared pointer, so a shared pointer back would form a cycle
    // and neither would ever be freed.
    write(m_rssFeed, std::weak_ptr<GXRSSFeed>(feed));
}

GXRSSChannel::Ptr GXRSSChannel::parseXMLElement(const pw::XmlElement& element)
{
    if (!gxrss::named(element.name(), u"channel") && !gxrss::named(element.name(), u"feed"))
        return nullptr;
    auto channel = GXRSSChannel::channel();
    QList<GXRSSItem::Ptr> items;

    for (const auto& node : element.children()) {
        const pw::XmlElement* child = node->element();
        if (!child)
            continue;
        const QString& name = child->name();
        if (gxrss::named(name, u"item") || gxrss::named(name, u"entry")) {
            if (auto item = GXRSSItem::parseXMLElement(*child)) {
                // The back reference is set before the move, which leaves `item` empty.
                item->setRssChannel(channel);
                items.append(std::move(item));
            }
        } else if (gxrss::named(name, u"link")) {
            // Whatever its "rel", an Atom link's href names the channel; the last one wins.
            const QString* href = child->attribute(u"href");
            // Atom puts the address in the "href" attribute and RSS in the element's text, so the
            // text is used only when the attribute is absent.
            channel->setLink(gxrss::urlFromString(href ? *href : child->stringValue()));
        } else if (gxrss::named(name, u"image")) {
            channel->setImage(GXRSSImage::parseXMLElement(*child));
        } else if (gxrss::named(name, u"title")) {
            channel->setTitle(child->stringValue());
        } else if (gxrss::named(name, u"description")) {
            channel->setDescription(child->stringValue());
        } else if (gxrss::named(name, u"language")) {
            channel->setLanguage(child->stringValue());
        } else if (gxrss::named(name, u"copyright")) {
            channel->setCopyright(child->stringValue());
        } else if (gxrss::named(name, u"ttl")) {
            channel->setTtl(child->stringValue());
        } else if (gxrss::named(name, u"rating")) {
            channel->setRating(child->stringValue());
        } else if (gxrss::named(name, u"pubDate")) {
            channel->setPubDate(child->stringValue());
        } else if (gxrss::named(name, u"lastBuildDate")) {
            channel->setLastBuildDate(child->stringValue());
        } else if (gxrss::named(name, u"generator")) {
            channel->setGenerator(child->stringValue());
        } else if (gxrss::named(name, u"managingEditor")) {
            channel->setManagingEditor(child->stringValue());
        } else if (gxrss::named(name, u"webMaster")) {
            channel->setWebMaster(child->stringValue());
        }
    }
    // The list is stored once, after the loop, so a channel without items gets an empty list.
    channel->setEntries(std::move(items));
    return channel;
}
