// Playing to a frame: a 24-megapixel JPEG slide from showContent() to the last
// byte the frame simulator received on loopback (composing at 800 x 480,
// encoding as JPEG at 0.9, sending, both confirmations), against composing and
// encoding alone in the same run. Each slide's picture is a fresh image, so no
// decode is reused from the one before. "slides_per_second" is 1 / latency;
// the frame's counter "ratio" is its time over the composer's, and sending
// aims at adding at most 15 % (a ratio of 1.15 or less).

#include "BenchHost.h"
#include "BenchSupport.h"

#include "composer/GXContentComposer.h"
#include "gxaddon/GXImageExtend.h"
#include "platform/Image.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>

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
        pw::bench::setFrameAddresses(*configuration, kHost, kFrame);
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
    const auto device =
        pw::bench::connectToSimulator(state, frame, std::make_shared<const GXFrameLinkContext>(w.services, GXFrameLinkOptions{}));
    if (!device)
        return;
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

} // namespace

int main(int argc, char** argv)
{
    // The frame's time over the composer's.
    pw::bench::RatioReporter reporter({{"ratio", "BM_ShowContentToFrame", "BM_ShowContentToFrame", "BM_ComposeAndEncode"}});
    return pw::bench::runBenchmarks(argc, argv, [] { world(); }, &reporter);
}
