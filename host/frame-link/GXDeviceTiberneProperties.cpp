// The frame's properties: the requests for its device, card, channel and
// general information, the commands that set its name, gallery card and keys,
// and the handlers of their answers on the reader thread.

#include "frame-link/GXDeviceTiberne.h"

#include "frame-link/GXFrameSocket.h"
#include "gxaddon/GXLog.h"
#include "platform/XmlDocument.h"

#include <QStringDecoder>
#include <QtEndian>

namespace {

// Reads a text field of fixed width. Nothing is checked here: the caller must make sure that
// offset + width lies within the data.
QString text(const QByteArray& data, int offset, int width)
{
    return QString::fromUtf8(gxframe::textField(data.constData() + offset, size_t(width)));
}

// Only the text of a channel's child elements counts; blank text between the
// elements is layout.
bool isBlank(const pw::XmlNode& node)
{
    // The cast relies on the caller, which comes here only for a child that is not an element.
    const auto* t = static_cast<const pw::XmlText*>(&node);
    return t->text().trimmed().isEmpty();
}

// The frame's stored channels from its XML fragment; nothing when the fragment
// holds something that is not a channel element with an "id".
std::optional<pw::Array> parseChannels(const QString& fragment)
{
    // The wrapper says UTF-8: the fragment has just been decoded as such.
    const QByteArray document = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><channels>")
                              + fragment.toUtf8() + QByteArrayLiteral("</channels>");
    QString error;
    const auto parsed = pw::XmlDocument::parse(document, pw::XmlDocument::Mode::Tidy, &error);
    pw::Array channels;
    // A list that does not parse gives an empty array, not nullopt, and the difference matters to
    // the handler: an empty array replaces the stored channels, while nullopt leaves them as they
    // were. An empty fragment also ends as an empty array, because the wrapper alone is a valid
    // document.
    if (!parsed || !parsed->rootElement() || parsed->rootElement()->name() != QLatin1String("channels")) {
        GXLOG("The frame's channel list does not parse (%@); it reads as empty", error);
        return channels;
    }
    for (const auto& child : parsed->rootElement()->children()) {
        const pw::XmlElement* element = child->element();
        if (!element) {
            if (isBlank(*child))
                continue;
            GXLOG("The frame's channel list holds text outside a channel element");
            return std::nullopt;
        }
        // One channel without an id rejects the whole list, so a partly read list is never stored.
        const QString* id = element->attribute(u"id");
        if (!id) {
            GXLOG("A channel of the frame's channel list has no id");
            return std::nullopt;
        }
        pw::Dictionary entry;
        entry[QStringLiteral("id")] = *id;
        // Each child element becomes an entry under its own name. A repeated name keeps the last
        // text, and a child named "id" would replace the attribute's value.
        for (const pw::XmlElement* field : element->childElements())
            entry[field->name()] = field->stringValue();
        channels.emplace_back(std::move(entry));
    }
    return channels;
}

} // namespace

// Requests

bool GXDeviceTiberne::getDeviceProperty()
{
    // True means only that the frame accepted the request. The information itself arrives later as
    // a packet for handleDeviceInfoPacket().
    if (!isLinkOpen())
        return false;
    GXLOG("getDeviceProperty");
    Command c = command("getDeviceProperty", GXItemHead::withMode(MODE_GET_DEVICE_INFO));
    c.attempts = 3;
    // The texts follow the stages of an exchange: leader, header, data, terminator, confirmation.
    // This request carries no data, so the two middle ones are empty.
    c.reasons = {"Packet header $ write error", "Packet header write error", "", "", "Packet can't be received"};
    return exchange(c) == kConfirmAccepted;
}

// Asks for one card's sizes, description and gallery flag. The answer repeats the card's name, by
// which handleCardInfoPacket() finds the entry to fill.
bool GXDeviceTiberne::getCardProperty(const QString& cardName)
{
    if (!isLinkOpen())
        return false;
    GXLOG("getCardProperty: %@", cardName);
    Command c = command("getCardProperty", GXItemHead::withMode(MODE_GET_CARD_INFO),
                        gxframe::fixedField(cardName.toUtf8(), 6));
    c.attempts = 3;
    c.reasons = {"Write packet header $ failed", "Write packet header failed", "Write card name failed",
                 "Write NULL failed", "Confirm frame failed"};
    return exchange(c) == kConfirmAccepted;
}

// Asks for the channels stored on the frame, which handleChannelInfoPacket() receives as an XML
// fragment.
bool GXDeviceTiberne::getChannelsProperty()
{
    if (!isLinkOpen())
        return false;
    Command c = command("getChannelsProperty", GXItemHead::withMode(MODE_GET_CHANNEL_INFO));
    c.attempts = 3;
    c.reasons = {"Failed to write packet header $", "Failed to write packet header", "", "",
                 "Can not confirm packet received."};
    return exchange(c) == kConfirmAccepted;
}

