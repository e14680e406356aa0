// The device registry: discovery, pairing, the frame file, unpairing,
// disconnecting and reconnection, against simulated frames.

#include "FrameLinkTestSupport.h"

#include "doubles/ManualClock.h"

#include <QDir>
#include <QFile>

using namespace frametest;

namespace {

// Runs the device registry against simulated frames and a frame file in the test's data folder. A
// test either writes that file before the registry starts, to see what is loaded and reconnected,
// or goes through discoverAndPair() and then reads the saved entries back. The registry works on
// its own threads, so steps are followed through the notice log, with counts taken before the
// action that raises them. Several tests replace the clock to drive the reconnect timers by hand.
class FrameRegistry : public FrameLinkFixture {
protected:
    // Discovers and pairs the simulator's frame; the paired frame object.
    GXDevice::Ptr discoverAndPair(framesim::FrameSimulator& frame, const void* sender)
    {
        // Static, so its address stays valid and is the same in each call. It stands in for a
        // missing sender, because a null sender would leave "sender" out of the notice that is
        // checked below.
        static const int token = 0;
        if (!sender)
            sender = &token;
        // Read before the discovery starts, so that an end posted by an earlier discovery does not
        // satisfy the wait.
        const int ends = m_log.count("EndEnumDevices");
        registry().enumAvailableDevices();
        EXPECT_TRUE(m_log.waitFor("EndEnumDevices", ends + 1));
        // The table is keyed by the frame's address, not by its device ID.
        const auto table = registry().availableDevices();
        const auto it = table.find(frame.settings().address);
        if (it == table.end()) {
            // ADD_FAILURE with a return is used because the fatal ASSERT macros do not compile in
            // a function that returns a value. Callers have to check the result for null.
            ADD_FAILURE() << "frame not found";
            return nullptr;
        }
        const int paired = m_log.count("DeviceDidPaired");
        registry().pairDevice(it->second, sender);
        EXPECT_TRUE(m_log.waitFor("DeviceDidPaired", paired + 1));
        const auto notice = m_log.notices("DeviceDidPaired").back();
        // The sender travels as the number of its address, so it identifies an object but does not
        // keep it alive.
        EXPECT_EQ(notice.userInfo.at("sender"), pw::Value(int64_t(reinterpret_cast<uintptr_t>(sender))));
        return it->second;
    }
    void writeDevicesFile(const pw::Array& entries)
    {
        // Call this before the first registry() of a test: the file is read when a registry
        // starts, and a running one would not pick up the entries.
        ASSERT_TRUE(pw::test::writeFile(devicesFile(), pw::toXMLPropertyList(pw::Value(entries))));
    }
    pw::Array savedEntries() const
    {
        const auto root = pw::parsePropertyList(pw::test::readFile(devicesFile()));
        // A missing file, an unreadable one and a root that is not an array all give an empty
        // list, so tests check the size before they index an entry.
        return root && root->array() ? *root->array() : pw::Array{};
    }
    static pw::Dictionary entry(const QString& id, bool paired, const QString& className = "GXDeviceTiberne")
    {
        return {{"class", className}, {"id", id}, {"paired", paired}};
    }
};

} // namespace

// DeviceFound has two meanings, told apart by its object: null announces the start of a discovery,
// and a device object announces a frame. One frame therefore gives two notices.
TEST_F(FrameRegistry, ADiscoveryPostsAnEmptyStartEachFrameAndItsEnd)
{
    auto& frame = addFrame();
    registry().enumAvailableDevices();
    ASSERT_TRUE(m_log.waitFor("EndEnumDevices"));
    const auto found = m_log.notices("DeviceFound");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].object, nullptr);
    EXPECT_NE(found[1].object, nullptr);
    EXPECT_EQ(m_log.notices("EndEnumDevices")[0].object, &registry());
    const auto table = registry().availableDevices();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.begin()->second->devID(), frame.devID());
}

