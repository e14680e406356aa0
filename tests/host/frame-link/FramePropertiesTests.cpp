// The frame's properties: the requests, their answers on the reader thread,
// the commands that set the name and the gallery card, and the frame's events.

#include "FrameLinkTestSupport.h"

using namespace frametest;

namespace {

// Connects a device object to a simulated frame, pushes hand-built packets at it and checks the
// property values, notices and outgoing requests that follow. The helpers build on one another:
// head() makes a header, packet() adds data of matching length, and sendAndSettle() sends the
// bytes and blocks until the host has worked through them. That last step is what lets a test
// claim that nothing changed, because the answers are handled on another thread.
class FrameProperties : public FrameLinkFixture {
protected:
    static GXItemHead head(uint8_t mode, uint32_t datalen = 0)
    {
        GXItemHead h = GXItemHead::withMode(mode);
        h.datalen = datalen;
        return h;
    }
    // The modes the frame received, keep-alives left out.
    static std::vector<int> modes(const framesim::FrameSimulator& frame)
    {
        std::vector<int> result;
        for (const auto& p : frame.received())
            if (p.head.mode != MODE_PING)
                result.push_back(p.head.mode);
        return result;
    }
    // Sends `bytes` on the request link followed by a general answer, and
    // waits until the host handled that answer (so everything before it too).
    void sendAndSettle(framesim::FrameSimulator& frame, const QByteArray& bytes)
    {
        // The count is read before sending. Read afterwards, it could already include the notice
        // for this answer, and the wait for one more would run into its timeout.
        const int before = m_log.count("DeviceGeneralInfoChanged");
        // The closing answer is built from the frame's current settings, so it applies those
        // general values again. Tests that compare general properties afterwards rely on the
        // settings being unchanged, or change them on purpose. A failed ASSERT here leaves this
        // helper but not the calling test.
        ASSERT_TRUE(frame.sendRaw(bytes + gxframe::leadAndHeader(head(MODE_SET_PACKET, 20))
                                  + framesim::FrameSimulator::generalInfoAnswer(frame.settings())));
        ASSERT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", before + 1));
    }
    static QByteArray packet(uint8_t mode, const QByteArray& data)
    {
        // The header's datalen is taken from the data, so an answer with the wrong size for its
        // mode is still a well-formed packet, and the reader finds the start of the next one.
        return gxframe::leadAndHeader(head(mode, uint32_t(data.size()))) + data;
    }
    static pw::Value card(const GXDeviceTiberne::Ptr& device, int index)
    {
        return device->deviceProperty()["cards"].at(size_t(index));
    }
};

// A frame whose values exercise the conversions: non-ASCII names, a card name of eight characters
// where six are carried, and a gallery location that matches the shortened name "USBKEY". The
// channel list is a fragment of two sibling elements with no common root.
framesim::Settings twoCards()
{
    framesim::Settings s;
    s.reportedName = QStringLiteral("Wohnzimmer Küche");
    s.galleryLocation = "USBKEY";
    s.cards = {framesim::Card{"SD", "SD card", 1966080, 1048576, false},
               framesim::Card{"USBKEY12", "Stick", 7864320, 15, true}};
    s.channelsFragment = QStringLiteral("<channel id=\"C1\"><Name>Vacances été</Name><Count>3</Count></channel>\n"
                                        "<channel id=\"C2\"><Name>B</Name></channel>")
                             .toUtf8();
    return s;
}

} // namespace

