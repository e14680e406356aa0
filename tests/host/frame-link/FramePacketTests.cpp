// The packet format and the four socket routines, byte for byte.

#include "frame-link/GXFrameSocket.h"
#include "frame-link/GXItemHead.h"
#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Spaces only group the fields for the reader: "0b 0102" is three bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Two connected stream sockets, closed with the object.
struct SocketPair {
    int host = -1;
    int frame = -1;
    SocketPair()
    {
        int fds[2];
        EXPECT_TRUE(pw::net::socketPair(fds));
        host = fds[0];
        frame = fds[1];
    }
    ~SocketPair()
    {
        pw::net::close(host);
        pw::net::close(frame);
    }
    void closeFrame()
    {
        pw::net::close(frame);
        // The destructor closes both ends again. Without the reset it would close the old number,
        // which may by then belong to another socket.
        frame = -1;
    }
    void frameSends(const QByteArray& bytes) const { ASSERT_EQ(gxframe::sendAll(frame, bytes), size_t(bytes.size())); }
    QByteArray frameReads(size_t n) const { return gxframe::readBytes(frame, n); }
};

} // namespace

// The fields take 1 + 2 + 1 + 2 + 2 + 2 + 16 + 4 = 30 bytes with no padding between them, so the
// id begins at byte 10 and datalen at byte 26. The values differ from byte to byte, so a swapped
// order or a shifted field shows.
TEST(FramePacket, HeaderIsPackedBigEndianThirtyBytes)
{
    GXItemHead head;
    head.mode = 0x0b;
    head.type = 0x0102;
    head.key = 'A';
    head.pages = 0x0304;
    head.page_index = 0x0506;
    head.cur_index = 0x0708;
    head.setId(QByteArrayLiteral("cmd-7"));
    head.datalen = 0x0a0b0c0d;
    const auto bytes = head.encode();
    const QByteArray wire(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    EXPECT_EQ(wire, hex("0b 0102 41 0304 0506 0708") + QByteArray("cmd-7") + QByteArray(11, '\0') + hex("0a0b0c0d"));
    EXPECT_EQ(wire.size(), 30);
    EXPECT_EQ(GXItemHead::decode(bytes.data()), head);
    EXPECT_EQ(GXItemHead::decode(wire).idText(), QStringLiteral("cmd-7"));
}

TEST(FramePacket, IdIsCutAtSixteenBytesAndReadWithoutAZero)
{
    GXItemHead head;
    // Nineteen characters, of which sixteen fit. A full id leaves no room for a zero, so decoding
    // has to stop at the field's width and not run on into datalen.
    head.setId(QByteArrayLiteral("0123456789abcdefXYZ"));
    EXPECT_EQ(head.idBytes(), QByteArrayLiteral("0123456789abcdef"));
    const auto bytes = head.encode();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()) + 10, 16), QByteArrayLiteral("0123456789abcdef"));
    EXPECT_EQ(GXItemHead::decode(bytes.data()).idText(), QStringLiteral("0123456789abcdef"));
}

TEST(FramePacket, HostPacketsCarryATerminatorExactlyWhenTheyCarryData)
{
    // Header only: nothing follows, not even a terminator.
    const QByteArray bare = gxframe::hostPacket(GXItemHead::withMode(MODE_GET_DEVICE_INFO));
    // One "$" and the 30 header bytes, 31 in all.
    EXPECT_EQ(bare, QByteArray("$") + hex("08 0000 00 0000 0000 0000") + QByteArray(16, '\0') + hex("00000000"));

    // The keep-alive: mode 6, datalen 16, the identity, four zero bytes.
    const QByteArray identity = hex("00112233445566778899aabbccddeeff");
    // datalen counts the identity alone: the packet is 1 + 30 + 16 + 4 = 51 bytes, and the four
    // zeros at the end are left out of the count.
    const QByteArray ping = gxframe::hostPacket(GXItemHead::withMode(MODE_PING), identity);
    EXPECT_EQ(ping, QByteArray("$") + hex("06 0000 00 0000 0000 0000") + QByteArray(16, '\0') + hex("00000010")
                        + identity + hex("00000000"));
}

