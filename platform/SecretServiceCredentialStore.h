#pragma once
// The credential store on the desktop's secret service (libsecret). Items carry
// the attributes "service" and "account" under the schema
// "org.pellwick.Credential" and are stored in the default collection. A missing
// service, a locked collection or a locked item is reported as Unavailable;
// nothing ever falls back to a plain file, and no call asks the user to unlock.
//
// Threading: libsecret's synchronous calls run on the calling thread with a
// private main context; any thread may call.

#include "platform/CredentialStore.h"

namespace pw {

class SecretServiceCredentialStore : public CredentialStore {
public:
    Result storeSecret(const QString& service, const QString& account, const QString& secret) override;
    Lookup lookupSecret(const QString& service, const QString& account) override;
    Result removeSecret(const QString& service, const QString& account) override;
};

} // namespace pw
