#include "ui/slideview/GXPageCurlTransitionFilter.h"

#include "ui/slideview/GXPixelOps.h"

#include <array>
#include <cstring>

namespace {

constexpr int kProfile = 256;
constexpr double kShadowLength = 28.0;

// Light across the roll, from where the page leaves the table (0) over the top
// of the cylinder (0.5) to where it lies flat again on its back (1).
std::array<float, kProfile> lighting(const QImage& shading)
{
    std::array<float, kProfile> profile{};
    for (int i = 0; i < kProfile; ++i) {
        double lum = 0.5 + 0.5 * std::sin(gxpixel::kPi * i / (kProfile - 1));
        if (!shading.isNull()) {
            const QRgb p = gxpixel::nearest(shading, (i + 0.5) * shading.width() / kProfile, shading.height() / 2);
            if (qAlpha(p) > 0)
                lum = qGray(qUnpremultiply(p)) / 255.0;
        }
        profile[size_t(i)] = float(0.55 + 0.7 * lum);
    }
    return profile;
}

} // namespace

void GXPageCurlTransitionFilter::render(const QImage& source, const QImage& target, double time, QImage& out) const
{
    const Inputs& in = inputs();
    const int width = out.width(), height = out.height();
    const double R = std::max(in.radius, 2.0);
    // The direction the roll comes from, in image coordinates.
    const double ux = std::cos(in.angle), uy = -std::sin(in.angle);
    const double corners[4] = {0.0, width * ux, height * uy, width * ux + height * uy};
    const double aMin = *std::min_element(corners, corners + 4), aMax = *std::max_element(corners, corners + 4);
    // The roll's axis starts at the far corner and moves until the cylinder has
    // passed the near one.
    const double axis = aMax - time * (aMax - aMin + R + 2.0);
    const std::array<float, kProfile> light = lighting(in.shadingImage);
    const QImage& back = in.backsideImage;
    const double backScaleX = back.isNull() ? 0 : double(back.width()) / width;
    const double backScaleY = back.isNull() ? 0 : double(back.height()) / height;
    const uint32_t paper = 0xFFF2F0EAu;

    const auto inside = [&](double x, double y) { return x >= 0 && y >= 0 && x < width && y < height; };
    const auto backside = [&](double x, double y, float lit) {
        const uint32_t p = back.isNull() ? paper : gxpixel::bilinear(back, x * backScaleX, y * backScaleY);
        return gxpixel::shade(p, lit);
    };
    const auto litAt = [&](double angle) { // angle 0...pi
        return light[size_t(std::clamp(int(angle / gxpixel::kPi * (kProfile - 1)), 0, kProfile - 1))];
    };

    for (int y = 0; y < height; ++y) {
        const auto* a0 = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
        const auto* b = reinterpret_cast<const uint32_t*>(target.constScanLine(y));
        auto* o = reinterpret_cast<uint32_t*>(out.scanLine(y));
        const double py = y + 0.5;
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5;
            const double a = px * ux + py * uy;
            const double d = a - axis;
            if (d > R) {
                // Uncovered; darkened a little in the roll's shadow.
                const double fromRoll = d - R;
                o[x] = fromRoll >= kShadowLength
                           ? b[x]
                           : gxpixel::shade(b[x], 1.0 - 0.35 * std::pow(1.0 - fromRoll / kShadowLength, 2.0));
                continue;
            }
            if (d >= 0) {
                // Over the cylinder: the page's back on the upper half when that
                // part of the page exists, else its front on the lower half.
                const double s = std::asin(std::min(d / R, 1.0));
                const double upper = gxpixel::kPi - s;
                double qx = px + (axis + R * upper - a) * ux, qy = py + (axis + R * upper - a) * uy;
                if (inside(qx, qy)) {
                    o[x] = backside(qx, qy, litAt(upper));
                    continue;
                }
                qx = px + (axis + R * s - a) * ux;
                qy = py + (axis + R * s - a) * uy;
                o[x] = inside(qx, qy) ? gxpixel::shade(gxpixel::bilinear(source, qx, qy), litAt(s)) : b[x];
                continue;
            }
            // Behind the axis: the rolled-over part lies on top, back up, where
            // the page reaches; elsewhere the page is still flat.
            const double u = axis + gxpixel::kPi * R - d;
            const double qx = px + (u - a) * ux, qy = py + (u - a) * uy;
            o[x] = inside(qx, qy) ? backside(qx, qy, litAt(gxpixel::kPi) * 0.97f) : a0[x];
        }
    }
}
