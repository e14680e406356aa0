// The connection: both links, the reader thread, the keep-alive, disconnecting
// and unpairing, against a simulated frame.

#include "FrameLinkTestSupport.h"

#include "channels/GXPlaylist.h"

using namespace frametest;

namespace {

// Drives the host's side of the connection against a simulated frame and judges it by three
// things: the device's own state, the packets the frame recorded, and the notices collected in
// m_log. A test adds the frame first and then gets a device for it. Tests that call checkAlive()
// or sendKey() themselves use quietDevice(), since a keep-alive from the reader could otherwise
// come between their steps. A notice that must not come is checked by a short sleep and then a
// count.
class FrameConnection : public FrameLinkFixture {
protected:
    // A connected frame (see connectedDevice()) whose reader idles for long,
    // so that no keep-alive goes out.
    GXDeviceTiberne::Ptr quietDevice(framesim::FrameSimulator& frame)
    {
        // The options have to change before the context is dropped, so that the one made for the
        // new device takes the long wait. Options a test sets before calling this are picked up in
        // the same way.
        m_options.readerWait = pw::seconds(30);
        m_context.reset();
        return connectedDevice(frame);
    }
    // datalen is only announced here; the caller appends the data itself, so a header can also
    // promise more than is sent.
    static GXItemHead head(uint8_t mode, uint32_t datalen = 0)
    {
        GXItemHead h = GXItemHead::withMode(mode);
        h.datalen = datalen;
        return h;
    }
};

} // namespace

TEST_F(FrameConnection, ConnectingAsksForTheDeviceAndThenTheGeneralInformation)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    EXPECT_EQ(device->status(), GXDevice::Connected);
    EXPECT_TRUE(device->isConnected());
    // At least two, because keep-alives may already have followed. The assertion also guards the
    // two indexed reads below.
    ASSERT_GE(frame.received().size(), 2u);
    EXPECT_EQ(frame.received()[0].head.mode, MODE_GET_DEVICE_INFO);
    EXPECT_EQ(frame.received()[1].head.mode, MODE_SET_PACKET);
    // Connecting again while connected does nothing.
    EXPECT_FALSE(device->connect());
    // Two links make one connection, so a second connect() that opened its own would raise this
    // count.
    EXPECT_EQ(frame.linksAccepted(), 2);
    device->disconnect();
}

TEST_F(FrameConnection, ASilentFrameIsLostAfterTheFourthFailedKeepAlive)
{
    framesim::Settings silent;
    // With no answer set before connecting, the very first keep-alive already fails.
    silent.keepAliveAnswer.clear();
    auto& frame = addFrame(silent);
    auto device = connectedDevice(frame);
    ASSERT_TRUE(m_log.waitFor("DeviceConnectionBroken"));
    EXPECT_EQ(frame.received(MODE_PING).size(), 4u);
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
    EXPECT_TRUE(device->dateOfLossConnection().has_value());
    EXPECT_FALSE(device->isLinkOpen());
    EXPECT_TRUE(frame.waitForLinks(false));
    // A repeated notice could only show up later, so give it time before counting.
    std::this_thread::sleep_for(Milliseconds(100));
    EXPECT_EQ(m_log.count("DeviceConnectionBroken"), 1);
}

TEST_F(FrameConnection, AnsweredKeepAlivesKeepTheLinkUp)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    // Six is past the four that end a silent link, so answered keep-alives are not counted as
    // failures.
    ASSERT_TRUE(frame.waitForPacket(MODE_PING, 6));
    EXPECT_EQ(device->status(), GXDevice::Connected);
    EXPECT_EQ(m_log.count("DeviceConnectionBroken"), 0);
    // The keep-alive carries the application's identity.
    EXPECT_EQ(frame.received(MODE_PING)[0].data, GXFrameDiscovery::applicationIdentity(*m_configuration));
    device->disconnect();
}

