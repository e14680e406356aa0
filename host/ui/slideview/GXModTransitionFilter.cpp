#include "ui/slideview/GXModTransitionFilter.h"

#include "ui/slideview/GXPixelOps.h"

#include <vector>

namespace {

// A fixed number 0...1 for a grid cell, so the holes open in a scattered order.
double cellNoise(int i, int j, uint32_t salt)
{
    uint32_t h = uint32_t(i) * 0x8DA6B343u ^ uint32_t(j) * 0xD8163841u ^ salt * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return double(h & 0xFFFFFF) / double(0x1000000);
}

constexpr int kFieldStep = 4;

} // namespace

void GXModTransitionFilter::render(const QImage& source, const QImage& target, double time, QImage& out) const
{
    const Inputs& in = inputs();
    const int width = out.width(), height = out.height();
    const double cx = in.center.x(), cy = height - in.center.y();
    const double cell = std::max(in.radius, 4.0) * 2.0;
    const double c = std::cos(in.angle), s = std::sin(in.angle);
    const double reach = std::hypot(double(width), double(height)) / 2;
    const double stretch = std::max(in.compression, 0.0) / 10.0;

    // The holes of the cells: where each sits and how far it has grown. Cells
    // are numbered from the grid's corner so the table is a plain array.
    struct Hole {
        double x, y, radius2; // radius2 0: not open yet
    };
    const double extent = reach * (1.0 + stretch) + 2 * cell;
    const int span = int(std::ceil(2 * extent / cell)) + 2;
    const int origin = span / 2;
    std::vector<Hole> cells(size_t(span) * span);
    for (int j = 0; j < span; ++j) {
        for (int i = 0; i < span; ++i) {
            const int ci = i - origin, cj = j - origin;
            const double opens = cellNoise(ci, cj, 1) * 0.6;      // when the hole starts
            const double grown = (time - opens) / (1.0 - opens);  // 0...1 of its growth
            const double radius = grown > 0 ? cell * (0.15 + 1.25 * grown * grown) : 0.0;
            cells[size_t(j) * span + i] = {(ci + 0.25 + 0.5 * cellNoise(ci, cj, 2)) * cell,
                                           (cj + 0.25 + 0.5 * cellNoise(ci, cj, 3)) * cell, radius * radius};
        }
    }

    // Distance to the nearest open hole, in units of that hole's radius: below 1
    // the new slide shows.
    const auto field = [&](double x, double y) -> float {
        const double dx = x - cx, dy = cy - y; // y-up around the centre
        const double r = std::sqrt(dx * dx + dy * dy);
        double u = dx * c + dy * s, v = -dx * s + dy * c;
        if (r > 1e-6) {
            // Stretched along the radius, more the further out.
            const double k = 1.0 + stretch * (r / reach);
            const double squeeze = (1.0 / k - 1.0);
            u += u * squeeze;
            v += v * squeeze;
        }
        const int ci = int(std::floor(u / cell)) + origin, cj = int(std::floor(v / cell)) + origin;
        double best = 1e18;
        for (int j = std::max(cj - 1, 0); j <= std::min(cj + 1, span - 1); ++j) {
            for (int i = std::max(ci - 1, 0); i <= std::min(ci + 1, span - 1); ++i) {
                const Hole& hole = cells[size_t(j) * span + i];
                if (hole.radius2 <= 0)
                    continue;
                const double hx = u - hole.x, hy = v - hole.y;
                best = std::min(best, (hx * hx + hy * hy) / hole.radius2);
            }
        }
        return float(std::sqrt(best));
    };
    const gxpixel::CoarseField holes(width, height, kFieldStep, field);

    std::vector<float> row(size_t(width) + 1);
    for (int y = 0; y < height; ++y) {
        holes.row(y, width, row.data());
        const auto* a = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float f = row[size_t(x)];
            if (f >= 1.08f) {
                o[x] = a[x];
                continue;
            }
            if (f <= 0.92f) {
                o[x] = b[x];
                continue;
            }
            o[x] = gxpixel::mix(a[x], b[x], gxpixel::weight((1.08 - f) / 0.16));
        }
    }
}
