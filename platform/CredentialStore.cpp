/*
 * Keeps the one credential store that the process shares, built on first request and replaceable
 * at run time, and gives names to store statuses.
 */
#include "platform/CredentialStore.h"

#include "platform/SecretServiceCredentialStore.h"

#include <mutex>

namespace pw {

namespace {
std::mutex g_storeMutex;
std::shared_ptr<CredentialStore> g_store;
} // namespace

std::shared_ptr<CredentialStore> CredentialStore::defaultStore()
{
    std::lock_guard lock(g_storeMutex);
    // Built under the lock, so racing first callers share one store; after a reset to nullptr the
    // next call builds a fresh one.
    if (!g_store)
        g_store = std::make_shared<SecretServiceCredentialStore>();
    return g_store;
}

void CredentialStore::setDefaultStore(std::shared_ptr<CredentialStore> store)
{
    std::lock_guard lock(g_storeMutex);
    g_store = std::move(store);
}

const char* credentialStatusName(CredentialStore::Status status)
{
    switch (status) {
    case CredentialStore::Status::Ok:
        return "ok";
    case CredentialStore::Status::NotFound:
        return "not found";
    case CredentialStore::Status::Unavailable:
        return "unavailable";
    case CredentialStore::Status::Failed:
        return "failed";
    }
    return "failed";
}

} // namespace pw