TEST_F(FrameConnection, KeepAliveAnswersSetThePairStatus)
{
    auto& frame = addFrame();
    auto device = quietDevice(frame);
    struct Case {
        QByteArray answer;
        bool alive;
        int pairStatus;
    };
    // The first byte selects the pair status: '=' 0, '?' 1, '#' 2, '+' 3. Only "+$" counts as
    // alive; "+x" fails on its second byte but still leaves the status at 3.
    for (const Case& c : {Case{"=$", false, 0}, Case{"#$", false, 2}, Case{"+$", true, 3}, Case{"+x", false, 3},
                          Case{"?$", false, 1}}) {
        auto s = frame.settings();
        s.keepAliveAnswer = c.answer;
        frame.setSettings(s);
        EXPECT_EQ(device->checkAlive(), c.alive) << c.answer.toStdString();
        EXPECT_EQ(device->pairStatus(), c.pairStatus) << c.answer.toStdString();
    }
    device->disconnect();
}

TEST_F(FrameConnection, ADisconnectIsNoLossButAFrameThatClosesIs)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    EXPECT_TRUE(device->disconnect());
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
    EXPECT_TRUE(frame.waitForLinks(false));
    std::this_thread::sleep_for(Milliseconds(100));
    EXPECT_EQ(m_log.count("DeviceConnectionBroken"), 0);

    // No loss has been reported up to here, so the first notice in the log must belong to this
    // second device.
    device = connectedDevice(frame);
    frame.closeLinks();
    ASSERT_TRUE(m_log.waitFor("DeviceConnectionBroken"));
    EXPECT_EQ(m_log.notices("DeviceConnectionBroken")[0].object, device.get());
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
}

TEST_F(FrameConnection, UnpairTellsTheFrameAndEndsTheLinkEvenWhenRefused)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    EXPECT_TRUE(device->unpair());
    const auto keys = frame.received(MODE_SET_KEY_ACTION);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].head.key, 0x0a);
    EXPECT_EQ(keys[0].head.datalen, 0u);
    EXPECT_TRUE(frame.waitForLinks(false));
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
    // With the link closed there is nothing to tell.
    EXPECT_FALSE(device->unpair());

    device = connectedDevice(frame);
    // The confirmation now carries -12, which makes unpair() return false. The link must close all
    // the same, and as a wanted end it must not be reported as a loss.
    frame.script(MODE_SET_KEY_ACTION, {framesim::Reaction::Confirm, -12});
    EXPECT_FALSE(device->unpair());
    EXPECT_FALSE(device->isLinkOpen());
    EXPECT_TRUE(frame.waitForLinks(false));
    EXPECT_EQ(m_log.count("DeviceConnectionBroken"), 0);
}

TEST_F(FrameConnection, ALateConfirmationIsNotTakenForTheNextCommands)
{
    // Set before quietDevice(), which renews the context and so puts the short timeout into
    // effect.
    m_options.socketTimeOut = pw::seconds(0.15);
    auto& frame = addFrame();
    auto device = quietDevice(frame);
    framesim::Reaction late;
    late.held = true; // answered only after the host has given up
    frame.script(MODE_SET_KEY_ACTION, late);
    // The second key is answered with -12. If the late "+$" of the first key were taken for its
    // answer, sendKey(0x02) would return true.
    frame.script(MODE_SET_KEY_ACTION, {framesim::Reaction::Confirm, -12});
    EXPECT_FALSE(device->sendKey(0x01));
    ASSERT_TRUE(frame.releaseHeld()); // the late "+$" is waiting now
    EXPECT_FALSE(device->sendKey(0x02));
    // Nothing is scripted for the third key, so its success shows that commands and answers are in
    // step again.
    EXPECT_TRUE(device->sendKey(0x03));
    device->disconnect();
}

TEST_F(FrameConnection, AnAnnouncedPacketLargerThanAnyEndsTheLink)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    // The header announces 64 MiB but only 100 bytes follow, so the link has to end on the
    // announced length, without waiting for the data.
    ASSERT_TRUE(frame.sendRequest(head(MODE_GET_CHANNEL_INFO, 64u * 1024u * 1024u), QByteArray(100, 'x')));
    ASSERT_TRUE(m_log.waitFor("DeviceConnectionBroken"));
    EXPECT_EQ(device->status(), GXDevice::Disconnected);
}