// Follows one pairing through the notice, the device lists and the saved file, then a
// disconnection by the user and a second pairing of the same object.
TEST_F(FrameRegistry, PairingRecordsSavesRegistersAndAnnouncesTheFrame)
{
    auto& frame = addFrame();
    int sender = 0;
    const auto device = discoverAndPair(frame, &sender);
    ASSERT_TRUE(device);
    const auto paired = m_log.notices("DeviceDidPaired");
    EXPECT_EQ(paired[0].object, &registry());
    EXPECT_EQ(paired[0].userInfo.at("device"), pw::Value(frame.devID()));
    EXPECT_EQ(paired[0].userInfo.at("sender"), pw::Value(int64_t(reinterpret_cast<uintptr_t>(&sender))));
    EXPECT_TRUE(device->isPaired());
    EXPECT_EQ(registry().allDevices(), GXDeviceManager::Devices{device});
    EXPECT_EQ(registry().connectedDevices(), GXDeviceManager::Devices{device});

    const auto saved = savedEntries();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].stringForKey("class"), QStringLiteral("GXDeviceTiberne"));
    EXPECT_EQ(saved[0].stringForKey("id"), frame.devID());
    EXPECT_EQ(saved[0].stringForKey("ip"), frame.settings().address);
    EXPECT_EQ(saved[0].stringForKey("name"), QStringLiteral("Simulated frame"));
    EXPECT_EQ(saved[0].boolForKey("paired"), true);
    // With no sync settings on the device, the key is left out of the entry instead of being
    // written empty.
    EXPECT_FALSE(saved[0].dictionary()->count("syncSettings"));

    // Disconnected by the user: still paired, not reconnected.
    registry().disconnectDevice(device);
    EXPECT_EQ(m_log.count("DeviceDidDisconnected"), 1);
    EXPECT_TRUE(frame.waitForLinks(false));
    EXPECT_TRUE(registry().connectedDevices().empty());
    std::this_thread::sleep_for(Milliseconds(400)); // more than two reconnect intervals
    // Pairing opened two links. The number is still two after the wait, so no reconnection was
    // tried, although the frame stays in allDevices().
    EXPECT_EQ(frame.linksAccepted(), 2);
    EXPECT_EQ(registry().allDevices().size(), 1u);

    // Pairing the same frame again keeps its place and announces it again;
    // a pairing without a sender names none.
    registry().pairDevice(device, nullptr);
    ASSERT_TRUE(m_log.waitFor("DeviceDidPaired", 2));
    EXPECT_FALSE(m_log.notices("DeviceDidPaired")[1].userInfo.count("sender"));
    EXPECT_EQ(registry().allDevices(), GXDeviceManager::Devices{device});
}

// Unpairing sends key 0x0a while the link is still open, then closes it, removes the entry from
// the file and stops any reconnection.
TEST_F(FrameRegistry, UnpairingTellsTheFrameAndForgetsIt)
{
    auto& frame = addFrame();
    const auto device = discoverAndPair(frame, nullptr);
    ASSERT_TRUE(device);
    registry().unpairDevice(device);
    EXPECT_EQ(m_log.count("DeviceDidUnpaired"), 1);
    EXPECT_FALSE(device->isPaired());
    EXPECT_TRUE(registry().allDevices().empty());
    EXPECT_TRUE(savedEntries().empty());
    // Checked with ASSERT because calling back() on an empty list is undefined.
    ASSERT_FALSE(frame.received(MODE_SET_KEY_ACTION).empty());
    EXPECT_EQ(frame.received(MODE_SET_KEY_ACTION).back().head.key, 0x0a);
    EXPECT_TRUE(frame.waitForLinks(false));
    std::this_thread::sleep_for(Milliseconds(400));
    EXPECT_EQ(frame.linksAccepted(), 2);

    // An empty list only saves and announces.
    registry().unpairDevices({});
    EXPECT_EQ(m_log.count("DeviceDidUnpaired"), 2);
}

