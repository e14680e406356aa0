/*
 * Runs simulated frames on loopback addresses and connects the real device classes to them, with a
 * notification log and a picture source to observe the outcome. The fixture chooses its services
 * at construction and points m_base at them; the context and the registry are built from it on
 * first use. Adding a frame starts its simulator and rewrites the probe addresses in the
 * configuration, so frames are added before a search for them. Sockets work in real time even
 * where the clock is manual, which is why advanceUntil mixes short sleeps with clock steps.
 */
#include "FrameLinkTestSupport.h"

#include "frame-link/GXFrameDiscovery.h"

#include "channels/GXChannelManager.h"
#include "pictrove/GXChannelInfo.h"
#include "platform/Image.h"
#include "playback/GXPlaybackManager.h"
#include "support/HostTestSupport.h"

#include <QDir>
#include <QPainter>

#include <thread>
#include <unistd.h>

namespace frametest {

LoopbackNet LoopbackNet::make()
{
    // The process id keeps side-by-side test processes apart; the counter
    // gives each test of one process its own block.
    static int counter = 0;
    // Kept below 65000 so that 1 + pid / 256 ends at 254 and never gives the usual 127.0 range.
    // Process 70000 gives 5000, and from it 1 + 19 = 20 and 136, so the base is "127.20.136.".
    const unsigned pid = unsigned(getpid()) % 65000u;
    LoopbackNet net;
    net.base = QStringLiteral("127.%1.%2.").arg(1 + pid / 256).arg(pid % 256);
    // Blocks are eight addresses wide and start at 8, 16 and so on up to 240: one for the host and
    // up to seven for frames. The thirty-first block of a process is the first one again.
    net.first = 8 * (1 + counter++ % 30);
    return net;
}

GXFrameLinkOptions fastOptions()
{
    GXFrameLinkOptions o;
    o.socketTimeOut = pw::seconds(0.5);
    // Two waits between probes, as with the protocol's own times, so that a
    // reply that is slow on a busy machine still falls into one.
    o.probeInterval = pw::seconds(0.08);
    // Half of probeInterval; the two have to be changed together to keep two waits between probes.
    o.discoveryWait = pw::seconds(0.04);
    o.handshakeWait = pw::seconds(0.04);
    o.readerWait = pw::seconds(0.04);
    o.keepAliveWait = pw::seconds(0.04);
    o.reconnectInterval = pw::seconds(0.15);
    return o;
}

NoticeLog::NoticeLog(pw::NotificationCenter& center)
{
    // Registered without a name or an object, so the callback itself picks out the notices to
    // keep. It may run on a link's thread, hence the lock around the list.
    m_observer = pw::ObserverHandle(center, center.addObserver(QString(), nullptr, [this](const pw::Notification& n) {
        if (!n.name.startsWith(QLatin1String("Device")) && n.name != QLatin1String("EndEnumDevices"))
            return;
        {
            std::lock_guard lock(m_lock);
            // The object is kept as a bare address for comparing; the log does not keep it alive.
            m_notices.push_back({n.name, n.object, n.userInfo});
        }
        // Signalled after the lock is released, so a woken waiter can take it at once.
        m_changed.notify_all();
    }));
}

std::vector<NoticeLog::Notice> NoticeLog::notices(const QString& name) const
{
    std::lock_guard lock(m_lock);
    std::vector<Notice> result;
    for (const Notice& n : m_notices)
        if (n.name == name)
            result.push_back(n);
    return result;
}

int NoticeLog::count(const QString& name) const
{
    return int(notices(name).size());
}

// Counts from the log's start or the last clear(), not from this call. To wait for a new notice,
// read count() before the action and ask for one more, as connectedDevice does.
bool NoticeLog::waitFor(const QString& name, int count, Milliseconds timeOut) const
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeOut, [&] {
        int n = 0;
        for (const Notice& notice : m_notices)
            n += notice.name == name;
        return n >= count;
    });
}

void NoticeLog::clear()
{
    std::lock_guard lock(m_lock);
    m_notices.clear();
}

// The condition is tested at least once, even with no time allowed, and again after each sleep, so
// one that comes true during the last sleep still counts.
bool eventually(const std::function<bool()>& condition, Milliseconds timeOut)
{
    const auto end = std::chrono::steady_clock::now() + timeOut;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(Milliseconds(5));
    }
    return true;
}

