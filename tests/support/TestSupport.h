#pragma once
// Helpers shared by the tests: a temporary folder that removes itself, and an
// environment in which the data, config and documents folders live inside it.

#include <QString>
#include <QTemporaryDir>

namespace pw::test {

// A fresh temporary folder for one test; removed with the object.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

// Points XDG_DATA_HOME, XDG_DATA_DIRS, XDG_CONFIG_HOME and HOME into a temporary
// folder for its lifetime, restoring the previous values afterwards.
class ScopedHome {
public:
    ScopedHome();
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    QString root() const { return m_dir.path(); }
    QString dataHome() const;   // $XDG_DATA_HOME
    QString dataFolder() const; // $XDG_DATA_HOME/Pellwick

private:
    TempDir m_dir;
    struct Saved;
    Saved* m_saved;
};

// The build's output tree (bin/, lib/, share/pellwick, lib/pellwick/PlugIns).
QString buildOutputDir();

// Writes bytes to a file, creating folders; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace pw::test
