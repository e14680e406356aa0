#pragma once
// Pixel helpers shared by the transition effects: premultiplied ARGB blending
// and sampling, and a smooth field computed on a coarse grid and read back at
// full size (the effects whose masks are soft shapes draw them that way, so a
// full-HD frame stays well inside one frame time).
//
// Threading: pure functions and plain values.

#include <QImage>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace gxpixel {

constexpr double kPi = 3.14159265358979323846;

// a + (b - a) * w / 256 for each of the four 8-bit channels, w in 0...256.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
    return rb | ag;
}

// out[i] = mix(a[i], b[i], w) for a row of n pixels, eight or four at a time
// where the processor allows (the same results as mix()).
void mixRow(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, uint32_t w);
// The same with a weight that moves along the row: pixel i gets
// clamp((w0 + i * step) / 65536, 0, 256) (16.16 fixed point, rounded).
void mixRowRamp(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int64_t w0, int64_t step);

// A weight 0...1 as 0...256.
inline uint32_t weight(double w)
{
    return uint32_t(std::clamp(w, 0.0, 1.0) * 256.0 + 0.5);
}

inline double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Each channel scaled by f (0...2), alpha kept, clamped to the alpha.
inline uint32_t shade(uint32_t p, double f)
{
    const uint32_t a = p >> 24;
    const auto ch = [&](int shift) {
        const double v = double((p >> shift) & 0xFF) * f;
        return uint32_t(std::clamp(v, 0.0, double(a)));
    };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// Premultiplied `colour` laid over `p` with coverage w (0...1).
inline uint32_t over(uint32_t p, uint32_t colour, double w)
{
    return mix(p, colour, weight(w));
}

// The pixel nearest to (x, y), clamped to the image.
inline uint32_t nearest(const QImage& image, double x, double y)
{
    const int ix = std::clamp(int(x), 0, image.width() - 1);
    const int iy = std::clamp(int(y), 0, image.height() - 1);
    return reinterpret_cast<const uint32_t*>(image.constScanLine(iy))[ix];
}

// Bilinear sample at (x, y) in pixel-centre coordinates, clamped to the edges.
inline uint32_t bilinear(const QImage& image, double x, double y)
{
    const double fx = std::clamp(x - 0.5, 0.0, double(image.width() - 1));
    const double fy = std::clamp(y - 0.5, 0.0, double(image.height() - 1));
    const int x0 = int(fx), y0 = int(fy);
    const int x1 = std::min(x0 + 1, image.width() - 1), y1 = std::min(y0 + 1, image.height() - 1);
    const uint32_t wx = uint32_t((fx - x0) * 256.0), wy = uint32_t((fy - y0) * 256.0);
    const auto* r0 = reinterpret_cast<const uint32_t*>(image.constScanLine(y0));
    const auto* r1 = reinterpret_cast<const uint32_t*>(image.constScanLine(y1));
    return mix(mix(r0[x0], r0[x1], wx), mix(r1[x0], r1[x1], wx), wy);
}

inline uint32_t premultiplied(const QColor& colour)
{
    return qPremultiply(colour.rgba());
}

// The colour without its transparency: a light or tint whose own alpha goes
// into its strength instead.
inline uint32_t opaque(const QColor& colour)
{
    return premultiplied(QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF(), 1.0));
}

// A smooth scalar field over a w×h canvas, evaluated every `step` pixels and
// read back with bilinear interpolation.
class CoarseField {
public:
    CoarseField(int width, int height, int step, const std::function<float(double x, double y)>& f)
        : m_step(step), m_cols(width / step + 2), m_rows(height / step + 2), m_values(size_t(m_cols) * m_rows)
    {
        for (int j = 0; j < m_rows; ++j)
            for (int i = 0; i < m_cols; ++i)
                m_values[size_t(j) * m_cols + i] = f(double(i * step), double(j * step));
    }

    // Fills `row` with the field along image row y (pixel centres).
    void row(int y, int width, float* row) const
    {
        const double fy = (y + 0.5) / m_step;
        const int j = std::min(int(fy), m_rows - 2);
        const float wy = float(fy - j);
        const float* a = &m_values[size_t(j) * m_cols];
        const float* b = a + m_cols;
        for (int x = 0; x < width; ++x) {
            const double fx = (x + 0.5) / m_step;
            const int i = std::min(int(fx), m_cols - 2);
            const float wx = float(fx - i);
            const float top = a[i] + (a[i + 1] - a[i]) * wx;
            const float bottom = b[i] + (b[i + 1] - b[i]) * wx;
            row[x] = top + (bottom - top) * wy;
        }
    }

private:
    int m_step;
    int m_cols;
    int m_rows;
    std::vector<float> m_values;
};

} // namespace gxpixel

namespace gxpixel {

// Position along a direction for effects that sweep across the canvas: s of a
// pixel centre is its distance along the direction of `angle` (radians, y-up,
// counter-clockwise from the +x axis); sMin and sMax bound it over the canvas.
struct Sweep {
    Sweep(double angle, int width, int height)
        : cx(std::cos(angle)), cy(-std::sin(angle))
    {
        const double corners[4] = {0.0, width * cx, height * cy, width * cx + height * cy};
        sMin = *std::min_element(corners, corners + 4);
        sMax = *std::max_element(corners, corners + 4);
    }
    double at(double x, double y) const { return (x + 0.5) * cx + (y + 0.5) * cy; }

    // The columns [lo, hi) of row y whose s lies strictly between a and b (a < b),
    // widened by one pixel; every column left of lo has s on one side of the
    // band and every column from hi on the other.
    void band(int y, int width, double a, double b, int& lo, int& hi) const
    {
        const double s0 = at(0, y);
        if (std::abs(cx) < 1e-9) {
            const bool inside = s0 > a && s0 < b;
            lo = inside ? 0 : width;
            hi = width;
            return;
        }
        const double x1 = (a - s0) / cx, x2 = (b - s0) / cx;
        lo = std::clamp(int(std::floor(std::min(x1, x2))) - 1, 0, width);
        hi = std::clamp(int(std::ceil(std::max(x1, x2))) + 1, lo, width);
    }

    double cx, cy;
    double sMin = 0, sMax = 0;
};

} // namespace gxpixel
