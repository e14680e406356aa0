// Discovery and the connection handshake against simulated frames.

#include "FrameLinkTestSupport.h"

#include "frame-link/GXFrameDiscovery.h"
#include "platform/Socket.h"

#include <QUuid>

using namespace frametest;

namespace {

// Checks how frames are found and how a connection is agreed on before any link opens. Discovery
// tests run enumTiberne(), mostly through discover(), and compare the reported tables with the
// probes and answers the simulated frames recorded. Handshake tests call connect() on a device and
// look at the same records, the accepted links and the notices. Settings, options and
// configuration values have to be in place before either call, because they decide which adapters
// probe, which addresses are probed and how long replies are awaited.
class FrameDiscovery : public FrameLinkFixture {
protected:
    // Replies that come late under load still fall into the last wait.
    FrameDiscovery() { m_options.discoveryWait = pw::seconds(0.1); }

    // One discovery on this thread; the tables it reported, in order.
    std::vector<GXDeviceTiberne::DiscoveryTable> discover()
    {
        // running stays true, so the discovery goes on to its own end. Each report is copied,
        // which keeps the earlier tables to compare with the last.
        std::vector<GXDeviceTiberne::DiscoveryTable> tables;
        std::atomic<bool> running{true};
        EXPECT_TRUE(GXDeviceTiberne::enumTiberne(context(), running,
                                                 [&](const GXDeviceTiberne::DiscoveryTable& t) { tables.push_back(t); }));
        return tables;
    }
};

} // namespace

TEST_F(FrameDiscovery, ListsEveryFrameThatAnswersAndTellsAcceptingFramesNo)
{
    framesim::Settings plain;
    plain.name = QString();       // no name: listed under the default name
    plain.replyStatus = '#';
    auto& first = addFrame(plain);
    framesim::Settings accepting;
    accepting.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x02};
    accepting.replyStatus = '+';
    // This is lower than 02000482, which firmwareSupported() refuses, yet the frame is listed:
    // discovery reports the version without judging it.
    accepting.firmware = "01020304";
    auto& second = addFrame(accepting);
    framesim::Settings refusing;
    refusing.mac = {0x00, 0x11, 0x22, 0x33, 0x44, 0x03};
    refusing.replyStatus = '-';
    auto& third = addFrame(refusing);

    const auto tables = discover();
    ASSERT_EQ(tables.size(), 2u); // one report per frame added; the refusing frame is not listed
    // Reports are cumulative, so the last table holds both frames, keyed by address.
    const auto& table = tables.back();
    ASSERT_EQ(table.size(), 2u);
    const auto a = table.at(first.settings().address);
    EXPECT_EQ(a->name(), QStringLiteral("Solvane J8"));
    EXPECT_EQ(a->devID(), first.devID());
    EXPECT_EQ(a->devIP(), first.settings().address);
    EXPECT_EQ(a->adapterIP(), m_net.host());
    // The reply's status byte maps as in a keep-alive answer: '#' gives 2 and '+' gives 3.
    EXPECT_EQ(a->pairStatus(), 2);
    EXPECT_EQ(a->fwVersion(), QStringLiteral("V02.00.04.83"));
    const auto b = table.at(second.settings().address);
    EXPECT_EQ(b->name(), QStringLiteral("Simulated frame"));
    EXPECT_EQ(b->pairStatus(), 3);
    EXPECT_EQ(b->fwVersion(), QStringLiteral("V01.02.03.04"));

    // Both probes reached every frame; only the '+' frame got an answer, once, and a no.
    EXPECT_TRUE(eventually([&] { return first.probes().size() == 2 && third.probes().size() == 2; }));
    // Wait for the first answer before the exact count below, since it reaches the frame on its
    // own time.
    EXPECT_TRUE(second.waitForAnswers(1));
    EXPECT_TRUE(first.answers().empty());
    ASSERT_EQ(second.answers().size(), 1u);
    EXPECT_EQ(second.answers()[0].bytes[0], '-');
    EXPECT_TRUE(third.answers().empty());
}

