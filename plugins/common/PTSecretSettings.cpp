/*
 * Keeps secrets in the credential store and a UUID reference to each in the settings. Storing and
 * moving reuse a reference that is already there or make a new one, and the settings receive a new
 * reference only after the store has accepted the secret. Only the dictionary passed in is
 * changed, so a caller that wants to keep the change must archive it afterwards.
 */
#include "PTSecretSettings.h"

#include "gxaddon/GXLog.h"
#include "platform/UUID.h"

namespace {

// A missing key and a value that is no string both read as empty, so callers need to test for
// emptiness alone.
QString stringIn(const pw::Dictionary& settings, const char* key)
{
    auto it = settings.find(QString::fromUtf8(key));
    if (it == settings.end())
        return {};
    const QString* text = it->second.string();
    return text ? *text : QString();
}

} // namespace

std::optional<QString> PTSecretSettings::secretForSettings(pw::CredentialStore& store, const QString& service,
                                                           const pw::Dictionary& settings, const PTSecretKey& key)
{
    const QString reference = stringIn(settings, key.referenceKey);
    // Once a reference is set the clear value is not consulted, even when the lookup fails. A
    // missing item is an ordinary outcome and is not logged.
    if (!reference.isEmpty()) {
        pw::CredentialStore::Lookup found = store.lookupSecret(service, reference);
        if (found.ok())
            return found.secret;
        if (found.status != pw::CredentialStore::Status::NotFound)
            GXLOG("The secret %@ of a channel cannot be read (%s): %@", key.referenceKey,
                  pw::credentialStatusName(found.status), found.error);
        return std::nullopt;
    }
    const QString clear = stringIn(settings, key.clearKey);
    if (!clear.isEmpty())
        return clear;
    return std::nullopt;
}

bool PTSecretSettings::storeSecret(pw::CredentialStore& store, const QString& service, pw::Dictionary& settings,
                                   const PTSecretKey& key, const QString& secret, QString* error)
{
    // The clear value goes before the store is tried, so no failure further down can leave it in
    // the settings.
    settings.erase(QString::fromUtf8(key.clearKey));
    QString reference = stringIn(settings, key.referenceKey);
    if (reference.isEmpty())
        reference = pw::newUUIDString();
    pw::CredentialStore::Result stored = store.storeSecret(service, reference, secret);
    if (!stored.ok()) {
        // A reused reference may still lead to an earlier secret; dropping it keeps the settings
        // from passing that one off as the current secret.
        settings.erase(QString::fromUtf8(key.referenceKey));
        GXLOG("The secret %@ of a channel cannot be stored (%s): %@", key.referenceKey,
              pw::credentialStatusName(stored.status), stored.error);
        if (error)
            *error = stored.error;
        return false;
    }
    settings[QString::fromUtf8(key.referenceKey)] = reference;
    return true;
}

bool PTSecretSettings::moveClearSecrets(pw::CredentialStore& store, const QString& service, pw::Dictionary& settings,
                                        const std::vector<PTSecretKey>& keys)
{
    bool changed = false;
    for (const PTSecretKey& key : keys) {
        const QString clearKey = QString::fromUtf8(key.clearKey);
        auto it = settings.find(clearKey);
        if (it == settings.end())
            continue;
        const QString* clear = it->second.string();
        if (!clear || clear->isEmpty()) {
            // Nothing secret in it; keep the settings as they are.
            continue;
        }
        QString reference = stringIn(settings, key.referenceKey);
        if (!reference.isEmpty()) {
            // The reference wins; an older clear value next to it is only a leftover.
            pw::CredentialStore::Lookup found = store.lookupSecret(service, reference);
            if (found.ok()) {
                settings.erase(clearKey);
                changed = true;
                continue;
            }
            // A store that cannot answer may still hold a secret under this reference, so nothing
            // is overwritten or erased until it can.
            if (found.status != pw::CredentialStore::Status::NotFound) {
                GXLOG("The secret %@ of a channel stays in its settings for now (%s): %@", key.clearKey,
                      pw::credentialStatusName(found.status), found.error);
                continue;
            }
        } else {
            reference = pw::newUUIDString();
        }
        // The reference is either new or one the store reported as not found; storing under the
        // latter makes it valid again.
        pw::CredentialStore::Result stored = store.storeSecret(service, reference, *clear);
        if (!stored.ok()) {
            GXLOG("The secret %@ of a channel stays in its settings for now (%s): %@", key.clearKey,
                  pw::credentialStatusName(stored.status), stored.error);
            continue;
        }
        // The clear value may go only now that the store holds the secret; erasing it earlier
        // would lose it on a failed store.
        settings.erase(clearKey);
        settings[QString::fromUtf8(key.referenceKey)] = reference;
        changed = true;
    }
    // A failure skips its own key only. With two keys, one moved and one refused, the result is
    // true although a clear value remains.
    return changed;
}

// The store is not touched, so a clear value that was never moved is gone from this dictionary for
// good.
bool PTSecretSettings::removeClearSecrets(pw::Dictionary& settings, const std::vector<PTSecretKey>& keys)
{
    bool changed = false;
    for (const PTSecretKey& key : keys)
        if (settings.erase(QString::fromUtf8(key.clearKey)))
            changed = true;
    return changed;
}
