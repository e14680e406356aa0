/*
 * Makes the first process the owner of a D-Bus name and lets later ones pass their files to it.
 * claim() asks for the name and, on success, puts an object on the bus that turns incoming calls
 * into Qt signals; a process that was refused reaches that object through handOver(). Name, object
 * path and interface must agree in both processes. Without a bus, claim() succeeds and handOver()
 * fails.
 */
#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace pw {

namespace {
const QString kObjectPath = QStringLiteral("/Pellwick");
const QString kInterface = QStringLiteral("org.pellwick.Pellwick");
constexpr int kCallTimeoutMs = 5000;
// Numbers the private connections: Qt keeps connections by name, and a repeated name would give
// back the existing one.
std::atomic<int> connectionSerial{0};
} // namespace

// The object the running instance puts on the bus.
class SingleInstance::Service : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.pellwick.Pellwick")
public:
    // Parented to the owner and deleted with it, so the plain back pointer needs no check.
    explicit Service(SingleInstance* owner) : QObject(owner), m_owner(owner) {}

public slots:
    Q_SCRIPTABLE void OpenFile(const QString& path) { emit m_owner->fileHandedOver(path); }
    Q_SCRIPTABLE void Reopen() { emit m_owner->reopenRequested(); }

private:
    SingleInstance* m_owner;
};

struct SingleInstance::Bus {
    QDBusConnection connection;
    QString privateName; // set when the connection is our own, to close it
};

QString SingleInstance::serviceNameForDataFolder(const QString& dataFolder)
{
    const QString path = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    // Hex digits are valid in a bus name where a path's characters may not be, and the "d" placed
    // before them keeps the last element from starting with a digit, which D-Bus forbids.
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("org.pellwick.Pellwick.d") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(QString serviceName, QObject* parent)
    : QObject(parent), m_serviceName(std::move(serviceName)),
      m_bus(std::make_unique<Bus>(Bus{QDBusConnection::sessionBus(), {}}))
{
}

SingleInstance::SingleInstance(QString serviceName, const QString& busAddress, QObject* parent)
    : QObject(parent), m_serviceName(std::move(serviceName)), m_bus(std::make_unique<Bus>(Bus{QDBusConnection(QString()), {}}))
{
    const QString name = QStringLiteral("pw-single-instance-%1").arg(connectionSerial.fetch_add(1));
    m_bus->connection = QDBusConnection::connectToBus(busAddress, name);
    m_bus->privateName = name;
}

SingleInstance::~SingleInstance()
{
    if (m_primary && m_bus->connection.isConnected()) {
        m_bus->connection.unregisterService(m_serviceName);
        m_bus->connection.unregisterObject(kObjectPath);
    }
    // The shared session connection has no private name here and stays open for its other users in
    // the process.
    if (!m_bus->privateName.isEmpty())
        QDBusConnection::disconnectFromBus(m_bus->privateName);
}

bool SingleInstance::hasBus() const
{
    return m_bus->connection.isConnected();
}

bool SingleInstance::claim()
{
    if (!hasBus()) {
        m_primary = true;
        return true;
    }
    QDBusConnectionInterface* bus = m_bus->connection.interface();
    if (!bus) {
        m_primary = true;
        return true;
    }
    // Without queueing, a refused process does not become the owner later, when the first one
    // ends.
    const auto reply = bus->registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
    m_primary = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (m_primary) {
        m_service = new Service(this);
        m_bus->connection.registerObject(kObjectPath, m_service, QDBusConnection::ExportScriptableSlots);
    }
    return m_primary;
}

bool SingleInstance::handOver(const QStringList& files)
{
    if (!hasBus())
        return false;
    const auto call = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(m_serviceName, kObjectPath, kInterface, method);
        message.setArguments(arguments);
        // The reply may need this thread's own event loop (a test holds both ends).
        return m_bus->connection.call(message, QDBus::BlockWithGui, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
    };
    if (files.isEmpty())
        return call(QStringLiteral("Reopen"), {});
    bool all = true;
    // The call stands before the && so that one failure does not keep the rest from being sent:
    // with results true, false, true, all three files are sent and the answer is false.
    for (const QString& file : files)
        all = call(QStringLiteral("OpenFile"), {QFileInfo(file).absoluteFilePath()}) && all;
    return all;
}

} // namespace pw

#include "SingleInstance.moc"