// Follows the whole exchange after connecting: the device answer supplies the names and the number
// of cards, one request goes out per card, and the channel request comes last.
TEST_F(FrameProperties, TheDeviceAnswerFillsTheFrameAndAsksForEachCardThenTheChannels)
{
    auto& frame = addFrame(twoCards());
    auto device = connectedDevice(frame);
    // Sizes, descriptions and gallery flags come with the card answers, so both must be in before
    // the properties are copied below.
    ASSERT_TRUE(m_log.waitFor("DeviceCardInfoChanged", 2));

    const pw::Value p = device->deviceProperty();
    EXPECT_EQ(p.stringForKey("type"), QStringLiteral("J8"));
    EXPECT_EQ(p.stringForKey("name"), QStringLiteral("Wohnzimmer Küche"));
    EXPECT_EQ(p.stringForKey("ip"), frame.settings().address);
    EXPECT_EQ(p.stringForKey("MyGalleryLocation"), QStringLiteral("USBKEY"));
    EXPECT_EQ(p.stringForKey("resolution"), QStringLiteral("{800, 480}"));
    EXPECT_EQ(p.boolForKey("rotated"), false);
    EXPECT_EQ(device->name(), QStringLiteral("Wohnzimmer Küche"));
    ASSERT_EQ(p.arrayForKey("cards")->size(), 2u);
    EXPECT_EQ(card(device, 0).stringForKey("CardName"), QStringLiteral("SD"));
    EXPECT_EQ(card(device, 0).integerForKey("CardTotalSize"), 1966080);
    EXPECT_EQ(card(device, 0).integerForKey("CardTotalFree"), 1048576);
    EXPECT_EQ(card(device, 0).stringForKey("CardDescription"), QStringLiteral("SD card"));
    EXPECT_EQ(card(device, 0).boolForKey("hasGallery"), false);
    EXPECT_EQ(card(device, 1).stringForKey("CardName"), QStringLiteral("USBKEY")); // six bytes travel
    EXPECT_EQ(card(device, 1).boolForKey("hasGallery"), true);

    const pw::Value channels = device->existedChannels();
    ASSERT_EQ(channels.array()->size(), 2u);
    EXPECT_EQ(channels.at(0).stringForKey("id"), QStringLiteral("C1"));
    EXPECT_EQ(channels.at(0).stringForKey("Name"), QStringLiteral("Vacances été"));
    EXPECT_EQ(channels.at(0).stringForKey("Count"), QStringLiteral("3"));
    EXPECT_EQ(channels.at(1).stringForKey("Name"), QStringLiteral("B"));
    EXPECT_EQ(m_log.count("DeviceInfoChanged"), 1);

    // The order matters as much as the content: device information, general settings, two card
    // requests for the two cards, then the channels.
    EXPECT_EQ(modes(frame), (std::vector<int>{MODE_GET_DEVICE_INFO, MODE_SET_PACKET, MODE_GET_CARD_INFO,
                                              MODE_GET_CARD_INFO, MODE_GET_CHANNEL_INFO}));
    const auto cards = frame.received(MODE_GET_CARD_INFO);
    EXPECT_EQ(cards[0].head.datalen, 6u);
    // The card name travels in a six-byte field filled up with zeros. The length is given
    // explicitly because a QByteArray made from the bare literal would end at the first zero,
    // after "SD".
    EXPECT_EQ(cards[0].data, QByteArray("SD\0\0\0\0", 6));
    EXPECT_EQ(cards[1].data, QByteArray("USBKEY"));
    const auto general = frame.received(MODE_SET_PACKET)[0];
    EXPECT_EQ(general.head.type, 1);
    EXPECT_EQ(general.data, QByteArray::fromHex("000701021809262a2b28"));
    device->disconnect();
}

// The reported count comes from the frame and is limited to 0 through 9 before it is used: -3
// gives no cards and 12 gives nine.
TEST_F(FrameProperties, TheCardCountIsHeldToTheNineSlots)
{
    struct Case {
        int reported;
        size_t cards;
    };
    uint8_t serial = 0;
    for (const Case& c : {Case{0, 0}, Case{-3, 0}, Case{12, 9}, Case{2, 2}}) {
        framesim::Settings s;
        s.mac[5] = ++serial; // the frames of earlier cases still answer
        s.cards.clear();
        // Nine cards are set up in every case, so it is the reported count, not a lack of cards,
        // that decides how many are listed and requested.
        for (int i = 0; i < 9; ++i)
            s.cards.push_back(framesim::Card{QStringLiteral("C%1").arg(i), "", 1, 1, false});
        s.reportedCardCount = c.reported;
        auto& frame = addFrame(s);
        auto device = connectedDevice(frame);
        EXPECT_EQ(device->deviceProperty().arrayForKey("cards")->size(), c.cards) << c.reported;
        EXPECT_EQ(frame.received(MODE_GET_CARD_INFO).size(), c.cards);
        EXPECT_EQ(frame.received(MODE_GET_CHANNEL_INFO).size(), 1u); // asked with no card as well
        device->disconnect();
    }
}

// A device answer of 140 bytes and a general answer of 19 bytes, one short of the 20 that
// sendAndSettle() uses, are both dropped whole. The reader then goes on to the valid answer behind
// them.
TEST_F(FrameProperties, AnswersOfTheWrongSizeChangeNothing)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    const pw::Value before = device->deviceProperty();
    const pw::Value general = device->generalProperty();
    sendAndSettle(frame, packet(MODE_GET_DEVICE_INFO, QByteArray(140, 'x')) + packet(MODE_SET_PACKET, QByteArray(19, '\1')));
    EXPECT_EQ(device->deviceProperty(), before);
    // The settling answer did update the general values, but with the same settings as at
    // connection, so a difference here could come only from the 19-byte packet.
    EXPECT_EQ(device->generalProperty(), general);
    // The single notice is the one from connecting; the dropped answer posted none.
    EXPECT_EQ(m_log.count("DeviceInfoChanged"), 1);
    device->disconnect();
}

