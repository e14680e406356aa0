// Composing slides from a 24-megapixel JPEG in each layout mode: 1,920 × 1,080
// for a large display, and 800 × 480 for a frame (then encoded as JPEG at 0.9).
// Each slide starts from a fresh picture, as a new slide does, so the decode is
// paid every time. The floors are the work no composer can avoid: for a frame
// slide the JPEG library's scaled decode, the fit and the JPEG encode alone; for
// a display slide the decode at the smallest scale that covers the fitted size,
// the scale to the display and the drawing onto the slide's canvas.
//
// Counters: slides_per_s; x_floor (against the floor of the same size; the goal
// at 800 × 480 is at most 1.5 for mode 0, at 1,920 × 1,080 at most 1.3 for
// modes 0-2); x_mode0 (modes 1-3 against mode 0 at the same size; the goal is
// at most 1.3).

#include "BenchSupport.h"

#include "channels/GXChannel.h"
#include "config/GXConfigurationManager.h"
#include "composer/GXContentComposer.h"
#include "playback/GXTerminalContent.h"
#include "playback/GXPlaybackSettings.h"
#include "gxaddon/GXImageExtend.h"
#include "platform/Image.h"

#include <benchmark/benchmark.h>

#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr QSize kStored = pw::bench::kPhotoSize;
constexpr QSize kFrame(800, 480);
constexpr QSize kDisplay(1920, 1080);

QByteArray makePhoto()
{
    return pw::bench::makePhotoJpeg(pw::Dictionary{
        {"Orientation", 1},
        {"{TIFF}", pw::Dictionary{{"Orientation", 1}, {"Model", "K-200"}}},
        {"{Exif}", pw::Dictionary{{"ExposureTime", 0.004}, {"FNumber", 2.8}, {"ISOSpeedRatings", pw::Array{200}}}},
    });
}

class BenchSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "B3C4D5E6-F708-4192-A3B4-C5D6E7F80910";
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override { return {}; }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Photos"); }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }
};

struct World {
    GXHostServices host; // the channel posts nowhere and asks no plug-in host
    QTemporaryDir folder;
    std::unique_ptr<GXConfigurationManager> configuration;
    std::shared_ptr<BenchSource> source = std::make_shared<BenchSource>();
    GXChannel::Ptr channel;
    GXAlbum::Ptr album;
    QByteArray photo = makePhoto();

    World()
    {
        configuration = std::make_unique<GXConfigurationManager>(host, folder.filePath(QStringLiteral("data")),
                                                                  folder.filePath(QStringLiteral("seed")));
        GXPlaybackSettings(*configuration).setRotateMode(1, nullptr);
        configuration->setSmartZoomInMode(2, nullptr);
        configuration->enableDateTimeDisplay(nullptr);
        auto info = GXChannelInfo::channelInfo();
        info->setTitle(QStringLiteral("Beach"));
        info->setPictroveUUID(QString::fromLatin1(BenchSource::kUUID));
        channel = GXChannel::channelWithChannelInfo(info, host);
        album = GXAlbum::album();
        album->setTitle(QStringLiteral("Summer 2009"));
    }

    GXComposerServices services() const
    {
        GXComposerServices s;
        s.configuration = configuration.get();
        auto found = source;
        s.findPictroveByUUID = [found](const QString& uuid) -> std::shared_ptr<GXPictrove> {
            return uuid == QLatin1String(BenchSource::kUUID) ? found : nullptr;
        };
        return s;
    }

    // A new slide of a fresh picture: nothing decoded yet.
    GXTerminalContent::Ptr slide() const
    {
        auto image = pw::Image::fromEncoded(photo);
        auto content = GXContent::content();
        content->setMainImage(image);
        content->setExif(image->properties());
        content->setTitle(QStringLiteral("Evening at the harbour"));
        content->setDescription(QStringLiteral("<p>Boats come in as the sun sets over the harbour wall, and the "
                                               "fishermen unload the day's catch onto the quay.</p>"));
        content->setDate(QDateTime(QDate(2009, 3, 7), QTime(14, 5)));
        auto item = GXTerminalContent::terminalContentWithContent(content, configuration.get());
        item->setChannel(channel);
        item->setAlbum(album);
        item->setSerial(QStringLiteral("3/12"));
        return item;
    }
};

World& world()
{
    static World w;
    return w;
}

