/*
 * Gives tests throwaway folders, an environment redirected into one of them, and whole-file reads
 * and writes. ScopedHome saves four variables, points them at subfolders of its own TempDir and
 * puts them back when destroyed. The environment belongs to the whole process, so nested instances
 * must end in reverse order.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace pw::test {

TempDir::TempDir() : m_dir(QDir::tempPath() + "/pellwick-test-XXXXXX") {}

namespace {
const char* const kVars[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "HOME"};
}

struct ScopedHome::Saved {
    std::map<std::string, std::optional<std::string>> values;
};

ScopedHome::ScopedHome() : m_saved(new Saved)
{
    for (const char* v : kVars) {
        const char* old = std::getenv(v);
        // Copied, because setenv() below may invalidate the pointer from getenv(). nullopt marks a
        // variable that was not set, which is not the same as one set to an empty string.
        m_saved->values[v] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    QDir root(m_dir.path());
    root.mkpath("home");
    root.mkpath("data");
    root.mkpath("config");
    root.mkpath("system");
    setenv("HOME", root.filePath("home").toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", root.filePath("data").toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", root.filePath("config").toUtf8().constData(), 1);
    setenv("XDG_DATA_DIRS", root.filePath("system").toUtf8().constData(), 1);
}

ScopedHome::~ScopedHome()
{
    // Runs before m_dir is destroyed, so the variables no longer point into the folder when it is
    // removed.
    for (const auto& [name, value] : m_saved->values) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    delete m_saved;
}

QString ScopedHome::dataHome() const { return QDir(m_dir.path()).filePath("data"); }
QString ScopedHome::dataFolder() const { return dataHome() + "/Pellwick"; }

QString buildOutputDir()
{
    // The environment wins over the path compiled in; a variable set to nothing counts as absent.
    const QString fromEnv = qEnvironmentVariable("PW_BUILD_OUT");
    return fromEnv.isEmpty() ? QStringLiteral(PW_BUILD_OUT_DIR) : fromEnv;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write, or the -1 of a failed one, differs from the size and gives false.
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace pw::test
