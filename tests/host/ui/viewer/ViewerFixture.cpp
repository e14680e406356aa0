/*
 * Builds a small show of plain-coloured slides and puts the real engine and viewer on top of it. A
 * plug-in source lists two albums of three slides; each slide's name, such as "North/1", carries
 * its album and index on to its title, its address and its composed colour. SetUp() creates the
 * managers in turn and enters each in the shared services, then a test calls makeViewer() and
 * play(). Time moves only through settle(), which also runs pending events, and TearDown() stops
 * the engine before it takes the viewer and engine apart.
 */
#include "ViewerFixture.h"

#include "ui/common/GXImages.h"
#include "ui/viewer/GXPlayerOSD.h"

#include "channels/GXPlaylist.h"
#include "platform/Image.h"
#include "gxaddon/GXLog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QImage>

namespace {
const QStringList kAlbums = {QStringLiteral("North"), QStringLiteral("South")};
// Tests count on this number: the slides' serials read "1/3" and "2/3".
constexpr int kSlidesPerAlbum = 3;
} // namespace

std::vector<GXAlbum::Ptr> ColourSource::retrieveAlbums(GXChannelInfo::Ptr, double)
{
    std::vector<GXAlbum::Ptr> albums;
    for (const QString& id : kAlbums) {
        auto album = GXAlbum::album();
        album->setAlbumID(id);
        album->setTitle(id);
        albums.push_back(album);
    }
    return albums;
}

pw::Array ColourSource::retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr album, double)
{
    pw::Array list;
    for (int i = 0; i < kSlidesPerAlbum; ++i)
        list.push_back(QStringLiteral("%1/%2").arg(album->albumID()).arg(i));
    return list;
}

GXContent::Ptr ColourSource::retrieveContent(const pw::Value& parameter, double)
{
    auto content = GXContent::content();
    // A parameter that is not a string gives an empty name instead of a dereferenced null.
    const QString name = parameter.string() ? *parameter.string() : QString();
    content->setTitle(name);
    content->setUniqueID(name);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 60));
    content->setMainImage(pw::Image::fromImage(picture));
    // Only the address base is shared with setAddressBase(), so the lock is taken just for reading
    // it.
    std::lock_guard lock(m_lock);
    content->setUrl(QUrl(m_base + QLatin1Char('/') + name));
    return content;
}

QImage ColourSource::composedContent(GXContent::Ptr content, QSizeF size)
{
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // Takes the index after the slash: "North/2" gives 2 and so a red value of 40 + 60 x 2 = 160.
    // South varies blue in the same way, so all six slides differ in colour.
    const int n = content->title().section(QLatin1Char('/'), 1).toInt();
    image.fill(content->title().startsWith(QLatin1String("North")) ? QColor(40 + 60 * n, 120, 200) : QColor(200, 80, 40 + 60 * n));
    return image;
}

bool ColourSource::shouldUseCustomLayout(GXChannelInfo::Ptr)
{
    std::lock_guard lock(m_lock);
    return m_custom;
}

void ColourSource::setCustomLayout(bool custom)
{
    std::lock_guard lock(m_lock);
    m_custom = custom;
}

void ColourSource::setAddressBase(const QString& base)
{
    std::lock_guard lock(m_lock);
    m_base = base;
}

UrlCatcher::UrlCatcher()
{
    // Addresses with these schemes that are opened through QDesktopServices now reach the slot
    // named "open" instead of the desktop's own programs.
    for (const char* scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    // The handlers are registered for the whole process, so each one set by the constructor is
    // removed again.
    for (const char* scheme : {"http", "https", "file", "ftp"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void ViewerFixture::SetUp()
{
    GXLog::setSink([](const QString&) {});
    plugins = std::make_unique<GXPictroveManager>(QStringList{}, std::vector<std::shared_ptr<GXPictrove>>{source});
    // The services hold plain pointers while the fixture owns the objects. Each manager is entered
    // before the next is built from the same services, so the order must be kept.
    services.clock = clock;
    services.notificationCenter = &center;
    services.plugins = plugins.get();
    services.keepAwake = [] {};
    config = std::make_unique<GXConfigurationManager>(services, home.dataFolder(), seeds.path());
    services.configuration = config.get();
    channels = std::make_unique<GXChannelManager>(services, home.dataFolder());
    services.channels = channels.get();
    terminals = std::make_unique<GXTerminalManager>(clock);
    services.terminals = terminals.get();
    engine = std::make_unique<GXPlaybackManager>(services);
    services.playback = engine.get();
}

void ViewerFixture::TearDown()
{
    engine->stop();
    viewer.reset();
    engine.reset();
    terminals.reset();
    // Objects given to deleteLater() go only when this event is delivered. Doing it here keeps
    // them from lasting into the next test, and the log sink stays in place until they are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GXLog::setSink(nullptr);
}

GXConsolePlayer& ViewerFixture::makeViewer()
{
    viewer = std::make_unique<GXConsolePlayer>(services);
    // With no duration, slide changes need no animation time before a test can look at the result.
    viewer->setAnimationDuration(0); // the animated test turns it on
    return *viewer;
}

void ViewerFixture::play()
{
    for (const char* title : {"Lakes", "Hills"}) {
        auto info = GXChannelInfo::channelInfo();
        info->setTitle(QString::fromLatin1(title));
        info->setPictroveUUID(QString::fromLatin1(ColourSource::kUUID));
        channels->addChannelByChannelInfo(info);
    }
    engine->playContent(channels->firstPlaylist(), nullptr, nullptr);
    // Waits up to 40 x 0.1 = 4 s of clock time for the first slide and stops as soon as there is
    // one.
    for (int i = 0; i < 40 && !engine->currentContent(); ++i)
        settle(0.1);
    // A failure here leaves only play(), not the test that called it.
    ASSERT_TRUE(engine->currentContent()) << "the show started";
    settle(0.1);
}

void ViewerFixture::settle(double seconds)
{
    clock->advance(seconds);
    // Handling one event may post another; the further rounds pick those up.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QString ViewerFixture::shownIcon() const
{
    const QImage icon = viewer->osd()->buttonThumbnail();
    if (icon.isNull())
        return {};
    // Finds the name by comparing pixels with each known image. An icon that matches none gives
    // "?", so it cannot be mistaken for no icon at all.
    for (const char* name : {"01-play", "02-pause", "03-previous", "04-next", "icon-ch-", "icon-ch+",
                             "icon-rotate-counterclockwise", "icon-rotate-clockwise", "07-mode", "08-refresh",
                             "10-goto", "11-repeat-all", "12-repeat-one"})
        if (GXImages::imageNamed(QString::fromLatin1(name)) == icon)
            return QString::fromLatin1(name);
    return QStringLiteral("?");
}

void ViewerFixture::setSetting(const char* key, const pw::Value& value, const char* category)
{
    config->setValue(value, QString::fromLatin1(key), QString::fromLatin1(category));
}

pw::Value ViewerFixture::setting(const char* key, const char* category) const
{
    return config->getValueForKey(QString::fromLatin1(key), QString::fromLatin1(category));
}
