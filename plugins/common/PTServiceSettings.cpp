/*
 * Builds a plug-in's settings in two layers, strings from the bundle's manifest first and strings
 * from the user's property list over them, and reads them back as text or web addresses. Each
 * early return in forBundle() yields what has been gathered so far, so a missing or unusable user
 * file leaves the manifest's values. Loading drops non-strings, yet string() checks the type again
 * because the public constructor takes any dictionary.
 */
#include "PTServiceSettings.h"

#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PTServiceSettings PTServiceSettings::forBundle(const pw::Bundle* bundle)
{
    pw::Dictionary values;
    if (!bundle)
        return PTServiceSettings(values);
    if (const pw::Dictionary* defaults = bundle->infoDictionary().dictionaryForKey(QString::fromLatin1(kManifestKey)))
        for (const auto& [key, value] : *defaults)
            if (value.string())
                values[key] = value;

    const QString path = userFilePath(*bundle);
    QFile file(path);
    // Absence is no error, so it returns without a log entry, unlike a file that exists but fails
    // to open.
    if (!file.exists())
        return PTServiceSettings(values);
    if (!file.open(QIODevice::ReadOnly)) {
        GXLOG("The plug-in settings %@ cannot be read: %@", path, file.errorString());
        return PTServiceSettings(values);
    }
    std::optional<pw::Value> parsed = pw::parsePropertyList(file.readAll());
    if (!parsed || !parsed->dictionary()) {
        GXLOG("The plug-in settings %@ are no property-list dictionary; the defaults stay", path);
        return PTServiceSettings(values);
    }
    for (const auto& [key, value] : *parsed->dictionary()) {
        // Keys the manifest lacks are added too. An empty string also replaces a default, and
        // webURL() then gives an empty URL.
        if (value.string())
            values[key] = value;
        else
            GXLOG("The plug-in setting %@ in %@ is no text; it is left out", key, path);
    }
    return PTServiceSettings(values);
}

QString PTServiceSettings::userFilePath(const pw::Bundle& bundle)
{
    QString name = QFileInfo(bundle.bundlePath()).fileName();
    // The 5 is the length of `.gxds`: a folder `Foo.gxds` gives `Foo.plist`, and a name without
    // the suffix stays whole.
    if (name.endsWith(QLatin1String(".gxds")))
        name.chop(5);
    return pw::paths::dataFolder() + QStringLiteral("/PlugInSettings/") + name + QStringLiteral(".plist");
}

QString PTServiceSettings::string(const QString& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end() || !it->second.string())
        return {};
    return *it->second.string();
}

QUrl PTServiceSettings::webURL(const QString& key) const
{
    const QString text = string(key);
    if (text.isEmpty())
        return {};
    // Strict parsing leaves the URL invalid for malformed text, where the tolerant default would
    // try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!pw::isHttpUrl(url)) {
        GXLOG("The plug-in setting %@ is no http or https address; it is not used", key);
        return {};
    }
    return url;
}

PTServiceSettings PTServiceSettings::with(const QString& key, const QString& value) const
{
    PTServiceSettings copy = *this;
    copy.m_values[key] = value;
    return copy;
}
