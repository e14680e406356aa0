// Playing to the frame: the engine's slides reach the frame as 800 x 480
// JPEGs under their content IDs, turned for a frame that stands upright, and
// on-screen messages are drawn over the last slide after their delay.

#include "FrameLinkTestSupport.h"

#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"

#include <QImage>

using namespace frametest;

namespace {

class FramePlay : public FrameLinkFixture {
protected:
    // Host mode supplies the playback engine, the channels and the manual clock that these tests
    // move by hand.
    FramePlay() : FrameLinkFixture(Services::Host) {}

    // Data that is not a JPEG gives a null image, whose size then fails the tests' size checks.
    static QImage decoded(const framesim::Packet& slide)
    {
        return QImage::fromData(framesim::FrameSimulator::slideJpeg(slide), "JPEG");
    }
    std::vector<framesim::Packet> slides(const framesim::FrameSimulator& frame) const
    {
        return frame.received(MODE_SLIDE);
    }
    // The frame shows its slide view (a key it sends says so).
    void showSlideView(framesim::FrameSimulator& frame, const GXDeviceTiberne::Ptr& device)
    {
        ASSERT_TRUE(frame.sendSlideKey('?', "none", 0, {}, 0));
        // The key comes over the socket, so the wait is in real time. Message tests need this
        // step, since messages are dropped while the device is not in this mode.
        ASSERT_TRUE(eventually([&] { return device->mode() == 1; }));
    }
    static QImage filled(const QColor& colour)
    {
        QImage image(800, 480, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
};

// How far apart two pictures are in a region, on average per channel.
double difference(const QImage& a, const QImage& b, const QRect& region)
{
    double sum = 0;
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the region, hence the <=.
    // Every second pixel each way is enough for an average, which lies between 0 and 255; an empty
    // region gives 0.
    for (int y = region.top(); y <= region.bottom(); y += 2)
        for (int x = region.left(); x <= region.right(); x += 2) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
            n += 3;
        }
    return n ? sum / n : 0;
}

} // namespace

TEST_F(FramePlay, TheEnginesSlidesReachTheFrameUnderTheirContentIDs)
{
    auto& frame = addFrame();
    addChannel("Beach", 1, 3);
    auto device = connectedDevice(frame);
    // The engine plays to registered terminals, so the device is registered before playback
    // starts.
    m_host->terminals().registerTerminal(device);
    GXPlaybackManager& engine = m_host->playback();
    engine.playContent(m_host->channels().firstPlaylist(), nullptr, nullptr);
    // Two slides, so that their IDs can be compared below.
    ASSERT_TRUE(advanceUntil([&] { return frame.slidesReceived() >= 2; }));

    const auto received = slides(frame);
    const framesim::Packet& first = received[0];
    EXPECT_EQ(first.head.datalen, uint32_t(first.data.size()));
    const QString id = framesim::FrameSimulator::slideID(first);
    EXPECT_FALSE(id.isEmpty());
    // At most 28 of the field's 32 bytes are used, so at least four zeros follow the ID.
    EXPECT_LE(id.toUtf8().size(), 28);
    EXPECT_EQ(first.data.left(32), gxframe::fixedField(id.toUtf8(), 32)); // zero-padded
    EXPECT_NE(framesim::FrameSimulator::slideID(received[1]), id);
    const QImage picture = decoded(first);
    ASSERT_EQ(picture.size(), QSize(800, 480));
    EXPECT_TRUE(near(colourAt(picture, {400, 100}), PictureSource::colourOf("Beach/a0/0")));
    EXPECT_TRUE(near(colourAt(picture, {400, 380}), Qt::white));
    // The last slide is kept for the messages drawn over it.
    EXPECT_FALSE(device->lastImage().isNull());
    // Taken off the engine's list before the link closes, so that the engine has no closed frame
    // to play to.
    m_host->terminals().unregisterTerminal(device.get());
    device->disconnect();
}

TEST_F(FramePlay, AFrameStandingUprightGetsItsSlideComposedUprightAndTurned)
{
    framesim::Settings upright;
    upright.rotated = true;
    upright.width = 480;
    upright.height = 800;
    auto& frame = addFrame(upright);
    addChannel("Beach", 1, 2);
    auto device = connectedDevice(frame);
    // The layout depends on this property, which connectedDevice has already waited for; without
    // it the picture checks below would mean nothing.
    ASSERT_EQ(device->deviceProperty().boolForKey("rotated"), true);
    m_host->terminals().registerTerminal(device);
    m_host->playback().playContent(m_host->channels().firstPlaylist(), nullptr, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return frame.slidesReceived() >= 1; }));
    // In the 480 x 800 layout the colour fills rows 0 to 399. The turn moves a point (x, y) to (y,
    // 479 - x), so it ends up in columns 0 to 399: column 200 is coloured and column 600 is white.
    const QImage picture = decoded(slides(frame)[0]);
    ASSERT_EQ(picture.size(), QSize(800, 480));
    // Laid out 480 wide and 800 high, then turned a quarter counter-clockwise:
    // the slide's top half is the picture's left half.
    EXPECT_TRUE(near(colourAt(picture, {200, 240}), PictureSource::colourOf("Beach/a0/0")));
    EXPECT_TRUE(near(colourAt(picture, {600, 240}), Qt::white));
    m_host->terminals().unregisterTerminal(device.get());
    device->disconnect();
}

