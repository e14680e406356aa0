// The slide-show settings that frames and host share: a change on a frame
// reaches the host and every other connected frame, never back to itself; a
// change on the host reaches every connected frame when its block differs.

#include "FrameLinkTestSupport.h"

#include "config/GXSettingsKeys.h"
#include "playback/GXPlaybackManager.h"

using namespace frametest;

namespace {

using Block = std::array<uint8_t, 10>;

class FrameSettings : public FrameLinkFixture {
protected:
    FrameSettings() : FrameLinkFixture(Services::Host) {}
    ~FrameSettings() override
    {
        for (const auto& device : m_devices)
            device->disconnect();
    }

    GXPlaybackManager& engine() { return m_host->playback(); }
    GXDeviceTiberne::Ptr connect(framesim::FrameSimulator& frame)
    {
        auto device = connectedDevice(frame);
        m_devices.push_back(device);
        return device;
    }
    framesim::Settings frameNumber(uint8_t n)
    {
        framesim::Settings s;
        s.mac[5] = n;
        return s;
    }
    // The frame reports a change and the host has handled it (its general
    // information, asked for afterwards, has come back).
    void changeOnFrame(framesim::FrameSimulator& frame, const Block& block)
    {
        const int general = m_log.count("DeviceGeneralInfoChanged");
        ASSERT_TRUE(frame.changeSettings(block));
        ASSERT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", general + 1));
    }
    static Block blockOf(const framesim::Packet& packet)
    {
        Block b{};
        std::copy(packet.data.begin(), packet.data.begin() + std::min<int>(10, packet.data.size()), b.begin());
        return b;
    }
    pw::Value solvane(const char* key)
    {
        return m_configuration->getValueForKey(key, GXSettingsKeys::kSolvaneJ8);
    }

    std::vector<GXDeviceTiberne::Ptr> m_devices;
};

} // namespace

TEST_F(FrameSettings, AChangeOnAFrameReachesTheHostAndTheOtherFramesButNotItself)
{
    auto& kitchen = addFrame(frameNumber(1));
    auto& hall = addFrame(frameNumber(2));
    auto first = connect(kitchen);
    auto second = connect(hall);
    kitchen.clearRecords();
    hall.clearRecords();

    //               interval transition repeat zoom date-off dateF timeF sync autoplay layout
    const Block block{3, 4, 5, 2, 1, 1, 1, 0, 1, 2};
    changeOnFrame(kitchen, block);
    EXPECT_EQ(engine().slideShowTimeInterval(), 60.0);
    EXPECT_EQ(solvane(GXSettingsKeys::kTransition), pw::Value(4));
    EXPECT_EQ(engine().repeatMode(), GXPlaybackManager::RepeatCurrentChannel);
    EXPECT_EQ(m_configuration->smartZoomInMode(), 0);
    EXPECT_FALSE(m_configuration->isDateTimeDisplayEnabled());
    EXPECT_EQ(m_configuration->dateFormat(), 1);
    EXPECT_EQ(m_configuration->timeFormat(), 1);
    EXPECT_EQ(solvane(GXSettingsKeys::kSyncTime), pw::Value(0));
    EXPECT_EQ(solvane(GXSettingsKeys::kAutoPlay), pw::Value(1));
    EXPECT_EQ(engine().renderMode(), 2);
    EXPECT_EQ(first->cachedSettingsData(), QByteArray(reinterpret_cast<const char*>(block.data()), 10));

    // "sync time" 0: the frame's clock was set from the computer's.
    const auto clock = kitchen.received(MODE_SET_TIME_SYNC);
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(clock[0].head.pages & 0xff, (QDate::currentDate().year() - 1900) & 0xff);
    // The frame that made the change is sent nothing back; the other gets the host's block.
    EXPECT_TRUE(kitchen.received(MODE_SET_SETTINGS).empty());
    ASSERT_FALSE(hall.received(MODE_SET_SETTINGS).empty());
    const Block sent = blockOf(hall.received(MODE_SET_SETTINGS).back());
    EXPECT_EQ(sent[0], 3);
    EXPECT_EQ(sent, (Block{3, 4, 1, 2, 1, 1, 1, 0, 1, 2}));
    EXPECT_EQ(hall.settingsBlock(), sent);
    EXPECT_EQ(second->cachedSettingsData(), QByteArray(reinterpret_cast<const char*>(sent.data()), 10));
}

