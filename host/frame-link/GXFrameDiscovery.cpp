/*
 * Finds frames by UDP: it chooses the local adapters and the addresses to probe, builds and sends
 * the probes, and takes the replies apart. Adapters and targets come from the settings when these
 * hold a list, otherwise from the system's interfaces and the broadcast address. A Session owns
 * one socket bound to one adapter and must be opened before it sends or receives. What it receives
 * can be checked with acceptsSender against that adapter's subnet and decoded with parseReply. The
 * state of repeated probing lies with the caller, in the Probing that it passes in each time.
 */
#include "frame-link/GXFrameDiscovery.h"

#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "frame-link/GXFrameSocket.h"
#include "frame-link/GXItemHead.h"
#include "gxaddon/GXLog.h"
#include "platform/Socket.h"

#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>

#include <cerrno>

namespace {

constexpr uint32_t kLoopbackNetwork = 0x7f000000u; // 127.0.0.0/8
constexpr uint32_t kLoopbackMask = 0xff000000u;

// No value means that the setting is missing or is no array, and the callers then use their
// defaults. An array without a single valid address gives an empty list instead, which replaces
// the defaults.
std::optional<QStringList> addressSetting(const GXConfigurationManager& configuration, const char* key)
{
    const pw::Value value = configuration.getValueForKey(QString::fromLatin1(key),
                                                         QString::fromLatin1(GXFrameDiscovery::kCategory));
    if (value.isNull())
        return std::nullopt;
    const pw::Array* items = value.array();
    if (!items) {
        GXLOG("The setting %s is not an array of addresses; it is ignored", key);
        return std::nullopt;
    }
    QStringList addresses;
    for (const pw::Value& item : *items) {
        const QString* text = item.string();
        if (text && pw::net::parseIpv4(*text))
            addresses << text->trimmed();
        else
            GXLOG("The setting %s holds %@, which is no IPv4 address; it is left out", key, item);
    }
    return addresses;
}

// Works out the subnet of an address from the interface that has it. An address that no interface
// has keeps a mask of all ones, so its subnet is that address alone.
GXFrameDiscovery::Adapter makeAdapter(const QString& address, bool loopbackAsOneSubnet)
{
    GXFrameDiscovery::Adapter adapter;
    adapter.address = address;
    const uint32_t value = pw::net::parseIpv4(address).value_or(0);
    adapter.mask = 0xffffffffu;
    // Each address of the loopback range then falls into one network: 0x7f000005 & 0xff000000
    // gives 0x7f000000. Simulated frames on different loopback addresses would otherwise be
    // refused by a narrower mask.
    if (loopbackAsOneSubnet && (value & kLoopbackMask) == kLoopbackNetwork) {
        adapter.mask = kLoopbackMask;
    } else {
        for (const auto& interface : pw::net::ipv4Interfaces()) {
            if (interface.address == address) {
                adapter.mask = pw::net::parseIpv4(interface.netmask).value_or(0xffffffffu);
                break;
            }
        }
    }
    adapter.network = value & adapter.mask;
    return adapter;
}

} // namespace

// A text that is no IPv4 address belongs to no subnet.
bool GXFrameDiscovery::Adapter::contains(const QString& other) const
{
    const auto value = pw::net::parseIpv4(other);
    return value && (*value & mask) == network;
}

std::vector<GXFrameDiscovery::Adapter> GXFrameDiscovery::adapters(const GXConfigurationManager& configuration)
{
    std::vector<Adapter> result;
    // A configured list is taken whole, even when it is empty, and may name loopback addresses;
    // the search below leaves out 127.0.0.1.
    if (const auto configured = addressSetting(configuration, kAdaptersKey)) {
        for (const QString& address : *configured)
            result.push_back(makeAdapter(address, true));
        return result;
    }
    for (const auto& interface : pw::net::ipv4Interfaces()) {
        if (interface.address == QLatin1String("127.0.0.1"))
            continue;
        result.push_back(makeAdapter(interface.address, false));
    }
    return result;
}