// Here the frame drops the links. Unlike a disconnectDevice() call, that starts a reconnection,
// which ends in a second DeviceDidPaired notice.
TEST_F(FrameRegistry, ABrokenLinkIsAnnouncedAndReconnected)
{
    auto& frame = addFrame();
    const auto device = discoverAndPair(frame, nullptr);
    ASSERT_TRUE(device);
    frame.closeLinks();
    ASSERT_TRUE(m_log.waitFor("DeviceDidDisconnected"));
    ASSERT_TRUE(m_log.waitFor("DeviceDidPaired", 2));
    const auto again = m_log.notices("DeviceDidPaired")[1];
    // For a reconnection the registry names itself as the sender, so a listener can tell it from a
    // pairing that somebody asked for.
    EXPECT_EQ(again.userInfo.at("sender"), pw::Value(int64_t(reinterpret_cast<uintptr_t>(&registry()))));
    EXPECT_TRUE(frame.waitForLinks(true));
    EXPECT_EQ(device->status(), GXDevice::Connected);
}

TEST_F(FrameRegistry, PairedFramesOfTheFrameFileAreReconnectedAtStart)
{
    auto& frame = addFrame();
    pw::Dictionary paired = entry(frame.devID(), true);
    paired["name"] = "Hall";
    paired["syncSettings"] = pw::Dictionary{{"syncMode", 1}, {"syncCandidate", pw::Array{"C1"}}};
    writeDevicesFile({paired, entry("00-00-00-00-00-09", false)});
    // This call has a purpose although its result is unused: it starts the registry, which loads
    // the file written above and begins to reconnect.
    registry();
    ASSERT_TRUE(m_log.waitFor("DeviceDidPaired"));
    const auto devices = registry().allDevices();
    // Of the two entries, the one with paired set to false is not taken over.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->devID(), frame.devID());
    EXPECT_TRUE(devices[0]->isConnected());
    EXPECT_EQ(devices[0]->cache().integerForKey("syncMode"), 1);
    // The device answer renamed it; the file keeps the sync settings.
    const auto saved = savedEntries();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["syncSettings"]["syncCandidate"].at(0), pw::Value("C1"));
}

// Two of the five entries are usable. The unpaired one, the one of an unknown class and the plain
// number are skipped without costing the entries around them, and the order of the file is kept.
TEST_F(FrameRegistry, TheFrameFileKeepsWhatItKnowsAndSkipsWhatItCannotRead)
{
    pw::Dictionary hall = entry("00-00-00-00-00-01", true);
    hall["ip"] = "10.9.9.9";
    hall["name"] = "Hall";
    hall["syncSettings"] = pw::Dictionary{{"syncMode", 2}};
    pw::Dictionary nameless = entry("00-00-00-00-00-02", true, "GXDevice");
    nameless["syncSettings"] = pw::Dictionary{{"syncMode", 0}};
    writeDevicesFile({hall, entry("00-00-00-00-00-03", false), entry("00-00-00-00-00-04", true, "NoSuchFrame"),
                      nameless, pw::Value(7)});
    const auto devices = registry().allDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->className(), QStringLiteral("GXDeviceTiberne"));
    EXPECT_EQ(devices[0]->name(), QStringLiteral("Hall"));
    EXPECT_EQ(devices[0]->devIP(), QStringLiteral("10.9.9.9"));
    EXPECT_EQ(devices[1]->className(), QStringLiteral("GXDevice"));

    ASSERT_TRUE(registry().saveDevices());
    const auto saved = savedEntries();
    ASSERT_EQ(saved.size(), 2u);
    // The whole entry is compared, so loading and saving must neither lose nor add a key. No
    // simulated frame runs in this test, so no device answer can rename the entry in between.
    EXPECT_EQ(saved[0], pw::Value(hall));
    // What the file did not know stays absent after saving, instead of turning into an empty name
    // or address.
    EXPECT_FALSE(saved[1].dictionary()->count("name"));
    EXPECT_FALSE(saved[1].dictionary()->count("ip"));
    EXPECT_EQ(saved[1].boolForKey("paired"), true);
    EXPECT_EQ(saved[1]["syncSettings"], pw::Value(pw::Dictionary{{"syncMode", 0}}));
}