// Card answers are matched to the listed cards by name, and a shortened answer is accepted, unlike
// a device or general answer of the wrong size.
TEST_F(FrameProperties, ShortCardAnswersReadAsZeroAndOnlyFlagOneMeansAGallery)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    framesim::Card sd{"SD", "Left slot", 500, 200, true};
    // The first 64 bytes still hold the size and the description. The gallery flag lies beyond the
    // cut and reads as 0, so hasGallery is false although the card was built with true.
    sendAndSettle(frame, packet(MODE_GET_CARD_INFO, framesim::FrameSimulator::cardAnswer(sd).left(64)));
    EXPECT_EQ(card(device, 0).integerForKey("CardTotalSize"), 500);
    EXPECT_EQ(card(device, 0).stringForKey("CardDescription"), QStringLiteral("Left slot"));
    EXPECT_EQ(card(device, 0).boolForKey("hasGallery"), false);

    QByteArray flagTwo = framesim::FrameSimulator::cardAnswer(sd);
    // Byte 2112 is the gallery flag. A value of 2 must read as false, so the host compares with 1
    // instead of testing for non-zero; the unmodified answer sent next carries 1 and reads as
    // true.
    flagTwo[2112] = 2;
    sendAndSettle(frame, packet(MODE_GET_CARD_INFO, flagTwo));
    EXPECT_EQ(card(device, 0).boolForKey("hasGallery"), false);
    sendAndSettle(frame, packet(MODE_GET_CARD_INFO, framesim::FrameSimulator::cardAnswer(sd)));
    EXPECT_EQ(card(device, 0).boolForKey("hasGallery"), true);

    // A card that is not listed changes nothing.
    const pw::Value before = device->deviceProperty();
    // No entry is added for "CF" either: the list of cards comes from the device answer, and card
    // answers fill in entries that exist.
    sendAndSettle(frame, packet(MODE_GET_CARD_INFO, framesim::FrameSimulator::cardAnswer({"CF", "", 1, 1, true})));
    EXPECT_EQ(device->deviceProperty(), before);
    device->disconnect();
}

// A channel answer replaces the whole list or is rejected whole. An empty fragment is a valid list
// of no channels and is announced, while a channel without an id, bytes that are not UTF-8, or
// text outside the elements leave the old list in place without a notice.
TEST_F(FrameProperties, TheChannelListFragment)
{
    auto& frame = addFrame(twoCards());
    auto device = connectedDevice(frame);
    const pw::Value stored = device->existedChannels();
    struct Case {
        QByteArray fragment;
        int channels; // -1: the list stays as it was and nothing is posted
    };
    // The accepted cases show what is tolerated: an unknown entity, several elements side by side,
    // and a channel with no Name, as "a" in the last case.
    const Case cases[] = {
        {"", 0},
        {"<channel id=\"x\"><Name>&#65;&amp;&xxe;</Name></channel>", 1},
        {"<channel><Name>no id</Name></channel>", -1},
        {"\xff\xfe<channel id=\"x\"/>", -1},
        {"loose text<channel id=\"x\"/>", -1},
        {"<channel id=\"a\"/><channel id=\"b\"><Name>Ä</Name></channel>", 2},
    };
    for (const Case& c : cases) {
        // Taken anew for each case, because an accepted fragment has changed the list that a
        // following rejected one must leave alone.
        const pw::Value before = device->existedChannels();
        const int notices = m_log.count("DeviceChannelInfoChanged");
        sendAndSettle(frame, packet(MODE_GET_CHANNEL_INFO, c.fragment));
        if (c.channels < 0) {
            EXPECT_EQ(device->existedChannels(), before) << c.fragment.toStdString();
            // An unchanged count means something here because sendAndSettle() returned after the
            // reader had passed the fragment; a late notice cannot slip in behind this check.
            EXPECT_EQ(m_log.count("DeviceChannelInfoChanged"), notices);
        } else {
            EXPECT_EQ(device->existedChannels().array()->size(), size_t(c.channels)) << c.fragment.toStdString();
            EXPECT_EQ(m_log.count("DeviceChannelInfoChanged"), notices + 1);
        }
    }
    // The last case left the channels "a" and "b" in place of "C1" and "C2", which shows that the
    // cases really replaced the list from connecting.
    EXPECT_NE(stored, device->existedChannels());
    // The entity names nothing and stays as written; no outside document is read.
    sendAndSettle(frame, packet(MODE_GET_CHANNEL_INFO, "<channel id=\"x\"><Name>&#65;&amp;&xxe;</Name></channel>"));
    // Traced through: the numeric reference 65 becomes "A", the predefined amp entity becomes "&",
    // and the unknown entity keeps its six characters "&xxe;". Together they read "A&&xxe;".
    EXPECT_EQ(device->existedChannels().at(0).stringForKey("Name"), QStringLiteral("A&&xxe;"));
    device->disconnect();
}

