#pragma once
// The settings of a web-service plug-in itself, as opposed to a channel's:
// the service's addresses, the application key and secret the service issued,
// user-agent texts, account domains. Their defaults stand in the plug-in's
// manifest under "ServiceSettings" (no key or secret is built into the code);
// a user with keys of their own, or a test pointing the plug-in at a fake,
// replaces any of them in "<data folder>/PlugInSettings/<plug-in>.plist", an
// XML or binary property-list dictionary of strings named like the plug-in's
// folder without ".gxds".
//
// A value; copy it freely and read it from any thread. Values are never
// logged: the shared secret is one of them.

#include "platform/Bundle.h"
#include "platform/Value.h"

#include <QString>
#include <QUrl>

class PTServiceSettings {
public:
    static constexpr const char* kManifestKey = "ServiceSettings";

    PTServiceSettings() = default;
    explicit PTServiceSettings(pw::Dictionary values) : m_values(std::move(values)) {}

    // The bundle's defaults, each replaced where the user's file gives a string.
    // A file that cannot be read is logged and changes nothing.
    static PTServiceSettings forBundle(const pw::Bundle* bundle);
    // Where the user's file of that bundle lives (it need not exist).
    static QString userFilePath(const pw::Bundle& bundle);

    // The text under the key; empty when absent or not a string.
    QString string(const QString& key) const;
    // The key's value as an http or https address; an empty URL for anything
    // else (logged by key, never by value).
    QUrl webURL(const QString& key) const;

    // A copy with one value replaced.
    PTServiceSettings with(const QString& key, const QString& value) const;
    const pw::Dictionary& values() const { return m_values; }

private:
    pw::Dictionary m_values;
};
