#include "ui/slideview/GXCopyMachineTransitionFilter.h"

#include "ui/slideview/GXPixelOps.h"

#include <cstring>

namespace {
// The afterglow behind the bar, in bar widths, and its strength.
constexpr double kGlowLength = 3.0;
constexpr double kGlowStrength = 0.3;
} // namespace

void GXCopyMachineTransitionFilter::render(const QImage& source, const QImage& target, double time, QImage& out) const
{
    const Inputs& in = inputs();
    const int width = out.width(), height = out.height();
    const gxpixel::Sweep sweep(in.angle, width, height);
    const double barWidth = std::max(in.width, 1.0);
    const double half = barWidth / 2;
    const double glow = kGlowLength * barWidth;
    // The bar enters before the first pixel; at the end its glow has left too.
    const double centre = sweep.sMin - half + time * (sweep.sMax - sweep.sMin + barWidth + glow);
    const double strength = std::clamp(in.opacity, 0.0, 1.0) * in.color.alphaF();
    const uint32_t light = gxpixel::opaque(in.color);

    const double lowest = centre - half - glow; // behind this: the new slide as it is
    const double highest = centre + half;       // ahead of this: the old slide as it is
    for (int y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        int lo = 0, hi = 0;
        sweep.band(y, width, lowest, highest, lo, hi);
        const auto copySide = [&](int from, int to, int probe) {
            if (from < to)
                std::memcpy(o + from, (sweep.at(probe, y) <= lowest ? b : a) + from,
                            size_t(to - from) * sizeof(uint32_t));
        };
        copySide(0, lo, 0);
        copySide(hi, width, width - 1);
        for (int x = lo; x < hi; ++x) {
            const double s = sweep.at(x, y);
            if (s >= highest) {
                o[x] = a[x];
                continue;
            }
            if (s <= lowest) {
                o[x] = b[x];
                continue;
            }
            double cover;
            uint32_t base;
            if (s > centre - half) {
                // The bar: brightest at its middle, the old slide still under its
                // leading half.
                const double u = (s - centre) / half;
                cover = std::cos(u * gxpixel::kPi / 2);
                cover *= cover;
                base = s > centre ? a[x] : b[x];
                cover *= 0.9;
            } else {
                const double u = (centre - half - s) / glow; // 0 at the bar, 1 at the end
                cover = kGlowStrength * (1.0 - u) * (1.0 - u);
                base = b[x];
            }
            o[x] = gxpixel::over(base, light, cover * strength);
        }
    }
}
