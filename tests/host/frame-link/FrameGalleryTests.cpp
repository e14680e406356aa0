// The gallery on the frame's cards: the size, copy and delete commands, their
// ids and data, the answers for the waiting caller and in the card records,
// and the stop commands.

#include "FrameSyncSupport.h"

#include <QtEndian>

using namespace frametest;

namespace {

// The card lookups read the device's property as it stands at the call, while answer() moves the
// clock on until a waiting call returns. Tests therefore call answer() or advanceUntil() before
// checking what an answer did to a card.
class FrameGallery : public FrameSyncFixture {
protected:
    framesim::Settings twoCards()
    {
        framesim::Settings s;
        s.cards = {framesim::Card{"SD", "SD card", 1966080, 1048576, true},
                   framesim::Card{"USB", "Stick", 7864320, 7000000, false}};
        return s;
    }
    // Gives a null value while the property has no card list or no card of that name. Keys looked
    // up on it then come back empty, so tests can poll this before the frame's card list has
    // arrived.
    pw::Value card(const GXDeviceTiberne::Ptr& device, const QString& name) const
    {
        if (const pw::Array* cards = device->deviceProperty().arrayForKey("cards"))
            for (const pw::Value& c : *cards)
                if (c.stringForKey("CardName") == name)
                    return c;
        return {};
    }
    // getAsyncCmdResult blocks its caller, so it runs on a thread of its own while this one keeps
    // the manual clock moving. The result is written before done is set and read after the join,
    // so it needs no lock.
    std::optional<pw::Dictionary> answer(const GXDeviceTiberne::Ptr& device, const QString& id)
    {
        std::optional<pw::Dictionary> result;
        std::atomic<bool> done{false};
        std::thread waiter([&] {
            result = device->getAsyncCmdResult(id, 300);
            done.store(true);
        });
        // The outcome is not checked: if the condition never holds, the join still waits for the
        // call to return.
        advanceUntil([&] { return done.load(); }, 10);
        waiter.join();
        return result;
    }
    // The assertion ends only this helper when it fails; the calling test goes on to its next
    // line.
    void sendAnswer(framesim::FrameSimulator& frame, uint8_t mode, const QString& id, const QByteArray& data)
    {
        ASSERT_TRUE(frame.sendRaw(answerPacket(mode, id, data)));
    }
};

// The length is passed explicitly because the bytes may be zero: be32(5) is 00 00 00 05 and would
// be empty as a C string.
QByteArray be32(int32_t v)
{
    char b[4];
    qToBigEndian<int32_t>(v, b);
    return QByteArray(b, 4);
}

QByteArray be64(int64_t v)
{
    char b[8];
    qToBigEndian<int64_t>(v, b);
    return QByteArray(b, 8);
}

} // namespace

TEST_F(FrameGallery, ACopyCarriesBothCardFieldsAndItsAnswerReachesTheDestinationCard)
{
    auto& frame = addFrame(twoCards());
    auto device = connectedFrame(frame);
    // The card records must be in before the copy, since an answer for a card the property does
    // not list changes no record.
    ASSERT_TRUE(advanceUntil([&] { return card(device, "USB").integerForKey("CardTotalSize").has_value(); }));
    frame.setCardFile("SD", "/C.INI", "record");

    const QString id = device->copyGalleryFrom("SD", "USB");
    EXPECT_EQ(id, "cp:SD:USB");
    const auto sent = frame.received(MODE_COPY_GALLERY).at(0);
    // Two six-byte fields, each padded with zeros: "SD" and four, "USB" and three, twelve bytes in
    // all. The literal needs its length because of the zeros inside it.
    EXPECT_EQ(sent.data, QByteArray("SD\0\0\0\0USB\0\0\0", 12));
    EXPECT_EQ(sent.head.idText(), "cp:SD:USB");
    EXPECT_EQ(sent.head.datalen, 12u);
    EXPECT_EQ(answer(device, id), (pw::Dictionary{{"result", 0}}));
    EXPECT_EQ(card(device, "USB").integerForKey("CopyResult"), 0);
    // The result belongs to the card written to; the source card's record gets no such key.
    EXPECT_FALSE(card(device, "SD").integerForKey("CopyResult").has_value());
    EXPECT_EQ(frame.cardFiles("USB"), (framesim::CardFiles{{"/C.INI", "record"}}));

    // Long names travel cut to six bytes, and the id is made of what travels.
    const QString longID = device->copyGalleryFrom("SDCARD01", "USBKEY99");
    // With both names cut, the id is 3 + 6 + 1 + 6 = 16 bytes, which exactly fills the id field of
    // the packet header.
    EXPECT_EQ(longID, "cp:SDCARD:USBKEY");
    EXPECT_EQ(frame.received(MODE_COPY_GALLERY).back().head.idText(), longID);
    EXPECT_EQ(answer(device, longID), (pw::Dictionary{{"result", 0}}));
}