// Checks how the raw general values become properties, first with the simulator's defaults and
// then with two sets that reach the edges.
TEST_F(FrameProperties, TheGeneralAnswer)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);
    pw::Value g = device->generalProperty();
    EXPECT_EQ(g.integerForKey("PlayInterval"), 30);
    EXPECT_EQ(g.integerForKey("Language"), 0);
    EXPECT_EQ(g.integerForKey("Transitions"), 1);
    EXPECT_EQ(g.integerForKey("PlaybackOrder"), 0);
    EXPECT_EQ(g.integerForKey("ChannelRepeat"), 0);
    EXPECT_EQ(g.integerForKey("ZoomFit"), 1);
    EXPECT_EQ(g.integerForKey("AutoRotate"), 0);
    EXPECT_EQ(g.integerForKey("ChannelInterval"), 5);
    EXPECT_EQ(g.integerForKey("AutoTimeSync"), 1);

    // The channel interval switched off reads 0 whatever the next byte says;
    // an interval index outside the table leaves the interval as it was.
    framesim::Settings s = frame.settings();
    // The first value, 9, is an index outside the interval table, so PlayInterval keeps 30. The
    // third, 200, is passed on unchanged as Transitions. The eighth is the switch for the channel
    // interval: at 0 it hides the 7 that follows it.
    s.generalValues = {9, 3, 200, 1, 1, 2, 1, 0, 7, 0};
    frame.setSettings(s);
    // No extra bytes are needed, since the settling answer is itself the one under test. It is
    // built from frame.settings(), so setSettings() has to come first.
    sendAndSettle(frame, QByteArray());
    g = device->generalProperty();
    EXPECT_EQ(g.integerForKey("PlayInterval"), 30);
    EXPECT_EQ(g.integerForKey("Transitions"), 200);
    EXPECT_EQ(g.integerForKey("ChannelInterval"), 0);
    // Index 6 is inside the table and gives 86400, and with the switch at 1 the channel interval
    // now reads 7.
    s.generalValues = {6, 3, 200, 1, 1, 2, 1, 1, 7, 0};
    frame.setSettings(s);
    sendAndSettle(frame, QByteArray());
    EXPECT_EQ(device->generalProperty().integerForKey("PlayInterval"), 86400);
    EXPECT_EQ(device->generalProperty().integerForKey("ChannelInterval"), 7);
    device->disconnect();
}

// Commands need an open link: without one, sendKey() and getDeviceProperty() return false, while
// setName() still stores the name locally.
TEST_F(FrameProperties, CommandsThatNameTheFrameAndItsGalleryCard)
{
    auto& frame = addFrame();
    auto device = deviceFor(frame);
    device->setName(QStringLiteral("Offline name")); // link closed: only stored
    EXPECT_EQ(device->name(), QStringLiteral("Offline name"));
    EXPECT_FALSE(device->sendKey(0x08));
    EXPECT_FALSE(device->getDeviceProperty());
    device = connectedDevice(frame);
    // Drops the packets recorded while connecting, so the counts and indexes below start with the
    // first command.
    frame.clearRecords();

    const QString longName = QStringLiteral("Ein sehr langer Bilderrahmenname für die Küche, länger als fünfzig Bytes");
    device->setName(longName);
    EXPECT_EQ(device->name(), longName);
    EXPECT_TRUE(device->setSyncLocation(QStringLiteral("CARD2")));
    EXPECT_TRUE(device->getCardProperty(QStringLiteral("LONGCARDNAME")));
    EXPECT_TRUE(device->sendKey(0x08));
    // The frame confirms the next key action with -12, and setDeviceName() must report that as a
    // failure. The request was still sent, which is why four key actions are expected below, not
    // three.
    frame.script(MODE_SET_KEY_ACTION, {framesim::Reaction::Confirm, -12});
    EXPECT_FALSE(device->setDeviceName(QStringLiteral("refused")));

    const auto keys = frame.received(MODE_SET_KEY_ACTION);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].head.key, 0x0b);
    EXPECT_EQ(keys[0].data, longName.toUtf8()); // whole, no terminator inside the data
    // The length counts UTF-8 bytes, not characters; each umlaut takes two bytes.
    EXPECT_EQ(keys[0].head.datalen, uint32_t(longName.toUtf8().size()));
    EXPECT_EQ(keys[1].head.key, 0x0c);
    // The gallery card's name is sent at its own length of five bytes, without the zero filling
    // that a card request uses.
    EXPECT_EQ(keys[1].data, QByteArray("CARD2"));
    EXPECT_EQ(keys[2].head.key, 0x08);
    EXPECT_EQ(keys[2].head.datalen, 0u);
    // A card request shortens the name to six bytes: "LONGCARDNAME" goes out as "LONGCA".
    EXPECT_EQ(frame.received(MODE_GET_CARD_INFO).at(0).data, QByteArray("LONGCA"));
    device->disconnect();
}

