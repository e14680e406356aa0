#pragma once
// Where user secrets of the source plug-ins live (passwords, session keys,
// tokens): one item per secret, found by a service (the plug-in's identity) and
// an account (a reference UUID kept in the channel's settings). The desktop's
// secret service is the real store; an in-memory store stands in for tests.
//
// Threading: every operation may be called from any thread; implementations
// lock what they share. Secrets are never logged, not even in error texts.

#include <QString>

#include <memory>

namespace pw {

class CredentialStore {
public:
    enum class Status {
        Ok,
        NotFound,    // the store answered: no such item
        Unavailable, // no secret service, or it is locked: nothing was read or written
        Failed,      // the service refused or broke down
    };

    struct Lookup {
        Status status = Status::Failed;
        QString secret; // set only when status is Ok
        QString error;  // why it failed (never holds a secret)
        bool ok() const { return status == Status::Ok; }
    };

    struct Result {
        Status status = Status::Failed;
        QString error;
        bool ok() const { return status == Status::Ok; }
    };

    virtual ~CredentialStore() = default;

    // Stores or replaces the secret of (service, account).
    virtual Result storeSecret(const QString& service, const QString& account, const QString& secret) = 0;
    virtual Lookup lookupSecret(const QString& service, const QString& account) = 0;
    // Removing an item that does not exist is Ok.
    virtual Result removeSecret(const QString& service, const QString& account) = 0;

    // The process's store: the desktop secret service unless a test replaced it.
    static std::shared_ptr<CredentialStore> defaultStore();
    // Replaces the process's store (tests); nullptr restores the secret service.
    static void setDefaultStore(std::shared_ptr<CredentialStore> store);
};

// A readable name of a status for logs and test failures.
const char* credentialStatusName(CredentialStore::Status status);

} // namespace pw
