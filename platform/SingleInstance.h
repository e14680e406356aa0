#pragma once
// One running program per user session and data folder, over the session's
// D-Bus: the first process owns a bus name made from its data folder and
// listens there; a later process hands its files (or, without files, a request
// to bring the window back) to that one and ends. Without a session bus every
// process runs on its own.
//
// Threading: make, claim and hand over on the main thread; the signals come on
// the main thread from its event loop.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace pw {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // "org.pellwick.Pellwick.d<16 hex digits of a hash of the folder's absolute path>".
    static QString serviceNameForDataFolder(const QString& dataFolder);

    // On the session bus of the environment.
    explicit SingleInstance(QString serviceName, QObject* parent = nullptr);
    // On the bus at `busAddress` (tests run a bus of their own).
    SingleInstance(QString serviceName, const QString& busAddress, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Tries to own the name. True when this process is the one instance: it
    // owns the name, or there is no bus to ask.
    bool claim();
    bool isPrimary() const { return m_primary; }
    bool hasBus() const;

    // From a later process: each file, as an absolute path, to the running
    // instance; with no file, a request to bring its window back. True when
    // the running instance took every request.
    bool handOver(const QStringList& files);

signals:
    void fileHandedOver(const QString& path);
    void reopenRequested();

private:
    class Service;
    struct Bus;
    QString m_serviceName;
    std::unique_ptr<Bus> m_bus;
    Service* m_service = nullptr;
    bool m_primary = false;
};

} // namespace pw