TEST_F(FrameGallery, DeletionAndSizeAnswersUpdateTheCardTheyName)
{
    auto& frame = addFrame(twoCards());
    auto device = connectedFrame(frame);
    ASSERT_TRUE(advanceUntil([&] { return card(device, "SD").boolForKey("hasGallery") == true; }));
    // The simulator stays silent on both commands, so the answers the device sees are the ones
    // sent by hand below, with values the test chooses.
    framesim::Reaction noAnswer;
    noAnswer.answer = false;
    noAnswer.times = -1;
    frame.script(MODE_DELETE_GALLERY, noAnswer);
    frame.script(MODE_GET_GALLERY_SIZE, noAnswer);

    const QString deletion = device->deleteGallery("SD");
    EXPECT_EQ(deletion, "del:SD");
    EXPECT_EQ(frame.received(MODE_DELETE_GALLERY).at(0).data, QByteArray("SD\0\0\0\0", 6));
    // A result other than 0 reaches the caller but leaves hasGallery true; only the 0 sent for the
    // second attempt clears it.
    sendAnswer(frame, MODE_DELETE_GALLERY, deletion, be32(5));
    EXPECT_EQ(answer(device, deletion), (pw::Dictionary{{"result", 5}}));
    EXPECT_EQ(card(device, "SD").boolForKey("hasGallery"), true);
    // The id depends on the card alone, so a repeated command has the same one. The answer of 5
    // must be gone by now, or the second wait would return it again.
    EXPECT_EQ(device->deleteGallery("SD"), deletion);
    sendAnswer(frame, MODE_DELETE_GALLERY, deletion, be32(0));
    EXPECT_EQ(answer(device, deletion), (pw::Dictionary{{"result", 0}}));
    EXPECT_EQ(card(device, "SD").boolForKey("hasGallery"), false);

    // The caller gets the size in bytes, the card record in whole units of 1024 bytes rounded
    // down: 1023 becomes 0. The last case, 5 << 32 bytes, does not fit 32 bits, while its 5 << 22
    // units do.
    struct Case {
        int64_t bytes;
        int64_t kib;
    };
    for (const Case c : {Case{3 * 1024, 3}, Case{1023, 0}, Case{int64_t(5) << 32, int64_t(5) << 22}}) {
        const QString size = device->getGallerySize("USB");
        EXPECT_EQ(size, "size:USB");
        sendAnswer(frame, MODE_GET_GALLERY_SIZE, size, be64(c.bytes));
        EXPECT_EQ(answer(device, size), (pw::Dictionary{{"result", c.bytes}}));
        EXPECT_EQ(card(device, "USB").integerForKey("GallerySize"), int(c.kib)) << c.bytes;
    }

    // An answer for a card the frame does not list, or one nobody waits for,
    // still reaches the caller or the cards as it can; a value cut short
    // reaches neither.
    const pw::Value before = device->deviceProperty();
    const QString unknown = device->getGallerySize("CF");
    sendAnswer(frame, MODE_GET_GALLERY_SIZE, unknown, be64(4096));
    EXPECT_EQ(answer(device, unknown), (pw::Dictionary{{"result", int64_t(4096)}}));
    EXPECT_EQ(device->deviceProperty(), before);
    // No size was asked for SD in this test, yet its record is updated: 2048 / 1024 = 2.
    sendAnswer(frame, MODE_GET_GALLERY_SIZE, "size:SD", be64(2048));
    ASSERT_TRUE(advanceUntil([&] { return card(device, "SD").integerForKey("GallerySize") == 2; }));
    const QString cut = device->getGallerySize("SD");
    // Five of the eight bytes. They are all zero, so a reader that accepted them would turn SD's 2
    // into 0.
    sendAnswer(frame, MODE_GET_GALLERY_SIZE, cut, be64(8192).left(5));
    // Sent after the cut answer as a marker: once USB's size drops to 0 from the large value of
    // the last case, the cut one has had its turn as well.
    sendAnswer(frame, MODE_GET_GALLERY_SIZE, "size:USB", be64(0));
    ASSERT_TRUE(advanceUntil([&] { return card(device, "USB").integerForKey("GallerySize") == 0; }));
    EXPECT_FALSE(device->peekAsyncCmdResult(cut).has_value());
    EXPECT_EQ(card(device, "SD").integerForKey("GallerySize"), 2);
}

