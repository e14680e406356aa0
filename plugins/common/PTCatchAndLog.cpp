#include "PTCatchAndLog.h"

#include "gxaddon/GXLog.h"

#include <string>

namespace pt {

void logFailure(const char* what, const std::exception& e, const CallerPlace& where)
{
    // The bare name, as GXLOG's own __func__ gives it: "T C::f(args)" is "f".
    std::string function = where.function;
    if (const size_t open = function.find('('); open != std::string::npos)
        function.erase(open);
    if (const size_t start = function.find_last_of(": "); start != std::string::npos)
        function.erase(0, start + 1);
    GXLog::file(where.file, function.c_str(), where.line, "%@ failed: %@", what, e);
}

} // namespace pt
