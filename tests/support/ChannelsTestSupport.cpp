/*
 * Finds the build's default files and the files a store moved aside, and gathers log lines through
 * GXLog's sink while a LogCapture lives.
 */
#include "support/ChannelsTestSupport.h"

#include "gxaddon/GXLog.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>

namespace channelstest {

QString seedFolder()
{
    QString out = pw::test::buildOutputDir();
    if (out.isEmpty()) // tests run from <build>/tests/bin
        out = QCoreApplication::applicationDirPath() + QStringLiteral("/../../out");
    return QDir::cleanPath(out + QStringLiteral("/share/pellwick"));
}

// For `a.json` the entry `a.json.bak` counts and `a.json` itself does not; hidden files are looked
// at too.
QStringList asideFiles(const QString& folder, const QString& name)
{
    QStringList found;
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (entry.startsWith(name) && entry != name)
            found.append(entry);
    return found;
}

LogCapture::LogCapture()
{
    GXLog::setSink([this](const QString& line) {
        std::lock_guard lock(m_mutex);
        m_lines.append(line);
    });
}

LogCapture::~LogCapture()
{
    // The sink holds `this`, so it must be gone before the lines and the mutex are destroyed.
    GXLog::setSink(nullptr);
}

bool LogCapture::contains(const QString& text)
{
    std::lock_guard lock(m_mutex);
    for (const QString& line : m_lines)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace channelstest
