/*
 * Shuffles a list in place by n swaps of two independently drawn positions, which may coincide.
 */
#include "PTShuffle.h"

#include <cstdlib>
#include <utility>

void PTShuffle::shuffle(pw::Array& list, const Draw& draw)
{
    const size_t n = list.size();
    if (n == 0)
        return;
    auto next = [&draw]() -> size_t {
        const long r = draw ? draw() : ::random();
        // Maps -1 to 0 and LONG_MIN to LONG_MAX, where plain negation would overflow.
        return size_t(r < 0 ? -(r + 1) : r);
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t a = next() % n;
        const size_t b = next() % n;
        std::swap(list[a], list[b]);
    }
}
