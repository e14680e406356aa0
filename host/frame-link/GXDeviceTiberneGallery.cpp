// The gallery on the frame's cards: its size, a copy from one card to
// another and its deletion, the answers that report them (also into the card
// dictionaries of the device information), and the three stop commands.

#include "frame-link/GXDeviceTiberne.h"

#include "frame-link/GXFrameFiles.h"
#include "gxaddon/GXLog.h"

#include <QtEndian>

// Sends one gallery request whose result comes back later as a packet of its own. The commandID
// goes into the header too, and the frame's answer is filed under the id in its header, so
// handleGalleryAnswerPacket can split that id to find the card. With the link closed nothing is
// sent and the returned id is empty.
QString GXDeviceTiberne::galleryCommand(const char* name, uint8_t mode, const QByteArray& data,
                                        const QString& commandID)
{
    if (!isLinkOpen())
        return {};
    GXItemHead head = GXItemHead::withMode(mode);
    head.setId(commandID);
    return asyncCommand(name, head, data, commandID);
}

// The ids are made of the names as the 6-byte fields carry them, so that
// they fit the header's 16 bytes whole and two commands never share one.
QString GXDeviceTiberne::copyGalleryFrom(const QString& fromCard, const QString& toCard)
{
    // The data is two 6-byte fields, the source card first and the target second. The longest id
    // is 3 + 6 + 1 + 6 = 16 bytes.
    return galleryCommand("copyGalleryFrom", MODE_COPY_GALLERY,
                          gxframe::cardNameField(fromCard) + gxframe::cardNameField(toCard),
                          QStringLiteral("cp:%1:%2").arg(gxframe::cardNameInField(fromCard),
                                                         gxframe::cardNameInField(toCard)));
}

QString GXDeviceTiberne::deleteGallery(const QString& cardName)
{
    return galleryCommand("deleteGallery", MODE_DELETE_GALLERY, gxframe::cardNameField(cardName),
                          QStringLiteral("del:%1").arg(gxframe::cardNameInField(cardName)));
}

QString GXDeviceTiberne::getGallerySize(const QString& cardName)
{
    return galleryCommand("getGallerySize", MODE_GET_GALLERY_SIZE, gxframe::cardNameField(cardName),
                          QStringLiteral("size:%1").arg(gxframe::cardNameInField(cardName)));
}

// Unlike the gallery requests, a stop command is exchanged here and now. True says that the frame
// accepted the command; a closed link gives false without an attempt.
bool GXDeviceTiberne::galleryStopCommand(const char* name, uint8_t mode)
{
    if (!isLinkOpen())
        return false;
    Command c = command(name, GXItemHead::withMode(mode));
    c.attempts = 3;
    return exchange(c) == kConfirmAccepted;
}

bool GXDeviceTiberne::stopGetGallerySize()
{
    return galleryStopCommand("stopGetGallerySize", MODE_STOP_GET_GALLERY_SIZE);
}

bool GXDeviceTiberne::stopDeleteGallery()
{
    return galleryStopCommand("stopDeleteGallery", MODE_STOP_DELETE_GALLERY);
}

bool GXDeviceTiberne::stopCopyGellery()
{
    return galleryStopCommand("stopCopyGellery", MODE_STOP_COPY_GALLERY);
}

// Stores the answer under its id, then enters the result in the dictionary of the card that the id
// names. The order matters: an id without a card still gets its answer stored.
GXDeviceTiberne::Dispatch GXDeviceTiberne::handleGalleryAnswerPacket(int sock, const GXItemHead& head)
{
    bool endLink = false;
    const auto data = readPacketData(sock, head, &endLink);
    // Without data, endLink tells whether the link must end or only this packet is passed over.
    if (!data)
        return endLink ? Dispatch::EndLink : Dispatch::Continue;
    const QString id = head.idText();
    const QStringList parts = id.split(QLatin1Char(':'));
    const bool isSize = head.mode == MODE_GET_GALLERY_SIZE;
    const int valueSize = isSize ? 8 : 4;
    // A copy's id is "cp:from:to", so component 2 is the card that received the gallery. In
    // "del:card" and "size:card" the card is component 1.
    const int nameComponent = head.mode == MODE_COPY_GALLERY ? 2 : 1;
    GXLOG("%s answer %@ (%d bytes)",
          isSize ? "gallery size" : head.mode == MODE_COPY_GALLERY ? "gallery copy" : "gallery deletion", id,
          int(data->size()));
    // A value cut short is no value: nothing is taken from beyond the data.
    if (data->size() < valueSize) {
        GXLOG("The answer %@ is %d bytes short of its value; it is dropped", id, valueSize - int(data->size()));
        return Dispatch::Continue;
    }
    // A size is a 64-bit number and the other results are 32-bit, both big-endian. Bytes after the
    // value are ignored.
    const int64_t value = isSize ? qFromBigEndian<int64_t>(data->constData())
                                 : int64_t(qFromBigEndian<int32_t>(data->constData()));
    storeAnswer(id, {{QStringLiteral("result"), isSize ? pw::Value(value) : pw::Value(int(value))}});
    if (parts.size() <= nameComponent) {
        GXLOG("The answer's id %@ names no card", id);
        return Dispatch::Continue;
    }
    const QString cardName = parts[nameComponent];
    bool changed = false;
    // The change is made on copies and returned as a new property. When the information has no
    // card list, or no card of this name, the property is returned as it came.
    updateDeviceProperty([&](const pw::Value& property) {
        const pw::Dictionary* current = property.dictionary();
        const pw::Array* cards = property.arrayForKey(QStringLiteral("cards"));
        if (!current || !cards)
            return property;
        pw::Array next = *cards;
        for (pw::Value& card : next) {
            const pw::Dictionary* entry = card.dictionary();
            if (!entry || card.stringForKey(QStringLiteral("CardName")) != cardName)
                continue;
            pw::Dictionary filled = *entry;
            // A deletion clears hasGallery only on result 0, so a refused one leaves the flag
            // alone. A size is kept in units of 1024 bytes, rounded down: 5000 bytes become 4.
            if (head.mode == MODE_COPY_GALLERY)
                filled[QStringLiteral("CopyResult")] = int(value);
            else if (head.mode == MODE_DELETE_GALLERY && value == 0)
                filled[QStringLiteral("hasGallery")] = false;
            else if (isSize)
                filled[QStringLiteral("GallerySize")] = int(value / 1024);
            card = pw::Value(std::move(filled));
            changed = true;
            break;
        }
        if (!changed)
            return property;
        pw::Dictionary dictionary = *current;
        dictionary[QStringLiteral("cards")] = std::move(next);
        return pw::Value(std::move(dictionary));
    });
    return Dispatch::Continue;
}
