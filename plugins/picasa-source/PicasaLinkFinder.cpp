/*
 * Walks a list of link entries in order and settles on the first whose rel equals the wanted
 * relation exactly and whose href passes as a web address. Every public lookup goes through that
 * one scan.
 */
#include "PicasaLinkFinder.h"

#include "platform/HttpClient.h"

const pw::Value* PicasaLinkFinder::firstLink(const QString& relation) const
{
    for (const pw::Value& link : candidateLinks) {
        const QString* rel = link[QStringLiteral("rel")].string();
        const QString* href = link[QStringLiteral("href")].string();
        if (!link.dictionary() || !rel || !href || *rel != relation)
            continue;
        if (!pw::isHttpUrl(QUrl(*href, QUrl::StrictMode)))
            continue;
        // Points into candidateLinks, so it holds only while this finder lives.
        return &link;
    }
    return nullptr;
}

QUrl PicasaLinkFinder::linkWithRelation(const QString& relation) const
{
    const pw::Value* link = firstLink(relation);
    return link ? QUrl(*link->operator[](QStringLiteral("href")).string(), QUrl::StrictMode) : QUrl();
}

QString PicasaLinkFinder::feedLinkText() const
{
    const pw::Value* link = firstLink(QString::fromLatin1(kFeedRelation));
    return link ? *link->operator[](QStringLiteral("href")).string() : QString();
}
