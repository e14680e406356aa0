#include "FrameLinkTestSupport.h"

#include "frame-link/GXFrameDiscovery.h"

#include <QDir>

#include <thread>
#include <unistd.h>

namespace frametest {

LoopbackNet LoopbackNet::make()
{
    // The process id keeps side-by-side test processes apart; the counter
    // gives each test of one process its own block.
    static int counter = 0;
    const unsigned pid = unsigned(getpid()) % 65000u;
    LoopbackNet net;
    net.base = QStringLiteral("127.%1.%2.").arg(1 + pid / 256).arg(pid % 256);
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
    o.discoveryWait = pw::seconds(0.04);
    o.handshakeWait = pw::seconds(0.04);
    o.readerWait = pw::seconds(0.04);
    o.keepAliveWait = pw::seconds(0.04);
    o.reconnectInterval = pw::seconds(0.15);
    return o;
}

NoticeLog::NoticeLog(pw::NotificationCenter& center)
{
    m_observer = pw::ObserverHandle(center, center.addObserver(QString(), nullptr, [this](const pw::Notification& n) {
        if (!n.name.startsWith(QLatin1String("Device")) && n.name != QLatin1String("EndEnumDevices"))
            return;
        {
            std::lock_guard lock(m_lock);
            m_notices.push_back({n.name, n.object, n.userInfo});
        }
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

FrameLinkFixture::FrameLinkFixture() : m_net(LoopbackNet::make())
{
    m_services.clock = pw::Clock::system();
    m_services.notificationCenter = &m_center;
    m_configuration = std::make_unique<GXConfigurationManager>(m_services, m_dir.file("data"), m_dir.file("seed"));
    m_services.configuration = m_configuration.get();
    m_terminals = std::make_unique<GXTerminalManager>(m_services.clock);
    m_services.terminals = m_terminals.get();
    m_configuration->setValue(pw::Array{m_net.host()}, GXFrameDiscovery::kAdaptersKey, GXFrameDiscovery::kCategory);
    updateProbeSetting();
}

FrameLinkFixture::~FrameLinkFixture()
{
    m_registry.reset();
    for (auto& frame : m_frames)
        frame->stop();
}

framesim::FrameSimulator& FrameLinkFixture::addFrame(framesim::Settings settings)
{
    settings.address = m_net.frame(int(m_frames.size()));
    settings.discoveryPort = m_options.discoveryPort;
    settings.linkPort = m_options.linkPort;
    auto frame = std::make_unique<framesim::FrameSimulator>(settings);
    QString error;
    EXPECT_TRUE(frame->start(&error)) << error.toStdString();
    m_frames.push_back(std::move(frame));
    updateProbeSetting();
    return *m_frames.back();
}

void FrameLinkFixture::updateProbeSetting()
{
    pw::Array probes;
    for (const auto& frame : m_frames)
        probes.push_back(frame->settings().address);
    if (probes.empty())
        probes.push_back(m_net.frame(0));
    m_configuration->setValue(probes, GXFrameDiscovery::kProbeAddressesKey, GXFrameDiscovery::kCategory);
}

GXFrameLinkContext::Ptr FrameLinkFixture::context()
{
    if (!m_context)
        m_context = std::make_shared<const GXFrameLinkContext>(m_services, m_options);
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
        m_registry = std::make_unique<GXDeviceManager>(m_services, m_options);
    return *m_registry;
}

QString FrameLinkFixture::devicesFile() const
{
    return QDir(m_configuration->dataFolder()).filePath(QStringLiteral("devices.plist"));
}

} // namespace frametest
