#pragma once
// The links of one feed or entry of the photo service: the address of its own
// feed (the link of the data protocol's feed relation) and of its web page
// (the "alternate" link). Candidates that are no links, or whose address is
// no web address, are passed over.
//
// A value over a copy of the list; any thread.

#include "platform/Value.h"

#include <QUrl>

class PicasaLinkFinder {
public:
    static constexpr const char* kFeedRelation = "http://schemas.google.com/g/2005#feed";

    explicit PicasaLinkFinder(pw::Array candidateLinks) : candidateLinks(std::move(candidateLinks)) {}
    static PicasaLinkFinder finderWithLinks(const pw::Array& links) { return PicasaLinkFinder(links); }

    // None when there is no such link.
    QUrl feedLink() const { return linkWithRelation(QString::fromLatin1(kFeedRelation)); }
    QUrl htmlLink() const { return linkWithRelation(QStringLiteral("alternate")); }
    // The first link's address text as written (album IDs keep it as it stands).
    QString feedLinkText() const;

private:
    QUrl linkWithRelation(const QString& relation) const;
    const pw::Value* firstLink(const QString& relation) const;

    pw::Array candidateLinks;
};
