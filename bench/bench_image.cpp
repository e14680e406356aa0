// Loading a 24-megapixel JPEG with EXIF orientation 6 and fitting it into
// 800×480 the way the slide composer does, against the floor (a scaled decode
// of the same file plus the fit alone) and against decoding at full size first;
// and the resident memory of ten such pictures held as content items.

#include "BenchSupport.h"

#include "gxaddon/GXImageExtend.h"
#include "pictrove/GXContent.h"
#include "platform/Image.h"

#include <benchmark/benchmark.h>

#include <QImage>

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

// The floor: the JPEG library's scaled decode of the same file at the scale the
// result needs, then the pixel moves and the fit alone.
void BM_FloorScaledDecodeAndFit(benchmark::State& state)
{
    const QByteArray& bytes = photo();
    for (auto _ : state) {
        const QImage small = pw::bench::decodeScaled(bytes, kStored / 8);
        const QImage upright = pw::Image::orientedPixels(small, 6);
        QImage fitted = upright.scaled(QSize(320, 480), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(fitted.constBits());
    }
}
BENCHMARK(BM_FloorScaledDecodeAndFit)->Unit(benchmark::kMillisecond);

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
    auto floor = [&] {
        const QImage upright = pw::Image::orientedPixels(pw::bench::decodeScaled(bytes, kStored / 8), 6);
        benchmark::DoNotOptimize(upright.scaled(QSize(320, 480), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).constBits());
    };
    auto full = [&] {
        const QImage upright = GXImageExtend::rotateByExifOrientation(QImage::fromData(bytes, "jpeg"), 6);
        benchmark::DoNotOptimize(GXImageExtend::adjustImageSizeByReferenceSize(upright, kSlide, true, true).constBits());
    };
    double loadMs = 0, floorMs = 0, fullMs = 0;
    for (auto _ : state) {
        floorMs = timeOf(floor, 5);
        loadMs = timeOf(load, 5);
        fullMs = timeOf(full, 2);
    }
    state.counters["load_fit_ms"] = loadMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["full_decode_ms"] = fullMs;
    state.counters["x_floor"] = loadMs / floorMs;          // target ≤ 1.5
    state.counters["speedup_vs_full"] = fullMs / loadMs;   // target ≥ 3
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
