#pragma once
// A test spy: collects the warnings (qWarning) written while it lives, for
// tests that pin a log line. One at a time; it restores the previous handler.
//
// Threading: warnings may come from any thread; one lock guards the list.

#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace pw::test {

class WarningCatcher {
public:
    WarningCatcher()
    {
        std::lock_guard lock(s_mutex());
        s_messages().clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handler);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    WarningCatcher(const WarningCatcher&) = delete;
    WarningCatcher& operator=(const WarningCatcher&) = delete;

    static QStringList messages()
    {
        std::lock_guard lock(s_mutex());
        return s_messages();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg) {
            std::lock_guard lock(s_mutex());
            s_messages().append(text);
        }
    }
    static QStringList& s_messages()
    {
        static QStringList list;
        return list;
    }
    static std::mutex& s_mutex()
    {
        static std::mutex m;
        return m;
    }
    QtMessageHandler m_previous = nullptr;
};

} // namespace pw::test
