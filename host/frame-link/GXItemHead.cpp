/*
 * Converts the packet head between its struct and its 30 big-endian bytes, frames a host packet
 * around it, and maps the frame's two-byte confirmations to values and back. Outgoing packets run
 * from hostPacket() through leadAndHeader() to encode(). The two field helpers at the end handle
 * zero-filled text of a fixed width, for the id here and for the records elsewhere.
 */
#include "frame-link/GXItemHead.h"

#include <QtEndian>

#include <cstring>

GXItemHead GXItemHead::withMode(uint8_t mode)
{
    GXItemHead head;
    head.mode = mode;
    return head;
}

std::array<uint8_t, GXItemHead::kSize> GXItemHead::encode() const
{
    // Each field goes to a fixed offset, so the struct's own padding never reaches the wire. A
    // datalen of 1255 ends the head as 00 00 04 E7.
    std::array<uint8_t, kSize> out{};
    out[0] = mode;
    qToBigEndian<uint16_t>(type, out.data() + 1);
    out[3] = uint8_t(key);
    qToBigEndian<uint16_t>(pages, out.data() + 4);
    qToBigEndian<uint16_t>(page_index, out.data() + 6);
    qToBigEndian<uint16_t>(cur_index, out.data() + 8);
    std::memcpy(out.data() + 10, id.data(), kIdSize);
    qToBigEndian<uint32_t>(datalen, out.data() + 26);
    return out;
}

// Reads kSize bytes without a check; the caller must supply them all.
GXItemHead GXItemHead::decode(const uint8_t* bytes)
{
    GXItemHead head;
    head.mode = bytes[0];
    head.type = qFromBigEndian<uint16_t>(bytes + 1);
    head.key = char(bytes[3]);
    head.pages = qFromBigEndian<uint16_t>(bytes + 4);
    head.page_index = qFromBigEndian<uint16_t>(bytes + 6);
    head.cur_index = qFromBigEndian<uint16_t>(bytes + 8);
    std::memcpy(head.id.data(), bytes + 10, kIdSize);
    head.datalen = qFromBigEndian<uint32_t>(bytes + 26);
    return head;
}

GXItemHead GXItemHead::decode(const QByteArray& bytes)
{
    // Short input is filled with zeros, so fields that did not arrive read as zero; extra bytes
    // are ignored.
    const QByteArray padded = gxframe::fixedField(bytes, kSize);
    return decode(reinterpret_cast<const uint8_t*>(padded.constData()));
}

void GXItemHead::setId(const QByteArray& text)
{
    // Cleared first, or a shorter id would keep the tail of the one before.
    id.fill(0);
    std::memcpy(id.data(), text.constData(), std::min<size_t>(size_t(text.size()), kIdSize));
}

QByteArray GXItemHead::idBytes() const
{
    // An id that fills its field has no zero byte, so the width bounds the text.
    return gxframe::textField(reinterpret_cast<const char*>(id.data()), kIdSize);
}

namespace gxframe {

QByteArray leadAndHeader(const GXItemHead& head)
{
    const auto encoded = head.encode();
    QByteArray out;
    out.reserve(int(1 + GXItemHead::kSize));
    out.append(GXItemHead::kLeadByte);
    out.append(reinterpret_cast<const char*>(encoded.data()), int(encoded.size()));
    return out;
}

QByteArray hostPacket(GXItemHead head, const QByteArray& data)
{
    // `head` is a copy, so the caller's own datalen stays as it was.
    head.datalen = uint32_t(data.size());
    QByteArray out = leadAndHeader(head);
    // Without data the packet is the 31 bytes of lead and head, with no terminator; ten bytes of
    // data make 31 + 10 + 4 = 45.
    if (!data.isEmpty()) {
        out.reserve(out.size() + data.size() + 4);
        out.append(data);
        out.append(4, '\0');
    }
    return out;
}

int confirmationValue(const uint8_t bytes[2], size_t count)
{
    // The count comes first: after a short read the second byte did not come from the frame.
    if (count < 2 || bytes[1] != '$')
        return kConfirmInvalid;
    switch (bytes[0]) {
    case '+':
        return kConfirmAccepted;
    case '!':
        return kConfirmRefused;
    case '^':
        return kConfirmSaveFailed;
    case '@':
        return kConfirmCardFull;
    case '%':
        return kConfirmSavingFailed;
    default:
        return kConfirmInvalid;
    }
}

QByteArray confirmationBytes(int value)
{
    switch (value) {
    case kConfirmAccepted:
        return QByteArrayLiteral("+$");
    case kConfirmRefused:
        return QByteArrayLiteral("!$");
    case kConfirmSaveFailed:
        return QByteArrayLiteral("^$");
    case kConfirmCardFull:
        return QByteArrayLiteral("@$");
    case kConfirmSavingFailed:
        return QByteArrayLiteral("%$");
    default:
        // An unknown value still gives two bytes, which confirmationValue() reads back as
        // kConfirmInvalid.
        return QByteArrayLiteral("?$");
    }
}

QByteArray textField(const char* bytes, size_t width)
{
    const void* zero = std::memchr(bytes, 0, width);
    const size_t length = zero ? size_t(static_cast<const char*>(zero) - bytes) : width;
    return QByteArray(bytes, int(length));
}

QByteArray fixedField(const QByteArray& text, size_t width)
{
    // Cuts by bytes, not characters. With a width of 6, "AB" gains four zeros and "ABCDEFG" loses
    // its G.
    QByteArray out = text.left(int(width));
    if (size_t(out.size()) < width)
        out.append(int(width - size_t(out.size())), '\0');
    return out;
}

} // namespace gxframe