TEST(FramePacket, ConfirmationTable)
{
    struct Case {
        QByteArray bytes;
        int value;
    };
    // Both bytes count: "+x" starts like a confirmation and still gives -3, as do an unknown first
    // byte and an answer that ends early.
    const Case cases[] = {
        {"+$", 0}, {"!$", -12}, {"^$", -13}, {"@$", -14}, {"%$", -15}, {"+x", -3}, {"?$", -3}, {"+", -3}, {"", -3},
    };
    for (const Case& c : cases) {
        SocketPair pair;
        pair.frameSends(c.bytes);
        // The pair has no time-out set, so closing the frame's end is what ends the read for "+"
        // and for the empty answer.
        pair.closeFrame();
        EXPECT_EQ(gxframe::confirm_frame_received(pair.host), c.value) << c.bytes.toStdString();
        // Several inputs give -3, so it has no bytes to turn back into; the other values convert
        // both ways.
        if (c.value != -3) {
            EXPECT_EQ(gxframe::confirmationBytes(c.value), c.bytes);
        }
    }
}

TEST(FramePacket, ReadnReturnsWhatArrivedBeforeTheEndOrTheTimeOut)
{
    {
        SocketPair pair;
        pair.frameSends("abc");
        pair.closeFrame();
        char buffer[8];
        EXPECT_EQ(gxframe::readn(pair.host, buffer, 8), 3);
        // Once the bytes are used up and the peer has closed, the result is 0, not an error.
        EXPECT_EQ(gxframe::readn(pair.host, buffer, 8), 0);
    }
    {
        SocketPair pair;
        pw::net::setTimeOuts(pair.host, std::chrono::milliseconds(50), std::chrono::milliseconds(50));
        pair.frameSends("ab");
        char buffer[4];
        const auto start = std::chrono::steady_clock::now();
        // A time-out keeps the bytes that came before it: the result is 2, not an error. The check
        // on the time has only a lower bound, a little under the 50 ms set, because a busy machine
        // may take longer.
        EXPECT_EQ(gxframe::readn(pair.host, buffer, 4), 2);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    }
    {
        // Bytes that trickle in are gathered.
        SocketPair pair;
        // One byte at a time with pauses between, so a reader that settled for its first
        // successful read would return fewer than 5.
        std::thread writer([&] {
            for (char c : QByteArray("12345")) {
                pair.frameSends(QByteArray(1, c));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        char buffer[5];
        EXPECT_EQ(gxframe::readn(pair.host, buffer, 5), 5);
        writer.join();
        EXPECT_EQ(QByteArray(buffer, 5), QByteArrayLiteral("12345"));
    }
}

TEST(FramePacket, SendDataWritesALengthWordThenTheData)
{
    SocketPair pair;
    // The result counts the data without the length word: 5 here, though 4 + 5 = 9 bytes travel.
    EXPECT_EQ(gxframe::send_data(pair.host, "hello", 5), 5);
    EXPECT_EQ(pair.frameReads(9), hex("00000005") + QByteArray("hello"));
    // Empty data may come with a null pointer and still sends its length word, so the frame reads
    // four zero bytes.
    EXPECT_EQ(gxframe::send_data(pair.host, nullptr, 0), 0);
    EXPECT_EQ(pair.frameReads(4), hex("00000000"));

    pair.closeFrame();
    // A closed peer has to show up as a negative result and must not end the process with a
    // signal.
    EXPECT_LT(gxframe::send_data(pair.host, "x", 1), 0);
}

TEST(FramePacket, CleanPipeDiscardsWhatIsWaiting)
{
    SocketPair pair;
    pair.frameSends(QByteArray(700, 'x'));
    // Let all of it arrive before draining.
    ASSERT_EQ(pw::net::waitReadable(pair.host, std::chrono::milliseconds(100)), 1);
    // 0 means that the pipe was emptied and the peer is still there; 1, below, that the peer has
    // closed.
    EXPECT_EQ(gxframe::cleanPipe(pair.host), 0);
    EXPECT_EQ(pw::net::waitReadable(pair.host, std::chrono::milliseconds(0)), 0);
    // A peer that has closed ends the drain.
    pair.closeFrame();
    EXPECT_EQ(gxframe::cleanPipe(pair.host), 1);
}

TEST(FramePacket, TextFieldsStopAtTheirFirstZeroOrTheirWidth)
{
    // The zero comes before the width is reached, so "XY" behind it is dropped. In the next case
    // there is no zero, and the width of 6 ends the text.
    EXPECT_EQ(gxframe::textField("SD\0XY", 5), QByteArray("SD"));
    EXPECT_EQ(gxframe::textField("CARD01rest", 6), QByteArray("CARD01"));
    // A text that fills the field gets no zero at its end, which is why textField has to be given
    // the width.
    EXPECT_EQ(gxframe::fixedField("CARD0123", 6), QByteArray("CARD01"));
    EXPECT_EQ(gxframe::fixedField("SD", 6), QByteArray("SD\0\0\0\0", 6));
}
