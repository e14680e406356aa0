// Playing to a frame: a 24-megapixel JPEG slide from showContent() to the last
// byte the frame simulator received on loopback (composing at 800 x 480,
// encoding as JPEG at 0.9, sending, both confirmations), against composing and
// encoding alone in the same run. Each slide's picture is a fresh image, so no
// decode is reused from the one before. "slides_per_second" is 1 / latency;
// the frame's counter "ratio" is its time over the composer's, and sending
// aims at adding at most 15 % (a ratio of 1.15 or less).

#include "BenchSupport.h"

#include "composer/GXContentComposer.h"
#include "config/GXConfigurationManager.h"
#include "frame-link/GXDeviceTiberne.h"
#include "frame-link/GXFrameDiscovery.h"
#include "frame-simulator/FrameSimulator.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace {

const QString kHost = QStringLiteral("127.78.0.1");
const QString kFrame = QStringLiteral("127.78.0.2");

struct World {
    QByteArray photo = pw::bench::makePhotoJpeg();
    QTemporaryDir dir;
    pw::NotificationCenter center;
    GXHostServices services;
    std::unique_ptr<GXConfigurationManager> configuration;

    World()
    {
        services.clock = pw::Clock::system();
        services.notificationCenter = &center;
        configuration = std::make_unique<GXConfigurationManager>(services, dir.filePath("data"), dir.filePath("seed"));
        services.configuration = configuration.get();
        configuration->setValue(pw::Array{kHost}, GXFrameDiscovery::kAdaptersKey, GXFrameDiscovery::kCategory);
        configuration->setValue(pw::Array{kFrame}, GXFrameDiscovery::kProbeAddressesKey, GXFrameDiscovery::kCategory);
    }

    // A slide of the photo with a picture of its own (nothing decoded yet).
    GXTerminalContent::Ptr slide(int n) const
    {
        auto content = std::make_shared<GXContent>();
        content->setMainImage(pw::Image::fromEncoded(photo));
        content->setTitle(QStringLiteral("Slide %1").arg(n));
        auto item = GXTerminalContent::terminalContentWithContent(content, configuration.get());
        item->setContentID(QStringLiteral("1a-2b-%1").arg(n));
        return item;
    }
};

World& world()
{
    static World* w = new World;
    return *w;
}

void BM_ComposeAndEncode(benchmark::State& state)
{
    World& w = world();
    int n = 0;
    for (auto _ : state) {
        const auto composer = GXContentComposer::composerWithContent(w.slide(n++), GXComposerServices::of(w.services));
        const QImage image = composer->composedContentForResolution(QSize(800, 480));
        const QByteArray jpeg = GXImageExtend::JPEGRepresentation(image, 0.9);
        benchmark::DoNotOptimize(jpeg.data());
    }
    state.counters["slides_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_ShowContentToFrame(benchmark::State& state)
{
    World& w = world();
    framesim::Settings s;
    s.address = kFrame;
    s.keepSlideData = false;
    framesim::FrameSimulator frame(s);
    if (!frame.start()) {
        state.SkipWithError("the simulator could not bind its address");
        return;
    }
    auto context = std::make_shared<const GXFrameLinkContext>(w.services, GXFrameLinkOptions{});
    auto device = GXDeviceTiberne::create(context);
    device->setDevID(frame.devID());
    if (!device->connect()) {
        state.SkipWithError("the frame did not connect");
        return;
    }
    frame.waitForPacket(MODE_GET_CHANNEL_INFO);
    int n = 0;
    for (auto _ : state) {
        const auto item = w.slide(n);
        const auto start = std::chrono::steady_clock::now();
        device->showContent(item);
        if (!frame.waitForSlides(++n, std::chrono::seconds(10))) {
            state.SkipWithError("the slide did not arrive");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(frame.lastSlideAt() - start).count());
    }
    device->disconnect();
    frame.stop();
    state.counters["slides_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ComposeAndEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ShowContentToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> out = runs;
        for (Run& run : out) {
            const std::string name = run.benchmark_name();
            if (name.rfind("BM_ComposeAndEncode", 0) == 0)
                m_composer = run.GetAdjustedRealTime();
            if (name.rfind("BM_ShowContentToFrame", 0) == 0 && m_composer > 0)
                run.counters["ratio"] = benchmark::Counter(run.GetAdjustedRealTime() / m_composer);
        }
        ConsoleReporter::ReportRuns(out);
    }

private:
    double m_composer = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // Text needs the font database of a GUI application; no screen is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    GXLog::setSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    world();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    GXLog::setSink(nullptr);
    return 0;
}