// Seconds per slide of the runs so far, by name, for the ratio counters.
std::map<std::string, double>& perSlide()
{
    static std::map<std::string, double> m;
    return m;
}

using Clock = std::chrono::steady_clock;

void report(benchmark::State& state, const std::string& name, Clock::duration elapsed)
{
    const double seconds = std::chrono::duration<double>(elapsed).count() / double(state.iterations());
    perSlide()[name] = seconds;
    state.counters["slides_per_s"] = 1.0 / seconds;
}

void ratio(benchmark::State& state, const char* counter, const std::string& against, const std::string& name)
{
    const auto& m = perSlide();
    const auto a = m.find(against);
    const auto n = m.find(name);
    if (a != m.end() && n != m.end())
        state.counters[counter] = n->second / a->second;
}

void BM_FloorFrameSlide(benchmark::State& state)
{
    const QByteArray& bytes = world().photo;
    const auto start = Clock::now();
    for (auto _ : state) {
        // The smallest DCT scale that still covers the slide's band of the picture.
        const QImage small = pw::bench::decodeScaled(bytes, kStored / 4);
        // Smart cut to 5:3, then the fit.
        const int band = small.width() * kFrame.height() / kFrame.width();
        const QImage fitted = small.copy(0, (small.height() - band) / 2, small.width(), band)
                                  .scaled(kFrame, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QByteArray jpeg = GXImageExtend::JPEGRepresentation(fitted, 0.9);
        benchmark::DoNotOptimize(jpeg.constData());
    }
    report(state, "frame-floor", Clock::now() - start);
}
BENCHMARK(BM_FloorFrameSlide)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FloorDisplaySlide(benchmark::State& state)
{
    const QByteArray& bytes = world().photo;
    // The smart cut keeps a 16:9 band of the 3:2 picture, which the display then shows whole.
    const int bandHeight = kStored.width() * kDisplay.height() / kDisplay.width();
    int scale = 1; // the JPEG library decodes at 1/1, 1/2, 1/4 and 1/8
    while (scale < 8 && kStored.width() / (2 * scale) >= kDisplay.width() && bandHeight / (2 * scale) >= kDisplay.height())
        scale *= 2;
    const auto start = Clock::now();
    for (auto _ : state) {
        const QImage decoded = pw::bench::decodeScaled(bytes, kStored / scale);
        const int band = bandHeight / scale;
        // The band as it lies in the decode, without copying it.
        const QImage piece(decoded.constScanLine((decoded.height() - band) / 2), decoded.width(), band,
                           decoded.bytesPerLine(), decoded.format());
        const QImage fitted = piece.scaled(kDisplay, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QImage canvas(kDisplay, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        painter.drawImage(QPoint(0, 0), fitted);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
    report(state, "display-floor", Clock::now() - start);
}
BENCHMARK(BM_FloorDisplaySlide)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void composeSlides(benchmark::State& state, QSize size, bool encode)
{
    const int mode = int(state.range(0));
    World& w = world();
    const GXComposerServices services = w.services();
    const auto start = Clock::now();
    for (auto _ : state) {
        auto composer = GXContentComposer::composerWithContent(w.slide(), services);
        composer->setMode(mode);
        const QImage slide = composer->composedContentForResolution(size);
        if (slide.size() != size) {
            state.SkipWithError("the composer gave no slide");
            return;
        }
        if (encode) {
            const QByteArray jpeg = GXImageExtend::JPEGRepresentation(slide, 0.9);
            benchmark::DoNotOptimize(jpeg.constData());
        }
        benchmark::DoNotOptimize(slide.constBits());
    }
    const std::string prefix = encode ? "frame-" : "display-";
    const std::string name = prefix + std::to_string(mode);
    report(state, name, Clock::now() - start);
    ratio(state, "x_floor", encode ? "frame-floor" : "display-floor", name);
    if (mode != 0)
        ratio(state, "x_mode0", prefix + "0", name);
}

void BM_ComposeFrameSlideAsJPEG(benchmark::State& state) { composeSlides(state, kFrame, true); }
BENCHMARK(BM_ComposeFrameSlideAsJPEG)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ComposeDisplaySlide(benchmark::State& state) { composeSlides(state, kDisplay, false); }
BENCHMARK(BM_ComposeDisplaySlide)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // The photo is made before any timing.
    return pw::bench::runBenchmarks(argc, argv, [] { world(); });
}
