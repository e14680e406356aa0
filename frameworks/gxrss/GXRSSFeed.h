#pragma once
// GXRSSFeed: the object tree of one RSS 2.0, RSS 1.0 (RDF) or Atom document with
// Media RSS. parseXML() returns a new feed that the caller owns; the feed owns its
// channels, which own their items. Parsing keeps no state, so several threads may
// parse at once; a finished tree may be read from any thread (properties are atomic).

#include "gxrss/GXRSSProperty.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace pw {
class XmlDocument;
}
class GXRSSChannel;

class GXRSSFeed : public GXRSSObject {
public:
    using Ptr = std::shared_ptr<GXRSSFeed>;
    static Ptr feed() { return std::make_shared<GXRSSFeed>(); }

    // A document whose root element is "rss", "rdf:RDF" or "feed"; anything else,
    // or no document, gives nullptr.
    static Ptr parseXML(const pw::XmlDocument* document);
    // The same after a tidy parse of the bytes; bytes that are not XML give nullptr.
    static Ptr parseXML(const QByteArray& bytes);

    // Never filled by the parser.
    GXRSS_PROPERTY(QString, version, setVersion)
    GXRSS_PROPERTY(QList<std::shared_ptr<GXRSSChannel>>, entries, setEntries)
};
