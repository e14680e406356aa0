/*
 * Works out folder paths from environment variables, the user-dirs file, the password database and
 * the place of the running executable. homeFolder() is the base for tilde expansion and for the
 * data and documents defaults, and the two application folders share executablePrefix() unless an
 * override is set. The resulting folders are neither created nor checked for existence here.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace pw::paths {

namespace {

// An XDG base-directory variable: used only when set to an absolute path.
QString xdgFolder(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return fallback;
}

// <prefix> of an executable at <prefix>/bin/<name>; else the folder above the executable's.
QString executablePrefix()
{
    // Resolves the /proc link to the real file, so a program started through a symlink is still
    // located by its true folder.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (exe.isEmpty())
        return QString();
    QDir dir = QFileInfo(exe).dir();
    dir.cdUp();
    return dir.absolutePath();
}

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents"
// or an absolute path; anything else is ignored.
QString documentsFromUserDirs(const QString& home)
{
    const QString configHome = xdgFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    QFile file(configHome + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString result;
    // The loop has no early exit, so the last usable line wins; an ignored line leaves an earlier
    // result in place.
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('#') || !line.startsWith(QLatin1String("XDG_DOCUMENTS_DIR")))
            continue;
        const int eq = line.indexOf('=');
        // The exact comparison rejects longer names such as XDG_DOCUMENTS_DIR_OLD, which pass the
        // prefix test above.
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("XDG_DOCUMENTS_DIR"))
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // "$HOME" has five characters, so mid(5) keeps the slash: "$HOME/Docs" with home "/home/u"
        // gives "/home/u/Docs".
        if (value == QLatin1String("$HOME"))
            result = home;
        else if (value.startsWith(QLatin1String("$HOME/")))
            result = home + value.mid(5);
        else if (value.startsWith('/'))
            result = value;
        else
            continue; // relative paths are not allowed in this file
        result = QDir::cleanPath(result);
    }
    return result;
}

} // namespace

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // Reached when HOME is unset or empty. The entry belongs to the C library, so its path is
    // copied into a QString at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir));
    return QDir::rootPath();
}

QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return homeFolder();
    // Other forms, such as "~name/x", come back unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return homeFolder() + path.mid(1);
    return path;
}

QString dataFolder()
{
    return xdgFolder("XDG_DATA_HOME", homeFolder() + QStringLiteral("/.local/share")) + QStringLiteral("/Pellwick");
}

QStringList systemDataFolders()
{
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.trimmed().isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList result;
    // Order is kept, as earlier folders rank higher. A variable holding only relative entries
    // gives an empty list, not the default.
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            result << QDir::cleanPath(dir) + QStringLiteral("/Pellwick");
    // Works on cleaned paths, so "/usr/share/" and "/usr/share" count as one, and the first keeps
    // its place.
    result.removeDuplicates();
    return result;
}

QString documentsFolder()
{
    const QString home = homeFolder();
    const QString configured = documentsFromUserDirs(home);
    return configured.isEmpty() ? home + QStringLiteral("/Documents") : configured;
}

QString applicationResourceFolder()
{
    const QString overridden = qEnvironmentVariable("PW_RESOURCE_DIR");
    // The override is the complete folder: no suffix is added, and unlike the XDG variables it may
    // be relative.
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return executablePrefix() + QStringLiteral("/share/pellwick");
}

QString applicationPluginFolder()
{
    const QString overridden = qEnvironmentVariable("PW_PLUGIN_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return executablePrefix() + QStringLiteral("/lib/pellwick/PlugIns");
}

} // namespace pw::paths
