#pragma once
// A credential store in memory, a test double (only tests and benchmarks link
// it): it follows the same rules as the secret service and can be made
// unavailable to play a locked or missing one.
//
// Threading: any thread; one lock guards the items and the flag.

#include "platform/CredentialStore.h"

#include <map>
#include <mutex>
#include <utility>

namespace pw {

class MemoryCredentialStore : public CredentialStore {
public:
    Result storeSecret(const QString& service, const QString& account, const QString& secret) override;
    Lookup lookupSecret(const QString& service, const QString& account) override;
    Result removeSecret(const QString& service, const QString& account) override;

    // While unavailable every operation fails with Unavailable and changes nothing.
    void setAvailable(bool available);
    size_t itemCount() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<QString, QString>, QString> m_items;
    bool m_available = true;
};

} // namespace pw
