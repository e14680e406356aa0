/*
 * Turns a feed into slides in three steps that the host calls in turn. retrieveAlbums loads the
 * feed and packs each item with its channel into the album's userInfo.
 * retrieveContentParameterList unpacks that record and makes one self-contained parameter per
 * picture, and retrieveContent downloads the picture a parameter names. Nothing is kept in the
 * object between the steps, so whatever a later step needs has to travel in the album or the
 * parameter. The mode in the settings only affects the layout and the displayed name.
 */
#include "PTRSS.h"

#include "PTCatchAndLog.h"
#include "PTImageTypes.h"
#include "PTPictroveUUIDs.h"
#include "PTSettingsArchive.h"
#include "RSSContentParameter.h"
#include "RSSDateReader.h"
#include "RSSFeedLoader.h"
#include "RSSInformationPage.h"
#include "RSSPictureFinder.h"
#include "RSSSettingController.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXStringExtend.h"
#include "gxrss/GXRSSMediaContent.h"
#include "pictrove/GXPlugin.h"
#include "pictrove/GXUUID.h"
#include "platform/HttpClient.h"

#include <exception>

GX_EXPORT_PICTROVE_PLUGIN(PTRSS)

namespace {

// A picture address of a feed as a URL; only web addresses make one.
QUrl pictureURL(const QString& address)
{
    // StrictMode rejects a malformed address instead of repairing it. A relative address such as
    // "img/a.png" parses but has no web scheme, so it also gives the empty URL, which callers take
    // as "no picture".
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && pw::isHttpUrl(url) ? url : QUrl();
}

QUrl pictureURL(const QUrl& url)
{
    return url.isValid() && pw::isHttpUrl(url) ? url : QUrl();
}

} // namespace

PTRSS::PTRSS(const QString& bundlePath) : PTPictroveBase(bundlePath) {}

QString PTRSS::pictroveUUID() const
{
    return QString::fromLatin1(pt::kRSSPictroveUUID);
}

std::unique_ptr<PTSettingController> PTRSS::makeSettingController()
{
    return std::make_unique<RSSSettingController>(bundle());
}

QUrl PTRSS::channelURLForSettings(const pw::Dictionary& settings) const
{
    return PTSettingsArchive::urlForKey(settings, QString::fromLatin1(kURLKey));
}

std::optional<int64_t> PTRSS::modeOf(const GXChannelInfo::Ptr& channelInfo) const
{
    // No settings and no mode are different answers: the first gives nullopt, the second 0, the
    // picture mode.
    const std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
    if (!settings)
        return std::nullopt;
    auto it = settings->find(QString::fromLatin1(kModeKey));
    if (it == settings->end())
        return 0;
    // A mode of another type is a mode of no known kind.
    return it->second.toInteger().value_or(-1);
}

bool PTRSS::shouldUseCustomLayout(GXChannelInfo::Ptr channelInfo)
{
    // An empty optional never equals 1, so a channel without settings keeps the host's layout.
    return modeOf(channelInfo) == 1;
}

QString PTRSS::pictroveNameByChannelInfo(GXChannelInfo::Ptr channelInfo)
{
    // Missing settings become -1 here and share the default branch with unknown modes, so both
    // show the plug-in's general name.
    switch (modeOf(channelInfo).value_or(-1)) {
    case 0:
        return localizedString(QStringLiteral("RSS_PHOTO"));
    case 1:
        return localizedString(QStringLiteral("RSS_INFO"));
    default:
        return localizedString(QStringLiteral("ModuleName"));
    }
}

std::vector<GXAlbum::Ptr> PTRSS::retrieveAlbums(GXChannelInfo::Ptr channelInfo, double)
{
    std::vector<GXAlbum::Ptr> albums;
    try {
        const std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
        if (!settings)
            return albums;
        const QUrl feedURL = PTSettingsArchive::urlForKey(*settings, QString::fromLatin1(kURLKey));
        if (feedURL.isEmpty())
            return albums;
        const GXRSSFeed::Ptr feed = RSSFeedLoader::loadFeed(feedURL);
        if (!feed || feed->entries().isEmpty())
            return albums;

        // Only the first channel of the feed is used; index and total count within it.
        const GXRSSChannel::Ptr channel = feed->entries().first();
        const QList<GXRSSItem::Ptr> items = channel->entries();
        // One new id per load, shared by all albums of this call; it ends up in both the channel
        // and the item record of each parameter.
        const QString feedLoad = stringWithNewUUID();
        albums.reserve(size_t(items.size()));
        int index = 0;
        for (const GXRSSItem::Ptr& item : items) {
            // Raised before use, so three items are numbered 1 of 3 to 3 of 3.
            ++index;
            GXAlbum::Ptr album = GXAlbum::album();
            album->setTitle(GXStringExtend::stripHTMLTags(item->title()));
            album->setDescription(item->description());
            album->setAlbumID(item->guid());
            album->setUrl(item->link());
            album->setUserInfo(AlbumRecord{item, channel, index, int(items.size()), feedLoad});
            albums.push_back(std::move(album));
        }
    } catch (const std::exception& e) {
        GXLOG("Listing the feed's items failed: %@", e);
        // A failure halfway drops the albums already built, so the caller gets the whole list or
        // an empty one.
        albums.clear();
    }
    return albums;
}