TEST_F(FrameDiscovery, TheProbeCarriesTheIdentityAndTheHostName)
{
    auto& frame = addFrame();
    discover();
    ASSERT_FALSE(frame.probes().empty());
    const QByteArray probe = frame.probes()[0].bytes;
    // The 74 bytes are 2 of lead, 6 checked only for their range, 16 of identity from offset 8 and
    // 50 of host name from offset 24.
    ASSERT_EQ(probe.size(), 74);
    EXPECT_EQ(probe.left(2), QByteArrayLiteral("#$"));
    for (int i = 2; i < 8; ++i)
        EXPECT_LT(uint8_t(probe[i]), 255);
    EXPECT_EQ(probe.mid(8, 16), GXFrameDiscovery::applicationIdentity(*m_configuration));
    // The identity is the configured UUID in RFC 4122 byte order. Both sides are put in upper case
    // so that only the digits count.
    EXPECT_EQ(QUuid::fromRfc4122(probe.mid(8, 16)).toString(QUuid::WithoutBraces).toUpper(),
              m_configuration->getValueForKey("ApplicationUUID", "Generic").string()->toUpper());
    EXPECT_EQ(probe.mid(24, 50), gxframe::fixedField(GXFrameDiscovery::hostName().toUtf8(), 50));
    EXPECT_EQ(frame.probes()[0].from, m_net.host());
}

TEST_F(FrameDiscovery, DatagramsOfAnotherLengthAndRepeatedRepliesAreIgnored)
{
    // A fake frame that answers every probe with a 65-, a 67- and two 66-byte datagrams.
    const QString address = m_net.frame(0);
    // This frame is a bare socket, not one from addFrame(), so the test binds the discovery port
    // and names the address to probe itself.
    const int fd = pw::net::udpSocket(false);
    ASSERT_TRUE(pw::net::bindIpv4(fd, address, m_options.discoveryPort));
    m_configuration->setValue(pw::Array{address}, GXFrameDiscovery::kProbeAddressesKey, GXFrameDiscovery::kCategory);
    std::atomic<bool> stop{false};
    std::thread fake([&] {
        framesim::Settings s;
        s.address = address;
        const QByteArray good = framesim::FrameSimulator::reply(s);
        while (!stop) {
            // The wait is kept to 10 ms so that the loop sees stop soon even when no probe comes;
            // a timeout and an error both lead back to that check.
            if (pw::net::waitReadable(fd, std::chrono::milliseconds(10)) <= 0)
                continue;
            char buffer[128];
            QString from;
            uint16_t port = 0;
            pw::net::receiveFrom(fd, buffer, sizeof(buffer), &from, &port);
            // Only the 66-byte reply counts. It goes out twice for every probe, so repeats occur
            // within one probe as well as across probes.
            for (const QByteArray& d : {good.left(65), good + "x", good, good})
                pw::net::sendTo(fd, d.constData(), size_t(d.size()), from, port);
        }
    });
    const auto tables = discover();
    stop = true;
    // The thread has to end before its socket is closed. The assertions wait until after the join
    // too, because a failed one returns at once and destroying a joinable std::thread terminates
    // the program.
    fake.join();
    pw::net::close(fd);
    // One report with one entry: neither the wrong lengths nor the repeats caused another.
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].size(), 1u);
}

TEST_F(FrameDiscovery, RepliesFromOutsideTheAdaptersSubnetAreDropped)
{
    // The adapter's subnet comes from its interface; a loopback frame lies outside any other.
    QString outside;
    for (const auto& interface : pw::net::ipv4Interfaces())
        if (!interface.loopback && interface.netmask != QLatin1String("255.255.255.255"))
            outside = interface.address;
    if (outside.isEmpty())
        GTEST_SKIP() << "no non-loopback IPv4 interface to probe from";
    auto& frame = addFrame();
    // Naming the outside address as the only adapter puts the loopback frame beyond the subnet;
    // the two checks below confirm this before anything is sent.
    m_configuration->setValue(pw::Array{outside}, GXFrameDiscovery::kAdaptersKey, GXFrameDiscovery::kCategory);
    const auto adapter = GXFrameDiscovery::adapters(*m_configuration).at(0);
    EXPECT_TRUE(adapter.contains(outside));
    EXPECT_FALSE(adapter.contains(frame.settings().address));
    // The discovery probes from that adapter; the frame answers from loopback.
    std::atomic<bool> running{true};
    std::vector<GXDeviceTiberne::DiscoveryTable> tables;
    const bool ok = GXDeviceTiberne::enumTiberne(context(), running, [&](const auto& t) { tables.push_back(t); });
    // On some machines the port cannot be bound on that address, which says nothing about the
    // subnet rule, so the test is skipped.
    if (!ok)
        GTEST_SKIP() << "cannot bind the discovery port on " << outside.toStdString();
    // Without a probe that arrived, an empty table would prove nothing about dropped replies.
    EXPECT_TRUE(eventually([&] { return !frame.probes().empty(); }));
    EXPECT_TRUE(tables.empty());
}