// Events arrive as MODE_GET_KEY_ACTION packets, told apart by page index and key. Each leads the
// host to ask the frame again for what may have changed.
TEST_F(FrameProperties, FrameEventsCardChangeSettingChangeAndRotation)
{
    auto& frame = addFrame();
    auto device = connectedDevice(frame);

    // A card change carries no content ID, whatever its key.
    GXItemHead cardChange = head(MODE_GET_KEY_ACTION);
    // The page index marks the card change and takes precedence over the key, which is 'A' here as
    // for a rotation. If the host expected a content ID, it would swallow the start of the
    // settling answer and sendAndSettle() would time out.
    cardChange.page_index = 4;
    cardChange.key = 'A';
    sendAndSettle(frame, gxframe::leadAndHeader(cardChange));
    // The first device request was made on connecting; the second is the reaction to the card
    // change.
    EXPECT_TRUE(frame.waitForPacket(MODE_GET_DEVICE_INFO, 2));

    GXItemHead setting = head(MODE_GET_KEY_ACTION);
    setting.key = 'W';
    const int generalAnswers = m_log.count("DeviceGeneralInfoChanged");
    sendAndSettle(frame, gxframe::leadAndHeader(setting));
    EXPECT_TRUE(frame.waitForPacket(MODE_SET_PACKET, 2));
    // The frame's answer to the request the change made comes later; it must
    // not be taken for the answers that mark the steps below as handled.
    ASSERT_TRUE(m_log.waitFor("DeviceGeneralInfoChanged", generalAnswers + 2));

    // The rotation flips "rotated" at once, before the frame's new answer.
    ASSERT_TRUE(eventually([&] { return m_log.count("DeviceChannelInfoChanged") >= 2; }));
    framesim::Reaction noAnswer;
    noAnswer.answer = false;
    // The silence has to outlast one request, because both rotations below ask for the device
    // information. An answer would replace the flag that the host flipped itself.
    noAnswer.times = -1;
    frame.script(MODE_GET_DEVICE_INFO, noAnswer);
    GXItemHead rotate = head(MODE_GET_KEY_ACTION);
    rotate.key = 'A';
    // The ID is a field of 32 bytes that follows the header although datalen is 0, so the host
    // must know from the event that it has to read it.
    const QByteArray id = gxframe::fixedField("1a-2b-3", 32);
    sendAndSettle(frame, gxframe::leadAndHeader(rotate) + id);
    EXPECT_EQ(device->deviceProperty().boolForKey("rotated"), true);
    sendAndSettle(frame, gxframe::leadAndHeader(rotate) + id);
    EXPECT_EQ(device->deviceProperty().boolForKey("rotated"), false);
    // Four requests in all: one on connecting, one for the card change and one for each of the two
    // rotations.
    EXPECT_TRUE(frame.waitForPacket(MODE_GET_DEVICE_INFO, 4));

    // A content ID cut short by the end of the link is never acted on.
    ASSERT_TRUE(frame.sendRaw(gxframe::leadAndHeader(rotate) + id.left(10)));
    frame.closeLinks();
    ASSERT_TRUE(m_log.waitFor("DeviceConnectionBroken"));
    EXPECT_EQ(device->deviceProperty().boolForKey("rotated"), false);
}
