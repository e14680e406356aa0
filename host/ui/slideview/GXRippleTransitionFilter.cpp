/*
 * Draws one frame of a ring-shaped wave that grows from a centre point. Each row starts as a copy
 * of the old slide, the run of columns inside the ring is then copied from the new one, and only
 * pixels on the ring are computed: displaced, blended and lit. The geometry follows from the time
 * alone, so frames can be drawn in any order.
 */
#include "ui/slideview/GXRippleTransitionFilter.h"

#include "ui/slideview/GXPixelOps.h"

#include <cstring>
#include <vector>

namespace {

// Brightness along the wave's cross-section, 0...1, from the shading image.
std::vector<float> shadingProfile(const QImage& shading, int samples)
{
    // 0.5 is neutral: render() subtracts it, so a missing image or a transparent pixel leaves the
    // brightness unchanged.
    std::vector<float> profile(size_t(samples), 0.5f);
    if (shading.isNull())
        return profile;
    const int y = shading.height() / 2;
    for (int i = 0; i < samples; ++i) {
        const QRgb p = gxpixel::nearest(shading, (i + 0.5) * shading.width() / samples, y);
        const int alpha = qAlpha(p);
        profile[size_t(i)] = alpha == 0 ? 0.5f : float(qGray(qUnpremultiply(p))) / 255.0f;
    }
    return profile;
}

} // namespace

void GXRippleTransitionFilter::render(const QImage& source, const QImage& target, double time, QImage& out) const
{
    const Inputs& in = inputs();
    const int width = out.width(), height = out.height();
    // The centre is given y-up while rows run downwards: y = 300 on a canvas 1080 high is row
    // position 780.
    const double cx = in.center.x(), cy = height - in.center.y();
    // A minimum of 2 keeps half at 1 or more, as the phase is divided by it.
    const double waveWidth = std::max(in.width, 2.0);
    const double half = waveWidth / 2;
    const double reach = std::max({std::hypot(cx, cy), std::hypot(width - cx, cy), std::hypot(cx, height - cy),
                                   std::hypot(width - cx, height - cy)});
    // With reach 1000 and a wave 80 wide the radius runs from -40 to 1040. The outer edge thus
    // starts at 0, with no pixel touched, and the inner edge ends at the farthest corner, with all
    // of them new.
    const double radius = -half + time * (reach + waveWidth);
    const double inner = radius - half, outer = radius + half;
    constexpr int kProfile = 256;
    const std::vector<float> profile = shadingProfile(in.shadingImage, kProfile);

    for (int y = 0; y < height; ++y) {
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
        // Ahead of the wave the old slide stays as it is.
        std::memcpy(o, source.constScanLine(y), size_t(width) * sizeof(uint32_t));
        const double dy = y + 0.5 - cy;
        if (outer <= std::abs(dy))
            continue; // the wave has not reached this row: the old slide
        const double outerHalf = std::sqrt(outer * outer - dy * dy);
        const int x0 = std::clamp(int(std::floor(cx - outerHalf)), 0, width);
        const int x1 = std::clamp(int(std::ceil(cx + outerHalf)), x0, width);
        // An empty run, i0 == i1, means that the row has no inside.
        int i0 = x1, i1 = x1;
        if (inner > std::abs(dy)) {
            const double innerHalf = std::sqrt(inner * inner - dy * dy);
            i0 = std::clamp(int(std::ceil(cx - innerHalf)), x0, x1);
            i1 = std::clamp(int(std::floor(cx + innerHalf)), i0, x1);
            if (i0 < i1)
                std::memcpy(o + i0, b + i0, size_t(i1 - i0) * sizeof(uint32_t));
        }
        for (int x = x0; x < x1; ++x) {
            if (x == i0 && i1 > i0) {
                x = i1 - 1; // the inside was copied whole above
                continue;
            }
            const double dx = x + 0.5 - cx;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d >= outer)
                continue;
            // Catches inside pixels that the rounding of i0 and i1 left out of the copied run.
            if (d <= inner) {
                o[x] = b[x];
                continue;
            }
            const double phase = (d - radius) / half; // -1 inside edge ... 1 outside edge
            // Falls to 0 at both edges of the ring, so displacement and light join the flat slides
            // without a seam. At phase 0.5 and scale 30 the sample lies 30 * 1 * 0.75 = 22.5
            // pixels further out.
            const double envelope = 1.0 - phase * phase;
            const double shift = in.scale * std::sin(gxpixel::kPi * phase) * envelope;
            // The direction is undefined at the exact centre, hence the test for d = 0.
            const double nx = d > 0 ? dx / d : 0, ny = d > 0 ? dy / d : 0;
            const double sx = x + 0.5 + nx * shift, sy = y + 0.5 + ny * shift;
            const double towardsOld = gxpixel::smoothstep(-0.2, 0.2, phase);
            uint32_t p = gxpixel::mix(gxpixel::bilinear(target, sx, sy), gxpixel::bilinear(source, sx, sy),
                                      gxpixel::weight(towardsOld));
            const int k = std::clamp(int((phase + 1.0) / 2.0 * kProfile), 0, kProfile - 1);
            // A profile value of 1 at mid-ring gives a factor of 1.5, and 0 gives 0.5.
            p = gxpixel::shade(p, 1.0 + (double(profile[size_t(k)]) - 0.5) * envelope);
            o[x] = p;
        }
    }
}