TEST_F(FrameRegistry, AnUnreadableFrameFileIsSetAsideNotOverwritten)
{
    ASSERT_TRUE(pw::test::writeFile(devicesFile(), "not a property list"));
    // This first use starts the registry and moves the unreadable file out of the way, so it has
    // to come before the folder is searched.
    EXPECT_TRUE(registry().allDevices().empty());
    const QStringList aside =
        QDir(m_configuration->dataFolder()).entryList({"devices.plist.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(pw::test::readFile(QDir(m_configuration->dataFolder()).filePath(aside[0])), "not a property list");
    // A later pairing writes a new file beside it.
    auto& frame = addFrame();
    ASSERT_TRUE(discoverAndPair(frame, nullptr));
    EXPECT_EQ(savedEntries().size(), 1u);
    // Still a single file set aside: the pairing saved a new devices.plist and left the old
    // content where it was.
    EXPECT_EQ(QDir(m_configuration->dataFolder()).entryList({"devices.plist.unreadable-*"}, QDir::Files).size(), 1);
}

// Discovery creates a new object for a frame that is already listed from the file. After pairing,
// the new object must take over the old one's position, matched by device ID, and the other entry
// must stay where it is.
TEST_F(FrameRegistry, AFramePairedUnderAnotherObjectTakesTheListedPlace)
{
    framesim::Settings mute;
    mute.answerDiscovery = false; // the loaded objects stay away
    auto& frame = addFrame(mute);
    writeDevicesFile({entry(frame.devID(), true), entry("00-00-00-00-00-07", true)});
    const auto loaded = registry().allDevices();
    ASSERT_EQ(loaded.size(), 2u);
    // The loaded objects must give up before the frame starts to answer. Otherwise one of their
    // own attempts could connect first and compete with the pairing under test.
    for (const auto& device : loaded)
        device->setShouldEndAutoReconnect(true);
    std::this_thread::sleep_for(2 * m_options.reconnectInterval); // their timers have ended
    frame.setAnswerDiscovery(true);
    const auto fresh = discoverAndPair(frame, nullptr);
    ASSERT_TRUE(fresh);
    const auto devices = registry().allDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], fresh);
    EXPECT_EQ(devices[1], loaded[1]);
}

// Steps through the reconnect attempts one at a time. Each attempt sends two probes, so the number
// of probes shows how many attempts have been made.
TEST_F(FrameRegistry, ReconnectTimersTryAgainEveryIntervalUntilRefusedForFirmware)
{
    // Virtual time: the device thread's timers and the handshake's waits run
    // on a manual clock; the frame answers in real time.
    auto clock = std::make_shared<pw::ManualClock>();
    m_options.reconnectInterval = pw::seconds(0.5); // an attempt takes 0.28 s of it
    framesim::Settings mute;
    mute.answerDiscovery = false;
    auto& frame = addFrame(mute);
    writeDevicesFile({entry(frame.devID(), true)});
    // The services are copied so that the manual clock replaces the real one for this registry and
    // leaves m_services as it was.
    m_otherServices = m_services;
    m_otherServices.clock = clock;
    m_registry = std::make_unique<GXDeviceManager>(m_otherServices, m_options);
    const double interval = pw::toSeconds(m_options.reconnectInterval);
    // 0.9 of 0.5 s is 0.45 s: enough for the first attempt, which takes 0.28 s, and short of the
    // second, due at 0.5 s. Further steps of 0.5 s keep this offset, so each one covers a single
    // attempt and the counts go 4, 6, 8.
    clock->advance(interval * 0.9); // the attempt made at once
    ASSERT_TRUE(eventually([&] { return frame.probes().size() == 2; }));
    for (size_t attempt = 2; attempt <= 4; ++attempt) {
        clock->advance(interval);
        // Polled in real time, because advancing the clock wakes the device thread but the probes
        // still have to reach the frame.
        ASSERT_TRUE(eventually([&] { return frame.probes().size() == 2 * attempt; })) << attempt;
    }
    // A frame with old firmware is tried once more and then left alone.
    framesim::Settings old = frame.settings();
    old.answerDiscovery = true;
    old.firmware = "01000000";
    frame.setSettings(old);
    // The answer arrives in real time; attempts go on until one has seen it.
    ASSERT_TRUE(eventually([&] {
        // The clock moves on with each poll. One advance might be used up before the frame's real
        // answer has arrived, and with the clock standing still no further attempt would begin.
        clock->advance(interval);
        return m_log.count("DeviceFirmwareNotSupported") > 0;
    }));
    // Three intervals pass before the probes are counted, so an attempt that was already under way
    // does not show up as a new one. The next three then have to leave the number unchanged.
    clock->advance(interval * 3);
    const size_t probes = frame.probes().size();
    clock->advance(interval * 3);
    std::this_thread::sleep_for(Milliseconds(50));
    EXPECT_EQ(frame.probes().size(), probes);
    EXPECT_EQ(m_log.count("DeviceFirmwareNotSupported"), 1);
    EXPECT_TRUE(registry().allDevices().at(0)->shouldEndAutoReconnect());
}
// Destroys the registry while its device thread is inside a handshake on the manual clock. Nobody
// advances that clock any more, so the thread has to be woken by the shutdown and not by its
// timeout.
TEST_F(FrameRegistry, ARegistryGoesAwayInTheMiddleOfAReconnection)
{
    auto clock = std::make_shared<pw::ManualClock>();
    framesim::Settings mute;
    mute.answerDiscovery = false;
    auto& frame = addFrame(mute);
    writeDevicesFile({entry(frame.devID(), true)});
    m_otherServices = m_services;
    m_otherServices.clock = clock;
    m_registry = std::make_unique<GXDeviceManager>(m_otherServices, m_options);
    clock->advance(pw::toSeconds(m_options.handshakeWait)); // the handshake waits for a reply now
    // This is the real check: if the thread kept waiting for the clock, the reset would not return
    // and the test would hang.
    m_registry.reset();
    SUCCEED(); // the device thread ended its attempt instead of waiting on a clock that stopped
}