TEST_F(FrameSettings, FrameValuesOutsideTheHostsTablesLeaveItsSettingsAlone)
{
    auto& frame = addFrame();
    connect(frame);
    engine().setSlideShowInterval(10, nullptr);
    m_configuration->setDateFormat(2, nullptr);
    m_configuration->setTimeFormat(0, nullptr);
    m_configuration->setSmartZoomInMode(1, nullptr);
    engine().setRenderModeWithoutReload(1, nullptr);
    m_configuration->setValue(3, GXSettingsKeys::kTransition, GXSettingsKeys::kSolvaneJ8);

    //               interval transition repeat zoom date dateF timeF sync autoplay layout
    changeOnFrame(frame, {9, 12, 0, 7, 0, 5, 3, 1, 0, 9});
    EXPECT_EQ(engine().slideShowTimeInterval(), 10.0);
    EXPECT_EQ(solvane(GXSettingsKeys::kTransition), pw::Value(3));
    EXPECT_EQ(m_configuration->smartZoomInMode(), 1);
    EXPECT_EQ(m_configuration->dateFormat(), 2);
    EXPECT_EQ(m_configuration->timeFormat(), 0);
    EXPECT_EQ(engine().renderMode(), 1);
    // The bytes that name no table are applied.
    EXPECT_EQ(engine().repeatMode(), GXPlaybackManager::RepeatAllChannels);
    EXPECT_TRUE(m_configuration->isDateTimeDisplayEnabled());
    EXPECT_EQ(solvane(GXSettingsKeys::kSyncTime), pw::Value(1));
    // "sync time" 1: the clock is left to the frame.
    EXPECT_TRUE(frame.received(MODE_SET_TIME_SYNC).empty());
}

TEST_F(FrameSettings, HostChangesReachTheFrameOnlyWhenTheBlockDiffers)
{
    auto& frame = addFrame();
    auto device = connect(frame);
    frame.clearRecords();

    // Nothing has been exchanged yet: the first change sends the block.
    engine().setSlideShowInterval(15, nullptr); // none of the frame's intervals: index 0
    ASSERT_TRUE(frame.waitForPacket(MODE_SET_SETTINGS));
    EXPECT_EQ(blockOf(frame.received(MODE_SET_SETTINGS).back())[0], 0);

    struct Case {
        std::function<void()> change;
        int byte;
        uint8_t value;
    };
    const Case cases[] = {
        {[&] { engine().setSlideShowInterval(600, nullptr); }, 0, 4},
        {[&] { engine().setRepeatMode(GXPlaybackManager::RepeatCurrentChannel, nullptr); }, 2, 1},
        {[&] { m_configuration->setSmartZoomInMode(0, nullptr); }, 3, 2},
        {[&] { m_configuration->setSmartZoomInMode(2, nullptr); }, 3, 0},
        {[&] { m_configuration->disableDateTimeDisplay(nullptr); }, 4, 1},
        {[&] { engine().setRenderModeWithoutReload(3, nullptr); }, 9, 3},
    };
    for (const Case& c : cases) {
        const size_t sent = frame.received(MODE_SET_SETTINGS).size();
        c.change();
        ASSERT_TRUE(frame.waitForPacket(MODE_SET_SETTINGS, sent + 1)) << c.byte;
        EXPECT_EQ(blockOf(frame.received(MODE_SET_SETTINGS).back())[size_t(c.byte)], c.value) << c.byte;
    }

    // A change that leaves the ten bytes as they were sends nothing.
    const size_t sent = frame.received(MODE_SET_SETTINGS).size();
    m_configuration->setValue(QStringLiteral("/elsewhere"), GXSettingsKeys::kMyGalleryLocation, GXSettingsKeys::kGeneric,
                              nullptr);
    EXPECT_FALSE(device->syncSettingsToDevice());
    std::this_thread::sleep_for(Milliseconds(50));
    EXPECT_EQ(frame.received(MODE_SET_SETTINGS).size(), sent);

    // A refused block stays unsent in the host's eyes and is offered again.
    frame.script(MODE_SET_SETTINGS, {framesim::Reaction::Confirm, -12});
    const auto before = device->cachedSettingsData();
    engine().setSlideShowInterval(30, nullptr);
    ASSERT_TRUE(frame.waitForPacket(MODE_SET_SETTINGS, sent + 1));
    EXPECT_TRUE(eventually([&] { return device->cachedSettingsData() == before; }));
    EXPECT_TRUE(device->syncSettingsToDevice());
}

TEST_F(FrameSettings, TheClockTravelsInTheHeader)
{
    auto& frame = addFrame();
    auto device = connect(frame);
    ASSERT_TRUE(device->setTime(2009, 3, 7, 14, 5, 9));
    const auto clock = frame.received(MODE_SET_TIME_SYNC);
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(clock[0].head.pages, 0x036D);
    EXPECT_EQ(clock[0].head.page_index, 0x0E07);
    EXPECT_EQ(clock[0].head.cur_index, 0x0905);
    EXPECT_EQ(clock[0].head.datalen, 0u);
}

TEST_F(FrameSettings, AFailedReadAppliesNothing)
{
    auto& frame = addFrame();
    auto device = connect(frame);
    const double interval = engine().slideShowTimeInterval();
    frame.script(MODE_GET_SETTINGS, {framesim::Reaction::Confirm, -12});
    changeOnFrame(frame, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(engine().slideShowTimeInterval(), interval);
    EXPECT_FALSE(device->cachedSettingsData().has_value());
    // The general information is asked for all the same (changeOnFrame waited for it).
}
