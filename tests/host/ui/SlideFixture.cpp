/*
 * Makes composers whose slides are one flat colour, so a test can read the state of a transition
 * from a single pixel. The constructor sets up a configuration and a channel that names the colour
 * source by its UUID. slide() then puts content on that channel with the colour as its title, and
 * passes a lookup that finds the source by the same UUID.
 */
#include "SlideFixture.h"

#include "support/HostTestSupport.h"

#include <QCoreApplication>

#include <cstdlib>

SlideFixture::SlideFixture()
{
    m_config = std::make_unique<GXConfigurationManager>(pw::test::bareServices(), m_home.dataFolder(), m_seeds.path());
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
    info->setUuid(QStringLiteral("C0C0C0C0-0000-4000-8000-000000000001"));
    info->setTitle(QStringLiteral("Colours"));
    info->setPictroveUUID(QString::fromLatin1(FlatColourSource::kUUID));
    m_channel = GXChannel::channelWithChannelInfo(info, pw::test::bareServices());
}

SlideFixture::~SlideFixture() = default;

GXContentComposer::Ptr SlideFixture::slide(const QColor& colour)
{
    auto content = std::make_shared<GXTerminalContent>(m_config.get());
    content->setTitle(colour.name());
    content->setChannel(m_channel);
    content->setShouldUseCustomLayout(true);
    GXComposerServices services;
    services.configuration = m_config.get();
    // The lookup holds its own share of the source, but the configuration above goes in as a raw
    // pointer, so a composer must not be used after its fixture is gone.
    services.findPictroveByUUID = [source = source](const QString& uuid) -> std::shared_ptr<GXPictrove> {
        return uuid == QLatin1String(FlatColourSource::kUUID) ? source : nullptr;
    };
    return GXContentComposer::composerWithContent(content, services);
}

GXContentComposer::Ptr SlideFixture::uncomposable()
{
    GXContentComposer::Ptr composer = slide(Qt::magenta);
    composer->content()->setShouldUseCustomLayout(false);
    // Mode 7 is outside 0-3. Custom layout, which slide() turned on, goes off first so that the
    // mode matters.
    composer->setMode(7);
    return composer;
}

QColor centreOf(const QImage& image)
{
    // The invalid colour returned here equals no real one, so a missing frame fails a colour
    // check.
    if (image.isNull())
        return {};
    return QColor::fromRgba(qUnpremultiply(image.pixel(image.width() / 2, image.height() / 2)));
}

bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

void processMainThreadEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
