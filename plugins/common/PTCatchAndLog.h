#pragma once
// Where a source calls outside code (a service's answers, a parser), an
// exception stops at the plug-in's boundary: it is logged, with the caller's
// place, as "<what> failed: <exception>", and the call answers nothing.
//
// Threading: from any thread.

#include <exception>
#include <source_location>

namespace pt {

void logFailure(const char* what, const std::exception& e, const std::source_location& where);

// The answer of `work`, or an empty one ({}, nullptr, false) when it throws.
template <typename F>
auto catchAndLog(const char* what, F&& work, const std::source_location where = std::source_location::current())
    -> decltype(work())
{
    try {
        return work();
    } catch (const std::exception& e) {
        logFailure(what, e, where);
        return {};
    }
}

} // namespace pt
