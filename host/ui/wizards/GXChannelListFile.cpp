/*
 * Converts channel lists to and from property-list files. Reading runs in stages, each of which
 * can refuse the file with a reason: the bounded read, the parse, checkTypes(), and last the
 * channel manager's own rebuilding. Writing turns the whole value into bytes before the target
 * path is touched.
 */
#include "ui/wizards/GXChannelListFile.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace {

// A list of some thousand channels is a few megabytes.
constexpr qint64 kMaxFileBytes = qint64(64) << 20;

// Callers may pass no error text, so each reason goes through this null check.
void setError(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

} // namespace

bool GXChannelListFile::write(const QString& path, const pw::Value& channelList, QString* error)
{
    const QByteArray bytes = pw::toXMLPropertyList(channelList);
    // Empty bytes mean that the value could not be converted; stopping here keeps an empty file
    // from replacing a good one.
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("the channel list cannot be written as a property list"));
        return false;
    }
    return pw::writeFileAtomically(path, bytes, error);
}

// Walks the dictionary from the top and returns the first mismatch found. Missing optional keys
// pass, since a null value is skipped before its type is tested.
QString GXChannelListFile::checkTypes(const pw::Value& root)
{
    if (!root.dictionary())
        return QStringLiteral("it holds no dictionary");
    const pw::Value& type = root["type"];
    if (!type.isNull()) {
        const std::optional<int64_t> number = type.toInteger();
        if (!number)
            return QStringLiteral("its \"type\" is no number");
        // Type 1 passes, 3 or -1 is refused; the import wizard chooses its page by this number.
        if (*number < 0 || *number > 2)
            return QStringLiteral("its \"type\" %1 is none of 0, 1 and 2").arg(*number);
    }
    const pw::Value& channels = root["channels"];
    if (!channels.isNull()) {
        if (!channels.array())
            return QStringLiteral("its \"channels\" is no list");
        for (const pw::Value& record : *channels.array()) {
            // Unlike the optional keys, "channelInfo" must be there: a record without it is
            // refused.
            if (!record.dictionary() || !record["channelInfo"].dictionary())
                return QStringLiteral("a channel of it is no channel record");
            const pw::Value& info = record["channelInfo"];
            for (const char* key : {"title", "description", "pictroveUUID", "uuid", "url"}) {
                if (!info[key].isNull() && !info[key].string())
                    return QStringLiteral("the \"%1\" of a channel is no text").arg(QLatin1String(key));
            }
            if (!info["userInfo"].isNull() && !info["userInfo"].data())
                return QStringLiteral("the settings of a channel are no data");
        }
    }
    const pw::Value& groups = root["groups"];
    if (!groups.isNull()) {
        if (!groups.array())
            return QStringLiteral("its \"groups\" is no list");
        for (const pw::Value& record : *groups.array()) {
            if (!record.dictionary())
                return QStringLiteral("a group of it is no group record");
            if (!record["title"].isNull() && !record["title"].string())
                return QStringLiteral("the title of a group is no text");
            const pw::Value& members = record["channels"];
            // A group without a "channels" key is accepted as a group with no members.
            if (members.isNull())
                continue;
            if (!members.array())
                return QStringLiteral("the channels of a group are no list");
            for (const pw::Value& uuid : *members.array()) {
                // Just the type is tested here, not whether a listed channel has this UUID.
                if (!uuid.string())
                    return QStringLiteral("a group names a channel by something other than text");
            }
        }
    }
    // The null text means success, so callers test isNull() and every refusal above returns a real
    // text.
    return QString();
}

std::optional<GXChannelManager::ChannelList> GXChannelListFile::read(const QString& path,
                                                                     const GXChannelManager& manager, QString* error)
{
    QString reason;
    // The limit is 64 * 2^20 = 67108864 bytes.
    const std::optional<QByteArray> bytes = pw::readRegularFile(path, kMaxFileBytes, {}, &reason);
    if (!bytes) {
        setError(error, reason);
        return std::nullopt;
    }
    const std::optional<pw::Value> root = pw::parsePropertyList(*bytes);
    if (!root) {
        setError(error, QStringLiteral("it is no property list, or it is cut short"));
        return std::nullopt;
    }
    reason = checkTypes(*root);
    if (!reason.isNull()) {
        setError(error, reason);
        return std::nullopt;
    }
    // Copied because the parsed root is const and a key may have to be added.
    pw::Dictionary dictionary = *root->dictionary();
    // try_emplace() leaves a "type" that is already there alone, so a file with type 2 keeps it.
    dictionary.try_emplace(QStringLiteral("type"), 0);
    std::optional<GXChannelManager::ChannelList> list = manager.readChannelList(pw::Value(std::move(dictionary)));
    // The manager can still refuse a dictionary whose types are all right.
    if (!list)
        setError(error, QStringLiteral("it is no channel list"));
    return list;
}
