/*
 * Draws one frame of a soft straight edge crossing the canvas. For each row Sweep::band() finds
 * the columns the edge covers; the columns on either side are copied whole from one slide, and
 * those between are mixed with a moving weight.
 */
#include "ui/slideview/GXSwipeTransitionFilter.h"

#include "ui/slideview/GXPixelOps.h"

#include <cstring>

void GXSwipeTransitionFilter::render(const QImage& source, const QImage& target, double time, QImage& out) const
{
    const Inputs& in = inputs();
    const int width = out.width(), height = out.height();
    const gxpixel::Sweep sweep(in.angle, width, height);
    // Both the weight and its step are divided by this width, so it must not be 0.
    const double edgeWidth = std::max(in.width, 1.0);
    const double half = edgeWidth / 2;
    // The edge enters before the first pixel and leaves after the last.
    const double edge = sweep.sMin - half + time * (sweep.sMax - sweep.sMin + edgeWidth);
    // The colour's alpha counts here, and opaque() drops it from the colour so that it is not
    // applied twice.
    const double tint = std::clamp(in.opacity, 0.0, 1.0) * in.color.alphaF();
    const uint32_t tintColour = gxpixel::opaque(in.color);

    for (int y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        int lo = 0, hi = 0;
        sweep.band(y, width, edge - half, edge + half, lo, hi);
        // Outside the band each side is wholly old or wholly new.
        const auto copySide = [&](int from, int to, int probe) {
            // One probe column decides for the whole side, since band() guarantees that a side
            // does not straddle the edge.
            if (from < to)
                std::memcpy(o + from, (sweep.at(probe, y) <= edge - half ? b : a) + from,
                            size_t(to - from) * sizeof(uint32_t));
        };
        copySide(0, lo, 0);
        copySide(hi, width, width - 1);
        // In the band the new slide's weight falls linearly with x (16.16 fixed point).
        const double s0 = sweep.at(lo, y);
        // With an edge 80 wide at 400, s0 = 380 gives (400 + 40 - 380) / 80 = 0.75, a weight of
        // 192. Columns added by the widening of the band fall outside 0...256 and are clamped
        // later.
        int64_t w = int64_t((edge + half - s0) / edgeWidth * 256.0 * 65536.0);
        const int64_t step = -int64_t(sweep.cx / edgeWidth * 256.0 * 65536.0);
        // Without a tint the vector loop can do the row; the loop below has to round the weight in
        // the same way.
        if (tint <= 0) {
            gxpixel::mixRowRamp(a + lo, b + lo, o + lo, hi - lo, w, step);
            continue;
        }
        for (int x = lo; x < hi; ++x, w += step) {
            const uint32_t k = uint32_t(std::clamp<int64_t>((w + 32768) >> 16, 0, 256));
            const double s = s0 + (x - lo) * sweep.cx;
            // The tint is full on the centre line of the edge and fades to 0 at half its width on
            // either side.
            const double bell = std::max(0.0, 1.0 - std::abs(s - edge) / half);
            o[x] = gxpixel::over(gxpixel::mix(a[x], b[x], k), tintColour, tint * bell);
        }
    }
}
