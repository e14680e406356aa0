#pragma once
// A bundle: a folder with resources and a string table, the application's own
// ("main") or a plug-in's ("<name>.gxds"). String tables are XML property-list
// dictionaries in "Resources/Localizable.plist"; a key with no entry gives the
// key itself, as on the original platform.
//
// Threading: a Bundle is immutable after it is made; read it from any thread.

#include "platform/Value.h"

#include <QString>

#include <memory>

namespace pw {

class Bundle {
public:
    using Ptr = std::shared_ptr<const Bundle>;

    // The application's bundle: its resource folder is paths::applicationResourceFolder().
    static const Bundle& mainBundle();
    // A bundle folder; nullptr when it is not a folder.
    static Ptr bundleAtPath(const QString& path);

    QString bundlePath() const { return m_path; }
    QString resourcePath() const { return m_resourcePath; }
    QString pathForResource(const QString& name) const; // empty when missing
    // The manifest ("manifest.plist"); Null when absent or unreadable.
    const Value& infoDictionary() const { return m_info; }
    QString localizedString(const QString& key) const;

    Bundle(QString path, QString resourcePath);

private:
    QString m_path;
    QString m_resourcePath;
    Value m_info;
    Dictionary m_strings;
};

// localizedString(bundle, key): the bundle's text for a localisation key.
inline QString localizedString(const Bundle& bundle, const QString& key) { return bundle.localizedString(key); }

} // namespace pw
