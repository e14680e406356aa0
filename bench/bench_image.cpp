// Loading a 24-megapixel JPEG with EXIF orientation 6 and fitting it into
// 800×480 the way the slide composer does, against the floor (the fastest plain
// path: the JPEG library's scaled decode, the scale to the result's size, then
// the quarter turn of the small result) and against decoding at full size first;
// when vipsthumbnail (libvips-tools) is installed, its time on the same file is
// printed beside them as a peer. And the resident memory of ten such pictures
// held as content items.

#include "BenchSupport.h"

#include "gxaddon/GXImageExtend.h"
#include "pictrove/GXContent.h"
#include "platform/Image.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr QSize kStored = pw::bench::kPhotoSize;
constexpr QSizeF kSlide(800, 480);

const QByteArray& photo()
{
    static const QByteArray bytes = pw::bench::makePhotoJpeg(pw::Dictionary{
        {"Orientation", 6},
        {"{TIFF}", pw::Dictionary{{"Orientation", 6}, {"Model", "K-200"}}},
        {"{Exif}", pw::Dictionary{{"ExposureTime", 0.004}, {"FNumber", 2.8}}},
    });
    return bytes;
}

// As the slide composer: the slide's picture turned upright, then fitted with
// smart zoom-in and smart cut.
void BM_LoadAndFitIntoSlide(benchmark::State& state)
{
    const QByteArray& bytes = photo();
    for (auto _ : state) {
        auto image = pw::Image::fromEncoded(bytes);
        auto upright = GXImageExtend::rotateByExifOrientation(image, image->orientation());
        QImage fitted = GXImageExtend::adjustImageSizeByReferenceSize(*upright, kSlide, true, true);
        benchmark::DoNotOptimize(fitted.constBits());
    }
    state.counters["encoded_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadAndFitIntoSlide)->Unit(benchmark::kMillisecond);

// The fitted slide picture: 320×480 upright, 480×320 as stored (turned by 6).
constexpr QSize kFittedStored(480, 320);

// The floor: the JPEG library's scaled decode at the smallest scale that covers
// the result (1/8), the scale to the result's size, then the quarter turn of the
// small picture.
QImage floorPath(const QByteArray& bytes)
{
    const QImage small = pw::bench::decodeScaled(bytes, kStored / 8);
    const QImage fitted = small.scaled(kFittedStored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pw::Image::orientedPixels(fitted, 6);
}

void BM_FloorScaledDecodeScaleThenTurn(benchmark::State& state)
{
    const QByteArray& bytes = photo();
    for (auto _ : state) {
        QImage upright = floorPath(bytes);
        benchmark::DoNotOptimize(upright.constBits());
    }
}
BENCHMARK(BM_FloorScaledDecodeScaleThenTurn)->Unit(benchmark::kMillisecond);

// vipsthumbnail's time for the same file and box (it turns by EXIF itself), the
// median of `runs` runs of the program, start-up included; 0 when not installed.
double vipsthumbnailMs(const QByteArray& bytes, int runs)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    QTemporaryDir dir;
    if (program.isEmpty() || !dir.isValid())
        return 0;
    const QString input = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    const QStringList arguments{input, QStringLiteral("--size"), QStringLiteral("800x480"), QStringLiteral("-o"),
                                dir.filePath(QStringLiteral("thumb.v"))};
    std::vector<double> times;
    for (int i = 0; i < runs + 1; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (QProcess::execute(program, arguments) != 0)
            return 0;
        if (i > 0) // the first run warms the disk cache and the loader
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Decoding at full size first, then turning and fitting the full picture.
void BM_FullDecodeThenFit(benchmark::State& state)
{
    const QByteArray& bytes = photo();
    for (auto _ : state) {
        const QImage full = QImage::fromData(bytes, "jpeg");
        const QImage upright = GXImageExtend::rotateByExifOrientation(full, 6);
        QImage fitted = GXImageExtend::adjustImageSizeByReferenceSize(upright, kSlide, true, true);
        benchmark::DoNotOptimize(fitted.constBits());
    }
}
BENCHMARK(BM_FullDecodeThenFit)->Unit(benchmark::kMillisecond);

// The three paths timed side by side in one run, so the ratios come out directly.
void BM_RatiosToFloorAndFullDecode(benchmark::State& state)
{
    const QByteArray& bytes = photo();
    auto timeOf = [](auto&& work, int rounds) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
    };
    auto load = [&] {
        auto image = pw::Image::fromEncoded(bytes);
        auto upright = GXImageExtend::rotateByExifOrientation(image, image->orientation());
        benchmark::DoNotOptimize(GXImageExtend::adjustImageSizeByReferenceSize(*upright, kSlide, true, true).constBits());
    };
    auto floor = [&] { benchmark::DoNotOptimize(floorPath(bytes).constBits()); };
    auto full = [&] {
        const QImage upright = GXImageExtend::rotateByExifOrientation(QImage::fromData(bytes, "jpeg"), 6);
        benchmark::DoNotOptimize(GXImageExtend::adjustImageSizeByReferenceSize(upright, kSlide, true, true).constBits());
    };
    double loadMs = 0, floorMs = 0, fullMs = 0, vipsMs = 0;
    for (auto _ : state) {
        floorMs = timeOf(floor, 5);
        loadMs = timeOf(load, 5);
        fullMs = timeOf(full, 2);
        vipsMs = vipsthumbnailMs(bytes, 5);
    }
    state.counters["load_fit_ms"] = loadMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["full_decode_ms"] = fullMs;
    state.counters["x_floor"] = loadMs / floorMs;          // target ≤ 1.5
    state.counters["speedup_vs_full"] = fullMs / loadMs;   // target ≥ 3
    if (vipsMs > 0) {
        state.counters["vipsthumbnail_ms"] = vipsMs;       // a peer, program start-up included
        state.counters["x_vipsthumbnail"] = loadMs / vipsMs;
    } else {
        state.SetLabel("vipsthumbnail not installed (libvips-tools): no peer time");
    }
}
BENCHMARK(BM_RatiosToFloorAndFullDecode)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten pictures held as content items (as the content cache keeps them), each
// drawn once as a slide so that its kept decode counts too.
void BM_TenContentItemsResident(benchmark::State& state)
{
    const QByteArray& bytes = photo();
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        before = pw::bench::residentMegabytes();
        std::vector<GXContent::Ptr> items;
        for (int i = 0; i < 10; ++i) {
            // A copy of its own per item, as ten downloads would be.
            QByteArray own(bytes.constData(), bytes.size());
            auto content = GXContent::content();
            auto image = pw::Image::fromEncoded(std::move(own));
            content->setExif(image->properties());
            content->setMainImage(image);
            auto upright = GXImageExtend::rotateByExifOrientation(image, image->orientation());
            benchmark::DoNotOptimize(GXImageExtend::adjustImageSizeByReferenceSize(*upright, kSlide, true, true).constBits());
            // The slide item keeps the upright view next to the content.
            content->setUserInfo(upright);
            items.push_back(content);
        }
        after = pw::bench::residentMegabytes();
        benchmark::DoNotOptimize(items.data());
    }
    state.counters["rss_MB"] = after;
    state.counters["rss_added_MB"] = after - before;
}
BENCHMARK(BM_TenContentItemsResident)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
