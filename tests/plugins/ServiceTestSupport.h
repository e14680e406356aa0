#pragma once
// What the tests of the web-service sources share: the ways a service's
// transport fails that every source must survive (a server error, the status
// the service refuses a request with, a reply cut off into bytes of no format,
// a connection dropped mid-reply), the check that a REST fake refused none of
// the plug-in's calls, and the fake and credential store a source's host
// instance is pointed at.

#include "PTServicePictroveBase.h"
#include "PTServiceSettings.h"

#include "doubles/MemoryCredentialStore.h"
#include "support/LoopbackWebServer.h"
#include "support/fakes/FakeRestService.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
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

// The fake service and an in-memory credential store of a source's tests.
template <typename Fake>
struct ServiceWorld {
    // Points the host's instance of the source at both.
    void connect(PTServicePictroveBase& source)
    {
        source.setServiceSettings(PTServiceSettings(service.serviceSettings()));
        source.setCredentialStore(store);
    }

    Fake service;
    std::shared_ptr<pw::MemoryCredentialStore> store = std::make_shared<pw::MemoryCredentialStore>();
};

} // namespace sourcetest