TEST_F(FrameGallery, TheSimulatedFrameMeasuresItsCardAndTheStopCommandsAreHeadersOnly)
{
    auto& frame = addFrame(twoCards());
    auto device = connectedFrame(frame);
    frame.setCardFile("SD", "/C.INI", QByteArray(1312, 'r'));
    frame.setCardFile("SD", "/C/A/P.JPG", QByteArray(4000, 'j'));
    const QString size = device->getGallerySize("SD");
    // 1312 + 4000 = 5312 bytes, the file in nested folders included; the card record then shows
    // 5312 / 1024, rounded down to 5.
    EXPECT_EQ(answer(device, size), (pw::Dictionary{{"result", int64_t(5312)}}));
    EXPECT_EQ(card(device, "SD").integerForKey("GallerySize"), 5);

    EXPECT_TRUE(device->stopGetGallerySize());
    EXPECT_TRUE(device->stopDeleteGallery());
    EXPECT_TRUE(device->stopCopyGellery());
    for (const uint8_t mode : {MODE_STOP_GET_GALLERY_SIZE, MODE_STOP_DELETE_GALLERY, MODE_STOP_COPY_GALLERY}) {
        const auto packets = frame.received(mode);
        ASSERT_EQ(packets.size(), 1u) << int(mode);
        EXPECT_EQ(packets[0].head, GXItemHead::withMode(mode));
    }
    // A frame that refuses gets three attempts.
    framesim::Reaction refuse;
    refuse.confirmation = kConfirmRefused;
    // As many refusals as there are attempts, so the whole call fails. With the one stop command
    // accepted above, the frame has then received 1 + 3 = 4 packets.
    refuse.times = 3;
    frame.script(MODE_STOP_COPY_GALLERY, refuse);
    EXPECT_FALSE(device->stopCopyGellery());
    EXPECT_EQ(frame.received(MODE_STOP_COPY_GALLERY).size(), 4u);

    // With the link closed nothing is sent and the pool stays as it was.
    device->disconnect();
    EXPECT_TRUE(device->copyGalleryFrom("SD", "USB").isEmpty());
    EXPECT_TRUE(device->deleteGallery("SD").isEmpty());
    EXPECT_TRUE(device->getGallerySize("SD").isEmpty());
    // The answer for this id was already taken by the wait above, so a value here could only come
    // from the call on the closed link.
    EXPECT_FALSE(device->peekAsyncCmdResult("size:SD").has_value());
    EXPECT_FALSE(device->stopGetGallerySize());
}