TEST_F(FramePlay, SlidePacketsCarryTheirIDCutOrPaddedToThirtyTwoBytes)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    // Not a picture that can be decoded: postFrame passes the bytes on as they are, so they can be
    // compared exactly.
    const QByteArray jpeg = QByteArrayLiteral("\xff\xd8 not really a picture \xff\xd9");
    // 35 characters, so the last three are lost. The short ID below has 5 and is filled up with 27
    // zeros; the JPEG begins at byte 32 in both packets.
    const QString longID = QStringLiteral("0123456789abcdef0123456789abcdefXYZ");
    ASSERT_TRUE(device->postFrame(jpeg, longID, 0));
    ASSERT_TRUE(device->postFrame(jpeg, QStringLiteral("7-8-9"), 0));
    const auto received = slides(frame);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].head.datalen, uint32_t(32 + jpeg.size()));
    EXPECT_EQ(received[0].head.type, 0);
    EXPECT_EQ(received[0].data, longID.toUtf8().left(32) + jpeg);
    EXPECT_EQ(received[1].data, QByteArray("7-8-9") + QByteArray(27, '\0') + jpeg);
    device->disconnect();
}

TEST_F(FramePlay, AFrameOutsideItsSlideViewTakesNoPicture)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    ASSERT_TRUE(device->postImage(filled(Qt::red), QStringLiteral("1-1-0"), 0));
    const QImage kept = device->lastImage();
    // -12 is the value of the answer "!$" in the packet tests' confirmation table.
    frame.script(MODE_SLIDE, {framesim::Reaction::Confirm, -12});
    EXPECT_FALSE(device->postImage(filled(Qt::blue), QStringLiteral("1-1-1"), 0));
    EXPECT_EQ(frame.slidesReceived(), 1);
    // A refused picture must not replace the kept one, or later messages would be drawn over a
    // slide the frame never showed.
    EXPECT_EQ(device->lastImage(), kept);
    // Nothing of the refused picture went out: the next command is understood.
    EXPECT_TRUE(device->sendKey(0x01));
    device->disconnect();

    // Not connected: nothing is composed or sent.
    device->showContent(std::make_shared<GXTerminalContent>());
    EXPECT_FALSE(device->postImage(filled(Qt::red), QStringLiteral("1-1-2"), 0));
    EXPECT_EQ(frame.slidesReceived(), 1);
}

TEST_F(FramePlay, OnlyTheLastMessageOfABurstIsDrawnOverTheLastSlide)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    showSlideView(frame, device);
    // The kept slide is the image as posted, not a decoded JPEG, so the last check of this test
    // can ask for the exact colour.
    ASSERT_TRUE(device->postImage(filled(QColor(200, 40, 40)), QStringLiteral("1-1-0"), 0));

    device->setOSDWithOPType(GXTerminal::OPWarning, QStringLiteral("First message"));
    m_clock->advance(0.2);
    // The second message replaces the first and starts the delay afresh.
    device->setOSDWithOPType(GXTerminal::OPWarning, QStringLiteral("Second message"));
    m_clock->advance(0.4);
    EXPECT_EQ(frame.slidesReceived(), 1); // 0.4 s after the second: not yet
    ASSERT_TRUE(advanceUntil([&] { return frame.slidesReceived() == 2; }, 1));
    // Time enough for a late first message to show itself; the count has to stay at 2.
    m_clock->advance(1.0);
    EXPECT_EQ(frame.slidesReceived(), 2);

    const auto message = slides(frame).back();
    // Messages travel as slides too, under "#" in place of a content ID.
    EXPECT_EQ(framesim::FrameSimulator::slideID(message), QStringLiteral("#"));
    // The veil leaves a fifth of each channel: 200 becomes 40 and 40 becomes 8, which gives the
    // colour expected below.
    const QImage picture = decoded(message);
    ASSERT_EQ(picture.size(), QSize(800, 480));
    // The slide under a black veil of 0.8, the text in a strip along the top.
    EXPECT_TRUE(near(colourAt(picture, {400, 300}), QColor(40, 8, 8)));
    // The text cannot be read back from the picture, so the strip is compared with both messages
    // drawn afresh. JPEG losses rule out an exact match; the message that was sent only has to be
    // the closer one.
    const QRect strip(120, 0, 610, 28);
    EXPECT_LT(difference(picture, device->messageImage("Second message"), strip),
              difference(picture, device->messageImage("First message"), strip));
    // The slide stays the picture later messages are drawn over.
    EXPECT_TRUE(near(device->lastImage().pixelColor(10, 10), QColor(200, 40, 40), 0));
    device->disconnect();
}