bool GXDeviceTiberne::getGeneralProperty()
{
    if (!isLinkOpen())
        return false;
    GXLOG("getGeneralProperty");
    // This request has no mode of its own: it is a MODE_SET_PACKET with type 1, and its data lists
    // the options whose values are wanted.
    GXItemHead head = GXItemHead::withMode(MODE_SET_PACKET);
    head.type = 1;
    const QByteArray options(reinterpret_cast<const char*>(g_slide_options.data()), int(g_slide_options.size()));
    Command c = command("getGeneralProperty", head, options);
    c.attempts = 3;
    c.reasons = {"Can not send $.", "Can not send header.", "Can not send the requested options.",
                 "Can not send NULL terminator.", "Can not confirm packet received."};
    return exchange(c) == kConfirmAccepted;
}

// The key travels in the header, so the packet has no data. The setters below use the same mode
// and tell the frame by a special key that a text follows.
bool GXDeviceTiberne::sendKey(char key)
{
    GXLOG("key: %c\n", key);
    GXItemHead head = GXItemHead::withMode(MODE_SET_KEY_ACTION);
    head.key = key;
    return exchange(command("sendKey", head)) == kConfirmAccepted;
}

// The name goes out as UTF-8 in its own length, not padded to a field. Failures are not logged for
// this command, so the result is the only sign of one.
bool GXDeviceTiberne::setDeviceName(const QString& name)
{
    GXItemHead head = GXItemHead::withMode(MODE_SET_KEY_ACTION);
    head.key = kKeySetName;
    Command c = command("setDeviceName", head, name.toUtf8());
    c.logFailures = false;
    return exchange(c) == kConfirmAccepted;
}

// Names the card for the gallery, in the same way as setDeviceName() sends a name: a special key
// in the header and the text as data.
bool GXDeviceTiberne::setSyncLocation(const QString& cardName)
{
    GXItemHead head = GXItemHead::withMode(MODE_SET_KEY_ACTION);
    head.key = kKeySetSyncLocation;
    Command c = command("setSyncLocation", head, cardName.toUtf8());
    c.logFailures = false;
    return exchange(c) == kConfirmAccepted;
}

// The name is stored first and stays stored when the link is closed. The lock is held during the
// exchange as well, so a slide in postFrame(), which takes the same lock, waits until the command
// is through.
void GXDeviceTiberne::setName(const QString& name)
{
    std::lock_guard lock(m_objectLock);
    storeName(name);
    if (isLinkOpen())
        setDeviceName(name);
}

// Answers (reader thread)

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleDeviceInfoPacket(int sock, const GXItemHead& head)
{
    bool endLink = false;
    const auto data = readPacketData(sock, head, &endLink);
    if (!data)
        return endLink ? Dispatch::EndLink : Dispatch::Continue;
    // The fields are read at fixed offsets, so an answer of another size is dropped before any of
    // them is touched.
    if (data->size() != kDeviceInfoSize) {
        GXLOG("A device information answer of %d bytes is dropped", int(data->size()));
        return Dispatch::Continue;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data->constData());
    // The count is a signed byte from the frame, against nine slots.
    const int cardCount = std::clamp(int(int8_t(bytes[81])), 0, kMaxCards);
    pw::Array cards;
    for (int i = 0; i < cardCount; ++i)
        cards.emplace_back(pw::Dictionary{{QStringLiteral("CardName"), text(*data, 82 + 6 * i, 6)}});
    const int width = qFromBigEndian<uint16_t>(bytes + 136);
    const int height = qFromBigEndian<uint16_t>(bytes + 138);
    const QString frameName = text(*data, 9, 50);
    pw::Dictionary property{
        {QStringLiteral("type"), text(*data, 0, 9)},
        {QStringLiteral("name"), frameName},
        {QStringLiteral("ip"), text(*data, 59, 16)},
        {QStringLiteral("resolution"), QStringLiteral("{%1, %2}").arg(width).arg(height)},
        {QStringLiteral("rotated"), bytes[140] != 0},
        {QStringLiteral("MyGalleryLocation"), QString::fromLatin1(gxframe::textField(data->constData() + 75, 6))},
        {QStringLiteral("cards"), cards},
    };
    GXLOG("deviceProperty: %@", pw::Value(property));
    {
        std::lock_guard lock(m_objectLock);
        storeName(frameName);
    }
    // Must come before the card requests: their answers fill entries of this list, and a card that
    // is not in it would be ignored.
    setDeviceProperty(property);
    bool cardsAsked = true;
    for (const pw::Value& card : cards) {
        // The first request that fails ends the round, and the channels are not asked for either.
        // The new information is still announced.
        if (!getCardProperty(card.stringForKey(QStringLiteral("CardName")).value_or(QString()))) {
            cardsAsked = false;
            break;
        }
    }
    if (cardsAsked)
        getChannelsProperty();
    post(kDeviceInfoChanged);
    return Dispatch::Continue;
}

