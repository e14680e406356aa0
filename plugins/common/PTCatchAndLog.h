#pragma once
// Where a source calls outside code (a service's answers, a parser), an
// exception stops at the plug-in's boundary: it is logged, with the caller's
// place, as "<what> failed: <exception>", and the call answers nothing.
//
// Threading: from any thread.

#include <exception>

namespace pt {

// The caller's place. The builtins stand in for std::source_location, which
// clang 14 (the fuzz build) cannot compile with GCC 12's library.
struct CallerPlace {
    const char* file = __builtin_FILE();
    const char* function = __builtin_FUNCTION();
    int line = __builtin_LINE();
};

void logFailure(const char* what, const std::exception& e, const CallerPlace& where);

// The answer of `work`, or an empty one ({}, nullptr, false) when it throws.
template <typename F>
auto catchAndLog(const char* what, F&& work, const CallerPlace where = {}) -> decltype(work())
{
    try {
        return work();
    } catch (const std::exception& e) {
        logFailure(what, e, where);
        return {};
    }
}

} // namespace pt
