/*
 * Turns a settings dictionary into the binary property list a channel stores, and back. Writing
 * signals failure by empty bytes, which archiveInto() turns into false before it touches the
 * channel. Reading accepts the bytes only after the header, the root's type and a walk over the
 * nested values have passed.
 */
#include "PTSettingsArchive.h"

#include "gxaddon/GXLog.h"

namespace {

// Archive references belong to keyed archives, not to settings; a settings
// dictionary holding one is someone else's data.
bool holdsOnlyPlainValues(const pw::Value& value)
{
    // Recurses through arrays and dictionaries and stops at the first null or Uid. One at any
    // depth makes unarchive() reject the whole dictionary rather than drop the entry.
    switch (value.type()) {
    case pw::Value::Type::Null:
    case pw::Value::Type::Uid:
        return false;
    case pw::Value::Type::Array:
        for (const pw::Value& element : *value.array()) {
            if (!holdsOnlyPlainValues(element))
                return false;
        }
        return true;
    case pw::Value::Type::Dictionary:
        for (const auto& [key, element] : *value.dictionary()) {
            if (!holdsOnlyPlainValues(element))
                return false;
        }
        return true;
    default:
        return true;
    }
}

} // namespace

QByteArray PTSettingsArchive::archive(const pw::Dictionary& settings)
{
    QByteArray bytes = pw::toBinaryPropertyList(pw::Value(settings));
    if (bytes.isEmpty())
        GXLOG("channel settings hold a value a property list cannot keep; not archived"); // no values: secrets
    return bytes;
}

bool PTSettingsArchive::archiveInto(GXChannelInfo& channelInfo, const pw::Dictionary& settings)
{
    QByteArray bytes = archive(settings);
    // A binary property list has at least its header, so empty bytes mean failure even when the
    // dictionary is empty.
    if (bytes.isEmpty())
        return false;
    channelInfo.setUserInfo(std::move(bytes));
    return true;
}

std::optional<pw::Dictionary> PTSettingsArchive::unarchive(const QByteArray& bytes)
{
    // The same parser also serves the XML settings files, so this header test is what limits
    // channel settings to the binary form.
    if (!bytes.startsWith("bplist00"))
        return std::nullopt;
    std::optional<pw::Value> root = pw::parsePropertyList(bytes);
    if (!root || !root->dictionary() || !holdsOnlyPlainValues(*root))
        return std::nullopt;
    return *root->dictionary();
}

void PTSettingsArchive::setURL(pw::Dictionary& settings, const QString& key, const QUrl& url)
{
    // The fully encoded form reads back under the strict parsing in urlForKey(); a decoded one
    // could hold characters that parser rejects.
    settings[key] = url.toString(QUrl::FullyEncoded);
}

QUrl PTSettingsArchive::urlForKey(const pw::Dictionary& settings, const QString& key)
{
    auto it = settings.find(key);
    if (it == settings.end() || !it->second.string() || it->second.string()->isEmpty())
        return {};
    QUrl url(*it->second.string(), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}
