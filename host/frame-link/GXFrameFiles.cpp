/*
 * Builds the card paths, records and upload bytes that a synchronisation sends, and turns the
 * frame's file list back into a tree. Fixed-width parts pass through fixedField(), which counts
 * bytes, so text is converted to UTF-8 before it is cut. readUploadPacket() fills one buffer in
 * place, while parseFileList() gathers names in nested maps first. The functions share no state.
 */
#include "frame-link/GXFrameFiles.h"

#include "frame-link/GXItemHead.h"
#include "gxaddon/GXStringExtend.h"

#include <QFile>
#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace gxframe {

QString channelRecordPath(const QString& channel)
{
    return QStringLiteral("/%1.INI").arg(channel);
}

QString albumRecordPath(const QString& channel, const QString& album)
{
    return QStringLiteral("/%1/%2.INI").arg(channel, album);
}

QString albumFolderPath(const QString& channel, const QString& album)
{
    return QStringLiteral("/%1/%2").arg(channel, album);
}

QString photoBasePath(const QString& channel, const QString& album, const QString& photo)
{
    return QStringLiteral("/%1/%2/%3").arg(channel, album, photo);
}

QByteArray syncRecord(const QString& title, const QString& description)
{
    // Markup goes before the cut, so tags use up none of the field and no half tag is left at its
    // end.
    return fixedField(GXStringExtend::stripHTMLTags(title).toUtf8(), kRecordTitleSize)
         + fixedField(GXStringExtend::stripHTMLTags(description).toUtf8(), kRecordDescriptionSize);
}

QByteArray channelSyncRecord(const QString& title, const QString& description, const QString& sourceName)
{
    return syncRecord(title, description) + fixedField(sourceName.toUtf8(), kRecordSourceNameSize);
}

QByteArray uploadData(const QString& path, const QByteArray& fileBytes)
{
    return fixedField(path.toUtf8(), kUploadPathSize) + fileBytes;
}

bool readUploadPacket(const QString& source, const QString& path, QByteArray& packet)
{
    // The header spells the head's size as 30; this ties that number to the real head, giving 1 +
    // 30 + 255 = 286.
    static_assert(kUploadFileOffset == 1 + int(GXItemHead::kSize) + kUploadPathSize);
    // resize(0) keeps the allocated room for the next upload, where clear() would release it.
    packet.resize(0);
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = in.size();
    // The head's length word has 32 bits and also counts the 255-byte path field, so a file may
    // have at most 4294967040 bytes. An empty file is refused too.
    if (size <= 0 || size > qint64(UINT32_MAX) - kUploadPathSize)
        return false;
    // Read straight into place: a picture is copied once, from the file.
    packet.resize(qsizetype(kUploadFileOffset + size + 4));
    char* data = packet.data();
    // A short read means the file shrank or failed after size() was taken; bytes left over mean it
    // grew.
    if (in.read(data + kUploadFileOffset, size) != size || !in.atEnd()) {
        packet.resize(0);
        return false;
    }
    GXItemHead head = GXItemHead::withMode(MODE_SET_FILE_SYNC);
    // The terminator is not counted: a file of 1000 bytes announces 1255, in a packet of 286 +
    // 1000 + 4 = 1290.
    head.datalen = uint32_t(kUploadPathSize + size);
    const QByteArray lead = leadAndHeader(head);
    const QByteArray field = fixedField(path.toUtf8(), kUploadPathSize);
    std::memcpy(data, lead.constData(), size_t(lead.size()));
    std::memcpy(data + lead.size(), field.constData(), size_t(field.size()));
    // resize() leaves new bytes unset, so the terminator has to be written.
    std::memset(data + kUploadFileOffset + size, 0, 4);
    return true;
}

QByteArray cardNameField(const QString& cardName)
{
    return fixedField(cardName.toUtf8(), kCardNameSize);
}

QString cardNameInField(const QString& cardName)
{
    QString kept;
    int bytes = 0;
    for (const QChar* c = cardName.constBegin(); c != cardName.constEnd(); ++c) {
        // A surrogate pair is measured and kept as one, since half of it has no UTF-8 form of its
        // own.
        const bool pair = c->isHighSurrogate() && c + 1 != cardName.constEnd() && (c + 1)->isLowSurrogate();
        const QString character = pair ? QString(c, 2) : QString(*c);
        const int size = int(character.toUtf8().size());
        // Stops at the first character that does not fit, so the result is always a prefix:
        // "ABCDEé" needs 5 + 2 bytes and gives "ABCDE".
        if (bytes + size > kCardNameSize)
            break;
        bytes += size;
        kept += character;
        if (pair)
            ++c;
    }
    return kept;
}

pw::Dictionary parseFileList(const QByteArray& list)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() means something only after this
    // line.
    const QString text = decoder(list);
    if (decoder.hasError())
        return {};
    // Built in plain maps, then turned into values once.
    std::map<QString, std::map<QString, std::map<QString, bool>>> tree;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.size() < kFileListLineSize)
            continue;
        QString path = line.left(kFileListLineSize);
        while (path.startsWith(QLatin1Char(' ')))
            path.remove(0, 1);
        while (path.endsWith(QLatin1Char(' ')))
            path.chop(1);
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        // The last dot must follow the last slash, or a dot in a folder name would pass for an
        // extension.
        if (dot < 0 || path.lastIndexOf(QLatin1Char('/')) > dot
            || path.mid(dot + 1).compare(QLatin1String("JPG"), Qt::CaseInsensitive) != 0)
            continue;
        const QStringList parts = path.split(QLatin1Char('/'));
        switch (parts.size()) {
        case 4:
            // The leading slash makes parts[0] empty, so "/C/A/P.JPG" has four parts. The four
            // characters dropped are the extension checked above; a repeated line changes nothing.
            tree[parts[1]][parts[2]][parts[3].left(parts[3].size() - 4)] = true;
            break;
        case 3:
            // operator[] alone creates the entry and leaves photos already listed under it in
            // place.
            tree[parts[1]][parts[2]];
            break;
        case 2:
            tree[parts[1]];
            break;
        default:
            break;
        }
    }
    pw::Dictionary result;
    for (const auto& [channel, albums] : tree) {
        pw::Dictionary albumValues;
        for (const auto& [album, photos] : albums) {
            pw::Dictionary photoValues;
            for (const auto& photo : photos)
                photoValues[photo.first] = pw::Value();
            albumValues[album] = std::move(photoValues);
        }
        result[channel] = std::move(albumValues);
    }
    return result;
}

} // namespace gxframe