pw::Array PTRSS::contentParameters(const AlbumRecord& record, const QUrl& feedURL)
{
    pw::Array list;
    // Both pointers of the record must be set; retrieveContentParameterList checks them before
    // calling.
    const GXRSSItem& item = *record.rssItem;
    const QString description = item.description();
    // A null description ends here, before the media pictures are looked at; an empty one that is
    // not null goes on.
    if (description.isNull())
        return list;

    // Built once and put into the parameter of every picture of the item.
    const pw::Value channel = RSSContentParameter::channelRecord(*record.rssChannel, record.feedLoad);
    const pw::Value itemValue = RSSContentParameter::itemRecord(item, record.feedLoad);
    int serial = 0;
    for (const QString& address : RSSPictureFinder::pictureAddresses(description)) {
        // Skipped addresses use up no serial, so the numbers stay without gaps.
        if (!PTImageTypes::isPictureExtension(RSSPictureFinder::pathExtension(address)))
            continue;
        list.push_back(RSSContentParameter::parameter(channel, itemValue, record.index, record.total, serial,
                                                      pictureURL(address), feedURL));
        ++serial;
    }
    for (const GXRSSMediaContent::Ptr& media : item.mediaContents()) {
        if (!media->type().startsWith(QLatin1String("image/")))
            continue;
        // The serial runs on from the loop above: two img pictures and one media picture get 0, 1
        // and 2. Media pictures carry no referer, while img pictures name the feed's address.
        list.push_back(RSSContentParameter::parameter(channel, itemValue, record.index, record.total, serial,
                                                      pictureURL(media->url()), QUrl()));
        ++serial;
    }
    // An item without pictures still yields one parameter, with no URL, so its text can become a
    // content item.
    if (list.empty())
        list.push_back(RSSContentParameter::parameter(channel, itemValue, record.index, record.total, 0, QUrl(), QUrl()));
    return list;
}

pw::Array PTRSS::retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double)
{
    return pt::catchAndLog("Listing the pictures of an item", [&]() -> pw::Array {
        // The local copy must outlive record, which points into it. The pointer form of any_cast
        // gives null for another type instead of throwing.
        const std::any albumInfo = ofAlbum ? ofAlbum->userInfo() : std::any();
        const AlbumRecord* record = std::any_cast<AlbumRecord>(&albumInfo);
        if (!record || !record->rssItem || !record->rssChannel)
            return {}; // not one of our albums (the host's placeholder)
        const std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
        // Without settings only the referer is lost; the pictures are still listed.
        const QUrl feedURL =
            settings ? PTSettingsArchive::urlForKey(*settings, QString::fromLatin1(kURLKey)) : QUrl();
        return contentParameters(*record, feedURL);
    });
}

GXContent::Ptr PTRSS::retrieveContent(const pw::Value& parameter, double timeOut)
{
    try {
        if (!RSSContentParameter::isParameter(parameter))
            return nullptr;
        GXContent::Ptr content = GXContent::content();

        // Parameters are ours, but they travel through the host: check again.
        const QUrl url = pictureURL(RSSContentParameter::url(parameter));
        if (!url.isEmpty()) {
            GXContent::ImagePtr picture = GXImageExtend::imageFromURL(url, RSSContentParameter::referer(parameter), timeOut);
            // Either side below the minimum is enough: 400 by 49 pixels is dropped, 50 by 50
            // stays. The content is still returned with its text, only without a main image.
            if (picture && (picture->pixelSize().width() < kMinimumPictureSide ||
                            picture->pixelSize().height() < kMinimumPictureSide))
                picture.reset();
            content->setMainImage(std::move(picture));
        }

        content->setTitle(GXStringExtend::stripHTMLTags(RSSContentParameter::itemText(parameter, "title")));
        content->setDescription(GXStringExtend::stripHTMLTags(RSSContentParameter::itemText(parameter, "description"))
                                    .remove(QLatin1Char('\n')));
        const QString pubDate = RSSContentParameter::itemText(parameter, "pubDate");
        if (!pubDate.isEmpty())
            content->setDate(RSSDateReader::dateFromString(pubDate));
        const QString link = RSSContentParameter::itemText(parameter, "link");
        if (!link.isEmpty())
            content->setUrl(QUrl(link));
        // The whole parameter stays with the content, which keeps the title and description with
        // their markup as well as the channel record.
        content->setUserInfo(parameter);
        const QString guid = RSSContentParameter::itemText(parameter, "guid");
        // Pictures of one item share its guid, so the serial tells them apart: guid "abc" with
        // serial 2 gives "abc2". Changing which pictures contentParameters counts, or their order,
        // therefore changes these ids.
        if (!guid.isNull())
            content->setUniqueID(guid + QString::number(RSSContentParameter::serial(parameter)));
        return content;
    } catch (const std::exception& e) {
        GXLOG("Loading a picture of a feed failed: %@", e);
        return nullptr;
    }
}

QImage PTRSS::composedContent(GXContent::Ptr content, QSizeF forResolution)
{
    return pt::catchAndLog("Drawing an information page",
                           [&] { return RSSInformationPage::composedContent(content, forResolution); });
}