TEST_F(FrameConnection, StrayBytesAndUnhandledModesAreSkipped)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    // Only a copy is changed and the frame keeps its settings, so the 42 has to come from the raw
    // bytes below.
    auto values = frame.settings().generalValues;
    values[1] = 42; // the language
    framesim::Settings s = frame.settings();
    s.generalValues = values;
    const QByteArray general = framesim::FrameSimulator::generalInfoAnswer(s);
    // Two stray bytes, then packets of modes the host does not take (their data unread), then an answer.
    QByteArray bytes = "xy";
    // Each "abc" is left in the stream and stands before the next packet's lead, so the reader has
    // to skip it just as it skips "xy".
    for (uint8_t mode : {uint8_t(10), uint8_t(16), uint8_t(40)})
        bytes += gxframe::leadAndHeader(head(mode, 3)) + "abc";
    bytes += gxframe::leadAndHeader(head(MODE_SET_PACKET, 20)) + general;
    ASSERT_TRUE(frame.sendRaw(bytes));
    // Connecting brought the first of these notices; the second belongs to the answer at the end
    // of the raw bytes.
    ASSERT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", 2));
    EXPECT_EQ(device->generalProperty().integerForKey("Language"), 42);
    EXPECT_EQ(device->status(), GXDevice::Connected);
    device->disconnect();
}

TEST_F(FrameConnection, TransferControlFromTheFrameSetsTheFlags)
{
    auto& frame = addFrame();
    auto device = quietDevice(frame);
    // Type 0 with 'y' sets the pause, and 'p' or 'q' of type 0 leave it set. Type 1 with 'p'
    // clears it, type 2 with 'y' changes nothing, and type 1 with 'y' sets the end flag.
    struct Case {
        uint16_t type;
        char key;
        bool pause;
        bool end;
    };
    // In order: each step starts from the flags the previous one left.
    const Case cases[] = {{0, 0, false, false},  {0, 'y', true, false}, {0, 'p', true, false}, {0, 'q', true, false},
                          {1, 'p', false, false}, {1, 'q', false, false}, {2, 'y', false, false}, {1, 'y', false, true}};
    int step = 0;
    for (const Case& c : cases) {
        GXItemHead h = head(MODE_SET_FILE_SYNC);
        h.type = c.type;
        h.key = c.key;
        // A general answer after each packet shows when the packet was handled.
        ASSERT_TRUE(frame.sendRaw(gxframe::leadAndHeader(h) + gxframe::leadAndHeader(head(MODE_SET_PACKET, 20))
                                  + framesim::FrameSimulator::generalInfoAnswer(frame.settings())));
        // The notice from connecting is number one, so step 0 waits for the second and step 7 for
        // the ninth. The increment comes after use, so the messages below count steps from 1.
        ASSERT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", 2 + step++));
        EXPECT_EQ(device->shouldPauseSync(), c.pause) << step;
        EXPECT_EQ(device->shouldEndSync(), c.end) << step;
    }
    device->disconnect();
}

TEST_F(FrameConnection, TheRemotesBrowsingStateSurvivesAShortLossOnly)
{
    auto& frame = addFrame();
    auto device = deviceFor(frame);
    const auto playlist = std::make_shared<GXPlaylist>();
    device->setCurrentPlaylist(playlist);
    // The loss is dated by hand before connect(), which decides by its age: after 50 s the
    // playlist is kept, after 150 s it is dropped and the mode goes back to 0.
    device->setDateOfLossConnection(pw::Clock::system()->now() - pw::seconds(50));
    ASSERT_TRUE(device->connect());
    EXPECT_EQ(device->currentPlaylist(), playlist);
    device->disconnect();
    device->setDateOfLossConnection(pw::Clock::system()->now() - pw::seconds(150));
    ASSERT_TRUE(device->connect());
    EXPECT_EQ(device->currentPlaylist(), nullptr);
    EXPECT_EQ(device->mode(), 0);
    device->disconnect();
}

TEST_F(FrameConnection, AFrameReleasedWhileConnectedEndsItsLink)
{
    auto& frame = addFrame();
    {
        auto device = connectedDevice(frame);
        device->disconnect();
    }
    // The reader holds the frame only while the link runs; a released frame's
    // link ends and the frame goes with it.
    std::weak_ptr<GXDeviceTiberne> weak;
    {
        // Leaving this block drops the test's only strong pointer while the link is still up; from
        // then on the reader alone can hold the device.
        auto device = connectedDevice(frame);
        weak = device;
    }
    frame.closeLinks();
    // The reader lets go on its own thread, so the pointer expires some time after the links
    // close.
    EXPECT_TRUE(eventually([&] { return weak.expired(); }));
}