// A rename has to reach both the frame and the file. If the frame kept "Kitchen", its device
// answer after the restart would replace the new name that was loaded from the file.
TEST_F(FrameRegistry, ARenamedFrameKeepsItsNewNameAfterARestart)
{
    // Virtual time for the registry's timers and the link's waits; the frame
    // answers in real time.
    auto clock = std::make_shared<pw::ManualClock>();
    framesim::Settings kitchen;
    kitchen.name = "Kitchen";
    auto& frame = addFrame(kitchen);
    pw::Dictionary stored = entry(frame.devID(), true);
    stored["name"] = "Kitchen";
    writeDevicesFile({stored});
    m_otherServices = m_services;
    m_otherServices.clock = clock;
    // Starts a registry from the frame file and waits until the frame's
    // device answer of this start has been taken in.
    const auto start = [&](int run) {
        m_registry = std::make_unique<GXDeviceManager>(m_otherServices, m_options);
        return eventually([&] {
            // Each poll moves the clock by one handshake wait, so the waits on virtual time keep
            // running out while the frame's answers arrive in real time.
            clock->advance(pw::toSeconds(m_options.handshakeWait));
            // The log is shared by both registries, so the second start needs a total of two;
            // waiting for one would succeed at once on the notice from the first run.
            return m_log.count("DeviceInfoChanged") >= run;
        });
    };
    ASSERT_TRUE(start(1));
    const auto device = registry().allDevices().at(0);
    ASSERT_EQ(device->name(), QStringLiteral("Kitchen"));

    // What the rename sheet does.
    device->setName(QStringLiteral("Living Room"));
    ASSERT_TRUE(registry().saveDevices());
    // The simulator's own name has changed, so the command was carried out on the frame and not
    // just stored in the device object.
    EXPECT_EQ(frame.settings().name, QStringLiteral("Living Room"));

    // The first registry is gone before the second reads the file, as in a restart of the program;
    // the name must come back from the file and the frame, not from an object in memory.
    dropRegistry();
    ASSERT_TRUE(start(2));
    EXPECT_EQ(registry().allDevices().at(0)->name(), QStringLiteral("Living Room"));
    // Saved again after the device answer of the second start, to show that this answer did not
    // bring the old name back into the file.
    ASSERT_TRUE(registry().saveDevices());
    ASSERT_EQ(savedEntries().size(), 1u);
    EXPECT_EQ(savedEntries()[0]["name"], pw::Value("Living Room"));
}
