#pragma once
// Random play order for a content parameter list: n exchanges of two positions
// drawn from the process's random generator (the C library's, seeded once at
// start), so every random choice of the program comes from one generator.
//
// Stateless; any thread (the C library's generator takes its own lock).

#include "platform/Value.h"

#include <functional>

class PTShuffle {
public:
    // A source of non-negative numbers; the default is the process's generator.
    using Draw = std::function<long()>;

    static void shuffle(pw::Array& list, const Draw& draw = {});
};