GXFrameDiscovery::Adapter GXFrameDiscovery::adapterFor(const QString& address,
                                                       const GXConfigurationManager& configuration)
{
    for (const Adapter& adapter : adapters(configuration))
        if (adapter.address == address)
            return adapter;
    // An address outside the list still gets an adapter. Loopback counts as one subnet only when
    // adapters are configured, as in adapters().
    return makeAdapter(address, addressSetting(configuration, kAdaptersKey).has_value());
}

// A configured empty list stays empty, so that no probe is sent at all.
QStringList GXFrameDiscovery::probeAddresses(const GXConfigurationManager& configuration)
{
    if (const auto configured = addressSetting(configuration, kProbeAddressesKey))
        return *configured;
    return {QString::fromLatin1(kBroadcastAddress)};
}

// The result has 16 bytes in either case, as the probe's field needs. The RFC 4122 order makes the
// bytes the same on each platform.
QByteArray GXFrameDiscovery::applicationIdentity(const GXConfigurationManager& configuration)
{
    const auto text = configuration.getValueForKey(QString::fromLatin1(GXSettingsKeys::kApplicationUUID),
                                                   QString::fromLatin1(GXSettingsKeys::kGeneric));
    const QUuid uuid = text.string() ? QUuid::fromString(*text.string()) : QUuid();
    if (uuid.isNull()) {
        GXLOG("Generic/ApplicationUUID is no UUID; the frames are sent a zero identity");
        return QByteArray(16, '\0');
    }
    return uuid.toRfc4122();
}

QString GXFrameDiscovery::hostName()
{
    return QSysInfo::machineHostName();
}

// Layout: two marker bytes, six random bytes at 2, the identity at 8 and the host name at 24. Each
// field must have exactly the width it replaces, or the fields after it would move.
QByteArray GXFrameDiscovery::buildProbe(const QByteArray& identity, const QString& name)
{
    QByteArray probe(kProbeSize, '\0');
    probe[0] = '#';
    probe[1] = '$';
    for (int i = 0; i < 6; ++i)
        probe[2 + i] = char(QRandomGenerator::global()->bounded(255));
    probe.replace(8, 16, gxframe::fixedField(identity, 16));
    probe.replace(24, kHostNameSize, gxframe::fixedField(name.toUtf8(), kHostNameSize));
    return probe;
}

std::optional<GXFrameDiscovery::Reply> GXFrameDiscovery::parseReply(const QByteArray& datagram)
{
    // The size is checked first, so the marker and the fixed offsets below lie within the
    // datagram.
    if (datagram.size() != kReplySize || datagram[1] != '$')
        return std::nullopt;
    Reply reply;
    reply.status = datagram[0];
    const auto* mac = reinterpret_cast<const uint8_t*>(datagram.constData() + 2);
    // Two digits for each byte, so that 0x0A reads "0A" and the text has one length for each
    // device.
    reply.devID = QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    reply.firmware = datagram.mid(8, 8);
    reply.name = QString::fromUtf8(gxframe::textField(datagram.constData() + 16, kNameSize));
    return reply;
}

