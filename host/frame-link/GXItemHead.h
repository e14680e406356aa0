#pragma once
// GXItemHead: the 30-byte header of every packet on a frame's two TCP links,
// with the table of modes, the frame's two-byte confirmations and the host
// packet forms. This is the one place that turns headers into bytes and back;
// everything else goes through encode() and decode().
//
// A plain value; no shared state.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// The kinds of packet (the header's `mode`).
enum GXFrameMode : uint8_t {
    MODE_LIST = 0,
    MODE_SLIDE = 1,
    MODE_THUMB = 2,
    MODE_F_SIZE = 3,
    MODE_SET_FILE_SYNC = 4,
    MODE_SET_TIME_SYNC = 5,
    MODE_PING = 6,
    MODE_SET_PACKET = 7,
    MODE_GET_DEVICE_INFO = 8,
    MODE_GET_CARD_INFO = 9,
    MODE_SET_KEY_ACTION = 10,
    MODE_GET_KEY_ACTION = 11,
    MODE_GET_CHANNEL_INFO = 12,
    MODE_GET_GALLERY_SIZE = 13,
    MODE_STOP_GET_GALLERY_SIZE = 14,
    MODE_DELETE_GALLERY = 15,
    MODE_STOP_DELETE_GALLERY = 16,
    MODE_COPY_GALLERY = 17,
    MODE_STOP_COPY_GALLERY = 18,
    MODE_START_SYNC = 20,
    MODE_HIDE_OSD = 21,
    MODE_DELETE_CHANNEL = 22,
    MODE_GET_FILELIST = 25,
    MODE_DELETE_FILE = 26,
    MODE_DELETE_ALBUM = 27,
    MODE_GET_SETTINGS = 28,
    MODE_SET_SETTINGS = 29,
    MODE_SHOW_OSD_ICON = 30,
};

// What confirm_frame_received returns for the frame's two bytes.
enum GXFrameConfirmation : int {
    kConfirmAccepted = 0,      // "+$"
    kConfirmRefused = -12,     // "!$"
    kConfirmSaveFailed = -13,  // "^$"
    kConfirmCardFull = -14,    // "@$"
    kConfirmSavingFailed = -15, // "%$"
    kConfirmInvalid = -3,      // anything else, or fewer than two bytes
};

struct GXItemHead {
    static constexpr size_t kSize = 30;
    static constexpr size_t kIdSize = 16;
    static constexpr char kLeadByte = '$';
    // Bytes before `datalen`: a sender may write these and then the length word.
    static constexpr size_t kSizeBeforeLength = 26;

    uint8_t mode = 0;
    uint16_t type = 0;
    char key = 0;
    uint16_t pages = 0;
    uint16_t page_index = 0;
    uint16_t cur_index = 0;
    std::array<uint8_t, kIdSize> id{};
    uint32_t datalen = 0;

    // A header of that mode, every other field zero.
    static GXItemHead withMode(uint8_t mode);

    // Big-endian and packed, as on the wire.
    std::array<uint8_t, kSize> encode() const;
    // From kSize bytes.
    static GXItemHead decode(const uint8_t* bytes);
    static GXItemHead decode(const QByteArray& bytes); // zero-padded when short

    // The `id` text: cut at 16 bytes, zero-padded.
    void setId(const QByteArray& text);
    void setId(const QString& text) { setId(text.toUtf8()); }
    // Up to the first zero byte, never beyond 16 bytes.
    QByteArray idBytes() const;
    QString idText() const { return QString::fromUtf8(idBytes()); }

    bool operator==(const GXItemHead&) const = default;
};

namespace gxframe {

// A host packet: '$', the header with `datalen` set to the data's size, the
// data, and the four-byte terminator exactly when there is data.
QByteArray hostPacket(GXItemHead head, const QByteArray& data = QByteArray());
// '$' and the header as given (its `datalen` untouched).
QByteArray leadAndHeader(const GXItemHead& head);

// The confirmation table.
int confirmationValue(const uint8_t bytes[2], size_t count);
// The two bytes the frame sends for a value of the table ("+$" for 0, "!$" for
// -12 ...); -3 gives "?$".
QByteArray confirmationBytes(int value);

// A text field of a frame record: up to its first zero byte, never beyond `width`.
QByteArray textField(const char* bytes, size_t width);
// `text` cut after `width` bytes or padded with zero bytes to `width`.
QByteArray fixedField(const QByteArray& text, size_t width);

} // namespace gxframe
