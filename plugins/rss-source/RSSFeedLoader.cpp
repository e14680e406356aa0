/*
 * Takes a feed address through a chain of checks, each of which logs its reason and returns
 * nullptr: web address, fetched bytes, 2xx status, readable XML, RSS or Atom content. Each step
 * relies on the earlier ones having passed.
 */
#include "RSSFeedLoader.h"

#include "gxaddon/GXDataFetcher.h"
#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"
#include "platform/XmlDocument.h"

GXRSSFeed::Ptr RSSFeedLoader::loadFeed(const QUrl& url, double timeOut, std::shared_ptr<pw::Clock> clock)
{
    if (!pw::isHttpUrl(url)) {
        GXLOG("%@ is no web address; no feed is loaded from it", url);
        return nullptr;
    }
    auto fetcher = GXDataFetcher::dataFetcher(clock ? std::move(clock) : pw::Clock::system());
    const std::optional<QByteArray> bytes = fetcher->fetchDataSynchronously(url, QUrl(), timeOut);
    if (!bytes) {
        GXLOG("The feed %@ could not be loaded: %@", url, fetcher->error());
        return nullptr;
    }
    // An error answer can carry a body too, so having bytes does not prove success.
    const long status = fetcher->statusCode();
    if (status < 200 || status > 299) {
        GXLOG("The feed %@ answered with status %ld", url, status);
        return nullptr;
    }
    QString error;
    const std::unique_ptr<pw::XmlDocument> document = pw::XmlDocument::parse(*bytes, pw::XmlDocument::Mode::Tidy, &error);
    if (!document) {
        GXLOG("The feed %@ is no XML document: %@", url, error);
        return nullptr;
    }
    // The document is destroyed on return, while the feed lives on.
    GXRSSFeed::Ptr feed = GXRSSFeed::parseXML(document.get());
    if (!feed)
        GXLOG("The document at %@ is no RSS or Atom feed", url);
    return feed;
}
