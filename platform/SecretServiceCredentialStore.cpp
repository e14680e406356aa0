// libsecret (through GLib) first: Qt's keyword macros would clash with GIO's headers.
#include <libsecret/secret.h>

#include "platform/SecretServiceCredentialStore.h"

#include <QByteArray>

namespace pw {

namespace {

// Storing, looking up and clearing all use this one schema, so an item saved by one call matches
// in the others. Changing its name or an attribute would leave items already stored unfound.
const SecretSchema* credentialSchema()
{
    static const SecretSchema schema = {
        "org.pellwick.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Owns a GError and turns it into our status; the message names the D-Bus
// failure only, never an attribute value or secret.
struct ErrorHolder {
    // GLib fills this only on failure and expects it to be null beforehand, so one holder can
    // serve a series of calls that stops at the first error.
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
    // Unavailable covers a locked keyring and a service that cannot be reached; Failed is
    // everything else, including a call that failed without setting an error.
    CredentialStore::Status status() const
    {
        if (!error)
            return CredentialStore::Status::Failed;
        if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
            return CredentialStore::Status::Unavailable;
        if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) {
            // An error sent by the service carries its D-Bus name, so one ending in "IsLocked" is
            // recognised whatever code GLib mapped it to. The string is null for a local error and
            // is ours to free.
            gchar* remote = g_dbus_error_get_remote_error(error);
            const bool locked = remote && QByteArray(remote).endsWith("IsLocked");
            g_free(remote);
            if (locked)
                return CredentialStore::Status::Unavailable;
            // These codes belong to the G_DBUS_ERROR domain. A G_IO_ERROR that shares a number
            // with one of them gets the same answer, as the check after the switch makes that
            // whole domain Unavailable.
            switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_SERVER:
            case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
            case G_DBUS_ERROR_SPAWN_FAILED:
            case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
                return CredentialStore::Status::Unavailable;
            default:
                break;
            }
            if (error->domain == G_IO_ERROR)
                return CredentialStore::Status::Unavailable; // no session bus to talk to
        }
        return CredentialStore::Status::Failed;
    }
    QString message(const char* what) const
    {
        return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                            error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error"));
    }
};

struct ServiceRef {
    SecretService* service = nullptr;
    ~ServiceRef()
    {
        if (service)
            g_object_unref(service);
    }
};

struct AttributesRef {
    GHashTable* table = nullptr;
    AttributesRef(const QByteArray& service, const QByteArray& account)
    {
        table = secret_attributes_build(credentialSchema(), "service", service.constData(), "account",
                                        account.constData(), nullptr);
    }
    ~AttributesRef()
    {
        if (table)
            g_hash_table_unref(table);
    }
};

// The secret service with an open session, or the reason there is none.
bool connect(ServiceRef& ref, ErrorHolder& err)
{
    // Secret values travel through a session; opening it here makes a failure show before any
    // other work is done.
    ref.service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &err.error);
    return ref.service != nullptr;
}

} // namespace

