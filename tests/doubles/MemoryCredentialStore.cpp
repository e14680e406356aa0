/*
 * Keeps secrets in a map keyed by the pair of service and account. Storing, looking up and
 * removing check availability before anything else, so a locked store answers Unavailable even
 * when the service name is empty. Items stay in the map meanwhile and can be read again after
 * setAvailable(true).
 */
#include "doubles/MemoryCredentialStore.h"

namespace pw {

namespace {
CredentialStore::Result unavailableResult()
{
    return {CredentialStore::Status::Unavailable, QStringLiteral("the credential store is locked")};
}
} // namespace

CredentialStore::Result MemoryCredentialStore::storeSecret(const QString& service, const QString& account,
                                                           const QString& secret)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return unavailableResult();
    if (service.isEmpty() || account.isEmpty())
        return {Status::Failed, QStringLiteral("a credential needs a service and an account")};
    // Replaces an earlier secret of the same pair, so itemCount() doesn't grow.
    m_items[{service, account}] = secret;
    return {Status::Ok, {}};
}

CredentialStore::Lookup MemoryCredentialStore::lookupSecret(const QString& service, const QString& account)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return {Status::Unavailable, {}, QStringLiteral("the credential store is locked")};
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return {Status::NotFound, {}, {}};
    return {Status::Ok, it->second, {}};
}

CredentialStore::Result MemoryCredentialStore::removeSecret(const QString& service, const QString& account)
{
    std::lock_guard lock(m_mutex);
    if (!m_available)
        return unavailableResult();
    // Removing a pair that isn't stored also ends in Ok, whereas looking it up gives NotFound.
    m_items.erase({service, account});
    return {Status::Ok, {}};
}

void MemoryCredentialStore::setAvailable(bool available)
{
    std::lock_guard lock(m_mutex);
    m_available = available;
}

size_t MemoryCredentialStore::itemCount() const
{
    std::lock_guard lock(m_mutex);
    return m_items.size();
}

} // namespace pw