TEST_F(FramePlay, MessagesTheFrameDoesNotShowOrCannotShowNowAreDropped)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    // In its lists the frame shows no message.
    device->setOSDWithOPType(GXTerminal::OPPlay, QStringLiteral("Play"));
    m_clock->advance(1.0);
    EXPECT_EQ(frame.slidesReceived(), 0);

    showSlideView(frame, device);
    // The frame is in its slide view now, so it is the operation codes that keep these messages
    // back.
    for (GXTerminal::OPType code : {GXTerminal::OPPause, GXTerminal::OPNext, GXTerminal::OPLoadingStarted}) {
        device->setOSDWithOPType(code, QStringLiteral("not for a frame"));
        m_clock->advance(1.0);
    }
    device->setOSDWithOPType(GXTerminal::OPChannelStarted, QString());
    m_clock->advance(1.0);
    EXPECT_EQ(frame.slidesReceived(), 0);

    // Without a slide yet, the message is drawn on black.
    device->setOSDWithOPType(GXTerminal::OPNextChannel, QStringLiteral("Next channel"));
    ASSERT_TRUE(advanceUntil([&] { return frame.slidesReceived() == 1; }, 2));
    // The point checked below lies well under the strip of text, so it shows the background alone.
    const QImage picture = decoded(slides(frame)[0]);
    EXPECT_TRUE(near(colourAt(picture, {400, 300}), Qt::black));
    // The black picture is not kept as the last slide, so a later message is not drawn over an
    // earlier one.
    EXPECT_TRUE(device->lastImage().isNull());
    device->disconnect();
}

TEST_F(FramePlay, TheOnScreenDisplayCommands)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    EXPECT_TRUE(device->hideOSD());
    EXPECT_TRUE(device->showOSDIcon(5));
    const auto hide = frame.received(MODE_HIDE_OSD);
    ASSERT_EQ(hide.size(), 1u);
    EXPECT_EQ(hide[0].head.datalen, 0u);
    const auto icon = frame.received(MODE_SHOW_OSD_ICON);
    ASSERT_EQ(icon.size(), 1u);
    // The icon number travels as four bytes, highest first.
    EXPECT_EQ(icon[0].data, QByteArray::fromHex("00000005"));
    device->disconnect();
    EXPECT_FALSE(device->hideOSD());
    EXPECT_FALSE(device->showOSDIcon(5));
}

TEST_F(FramePlay, APairedFrameIsADisplayUntilItIsUnpairedOrDisconnected)
{
    auto& frame = addFrame();
    addChannel("Beach", 1, 3);
    registry().enumAvailableDevices();
    // The registry runs on the host's services, so the search ends only if the manual clock moves.
    ASSERT_TRUE(advanceUntil([&] { return m_log.count("EndEnumDevices") == 1; }));
    // A copy of the list, so its entry can still be used for the disconnection after pairing.
    const auto found = registry().availableDevices();
    ASSERT_EQ(found.size(), 1u);
    registry().pairDevice(found.begin()->second, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return m_log.count("DeviceDidPaired") == 1; }));

    m_host->playback().setSlideShowInterval(5, nullptr);
    m_host->playback().playContent(m_host->channels().firstPlaylist(), nullptr, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return frame.slidesReceived() >= 1; }));

    registry().disconnectDevice(found.begin()->second);
    // Read after the disconnection, so slides already sent by then are part of the count.
    const int shown = frame.slidesReceived();
    m_clock->advance(12.0); // two more slides for the other displays
    // A slide sent by mistake would need real time to arrive; without this pause the check could
    // pass too early.
    std::this_thread::sleep_for(Milliseconds(50));
    EXPECT_EQ(frame.slidesReceived(), shown);
    m_host->playback().stop();
}
