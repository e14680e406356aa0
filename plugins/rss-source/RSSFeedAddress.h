#pragma once
// The feed address a user types, made ready to load: blanks around it go, a
// "feed://" address becomes "http://", and an address without any scheme
// gets "http://" in front. Only http and https addresses (the scheme in any
// case) make a feed URL; anything else is refused, never prefixed.
//
// Stateless; any thread.

#include <QString>
#include <QUrl>

class RSSFeedAddress {
public:
    // The text the address field shows after Next.
    static QString normalized(const QString& typed);
    // The URL of a text as it stands; an empty URL when it is no valid http
    // or https address with a host.
    static QUrl feedURL(const QString& text);
};
