/*
 * Builds what a slide composer needs, from a private settings store to slides on a channel of the
 * fake source, and measures the pictures that come back. SetUp makes the store first, since
 * services() and slide() both hand out its pointer. Channels carry SlideSource's UUID, so the
 * composer's lookup leads back to the fixture's `source`.
 */
#include "ComposerFixture.h"

#include "config/GXSettingsKeys.h"

#include "platform/Image.h"

#include <QTimeZone>

#include <algorithm>

using namespace GXSettingsKeys;

void ComposerTest::SetUp()
{
    // The sink captures the fixture, so TearDown has to remove it; the lock covers lines logged
    // from composing threads.
    GXLog::setSink([this](const QString& line) {
        std::lock_guard lock(logLock);
        lines << line;
    });
    config = std::make_unique<GXConfigurationManager>(pw::test::bareServices(), home.dataFolder(), seeds.path());
    // Pictures as stored, smart zoom and cut, dates shown: the usual defaults.
    setting(kRotateMode, kPlaybackManager, 0);
    setting(kSmartZoomIn, kGeneric, 2);
    setting(kDateTimeDisplay, kGeneric, true);
}

GXComposerServices ComposerTest::services()
{
    GXComposerServices s;
    s.configuration = config.get();
    // This callback and the raw store pointer both refer to the fixture, so a composer must not be
    // used after its test. An unknown UUID gives null, as for a source that is not loaded.
    s.findPictroveByUUID = [this](const QString& uuid) -> std::shared_ptr<GXPictrove> {
        ++lookups;
        return uuid == QLatin1String(SlideSource::kUUID) ? source : nullptr;
    };
    s.timeZone = QTimeZone(3600);
    return s;
}

GXContentComposer::Ptr ComposerTest::composer(const GXTerminalContent::Ptr& item, int mode)
{
    auto c = GXContentComposer::composerWithContent(item, services());
    c->setMode(mode);
    return c;
}

GXTerminalContent::Ptr ComposerTest::slide(const QImage& picture)
{
    auto content = GXContent::content();
    if (!picture.isNull())
        content->setMainImage(pw::Image::fromImage(picture));
    auto item = GXTerminalContent::terminalContentWithContent(content, config.get());
    item->setChannel(channel(QStringLiteral("Beach")));
    return item;
}

GXChannel::Ptr ComposerTest::channel(const QString& title)
{
    auto info = GXChannelInfo::channelInfo();
    info->setTitle(title);
    info->setPictroveUUID(QString::fromLatin1(SlideSource::kUUID));
    return GXChannel::channelWithChannelInfo(info, pw::test::bareServices());
}

GXAlbum::Ptr ComposerTest::album(const QString& title)
{
    auto a = GXAlbum::album();
    a->setTitle(title);
    a->setAlbumID(QStringLiteral("a1"));
    return a;
}

void ComposerTest::setting(const char* key, const char* category, const pw::Value& value)
{
    config->setValue(value, QString::fromLatin1(key), QString::fromLatin1(category));
}

QStringList ComposerTest::logLines() const
{
    std::lock_guard lock(logLock);
    return lines;
}

QImage solidImage(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QDateTime marchSeventh() { return QDateTime(QDate(2009, 3, 7), QTime(14, 5), QTimeZone(3600)); }

// Alpha counts too, so a transparent black pixel is not near opaque black.
bool near(QRgb pixel, QColor color, int tolerance)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance
        && std::abs(qBlue(pixel) - color.blue()) <= tolerance && std::abs(qAlpha(pixel) - color.alpha()) <= tolerance;
}

// Pure red has a grey value of only 87 (255 × 11 / 32), so red test pictures do not count as
// bright, while white text does.
static bool bright(QRgb p) { return qGray(p) > 128; }

int brightPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside becomes empty and the loops
    // do not run.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += bright(image.pixel(x, y)) ? 1 : 0;
    return n;
}

QRect brightBounds(const QImage& image, const QRect& area)
{
    // Uniting a null rectangle with a pixel gives just that pixel, so the first hit starts the box
    // and no hit leaves it empty.
    QRect bounds;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (bright(image.pixel(x, y)))
                bounds = bounds.united(QRect(x, y, 1, 1));
    return bounds;
}
