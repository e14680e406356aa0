/*
 * Blends the two slides row by row with a single weight taken from the time, so the whole frame is
 * equally far along; both slides must cover the size of `out`.
 */
#include "ui/slideview/GXDissolveTransitionFilter.h"

#include "ui/slideview/GXPixelOps.h"

void GXDissolveTransitionFilter::render(const QImage& source, const QImage& target, double time, QImage& out) const
{
    const uint32_t w = gxpixel::weight(time);
    const int width = out.width();
    for (int y = 0; y < out.height(); ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
        gxpixel::mixRow(a, b, reinterpret_cast<uint32_t*>(out.scanLine(y)), width, w);
    }
}
