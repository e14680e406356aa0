/*
 * Reads a folder's manifest and string table once, in the constructor, and answers later lookups
 * from memory, except that pathForResource() asks the disk on each call. A missing file leaves its
 * part empty in silence, while one that cannot be opened or parsed does so after a warning, so
 * callers get a usable Bundle either way.
 */
#include "platform/Bundle.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace pw {

namespace {
// A property-list file, or Null when it is missing or cannot be read.
Value readPropertyList(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return Value();
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Bundle: cannot read %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return Value();
    }
    std::optional<Value> parsed = parsePropertyList(file.readAll());
    if (!parsed) {
        qWarning("Bundle: %s is not a property list", qPrintable(path));
        return Value();
    }
    return *parsed;
}
} // namespace

Bundle::Bundle(QString path, QString resourcePath) : m_path(std::move(path)), m_resourcePath(std::move(resourcePath))
{
    if (!m_path.isEmpty())
        m_info = readPropertyList(QDir(m_path).filePath(QStringLiteral("manifest.plist")));
    if (!m_resourcePath.isEmpty()) {
        const Value strings = readPropertyList(QDir(m_resourcePath).filePath(QStringLiteral("Localizable.plist")));
        // The table pointer refers into the local value, so the dictionary is copied into the
        // member.
        if (const Dictionary* table = strings.dictionary())
            m_strings = *table;
        else if (!strings.isNull())
            qWarning("Bundle: the string table of %s is not a dictionary", qPrintable(m_resourcePath));
    }
}

const Bundle& Bundle::mainBundle()
{
    // Made once and kept for the life of the process.
    static const Bundle* const main = [] {
        const QString resources = paths::applicationResourceFolder();
        return new Bundle(resources, resources);
    }();
    return *main;
}

Bundle::Ptr Bundle::bundleAtPath(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return nullptr;
    // Made absolute so that a later change of the working directory does not matter. The Resources
    // folder need not exist; lookups then find nothing.
    const QString root = info.absoluteFilePath();
    return std::make_shared<const Bundle>(root, root + QStringLiteral("/Resources"));
}

QString Bundle::pathForResource(const QString& name) const
{
    // Only names inside the resource folder: no absolute paths, no way up.
    if (name.isEmpty() || m_resourcePath.isEmpty() || QDir::isAbsolutePath(name)
        || name.split('/').contains(QStringLiteral("..")))
        return QString();
    const QString path = QDir(m_resourcePath).filePath(name);
    return QFileInfo::exists(path) ? path : QString();
}

QString Bundle::localizedString(const QString& key) const
{
    auto it = m_strings.find(key);
    // An entry that is not text counts as missing, and the key is returned.
    if (it != m_strings.end())
        if (const QString* text = it->second.string())
            return *text;
    return key;
}

} // namespace pw