CredentialStore::Result SecretServiceCredentialStore::storeSecret(const QString& service, const QString& account,
                                                                  const QString& secret)
{
    if (service.isEmpty() || account.isEmpty())
        return {Status::Failed, QStringLiteral("a credential needs a service and an account")};
    ServiceRef svc;
    ErrorHolder err;
    // Any failure to connect counts as Unavailable, even one that status() would call Failed: the
    // credential itself has not been tried yet.
    if (!connect(svc, err))
        return {err.status() == Status::Failed ? Status::Unavailable : err.status(), err.message("secret service")};

    // Asking first keeps the service from prompting the user to unlock or create
    // a keyring; a locked or missing default keyring is a plain failure here.
    SecretCollection* collection = secret_collection_for_alias_sync(svc.service, SECRET_COLLECTION_DEFAULT,
                                                                    SECRET_COLLECTION_NONE, nullptr, &err.error);
    // Null without an error means that no collection has the default alias; with an error, the
    // lookup itself went wrong.
    if (!collection) {
        if (err.error)
            return {err.status(), err.message("default keyring")};
        return {Status::Unavailable, QStringLiteral("the secret service has no default keyring")};
    }
    // Read before the unref, as the collection may be gone after it.
    const bool locked = secret_collection_get_locked(collection);
    g_object_unref(collection);
    if (locked)
        return {Status::Unavailable, QStringLiteral("the default keyring is locked")};

    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    const QByteArray secretUtf8 = secret.toUtf8();
    AttributesRef attributes(serviceUtf8, accountUtf8);
    // Copies the bytes with their explicit length. The reference made here is given back after the
    // store, whether that worked or not.
    SecretValue* value = secret_value_new(secretUtf8.constData(), secretUtf8.size(), "text/plain");
    const QByteArray label = "Pellwick " + serviceUtf8;
    // An item with the same attributes in this collection is updated, so storing again changes the
    // secret instead of adding a second item.
    const gboolean stored = secret_service_store_sync(svc.service, credentialSchema(), attributes.table,
                                                      SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr,
                                                      &err.error);
    secret_value_unref(value);
    if (!stored)
        return {err.status(), err.message("storing a credential")};
    return {Status::Ok, {}};
}

CredentialStore::Lookup SecretServiceCredentialStore::lookupSecret(const QString& service, const QString& account)
{
    // storeSecret() refuses empty names, so this is a plain miss and the service is not asked.
    if (service.isEmpty() || account.isEmpty())
        return {Status::NotFound, {}, {}};
    ServiceRef svc;
    ErrorHolder err;
    if (!connect(svc, err))
        return {err.status() == Status::Failed ? Status::Unavailable : err.status(), {},
                err.message("secret service")};

    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    AttributesRef attributes(serviceUtf8, accountUtf8);
    // No SECRET_SEARCH_UNLOCK: a locked item is reported, not unlocked by a prompt.
    GList* items = secret_service_search_sync(svc.service, credentialSchema(), attributes.table,
                                              SecretSearchFlags(SECRET_SEARCH_LOAD_SECRETS), nullptr, &err.error);
    if (err.error) {
        g_list_free_full(items, g_object_unref);
        return {err.status(), {}, err.message("looking up a credential")};
    }
    // Not found is what an empty list leaves. A readable item ends the loop with Ok; a locked one,
    // or one without a secret, only records its failure and lets the loop go on, so a later
    // readable item would still win.
    Lookup result{Status::NotFound, {}, {}};
    for (GList* l = items; l; l = l->next) {
        SecretItem* item = SECRET_ITEM(l->data);
        if (secret_item_get_locked(item)) {
            result = {Status::Unavailable, {}, QStringLiteral("the credential is in a locked keyring")};
            continue;
        }
        SecretValue* value = secret_item_get_secret(item);
        if (!value) {
            result = {Status::Failed, {}, QStringLiteral("the secret service gave no secret")};
            continue;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // The text is copied into the QString before the value that owns the bytes is released.
        result = {Status::Ok, QString::fromUtf8(bytes, qsizetype(length)), {}};
        secret_value_unref(value);
        break;
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

CredentialStore::Result SecretServiceCredentialStore::removeSecret(const QString& service, const QString& account)
{
    // Nothing is stored under an empty name, so the removal counts as done.
    if (service.isEmpty() || account.isEmpty())
        return {Status::Ok, {}};
    ServiceRef svc;
    ErrorHolder err;
    if (!connect(svc, err))
        return {err.status() == Status::Failed ? Status::Unavailable : err.status(), err.message("secret service")};
    const QByteArray serviceUtf8 = service.toUtf8();
    const QByteArray accountUtf8 = account.toUtf8();
    AttributesRef attributes(serviceUtf8, accountUtf8);
    // The return value only tells whether something was removed, so the error alone decides:
    // removing a credential that does not exist is Ok.
    secret_service_clear_sync(svc.service, credentialSchema(), attributes.table, nullptr, &err.error);
    if (err.error)
        return {err.status(), err.message("removing a credential")};
    return {Status::Ok, {}};
}

} // namespace pw
