/*
 * Gives a test a running web server with RSS feeds and a channel that points at one of them. A
 * test makes a FeedServer, publishes a fixture with serveFeed() and hands the returned address to
 * rssChannel(). Pictures are drawn on request from the size in the path, so a feed can name many
 * sizes without a file for each.
 */
#pragma once
// Feeds and pictures for the rss-source tests: a loopback web server with the
// feed fixtures of this folder (their "@BASE@" replaced by the server's
// address), pictures of any size under "/pics/<width>x<height>.<ext>" and a
// 176×62 logo under "/logo.png"; and channels of such feeds.

#include "PTSettingsArchive.h"
#include "SourceTestSupport.h"

#include "pictrove/GXChannelInfo.h"
#include "support/LoopbackWebServer.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRegularExpression>

#ifndef PW_RSS_FEEDS_DIR
#error "PW_RSS_FEEDS_DIR must name the folder of the feed fixtures"
#endif

namespace rsstest {

inline QByteArray encodedPicture(QSize size, const QByteArray& format, QColor colour = QColor(40, 120, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

inline QByteArray fixture(const QString& name)
{
    // A fixture that cannot be opened reads as empty, so a mistyped name shows up as an empty feed
    // and not as an error here.
    QFile file(QStringLiteral(PW_RSS_FEEDS_DIR) + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FeedServer : public pw::test::LoopbackWebServer {
public:
    FeedServer()
    {
        started = start();
        route("GET", "/pics/*", [](const Request& r) {
            // `/pics/640x480.png` gives a PNG of 640 by 480; `/pics/640x480.gif` misses the
            // pattern and gets the 404.
            static const QRegularExpression name(QStringLiteral("^/pics/(\\d+)x(\\d+)\\.(jpg|png)$"));
            const QRegularExpressionMatch m = name.match(r.path);
            if (!m.hasMatch())
                return Response::text("no such picture", "text/plain", 404);
            const bool png = m.captured(3) == QLatin1String("png");
            return Response::text(encodedPicture(QSize(m.captured(1).toInt(), m.captured(2).toInt()), png ? "png" : "jpeg"),
                                  png ? "image/png" : "image/jpeg");
        });
        serve("/logo.png", encodedPicture(QSize(176, 62), "png", QColor(200, 60, 40)), "image/png");
    }

    // The fixture with this server's address in it.
    QByteArray feedText(const QString& fixtureName) const
    {
        // The address has no slash at its end, so a path after the mark must bring its own.
        return fixture(fixtureName).replace("@BASE@", urlText(QString()).toUtf8());
    }
    QUrl serveFeed(const QString& path, const QString& fixtureName)
    {
        // The port is written into the text now, so the server must have started before this call.
        serve(path, feedText(fixtureName), "application/rss+xml");
        return url(path);
    }

    bool started = false;
};

inline GXChannelInfo::Ptr rssChannel(const QUrl& feed, int mode = 0,
                                     const QString& uuid = QStringLiteral("55500000-0000-0000-0000-000000000001"))
{
    // The default uuid is the same at each call; a test with two channels must pass its own to
    // tell them apart.
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setUuid(uuid);
    info->setTitle(QStringLiteral("Feed"));
    pw::Dictionary settings{{"mode", mode}};
    PTSettingsArchive::setURL(settings, QStringLiteral("url"), feed);
    info->setUserInfo(PTSettingsArchive::archive(settings));
    info->setUrl(feed);
    return info;
}

inline QString rssBundlePath()
{
    return sourcetest::bundlePath(QStringLiteral("rss-source"));
}

} // namespace rsstest
