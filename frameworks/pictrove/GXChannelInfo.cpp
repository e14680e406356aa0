/*
 * Copies a GXChannelInfo and converts it to and from two stored forms, an export dictionary and a
 * keyed archive. The dictionary leaves out unset fields and holds the URL as text, while the
 * archive writes all six fields and keeps the URL as a URL object. Null stands for "not set"
 * throughout, so every reading path turns a missing value into a null one. None of these paths
 * carries userObject.
 */
#include "pictrove/GXChannelInfo.h"

namespace {

QUrl urlFromString(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Strict mode refuses malformed text, such as a URL with a space in it, where tolerant mode
    // would repair it.
    QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

} // namespace

GXChannelInfo::Ptr GXChannelInfo::channelInfo()
{
    return std::make_shared<GXChannelInfo>();
}

GXChannelInfo::Ptr GXChannelInfo::channelInfoWithChannelInfo(const GXChannelInfo& other)
{
    Ptr info = channelInfo();
    info->setTitle(other.title());
    info->setDescription(other.description());
    info->setUuid(other.uuid());
    info->setPictroveUUID(other.pictroveUUID());
    info->setUserInfo(other.userInfo());
    info->setUrl(other.url());
    return info;
}

GXChannelInfo::Ptr GXChannelInfo::channelInfoFromDictionary(const pw::Value& dictionary)
{
    if (!dictionary.dictionary())
        return nullptr;
    // The dictionary comes from a channel-list file: a value of another type
    // than the field's counts as absent.
    auto string = [&](const char* key) { return dictionary.stringForKey(QString::fromLatin1(key)).value_or(QString()); };
    Ptr info = channelInfo();
    info->setTitle(string("title"));
    info->setDescription(string("description"));
    info->setPictroveUUID(string("pictroveUUID"));
    // Without a data value under this key, userInfo stays a null QByteArray, which
    // exportDictionary() leaves out again.
    if (const QByteArray* settings = dictionary.dataForKey(QStringLiteral("userInfo")))
        info->setUserInfo(*settings);
    info->setUrl(urlFromString(string("url")));
    info->setUuid(string("uuid"));
    return info;
}

pw::Value GXChannelInfo::exportDictionary() const
{
    pw::Dictionary out;
    auto add = [&](const char* key, const QString& value) {
        // The test is for null, not empty: a title set to "" is exported, one never set is not.
        if (!value.isNull())
            out.emplace(QString::fromLatin1(key), pw::Value(value));
    };
    add("title", title());
    add("description", description());
    add("pictroveUUID", pictroveUUID());
    add("uuid", uuid());
    // One local copy serves both the test and the export, so a setter on another thread cannot
    // change the value in between.
    const QByteArray settings = userInfo();
    if (!settings.isNull())
        out.emplace(QStringLiteral("userInfo"), pw::Value(settings));
    const QUrl address = url();
    // The encoded form is percent-encoded ASCII, which the strict parse in
    // channelInfoFromDictionary() can read back.
    if (!address.isEmpty())
        out.emplace(QStringLiteral("url"), pw::Value(QString::fromUtf8(address.toEncoded())));
    return pw::Value(std::move(out));
}

void GXChannelInfo::encodeWithCoder(pw::KeyedArchiver& coder) const
{
    // These keys must match those in initWithCoder(); a key renamed on one side only would read
    // back as null.
    coder.encodeString(QStringLiteral("title"), title());
    coder.encodeString(QStringLiteral("description"), description());
    coder.encodeString(QStringLiteral("uuid"), uuid());
    coder.encodeString(QStringLiteral("pictroveUUID"), pictroveUUID());
    coder.encodeData(QStringLiteral("userInfo"), userInfo());
    coder.encodeURL(QStringLiteral("url"), url());
}

GXChannelInfo::Ptr GXChannelInfo::initWithCoder(pw::KeyedUnarchiver& coder)
{
    Ptr info = channelInfo();
    info->setTitle(coder.decodeString(QStringLiteral("title")).value_or(QString()));
    info->setDescription(coder.decodeString(QStringLiteral("description")).value_or(QString()));
    info->setUuid(coder.decodeString(QStringLiteral("uuid")).value_or(QString()));
    info->setPictroveUUID(coder.decodeString(QStringLiteral("pictroveUUID")).value_or(QString()));
    info->setUserInfo(coder.decodeData(QStringLiteral("userInfo")).value_or(QByteArray()));
    info->setUrl(coder.decodeURL(QStringLiteral("url")).value_or(QUrl()));
    return info;
}