// Adds one card's details to its entry in the device information. An answer for a card that is not
// listed changes no entry.
GXDeviceTiberne::Dispatch GXDeviceTiberne::handleCardInfoPacket(int sock, const GXItemHead& head)
{
    bool endLink = false;
    const auto read = readPacketData(sock, head, &endLink);
    if (!read)
        return endLink ? Dispatch::EndLink : Dispatch::Continue;
    // The answer is brought to the full size first, so that the offsets up to 2112 can be read
    // whatever length arrived.
    const QByteArray data = gxframe::fixedField(*read, kCardInfoSize);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    const QString cardName = text(data, 0, 6);
    const QString description = text(data, 6, 50);
    const int32_t totalSize = qFromBigEndian<int32_t>(bytes + 56);
    const int32_t totalFree = qFromBigEndian<int32_t>(bytes + 60);
    const bool hasGallery = bytes[2112] == 1;
    pw::Value cards;
    updateDeviceProperty([&](const pw::Value& property) {
        const pw::Dictionary* current = property.dictionary();
        const pw::Array* list = property.arrayForKey(QStringLiteral("cards"));
        if (!current || !list)
            return property;
        pw::Array changed;
        // The list is built anew in the same order. Other cards are copied unchanged, and if two
        // entries have the same name, both are filled.
        for (const pw::Value& card : *list) {
            const pw::Dictionary* entry = card.dictionary();
            if (!entry || card.stringForKey(QStringLiteral("CardName")) != cardName) {
                changed.push_back(card);
                continue;
            }
            pw::Dictionary filled = *entry;
            filled[QStringLiteral("CardTotalSize")] = int(totalSize);
            filled[QStringLiteral("CardTotalFree")] = int(totalFree);
            filled[QStringLiteral("CardDescription")] = description;
            filled[QStringLiteral("hasGallery")] = hasGallery;
            changed.emplace_back(std::move(filled));
        }
        pw::Dictionary next = *current;
        next[QStringLiteral("cards")] = changed;
        // A copy for the log line below; it stays null when there was no card list to change.
        cards = changed;
        return pw::Value(std::move(next));
    });
    GXLOG("cards: %@", cards);
    post(kDeviceCardInfoChanged);
    return Dispatch::Continue;
}

GXDeviceTiberne::Dispatch GXDeviceTiberne::handleChannelInfoPacket(int sock, const GXItemHead& head)
{
    bool endLink = false;
    const auto data = readPacketData(sock, head, &endLink);
    if (!data)
        return endLink ? Dispatch::EndLink : Dispatch::Continue;
    // Stateless makes an unfinished sequence at the end an error, so a list cut in the middle of a
    // character is dropped too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString. With auto it would be put off, and
    // hasError() would be asked too early.
    const QString fragment = decoder(*data);
    if (decoder.hasError()) {
        GXLOG("The frame's channel list is not UTF-8; it is dropped");
        return Dispatch::Continue;
    }
    const auto channels = parseChannels(fragment);
    // A rejected list is not announced, and the channels known before stay in place.
    if (!channels)
        return Dispatch::Continue;
    GXLOG("existedChannels: %@", pw::Value(*channels));
    m_existedChannels.set(pw::Value(*channels));
    post(kDeviceChannelInfoChanged);
    return Dispatch::Continue;
}

// Builds a new general dictionary from the answer and replaces the stored one whole, so a value
// that is to survive must be copied over.
GXDeviceTiberne::Dispatch GXDeviceTiberne::handleGeneralInfoPacket(int sock, const GXItemHead& head)
{
    bool endLink = false;
    const auto data = readPacketData(sock, head, &endLink);
    if (!data)
        return endLink ? Dispatch::EndLink : Dispatch::Continue;
    if (data->size() != kGeneralInfoSize) {
        GXLOG("A general information answer of %d bytes is dropped", int(data->size()));
        return Dispatch::Continue;
    }
    // The values start 10 bytes into the answer, in the order in which they are read below.
    const auto* v = reinterpret_cast<const uint8_t*>(data->constData()) + 10;
    pw::Dictionary general;
    // The byte is an index into slide_time, not a time. The dictionary gets the table's entry.
    if (v[0] < slide_time.size()) {
        general[QStringLiteral("PlayInterval")] = int(slide_time[v[0]]);
    } else {
        // An index outside the table names no interval: keep what was known.
        GXLOG("The frame reports the interval index %d, outside 0 to 6; the interval is left as it was", int(v[0]));
        const pw::Value previous = m_generalProperty.get()[QStringLiteral("PlayInterval")];
        if (!previous.isNull())
            general[QStringLiteral("PlayInterval")] = previous;
    }
    general[QStringLiteral("Language")] = int(v[1]);
    general[QStringLiteral("Transitions")] = int(v[2]);
    general[QStringLiteral("PlaybackOrder")] = int(v[3]);
    general[QStringLiteral("ChannelRepeat")] = int(v[4]);
    general[QStringLiteral("ZoomFit")] = int(v[5]);
    general[QStringLiteral("AutoRotate")] = int(v[6]);
    // The first byte switches the interval on and the second gives it: 1 and 5 give 5, while 0 and
    // 5 give 0.
    general[QStringLiteral("ChannelInterval")] = v[7] == 0 ? 0 : int(v[8]);
    general[QStringLiteral("AutoTimeSync")] = int(v[9]);
    GXLOG("generalProperty: %@", pw::Value(general));
    m_generalProperty.set(pw::Value(std::move(general)));
    post(kDeviceGeneralInfoChanged);
    return Dispatch::Continue;
}
