/*
 * Turns a parsed XML document into a feed, choosing the layout by the name of the root element:
 * RSS, RSS 1.0 (RDF) or Atom. The elements are handed to GXRSSChannel and GXRSSItem, and the
 * results are linked to the feed here. No root element or an unknown root name gives nullptr.
 */
#include "gxrss/GXRSSFeed.h"

#include "gxrss/GXRSSChannel.h"
#include "gxrss/GXRSSItem.h"
#include "gxrss/GXRSSParsing.h"
#include "platform/XmlDocument.h"

GXRSSFeed::Ptr GXRSSFeed::parseXML(const QByteArray& bytes)
{
    auto document = pw::XmlDocument::parse(bytes, pw::XmlDocument::Mode::Tidy);
    // The document is only lent to the overload and is destroyed on return, along with its
    // elements.
    return parseXML(document.get());
}

GXRSSFeed::Ptr GXRSSFeed::parseXML(const pw::XmlDocument* document)
{
    const pw::XmlElement* root = document ? document->rootElement() : nullptr;
    if (!root)
        return nullptr;
    const QString& rootName = root->name();

    if (gxrss::named(rootName, u"rss")) {
        auto feed = GXRSSFeed::feed();
        QList<GXRSSChannel::Ptr> entries;
        // Only the first channel counts; later ones are not read at all.
        for (const auto& child : root->children()) {
            const pw::XmlElement* e = child->element();
            if (!e || !gxrss::named(e->name(), u"channel"))
                continue;
            if (auto channel = GXRSSChannel::parseXMLElement(*e)) {
                channel->setRssFeed(feed);
                entries.append(std::move(channel));
                break;
            }
        }
        // An RSS root without a channel still gives a feed, with an empty list, so callers cannot
        // take a non-null feed to have a channel.
        feed->setEntries(std::move(entries));
        return feed;
    }

    if (gxrss::named(rootName, u"rdf:RDF")) {
        // RSS 1.0: items are the channel's siblings, before or after it.
        auto feed = GXRSSFeed::feed();
        GXRSSChannel::Ptr channel;
        QList<GXRSSItem::Ptr> items;
        for (const auto& child : root->children()) {
            const pw::XmlElement* e = child->element();
            if (!e)
                continue;
            if (gxrss::named(e->name(), u"channel")) {
                channel = GXRSSChannel::parseXMLElement(*e);
                if (channel) {
                    channel->setRssFeed(feed);
                    // A further channel replaces the one before, so the feed ends up with the
                    // last.
                    feed->setEntries({channel});
                }
            } else if (gxrss::named(e->name(), u"item")) {
                if (auto item = GXRSSItem::parseXMLElement(*e))
                    items.append(std::move(item));
            }
        }
        // Waits until the loop is over because items may still follow the channel. Without a
        // channel the collected items are dropped.
        if (channel)
            channel->setEntries(std::move(items));
        return feed;
    }

    if (gxrss::named(rootName, u"feed")) {
        // In Atom the root plays both parts: the same element is read as the channel and wrapped
        // in a feed.
        auto channel = GXRSSChannel::parseXMLElement(*root);
        if (!channel)
            return nullptr;
        auto feed = GXRSSFeed::feed();
        channel->setRssFeed(feed);
        feed->setEntries({channel});
        return feed;
    }

    return nullptr;
}
