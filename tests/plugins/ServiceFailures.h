#pragma once
// The ways a web service's transport fails that every web-service source must
// survive: a server error, the status the service refuses a request with, a
// reply cut off into bytes of no format, and a connection dropped mid-reply.

#include "support/LoopbackWebServer.h"

#include <QString>

#include <string>
#include <vector>

namespace sourcetest {

struct ServiceFailure {
    std::string name;
    pw::test::LoopbackWebServer::Failure failure;
};

inline std::vector<ServiceFailure> serviceFailures(int refusalStatus)
{
    return {
        {"HTTP 500", {.status = 500}},
        {"HTTP " + std::to_string(refusalStatus), {.status = refusalStatus}},
        {"malformed reply", {.malformedBody = true}},
        {"dropped connection", {.closeConnection = true}},
    };
}

} // namespace sourcetest
