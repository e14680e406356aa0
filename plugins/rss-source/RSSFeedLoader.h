#pragma once
// Loads a feed: one GET of the address through the toolkit's fetcher, the
// answer read with our XML tree in tidy mode (imperfect XML is repaired) and
// parsed into feed objects. Only http and https addresses are fetched; the
// XML reader itself never touches the network.
//
// Stateless; any thread (the calling thread blocks for the fetch).

#include "gxrss/GXRSSFeed.h"
#include "platform/Clock.h"

#include <QUrl>

#include <memory>

class RSSFeedLoader {
public:
    // The feed load's own bound: the host's time-out does not reach it.
    static constexpr double kFeedTimeOut = 60.0;

    // The feed, or nullptr when the address is no web address, nothing (or an
    // error answer) arrives within `timeOut`, or the answer is no RSS or Atom
    // document. Waits on `clock`.
    static GXRSSFeed::Ptr loadFeed(const QUrl& url, double timeOut = kFeedTimeOut,
                                   std::shared_ptr<pw::Clock> clock = pw::Clock::system());
};
