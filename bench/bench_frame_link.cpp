// The frame link on loopback against the frame simulator:
//   - discovery to connected: the handshake, both links and the first
//     property answers handled, with the protocol's own waits (a probe leaves
//     only after a second) and with the wait before the first probe cut to a millisecond;
//   - one command exchange (a key command and its confirmation) against a
//     plain TCP exchange of the same bytes (31 out, 2 back) in the same run.
// The counter "ratio" of the command benchmark is its time over the echo's;
// the link aims at 2 or less.

#include "BenchHost.h"
#include "BenchSupport.h"

#include "frame-link/GXFrameSocket.h"
#include "platform/Socket.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString kHost = QStringLiteral("127.77.0.1");
const QString kFrame = QStringLiteral("127.77.0.2");

GXHostServices servicesOn(pw::NotificationCenter& center)
{
    GXHostServices services;
    services.clock = pw::Clock::system();
    services.notificationCenter = &center;
    return services;
}

struct Rig {
    QTemporaryDir dir;
    pw::NotificationCenter center;
    GXHostServices services = servicesOn(center);
    GXConfigurationManager configuration{services, dir.filePath("data"), dir.filePath("seed")};
    framesim::FrameSimulator frame;
    GXFrameLinkContext::Ptr context;

    explicit Rig(GXFrameLinkOptions options)
    {
        services.configuration = &configuration;
        framesim::Settings s;
        s.address = kFrame;
        frame.setSettings(s);
        pw::bench::setFrameAddresses(configuration, kHost, kFrame);
        context = std::make_shared<const GXFrameLinkContext>(services, options);
        frame.start();
    }
    ~Rig() { frame.stop(); }
};

// Waits until `name` has been posted `count` times.
class Counter {
public:
    Counter(pw::NotificationCenter& center, const char* name)
        : m_handle(center, center.addObserver(QString::fromLatin1(name), nullptr, [this](const pw::Notification&) {
              std::lock_guard lock(m_lock);
              ++m_count;
              m_changed.notify_all();
          }))
    {
    }
    void waitFor(int count)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_count >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
    pw::ObserverHandle m_handle;
};

void BM_DiscoveryToConnected(benchmark::State& state)
{
    GXFrameLinkOptions options;
    if (state.range(0) == 0) {
        options.probeInterval = pw::seconds(0.001);
        options.handshakeWait = pw::seconds(0.02);
    }
    Rig rig(options);
    Counter channels(rig.center, "DeviceChannelInfoChanged");
    Counter general(rig.center, "DeviceGeneralInfoChanged");
    int round = 0;
    for (auto _ : state) {
        auto device = GXDeviceTiberne::create(rig.context);
        device->setDevID(rig.frame.devID());
        if (!device->connect()) {
            state.SkipWithError("the frame did not connect");
            break;
        }
        ++round;
        channels.waitFor(round);
        general.waitFor(round);
        state.PauseTiming();
        device->disconnect();
        state.ResumeTiming();
    }
}

void BM_CommandExchange(benchmark::State& state)
{
    Rig rig(GXFrameLinkOptions{});
    const auto device = pw::bench::connectToSimulator(state, rig.frame, rig.context);
    if (!device)
        return;
    for (auto _ : state) {
        if (!device->sendKey(0x01)) {
            state.SkipWithError("the frame refused the command");
            break;
        }
    }
    device->disconnect();
}

// The same bytes over a plain TCP connection: 31 out, read whole by the peer,
// 2 back.
void BM_TcpExchange(benchmark::State& state)
{
    const int listener = pw::net::tcpListen(kFrame, 0);
    const uint16_t port = pw::net::localPort(listener).value_or(0);
    std::thread peer([&] {
        const int fd = pw::net::acceptConnection(listener);
        char buffer[31];
        while (gxframe::readn(fd, buffer, sizeof(buffer)) == int(sizeof(buffer)))
            gxframe::sendAll(fd, QByteArrayLiteral("+$"));
        pw::net::close(fd);
    });
    const int fd = pw::net::tcpConnect(kFrame, port, std::chrono::seconds(10), std::chrono::seconds(10));
    const QByteArray packet = gxframe::hostPacket(GXItemHead::withMode(MODE_SET_KEY_ACTION));
    for (auto _ : state) {
        gxframe::sendAll(fd, packet);
        char answer[2];
        gxframe::readn(fd, answer, 2);
    }
    pw::net::close(fd);
    peer.join();
    pw::net::close(listener);
}

BENCHMARK(BM_DiscoveryToConnected)->ArgName("protocol_waits")->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscoveryToConnected)->ArgName("protocol_waits")->Arg(0)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TcpExchange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandExchange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The command exchange's time over the echo's.
    pw::bench::RatioReporter reporter({{"ratio", "BM_CommandExchange", "BM_CommandExchange", "BM_TcpExchange"}});
    return pw::bench::runBenchmarks(argc, argv, {}, &reporter);
}
