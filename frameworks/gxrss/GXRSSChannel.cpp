#include "gxrss/GXRSSChannel.h"

#include "gxrss/GXRSSFeed.h"
#include "gxrss/GXRSSImage.h"
#include "gxrss/GXRSSItem.h"
#include "gxrss/GXRSSParsing.h"
#include "platform/XmlDocument.h"

std::shared_ptr<GXRSSFeed> GXRSSChannel::rssFeed() const
{
    return m_rssFeed.get().lock();
}

void GXRSSChannel::setRssFeed(const std::shared_ptr<GXRSSFeed>& feed)
{
    m_rssFeed.set(feed);
}

GXRSSChannel::Ptr GXRSSChannel::parseXMLElement(const pw::XmlElement& element)
{
    if (element.name() != u"channel" && element.name() != u"feed")
        return nullptr;
    auto channel = GXRSSChannel::channel();
    QList<GXRSSItem::Ptr> items;

    for (const auto& node : element.children()) {
        const pw::XmlElement* child = node->element();
        if (!child)
            continue;
        const QString& name = child->name();
        if (name == u"item" || name == u"entry") {
            if (auto item = GXRSSItem::parseXMLElement(*child)) {
                item->setRssChannel(channel);
                items.append(std::move(item));
            }
        } else if (name == u"link") {
            // Whatever its "rel", an Atom link's href names the channel; the last one wins.
            const QString* href = child->attribute(u"href");
            channel->setLink(gxrss::urlFromString(href ? *href : child->stringValue()));
        } else if (name == u"image") {
            channel->setImage(GXRSSImage::parseXMLElement(*child));
        } else if (name == u"title") {
            channel->setTitle(child->stringValue());
        } else if (name == u"description") {
            channel->setDescription(child->stringValue());
        } else if (name == u"language") {
            channel->setLanguage(child->stringValue());
        } else if (name == u"copyright") {
            channel->setCopyright(child->stringValue());
        } else if (name == u"ttl") {
            channel->setTtl(child->stringValue());
        } else if (name == u"rating") {
            channel->setRating(child->stringValue());
        } else if (name == u"pubDate") {
            channel->setPubDate(child->stringValue());
        } else if (name == u"lastBuildDate") {
            channel->setLastBuildDate(child->stringValue());
        } else if (name == u"generator") {
            channel->setGenerator(child->stringValue());
        } else if (name == u"managingEditor") {
            channel->setManagingEditor(child->stringValue());
        } else if (name == u"webMaster") {
            channel->setWebMaster(child->stringValue());
        }
    }
    channel->setEntries(std::move(items));
    return channel;
}