FrameLinkFixture::FrameLinkFixture(Services which)
    : m_net(LoopbackNet::make()), m_logOwner(std::make_unique<NoticeLog>(
                                      which == Services::Host ? pw::NotificationCenter::defaultCenter() : m_center)),
      m_log(*m_logOwner)
{
    // The log is already listening when either set of services is built, so notices posted during
    // the setup are recorded too.
    if (which == Services::Own) {
        m_services.clock = pw::Clock::system();
        m_services.notificationCenter = &m_center;
        // The store is given the service set while that is being filled, so the clock and the
        // notification centre have to be in it already.
        m_ownConfiguration =
            std::make_unique<GXConfigurationManager>(m_services, m_dir.file("data"), m_dir.file("seed"));
        m_services.configuration = m_ownConfiguration.get();
        m_terminals = std::make_unique<GXTerminalManager>(m_services.clock);
        m_services.terminals = m_terminals.get();
        m_base = &m_services;
    } else {
        m_home = std::make_unique<pw::test::ScopedHome>();
        m_clock = std::make_shared<pw::ManualClock>();
        m_source = std::make_shared<PictureSource>();
        m_host = std::make_unique<GXHost>(pw::test::hostOptions(*m_home, {m_source}, m_clock));
        m_base = &m_host->services();
    }
    m_configuration = m_base->configuration;
    m_configuration->setValue(pw::Array{m_net.host()}, GXFrameDiscovery::kAdaptersKey, GXFrameDiscovery::kCategory);
    updateProbeSetting();
}

FrameLinkFixture::~FrameLinkFixture()
{
    // The registry goes first, while its frames still run and the services it was built on still
    // exist.
    m_registry.reset();
    for (auto& frame : m_frames)
        frame->stop();
    if (m_host)
        m_host->playback().stop();
}

// Needs host mode; in the other mode there is no host to add the channel to.
GXChannel::Ptr FrameLinkFixture::addChannel(const QString& title, int albums, int slides)
{
    return m_host->channels().addChannelByChannelInfo(PictureSource::channelInfo(title, albums, slides));
}

bool FrameLinkFixture::advanceUntil(const std::function<bool()>& condition, double seconds)
{
    // The limit is in manual-clock seconds, not real ones. The default 10 makes about 200 steps of
    // 0.05, each with a real sleep of 2 ms, so a failing wait takes a little over 0.4 s.
    for (double t = 0; t <= seconds; t += 0.05) {
        if (condition())
            return true;
        // The frame's answers come in real time.
        std::this_thread::sleep_for(Milliseconds(2));
        // Tested again before the step, so the clock does not move on once the frame's answer has
        // made the condition true.
        if (condition())
            return true;
        m_clock->advance(0.05);
    }
    return condition();
}

// The picture source

QColor PictureSource::colourOf(const QString& parameter)
{
    // The same text gives the same hue in every call, which lets a test work out the expected
    // colour from the parameter. A hash of 725 gives hue 5. Two parameters can fall on equal or
    // close hues.
    const size_t h = qHash(parameter);
    return QColor::fromHsv(int(h % 360), 200, 220);
}

GXChannelInfo::Ptr PictureSource::channelInfo(const QString& title, int albums, int slides)
{
    auto info = GXChannelInfo::channelInfo();
    info->setTitle(title);
    info->setPictroveUUID(QString::fromLatin1(kUUID));
    // One album of three slides is stored as "1x3", which shapeOf takes apart again.
    info->setUserInfo(QStringLiteral("%1x%2").arg(albums).arg(slides).toLatin1());
    return info;
}

namespace {

// A missing info or settings that do not have exactly two parts count as no albums and no slides,
// so the retrieval methods return empty lists instead of failing.
std::pair<int, int> shapeOf(const GXChannelInfo::Ptr& info)
{
    const QList<QByteArray> parts = info ? info->userInfo().split('x') : QList<QByteArray>();
    if (parts.size() != 2)
        return {0, 0};
    return {parts[0].toInt(), parts[1].toInt()};
}

} // namespace

std::vector<GXAlbum::Ptr> PictureSource::retrieveAlbums(GXChannelInfo::Ptr info, double)
{
    std::vector<GXAlbum::Ptr> albums;
    for (int i = 0; i < shapeOf(info).first; ++i) {
        auto album = GXAlbum::album();
        album->setAlbumID(QStringLiteral("a%1").arg(i));
        album->setTitle(QStringLiteral("Album %1").arg(i));
        albums.push_back(album);
    }
    return albums;
}

