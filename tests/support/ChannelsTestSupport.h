#pragma once
// Helpers of the tests of the stores in the data folder (configuration,
// channels, playlists): where the build wrote the default files, the files a
// store moved aside, and the log lines written meanwhile.

#include <QString>
#include <QStringList>

#include <mutex>

namespace channelstest {

// The default files the build wrote next to the program.
QString seedFolder();

// The files in `folder` that a store moved aside from `name` ("name.<suffix>").
QStringList asideFiles(const QString& folder, const QString& name);

// Captures log lines while it lives. Any thread may log.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const QString& text);

private:
    std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace channelstest
