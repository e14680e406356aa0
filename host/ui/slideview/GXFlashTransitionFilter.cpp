/*
 * Lays an opaque light colour over the slides in two phases that part at the fade threshold.
 * Before it, light cover is computed on a coarse grid from a table of rays, read back row by row
 * and mixed over a base that turns from the old slide into the new. After it, the light recedes
 * evenly from the new slide. The phases join because at the threshold the cover is full.
 */
#include "ui/slideview/GXFlashTransitionFilter.h"

#include "ui/slideview/GXPixelOps.h"

#include <array>
#include <vector>

namespace {

constexpr int kFieldStep = 4;
constexpr int kRayTable = 1024;

} // namespace

void GXFlashTransitionFilter::render(const QImage& source, const QImage& target, double time, QImage& out) const
{
    const Inputs& in = inputs();
    const int width = out.width(), height = out.height();
    // The centre is given with y upwards: y = 100 in a height of 600 is row 500.
    const double cx = in.center.x(), cy = height - in.center.y();
    // The limits keep both divisors below, `fade` and `1.0 - fade`, above zero.
    const double fade = std::clamp(in.fadeThreshold, 0.05, 0.99);
    const uint32_t light = gxpixel::opaque(in.color);
    const double halfDiagonal = std::hypot(double(width), double(height)) / 2;

    if (time >= fade) {
        // The fade: the new slide comes out of the light.
        const double remaining = 1.0 - (time - fade) / (1.0 - fade);
        // With a threshold of 0.5 and a time of 0.75, half the fade remains and the light weighs
        // 0.25.
        const uint32_t w = gxpixel::weight(remaining * remaining);
        for (int y = 0; y < height; ++y) {
            const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
            auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
            for (int x = 0; x < width; ++x)
                o[x] = gxpixel::mix(b[x], light, w);
        }
        return;
    }

    // Rays: brightness by angle around the centre, sharpened by the contrast.
    std::array<float, kRayTable> rays{};
    for (int i = 0; i < kRayTable; ++i) {
        const double theta = 2 * gxpixel::kPi * i / kRayTable;
        // Whole multiples of theta make the wave repeat after a full turn, so the table's ends
        // meet without a seam.
        const double wave = 0.5 + 0.5 * std::sin(17 * theta + 2.1 * std::sin(5 * theta + 1.3));
        rays[size_t(i)] = float(std::pow(wave, std::max(in.striationContrast, 0.1) * 2.0));
    }
    const double grown = time / fade; // 0...1 while the flash grows
    const double reach = std::max(in.maxStriationRadius, 0.1) * halfDiagonal * std::pow(grown, 1.5);
    const double strength = std::clamp(in.striationStrength, 0.0, 1.0);
    const double flood = std::pow(grown, 4.0); // the light that fills everything at the end

    const auto cover = [&](double x, double y) -> float {
        const double dx = x - cx, dy = cy - y;
        const double d = std::hypot(dx, dy);
        double theta = std::atan2(dy, dx);
        if (theta < 0)
            theta += 2 * gxpixel::kPi;
        // The modulo brings an angle that rounds up to a full turn back to entry 0.
        const float ray = rays[size_t(int(theta / (2 * gxpixel::kPi) * kRayTable) % kRayTable)];
        // At strength 0 the rays all reach equally far; at 1 a dark angle has almost no length.
        const double length = reach * (1.0 - strength + strength * ray);
        const double core = length > 0 ? std::max(0.0, 1.0 - d / length) : 0.0;
        return float(std::min(1.0, core * core * 1.6 + flood));
    };
    const gxpixel::CoarseField field(width, height, kFieldStep, cover);
    // The slides change while the light is strong.
    const double change = gxpixel::smoothstep(0.55, 0.95, grown);
    const uint32_t changeWeight = gxpixel::weight(change);

    std::vector<float> row(size_t(width) + 1);
    for (int y = 0; y < height; ++y) {
        field.row(y, width, row.data());
        const auto* a = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t base = changeWeight == 0 ? a[x] : gxpixel::mix(a[x], b[x], changeWeight);
            o[x] = gxpixel::mix(base, light, gxpixel::weight(row[size_t(x)]));
        }
    }
}
