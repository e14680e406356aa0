// The road of a slide without the drawing: 1,000 slides of 24-megapixel JPEGs
// from a fake source through the content cache, the engine and the display
// registry to a display that composes nothing, with the slide interval at 0.
// Time is virtual (a manual clock), so the wall time is the engine's own
// overhead. Reports slides per second and resident memory after the first 20
// slides, at the end, and at its peak.

#include "BenchSupport.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "plugins/GXPictroveManager.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXPlaybackSettings.h"
#include "channels/GXPlaylist.h"
#include "playback/GXTerminalManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Image.h"
#include "doubles/ManualClock.h"
#include "platform/NotificationCenter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fstream>

namespace {

constexpr int kSlides = 1000;
// Used twice, as the source's own identity and in the channel info. The two must stay equal for
// the channel to name this source.
constexpr const char* kSourceUUID = "B3A7C0DE-0000-4000-8000-00000000BE7C";

// Every parameter yields the same JPEG; only the title differs from one content to the next.
class JpegSource : public GXPictrove {
public:
    explicit JpegSource(QByteArray jpeg) : m_jpeg(std::move(jpeg)) {}
    // With a copy each content holds bytes of its own, as a download would;
    // without, the run measures the engine alone.
    std::atomic<bool> copyBytes{true};
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override
    {
        auto album = GXAlbum::album();
        album->setAlbumID(QStringLiteral("big"));
        album->setTitle(QStringLiteral("Big"));
        return {album};
    }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override
    {
        pw::Array list;
        // Ten names more than the run counts, photo-0 to photo-1009, so the list is longer than
        // the 1,000 slides waited for.
        for (int i = 0; i < kSlides + 10; ++i)
            list.push_back(QStringLiteral("photo-%1").arg(i));
        return list;
    }
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double) override
    {
        auto content = GXContent::content();
        // The pointer-and-size constructor makes a deep copy, while passing m_jpeg itself only
        // shares its buffer.
        content->setMainImage(pw::Image::fromEncoded(copyBytes ? QByteArray(m_jpeg.constData(), m_jpeg.size()) : m_jpeg));
        // A parameter that holds no string gives an empty title.
        content->setTitle(parameter.string() ? *parameter.string() : QString());
        return content;
    }
    QString pictroveName() const override { return QStringLiteral("JPEG source"); }
    QString pictroveDescription() const override { return QString(); }
    QString pictroveUUID() const override { return QString::fromLatin1(kSourceUUID); }

private:
    QByteArray m_jpeg;
};

// Empty until main assigns through the returned reference; the benchmark dereferences it
// unchecked, so that assignment has to come first.
std::shared_ptr<JpegSource>& source()
{
    static std::shared_ptr<JpegSource> s;
    return s;
}

class CountingDisplay : public GXTerminal {
public:
    void setOSDWithOPType(OPType, const QString&) override {}
    void showContent(const GXTerminalContent::Ptr&) override { ++slides; }
    void setPlayingState(bool) override {}
    std::atomic<int> slides{0};
};

void BM_PlaybackThousandSlides(benchmark::State& state)
{
    // An empty sink keeps log output out of the timing; it is reset after the loop.
    GXLog::setSink([](const QString&) {});
    source()->copyBytes = state.range(0) != 0;
    for (auto _ : state) {
        QTemporaryDir data;
        QTemporaryDir seeds;
        auto clock = std::make_shared<pw::ManualClock>();
        pw::NotificationCenter center;
        GXPictroveManager plugins(QStringList{}, {source()});
        // The services are filled in step by step, and each manager is constructed with what is
        // set so far, so the order matters: configuration before channels, and the engine last.
        // The struct holds plain pointers to these locals, which are destroyed in reverse order,
        // the engine first.
        GXHostServices services;
        services.clock = clock;
        services.notificationCenter = &center;
        services.plugins = &plugins;
        services.keepAwake = [] {};
        GXConfigurationManager config(services, data.path(), seeds.path());
        services.configuration = &config;
        GXPlaybackSettings(config).setSlideShowInterval(0.0, nullptr);
        GXChannelManager channels(services, data.path());
        services.channels = &channels;
        GXTerminalManager terminals(clock);
        services.terminals = &terminals;
        auto display = std::make_shared<CountingDisplay>();
        terminals.registerTerminal(display);

        auto info = GXChannelInfo::channelInfo();
        info->setTitle(QStringLiteral("Big"));
        info->setPictroveUUID(QString::fromLatin1(kSourceUUID));
        auto channel = channels.addChannelByChannelInfo(info);
        GXPlaybackManager engine(services);

        // The peak counts from here: making the source's picture is not the engine's.
        std::ofstream("/proc/self/clear_refs") << "5";
        const auto start = std::chrono::steady_clock::now();
        engine.playContent(channels.firstPlaylist(), channel, nullptr);
        double rssAfter20 = 0;
        double rssAfter500 = 0;
        // Only the display's count ends this loop.
        while (display->slides.load() < kSlides) {
            clock->advance(0.5);
            // Zero means not read yet, so the reading is taken once. The test is for at least 20
            // because the count may pass 20 within one clock step.
            if (rssAfter20 == 0 && display->slides.load() >= 20)
                rssAfter20 = pw::bench::residentMegabytes();
            if (rssAfter500 == 0 && display->slides.load() >= 500)
                rssAfter500 = pw::bench::residentMegabytes();
        }
        // Taken before stop, so shutting down is not timed.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        engine.stop();
        clock->advance(0.5);

        state.SetIterationTime(seconds);
        state.counters["slides_per_s"] = double(display->slides.load()) / seconds;
        state.counters["rss_after_20_MB"] = rssAfter20;
        state.counters["rss_after_500_MB"] = rssAfter500;
        state.counters["rss_end_MB"] = pw::bench::residentMegabytes();
        state.counters["peak_rss_MB"] = pw::bench::peakResidentMegabytes();
        // Fetches one more content, after the memory readings so that it does not add to them. The
        // size is in units of 1,048,576 bytes: 3,145,728 bytes would show as 3.
        state.counters["jpeg_MB"] = double(source()->retrieveContent(QStringLiteral("x"), 0)->mainImage()->encodedData().size()) / (1024.0 * 1024.0);
    }
    GXLog::setSink(nullptr);
}

} // namespace

// Argument 0 shares the source's buffer and 1 copies it per content. One iteration is already a
// full run of 1,000 slides, and manual time makes the reported figure the one given to
// SetIterationTime.
BENCHMARK(BM_PlaybackThousandSlides)->ArgName("own_bytes")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    source() = std::make_shared<JpegSource>(pw::bench::makePhotoJpeg());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
