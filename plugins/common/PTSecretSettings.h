#pragma once
// User secrets of a channel's settings: the dictionary holds only a reference
// (a UUID) under the secret's reference key, and the secret itself lives in the
// credential store under (the plug-in's pictroveUUID, the reference). Older
// settings may still hold the clear value under an older key; it is used as
// long as it is there and moved into the store whenever the settings are read
// or saved.
//
// Stateless; any thread. Moving a channel's secrets rewrites its settings, so
// callers serialise moves of one channel (PTPictroveBase does).

#include "platform/CredentialStore.h"
#include "platform/Value.h"

#include <QString>

#include <optional>
#include <vector>

struct PTSecretKey {
    const char* referenceKey; // where the reference lives
    const char* clearKey;     // where older settings hold the clear value
};

class PTSecretSettings {
public:
    static constexpr PTSecretKey kFacebookSessionKey{"sessionKeyRef", "sessionKey"};
    static constexpr PTSecretKey kFacebookSessionSecret{"sessionSecretRef", "sessionSecret"};
    static constexpr PTSecretKey kFlickrAuthToken{"authTokenRef", "auth_token"};
    static constexpr PTSecretKey kPicasaPassword{"passwordRef", "password"};

    // The secret for retrieval: the store's item under the reference; without a
    // reference, the older clear value. A reference the store does not hold, or
    // a store that cannot be read, gives nothing.
    static std::optional<QString> secretForSettings(pw::CredentialStore& store, const QString& service,
                                                    const pw::Dictionary& settings, const PTSecretKey& key);

    // For the wizards: puts the secret in the store under the settings' existing
    // reference, or a new one, and leaves only the reference in the settings.
    // On failure the settings keep no secret at all (never the clear value) and
    // the reason is in `error`.
    static bool storeSecret(pw::CredentialStore& store, const QString& service, pw::Dictionary& settings,
                            const PTSecretKey& key, const QString& secret, QString* error = nullptr);

    // Moves every clear value of `keys` into the store and replaces it by its
    // reference. Returns true when the settings changed. A value that cannot be
    // moved (store locked or missing) stays where it is, so nothing is lost;
    // the next read tries again.
    static bool moveClearSecrets(pw::CredentialStore& store, const QString& service, pw::Dictionary& settings,
                                 const std::vector<PTSecretKey>& keys);

    // Drops every older clear value of `keys`, whatever its type: for settings
    // that leave the machine. Returns true when the settings changed.
    static bool removeClearSecrets(pw::Dictionary& settings, const std::vector<PTSecretKey>& keys);
};
