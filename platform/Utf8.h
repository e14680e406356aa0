#pragma once
// Text from the UTF-8 bytes of a file or a peer, kept whole. QString::fromUtf8
// drops a U+FEFF at the start of what it converts (it takes it for a byte-order
// mark), so a key or a name that begins with one would lose it and could become
// another; here it is a character like any other.
//
// Stateless; any thread.

#include <QString>
#include <QStringDecoder>

#include <cstring>

namespace pw {

inline QString textFromUtf8(const char* bytes, qsizetype length)
{
    if (length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(bytes, length));
    }
    return QString::fromUtf8(bytes, length);
}

inline QString textFromUtf8(const QByteArray& bytes)
{
    return textFromUtf8(bytes.constData(), bytes.size());
}

} // namespace pw