// Reads the leading digits and stops at the first other character: "12a4" gives 12, and a text
// without digits gives 0.
int GXFrameDiscovery::firmwareNumber(const QByteArray& firmware)
{
    // Leading white space and a sign are read as the platform's integer value does.
    int i = 0;
    while (i < firmware.size() && (firmware[i] == ' ' || firmware[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < firmware.size() && (firmware[i] == '+' || firmware[i] == '-'))
        negative = firmware[i++] == '-';
    long long value = 0;
    // Held at the largest 32-bit value after each digit, so that neither the sum nor the
    // conversion to int can overflow.
    for (; i < firmware.size() && firmware[i] >= '0' && firmware[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (firmware[i] - '0'), 0x7fffffff);
    return int(negative ? -value : value);
}

bool GXFrameDiscovery::firmwareSupported(const QByteArray& firmware)
{
    return firmwareNumber(firmware) >= kMinimumFirmware;
}

QString GXFrameDiscovery::firmwareText(const QByteArray& firmware)
{
    const QByteArray f = gxframe::fixedField(firmware, 8);
    return QStringLiteral("V%1%2.%3%4.%5%6.%7%8")
        .arg(QChar::fromLatin1(f[0])).arg(QChar::fromLatin1(f[1]))
        .arg(QChar::fromLatin1(f[2])).arg(QChar::fromLatin1(f[3]))
        .arg(QChar::fromLatin1(f[4])).arg(QChar::fromLatin1(f[5]))
        .arg(QChar::fromLatin1(f[6])).arg(QChar::fromLatin1(f[7]));
}

GXFrameDiscovery::Session::~Session()
{
    close();
}

bool GXFrameDiscovery::Session::open(const Adapter& adapter, uint16_t port, QString* error)
{
    // Opening again replaces the earlier socket instead of leaking it.
    close();
    m_adapter = adapter;
    m_fd = pw::net::udpSocket(true);
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("socket");
        return false;
    }
    if (!pw::net::bindIpv4(m_fd, adapter.address, port)) {
        // Kept before closing, which may set an error of its own, and put back into errno for the
        // caller. `error` names only the step that failed.
        const int e = pw::net::lastError();
        close();
        if (error)
            *error = QStringLiteral("bind");
        errno = e;
        return false;
    }
    return true;
}

void GXFrameDiscovery::Session::close()
{
    pw::net::close(m_fd);
    // Marks the session as closed, so that the destructor does not close a number which the system
    // may have given out again.
    m_fd = -1;
}

bool GXFrameDiscovery::Session::send(QByteArray probe, char letter, const QStringList& to, uint16_t port)
{
    bool ok = true;
    for (const QString& address : to)
        ok = sendTo(probe, letter, address, port) && ok;
    return ok;
}

bool GXFrameDiscovery::Session::sendTo(QByteArray probe, char letter, const QString& address, uint16_t port)
{
    // The probe is passed by value, so the letter changes this copy and not the caller's probe.
    probe[0] = letter;
    probe[1] = '$';
    if (pw::net::sendTo(m_fd, probe.constData(), size_t(probe.size()), address, port) < 0) {
        GXLOG("send error:%d\n", pw::net::lastError());
        return false;
    }
    return true;
}

// Returns 1 with a datagram, or what waitReadable gave when that is 0 or less. The outputs are to
// be used only after a 1.
int GXFrameDiscovery::Session::receive(pw::Clock& clock, pw::Clock::Duration timeOut, QByteArray* datagram,
                                       QString* from, uint16_t* fromPort)
{
    const int ready = gxframe::waitReadable(m_fd, clock, timeOut);
    if (ready <= 0)
        return ready;
    // One byte more than a reply, so that a longer datagram shows as longer.
    QByteArray buffer(kReplySize + 1, '\0');
    const ssize_t got = pw::net::receiveFrom(m_fd, buffer.data(), size_t(buffer.size()), from, fromPort);
    // A failed read counts as nothing received, so that it does not end the caller's search.
    if (got < 0)
        return 0;
    buffer.truncate(int(got));
    *datagram = buffer;
    return 1;
}

int GXFrameDiscovery::Session::probeAndReceive(pw::Clock& clock, Probing& probing, pw::Clock::Duration timeOut,
                                               QByteArray* datagram, QString* from, uint16_t* fromPort)
{
    // A probe goes out only when more than the interval has passed since the last one, and only
    // while some are left. The receiving follows either way, so late replies are still taken. It
    // is used up even when sending fails.
    if (probing.left > 0 && clock.now() - probing.last > probing.interval) {
        probing.last = clock.now();
        send(probing.probe, '#', probing.targets, probing.port);
        --probing.left;
    }
    return receive(clock, timeOut, datagram, from, fromPort);
}

// Keeps a session to its own adapter's subnet, as a reply may also reach the socket from
// elsewhere.
bool GXFrameDiscovery::Session::acceptsSender(const QString& address) const
{
    if (m_adapter.contains(address))
        return true;
    GXLOG("A discovery reply from %@ lies outside the subnet of adapter %@; it is dropped", address, m_adapter.address);
    return false;
}
