#pragma once
// GXFrameDiscovery: the UDP side of finding a frame, shared by discovery and by
// the connection handshake: which of the computer's addresses to probe from
// and where to send the probes (the "FrameLink" settings "DiscoveryAdapters"
// and "DiscoveryProbeAddresses" replace the machine's adapters and the
// broadcast address, for trying the application on loopback), the 74-byte
// probe and answer, the 66-byte reply, the firmware check, and one bound
// socket per adapter. A reply is taken only from inside the adapter's own
// subnet: the frame's answers carry no proof of who sent them.
//
// Threading: a session belongs to the thread that opened it; the static
// functions are stateless.

#include "platform/Clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class GXConfigurationManager;

class GXFrameDiscovery {
public:
    static constexpr const char* kCategory = "FrameLink";
    static constexpr const char* kAdaptersKey = "DiscoveryAdapters";
    static constexpr const char* kProbeAddressesKey = "DiscoveryProbeAddresses";
    static constexpr const char* kBroadcastAddress = "255.255.255.255";
    static constexpr int kProbeSize = 74;
    static constexpr int kReplySize = 66;
    static constexpr int kHostNameSize = 50;
    static constexpr int kNameSize = 50;
    static constexpr int kMinimumFirmware = 2000483; // "02000483"
    static constexpr const char* kDefaultFrameName = "Solvane J8";

    struct Adapter {
        QString address;
        uint32_t network = 0; // address & mask
        uint32_t mask = 0xffffffffu;
        bool contains(const QString& address) const;
    };

    struct Reply {
        char status = 0;   // '#', '+' or '-'
        QString devID;     // "%02X-%02X-%02X-%02X-%02X-%02X"
        QByteArray firmware; // the eight firmware characters
        QString name;      // empty when the frame sent none
        QString address;   // the sender
        uint16_t port = 0;
    };

    // The adapters to probe from: the setting when present, else the machine's
    // IPv4 addresses but 127.0.0.1.
    static std::vector<Adapter> adapters(const GXConfigurationManager& configuration);
    // The one adapter with that address (a frame's known adapter).
    static Adapter adapterFor(const QString& address, const GXConfigurationManager& configuration);
    // Where probes go: the setting when present, else the broadcast address.
    static QStringList probeAddresses(const GXConfigurationManager& configuration);

    // The 16 bytes of "Generic"/"ApplicationUUID" (zero when it is not a UUID).
    static QByteArray applicationIdentity(const GXConfigurationManager& configuration);
    // '#' '$', six random bytes (0 to 254), the identity, the host name cut to 50 bytes.
    static QByteArray buildProbe(const QByteArray& identity, const QString& hostName);
    static QString hostName();

    // A reply of exactly 66 bytes whose second byte is '$'; nothing otherwise.
    static std::optional<Reply> parseReply(const QByteArray& datagram);
    // The firmware characters read as a decimal number (leading digits only).
    static int firmwareNumber(const QByteArray& firmware);
    static bool firmwareSupported(const QByteArray& firmware);
    // "V%c%c.%c%c.%c%c.%c%c".
    static QString firmwareText(const QByteArray& firmware);

    // One UDP socket bound to an adapter's address.
    class Session {
    public:
        Session() = default;
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // Creates the socket with broadcasting on and binds it; false (with the
        // failing step in `error`: "socket" or "bind") on failure.
        bool open(const Adapter& adapter, uint16_t port, QString* error = nullptr);
        void close();
        // Sends `probe` with its first two bytes set to `letter` '$' to every
        // probe address; false when a send failed (logged).
        bool send(QByteArray probe, char letter, const QStringList& to, uint16_t port);
        bool sendTo(QByteArray probe, char letter, const QString& address, uint16_t port);
        // Waits up to `timeOut` of `clock` for a datagram: 1 one arrived
        // (`datagram` and the sender filled), 0 none, -1 the wait failed.
        int receive(pw::Clock& clock, pw::Clock::Duration timeOut, QByteArray* datagram, QString* from,
                    uint16_t* fromPort);

        // The probes of one search: `probe` as '#' '$' to `targets` on
        // `port`, one each `interval` from `last` on, while `left` counts
        // them down.
        struct Probing {
            QByteArray probe;
            QStringList targets;
            uint16_t port = 0;
            pw::Clock::Duration interval{};
            int left = 0;
            pw::Clock::TimePoint last{};
        };
        // Sends the next probe of `probing` once its interval has passed
        // since the last, then waits as receive() does.
        int probeAndReceive(pw::Clock& clock, Probing& probing, pw::Clock::Duration timeOut, QByteArray* datagram,
                            QString* from, uint16_t* fromPort);
        // A reply from outside the adapter's subnet is logged and dropped.
        bool acceptsSender(const QString& address) const;

    private:
        int m_fd = -1;
        Adapter m_adapter;
    };
};