pw::Array PictureSource::retrieveContentParameterList(GXChannelInfo::Ptr info, GXAlbum::Ptr album, double)
{
    pw::Array parameters;
    // Without an album the loop does not start. Without an info the shape is 0 x 0, so
    // info->title() is not reached either.
    for (int j = 0; album && j < shapeOf(info).second; ++j)
        parameters.push_back(QStringLiteral("%1/%2/%3").arg(info->title(), album->albumID()).arg(j));
    return parameters;
}

GXContent::Ptr PictureSource::retrieveContent(const pw::Value& parameter, double)
{
    const QString* text = parameter.string();
    if (!text)
        return nullptr;
    auto content = std::make_shared<GXContent>();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(colourOf(*text));
    content->setMainImage(pw::Image::fromImage(picture));
    // composedContent works out the slide's colour from the title, so the title has to stay the
    // parameter itself.
    content->setTitle(*text);
    content->setUniqueID(*text);
    content->setUrl(text->endsWith(QLatin1String("/a0/1")) ? QUrl(QStringLiteral("file:///etc/passwd"))
                                                            : QUrl(QStringLiteral("https://example.com/") + *text));
    return content;
}

QImage PictureSource::composedContent(GXContent::Ptr content, QSizeF size)
{
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // At 800 x 480 the colour covers rows 0 to 239; laid out 480 x 800 for an upright frame it
    // covers rows 0 to 399.
    painter.fillRect(QRectF(0, 0, size.width(), size.height() / 2), colourOf(content->title()));
    return image;
}

// One pixel stands for its region, so choose a point well away from an edge, where JPEG mixes
// neighbouring colours.
QColor colourAt(const QImage& image, const QPoint& point)
{
    return image.pixelColor(point);
}

// Each channel is compared by itself and alpha is ignored. The default tolerance leaves room for
// JPEG losses; 0 asks for equal colours.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

framesim::FrameSimulator& FrameLinkFixture::addFrame(framesim::Settings settings)
{
    // The address and both ports replace whatever the caller put in the settings; the first frame
    // gets the address right after the host's.
    settings.address = m_net.frame(int(m_frames.size()));
    settings.discoveryPort = m_options.discoveryPort;
    settings.linkPort = m_options.linkPort;
    auto frame = std::make_unique<framesim::FrameSimulator>(settings);
    QString error;
    EXPECT_TRUE(frame->start(&error)) << error.toStdString();
    m_frames.push_back(std::move(frame));
    updateProbeSetting();
    // The list holds pointers, so this reference stays good when later frames make the list grow.
    return *m_frames.back();
}

void FrameLinkFixture::updateProbeSetting()
{
    pw::Array probes;
    for (const auto& frame : m_frames)
        probes.push_back(frame->settings().address);
    // Before the first frame is added, the setting names the address that frame will get, so the
    // list is not left empty.
    if (probes.empty())
        probes.push_back(m_net.frame(0));
    m_configuration->setValue(probes, GXFrameDiscovery::kProbeAddressesKey, GXFrameDiscovery::kCategory);
}

GXFrameLinkContext::Ptr FrameLinkFixture::context()
{
    // Made once and then shared, so a test that wants other options sets them before the first
    // call.
    if (!m_context)
        m_context = std::make_shared<const GXFrameLinkContext>(*m_base, m_options);
    return m_context;
}

GXDeviceTiberne::Ptr FrameLinkFixture::deviceFor(const framesim::FrameSimulator& frame)
{
    auto device = GXDeviceTiberne::create(context());
    device->setDevID(frame.devID());
    return device;
}

GXDeviceTiberne::Ptr FrameLinkFixture::connectedDevice(framesim::FrameSimulator& frame)
{
    // Read before connecting, because the notices can arrive before the waits begin and earlier
    // devices may have posted some of their own.
    const int channels = m_log.count("DeviceChannelInfoChanged");
    const int general = m_log.count("DeviceGeneralInfoChanged");
    auto device = deviceFor(frame);
    EXPECT_TRUE(device->connect());
    EXPECT_TRUE(frame.waitForLinks(true));
    EXPECT_TRUE(m_log.waitFor("DeviceChannelInfoChanged", channels + 1));
    EXPECT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", general + 1));
    return device;
}

GXDeviceManager& FrameLinkFixture::registry()
{
    if (!m_registry)
        m_registry = std::make_unique<GXDeviceManager>(*m_base, m_options);
    return *m_registry;
}

QString FrameLinkFixture::devicesFile() const
{
    return QDir(m_configuration->dataFolder()).filePath(QStringLiteral("devices.plist"));
}

} // namespace frametest
