#pragma once
// What the tests of the web-service sources share: the ways a service's
// transport fails that every source must survive (a server error, the status
// the service refuses a request with, a reply cut off into bytes of no format,
// a connection dropped mid-reply), and the check that a REST fake refused none
// of the plug-in's calls.

#include "support/LoopbackWebServer.h"
#include "support/fakes/FakeRestService.h"

#include <gtest/gtest.h>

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

// Every call the plug-in made passed the fake's checks (key, signature,
// session or token, arguments).
inline void expectNoRefusedCall(const pw::test::FakeRestService& service)
{
    for (const auto& call : service.refusedCalls())
        ADD_FAILURE() << call.method.toStdString() << " refused: " << call.refusal.toStdString();
}

} // namespace sourcetest
