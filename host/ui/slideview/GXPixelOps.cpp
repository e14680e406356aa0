/*
 * Blends two rows of premultiplied ARGB pixels into a third, with one weight for the whole row or
 * one that moves by a fixed step per pixel. The vector loops take whole groups of pixels and hand
 * the rest down to mix(), so both have to give the same bytes. The out row may be the very same
 * row as a or b, because each group is read before it is written.
 */
#include "ui/slideview/GXPixelOps.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GX_PIXEL_X86 1
#endif

namespace gxpixel {

namespace {

#if GX_PIXEL_X86
// Four pixels per step: every x86-64 processor has SSE2.
void mixRowSSE2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, uint32_t w)
{
    // A weight of 256 does not fit a byte, so channels are widened to 16 bits. The two products
    // add up to at most 255 * 256 = 65280, which needs the unsigned range and a logical shift: 200
    // and 100 at w = 64 give 38400 + 6400 = 44800, then 175.
    const __m128i wv = _mm_set1_epi16(short(w));
    const __m128i iwv = _mm_set1_epi16(short(256 - w));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), iwv),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wv)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), iwv),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wv)),
                                          8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i)
        out[i] = mix(a[i], b[i], w);
}

// Eight pixels per step where the processor has AVX2.
__attribute__((target("avx2"))) void mixRowAVX2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n,
                                                 uint32_t w)
{
    const __m256i wv = _mm256_set1_epi16(short(w));
    const __m256i iwv = _mm256_set1_epi16(short(256 - w));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(va, zero), iwv),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(vb, zero), wv)),
            8);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(va, zero), iwv),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(vb, zero), wv)),
            8);
        // Unpacking and packing work within each 128-bit half, so the pixels
        // come back in their order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    // At most 7 pixels are left. Of a row of 15, eight are done above, four by the SSE2 loop and
    // three by mix().
    mixRowSSE2(a + i, b + i, out + i, n - i, w);
}

// Rounds a 16.16 weight to the nearest whole one: 128.5 * 65536 becomes 129. The clamp lets a ramp
// start or end outside 0...256.
inline uint32_t rampWeight(int64_t w)
{
    return uint32_t(std::clamp<int64_t>((w + 32768) >> 16, 0, 256));
}

void mixRowRampSSE2(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int64_t w, int64_t step)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Each weight is clamped by itself, so a ramp may reach 0 or 256 in the middle of a group.
        const short w0 = short(rampWeight(w)), w1 = short(rampWeight(w + step)), w2 = short(rampWeight(w + 2 * step)),
                    w3 = short(rampWeight(w + 3 * step));
        w += 4 * step;
        // The arguments run from the highest lane down, so w0 lands in the low four lanes, beside
        // the first pixel's channels from unpacklo.
        const __m128i wlo = _mm_set_epi16(w1, w1, w1, w1, w0, w0, w0, w0);
        const __m128i whi = _mm_set_epi16(w3, w3, w3, w3, w2, w2, w2, w2);
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), _mm_sub_epi16(full, wlo)),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wlo)),
            8);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), _mm_sub_epi16(full, whi)),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), whi)),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    // Here w already stands at pixel i, as each group moved it on by four steps.
    for (; i < n; ++i, w += step)
        out[i] = mix(a[i], b[i], rampWeight(w));
}

bool hasAVX2()
{
    // The processor is asked once; a local static is initialised thread-safely.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

void mixRowRamp(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, int64_t w0, int64_t step)
{
#if GX_PIXEL_X86
    mixRowRampSSE2(a, b, out, n, w0, step);
#else
    // Has to round and clamp as rampWeight() does, which exists only in x86 builds.
    for (int i = 0; i < n; ++i, w0 += step)
        out[i] = mix(a[i], b[i], uint32_t(std::clamp<int64_t>((w0 + 32768) >> 16, 0, 256)));
#endif
}

void mixRow(const uint32_t* a, const uint32_t* b, uint32_t* out, int n, uint32_t w)
{
#if GX_PIXEL_X86
    // The check must come first, as AVX2 instructions fault on a processor without them.
    if (hasAVX2())
        mixRowAVX2(a, b, out, n, w);
    else
        mixRowSSE2(a, b, out, n, w);
#else
    for (int i = 0; i < n; ++i)
        out[i] = mix(a[i], b[i], w);
#endif
}

} // namespace gxpixel