TEST_F(FrameDiscovery, LoopbackAdaptersNamedByTheSettingShareOneSubnet)
{
    // Of the three entries only the first is an IPv4 address; the other text and the number are
    // passed over, which leaves one adapter.
    m_configuration->setValue(pw::Array{"127.9.9.1", "not an address", 5}, GXFrameDiscovery::kAdaptersKey,
                              GXFrameDiscovery::kCategory);
    const auto adapters = GXFrameDiscovery::adapters(*m_configuration);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_TRUE(adapters[0].contains("127.200.1.2"));
    EXPECT_FALSE(adapters[0].contains("128.0.0.1"));
    // Without the setting the machine's adapters are used, never 127.0.0.1.
    m_configuration->setValue(pw::Value(pw::Dictionary{}), GXFrameDiscovery::kAdaptersKey, GXFrameDiscovery::kCategory);
    for (const auto& adapter : GXFrameDiscovery::adapters(*m_configuration))
        EXPECT_NE(adapter.address, QStringLiteral("127.0.0.1"));
    // An empty dictionary is not a list of addresses and counts as no setting, so probing falls
    // back to the broadcast address.
    m_configuration->setValue(pw::Value(pw::Dictionary{}), GXFrameDiscovery::kProbeAddressesKey,
                              GXFrameDiscovery::kCategory);
    EXPECT_EQ(GXFrameDiscovery::probeAddresses(*m_configuration), QStringList{"255.255.255.255"});
}

TEST_F(FrameDiscovery, StopEndsARunningDiscoveryAndKeepsTheFramesFound)
{
    auto& frame = addFrame();
    m_options.probeInterval = pw::seconds(0.3); // the second probe would leave 0.3 s after the first
    // Drop the context so that the discovery runs with the interval just set.
    m_context.reset();
    std::atomic<bool> running{true};
    std::atomic<int> reports{0};
    const auto start = std::chrono::steady_clock::now();
    // A stopped discovery still returns true; stopping is not a failure.
    EXPECT_TRUE(GXDeviceTiberne::enumTiberne(context(), running, [&](const auto& table) {
        EXPECT_EQ(table.size(), 1u);
        ++reports;
        running = false; // as stopEnumeration() from another thread would
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, Milliseconds(550));
    EXPECT_EQ(reports.load(), 1);
    // A single probe shows that the stop took effect before the second was due.
    EXPECT_EQ(frame.probes().size(), 1u);
}

TEST_F(FrameDiscovery, FirmwareNumbers)
{
    // 02000483 is accepted and the number just below it refused, while 10000000 passes on its
    // higher leading digit. A character other than a decimal digit refuses the number at either
    // end; read as hexadecimal, 0200048A would be above the limit.
    struct Case {
        QByteArray firmware;
        bool supported;
    };
    for (const Case& c : {Case{"02000483", true}, Case{"02000482", false}, Case{"10000000", true},
                          Case{"X2000483", false}, Case{"0200048A", false}})
        EXPECT_EQ(GXFrameDiscovery::firmwareSupported(c.firmware), c.supported) << c.firmware.toStdString();
}

// The handshake

TEST_F(FrameDiscovery, HandshakeAcceptsTheFrameAndNoOther)
{
    m_options.handshakeWait = pw::seconds(0.1);
    framesim::Settings other;
    // Both frames reply under the same name, so the name cannot tell them apart; their MACs
    // differ.
    other.name = QStringLiteral("Reply name");
    other.mac = {0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0x01};
    auto& stranger = addFrame(other);
    framesim::Settings late; // answers after the stranger, so that the stranger is answered first
    // 30 ms puts this reply after the stranger's but still well inside the 100 ms handshake wait.
    late.replyDelay = Milliseconds(30);
    late.name = QStringLiteral("Reply name");
    late.reportedName = QStringLiteral("Answer name");
    auto& frame = addFrame(late);
    auto device = deviceFor(frame);
    ASSERT_TRUE(device->connect());
    EXPECT_EQ(device->status(), GXDevice::Connected);
    EXPECT_EQ(device->devIP(), frame.settings().address);
    EXPECT_EQ(device->adapterIP(), m_net.host());
    // The reply's name is not taken over (the device answer renames it later).
    EXPECT_NE(device->name(), QStringLiteral("Reply name"));
    ASSERT_TRUE(frame.waitForAnswers(1));
    EXPECT_EQ(frame.answers()[0].bytes[0], '+');
    // The answer repeats the probe from its third byte on; the verdict stands in the first byte.
    EXPECT_EQ(frame.answers()[0].bytes.mid(2), frame.probes()[0].bytes.mid(2));
    ASSERT_TRUE(stranger.waitForAnswers(1));
    EXPECT_EQ(stranger.answers()[0].bytes[0], '-');
    // A '-' is all the stranger gets: no link is opened to it.
    EXPECT_EQ(stranger.linksAccepted(), 0);
    EXPECT_TRUE(frame.waitForLinks(true));
    // Two frames replied, but this is one attempt, so each notice comes once.
    EXPECT_EQ(m_log.count("DeviceConnecting"), 1);
    EXPECT_EQ(m_log.count("DeviceConnectingFinished"), 1);
    device->disconnect();
}

TEST_F(FrameDiscovery, AFrameThatRefusesEndsTheAttempt)
{
    framesim::Settings refusing;
    refusing.replyStatus = '-';
    auto& frame = addFrame(refusing);
    auto device = deviceFor(frame);
    EXPECT_FALSE(device->connect());
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
    EXPECT_EQ(frame.linksAccepted(), 0);
    // The finishing notice comes after a refusal too, so whoever saw the attempt begin also learns
    // that it ended.
    EXPECT_EQ(m_log.count("DeviceConnectingFinished"), 1);
}

TEST_F(FrameDiscovery, OldFirmwareIsRefusedAndEndsReconnection)
{
    framesim::Settings old;
    old.firmware = "02000482";
    auto& frame = addFrame(old);
    auto device = deviceFor(frame);
    // The notice checked below has to carry this name, the one the device has on the host.
    device->setName("Kitchen");
    EXPECT_FALSE(device->connect());
    // Trying again would meet the same firmware, so the refusal also ends automatic reconnection.
    EXPECT_TRUE(device->shouldEndAutoReconnect());
    // The version is taken from the reply even though the frame is refused, and no link is opened
    // to learn it.
    EXPECT_EQ(device->fwVersion(), QStringLiteral("V02.00.04.82"));
    EXPECT_EQ(frame.linksAccepted(), 0);
    const auto notices = m_log.notices("DeviceFirmwareNotSupported");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].object, device.get());
    EXPECT_EQ(notices[0].userInfo.at("message"), pw::Value("FirmwareNotSupported"));
    EXPECT_EQ(notices[0].userInfo.at("name"), pw::Value("Kitchen"));
}

TEST_F(FrameDiscovery, AKnownAdapterIsTheOnlyOneProbed)
{
    auto& frame = addFrame();
    // A second address on the simulated network. It is listed after the host's, so simply taking
    // the first adapter would not pass.
    const QString known = m_net.base + "250";
    m_configuration->setValue(pw::Array{m_net.host(), known}, GXFrameDiscovery::kAdaptersKey,
                              GXFrameDiscovery::kCategory);
    auto device = deviceFor(frame);
    // Set before connect(), which then probes from this adapter alone although two are configured.
    device->setAdapterIP(known);
    ASSERT_TRUE(device->connect());
    // The loop below would pass on an empty list, so make sure there was a probe.
    ASSERT_FALSE(frame.probes().empty());
    for (const auto& probe : frame.probes())
        EXPECT_EQ(probe.from, known);
    device->disconnect();
}
