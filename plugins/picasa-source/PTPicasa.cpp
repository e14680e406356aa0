/*
 * Lists the web albums of an account or the photos of a keyword search, and makes content with an
 * image from a single feed entry. Each listing call runs on a new retrieval instance, so the web
 * service and the fetched feeds are not shared between calls that run at once. An album carries
 * its feed URL in its user info from the album listing to the photo listing, and the entries
 * listed there are what retrieveContent takes apart. The album part applies only to the two
 * account categories; a search needs no album.
 */
#include "PTPicasa.h"

#include "PTCatchAndLog.h"
#include "PTPictroveUUIDs.h"
#include "PTSecretSettings.h"
#include "PTServiceCall.h"
#include "PTSettingValues.h"
#include "PTSettingsArchive.h"
#include "PTShuffle.h"
#include "PicasaLinkFinder.h"
#include "PicasaSettingController.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXPlugin.h"
#include "platform/HttpClient.h"

#include <exception>

GX_EXPORT_PICTROVE_PLUGIN(PTPicasa)

PTPicasa::PTPicasa(const QString& bundlePath) : PTServicePictroveBase(bundlePath) {}

// The int carries nothing; it only sets this constructor apart from the copy constructor.
PTPicasa::PTPicasa(const PTPicasa& host, int) : PTServicePictroveBase(host, RetrievalInstance{}) {}

PTPicasa::~PTPicasa() = default;

QString PTPicasa::pictroveUUID() const
{
    return QString::fromLatin1(pt::kPicasaPictroveUUID);
}

std::unique_ptr<PTPicasa> PTPicasa::newRetrievalInstance() const
{
    return std::unique_ptr<PTPicasa>(new PTPicasa(*this, 0));
}

std::vector<PTSecretKey> PTPicasa::secretKeys() const
{
    return {PTSecretSettings::kPicasaPassword};
}

std::unique_ptr<PTSettingController> PTPicasa::makeSettingController()
{
    // The settings and the credential store are fetched when the window asks for them, not copied
    // now. The functions capture this, so the plug-in has to outlive the controller.
    return std::make_unique<PicasaSettingController>(
        sharedBundle(), [this] { return serviceSettings(); }, clock(), [this] { return credentialStore(); });
}

QUrl PTPicasa::channelURLForSettings(const pw::Dictionary& settings) const
{
    // The viewer opens it on request: web pages only.
    const QUrl url = PTSettingsArchive::urlForKey(settings, QString::fromLatin1(kURLKey));
    return pw::isHttpUrl(url) ? url : QUrl();
}

std::optional<QString> PTPicasa::passwordOfChannel(const pw::Dictionary& settings) const
{
    std::shared_ptr<pw::CredentialStore> store = credentialStore();
    std::optional<QString> password;
    // Without a store, the clear value counts only when the settings hold no reference. If they
    // do, the password stays unset and the account is asked without one.
    if (store)
        password = PTSecretSettings::secretForSettings(*store, pictroveUUID(), settings, PTSecretSettings::kPicasaPassword);
    else if (PTSettingValues::string(settings, PTSecretSettings::kPicasaPassword.referenceKey).isEmpty())
        password = PTSettingValues::string(settings, PTSecretSettings::kPicasaPassword.clearKey);
    // An empty password counts as none, so callers have a single case to handle.
    if (password && password->isEmpty())
        return std::nullopt;
    return password;
}

bool PTPicasa::shouldPurgeOldDataBeforeImport(GXChannelInfo::Ptr channelInfo)
{
    // Only a keyword search answers yes. When the settings cannot be read the answer is no, and
    // the old data stays.
    return pt::catchAndLog("Reading a channel's settings", [&] {
        std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
        return settings && PTSettingValues::integer(*settings, kCategoryKey) == KeywordSearch;
    });
}

PicasaWebService& PTPicasa::picasaWebServiceWithUsername(const QString& username, const QString& password)
{
    // Made at the first use and kept for the life of this instance; the returned reference is
    // valid just as long. The credentials are set at every call, so a reused service does not go
    // on with those of an earlier one.
    if (!picasaService) {
        picasaService = std::make_unique<PicasaWebService>(
            serviceSettings(), QString::fromLatin1(PicasaWebService::kRetrievalUserAgentSetting), clock());
        picasaService->setServiceShouldFollowNextLinks(true);
    }
    picasaService->setUserCredentials(username, password);
    return *picasaService;
}

std::vector<GXAlbum::Ptr> PTPicasa::retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut)
{
    // The temporary instance lives until the call has returned. The albums come back by value, so
    // nothing in the result points into it.
    return pt::catchAndLog("Listing the albums",
                           [&] { return newRetrievalInstance()->privateRetrieveAlbums(channelInfo, timeOut); });
}

pw::Array PTPicasa::retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double timeOut)
{
    return pt::catchAndLog("Listing the photos", [&] {
        return newRetrievalInstance()->privateRetrieveContentParameterList(channelInfo, ofAlbum, timeOut);
    });
}

std::vector<GXAlbum::Ptr> PTPicasa::privateRetrieveAlbums(const GXChannelInfo::Ptr& channelInfo, double timeOut)
{
    std::vector<GXAlbum::Ptr> albums;
    std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
    if (!settings)
        return albums;
    const int64_t category = PTSettingValues::integer(*settings, kCategoryKey);
    if (category != OwnAccount && category != OtherAccount)
        return albums;

    const QString username = PTSettingValues::string(*settings, kUsernameKey);
    // The password is looked up only for the user's own account; another user's albums are asked
    // for with an empty one.
    const QString password = category == OwnAccount ? passwordOfChannel(*settings).value_or(QString()) : QString();
    PicasaWebService& service = picasaWebServiceWithUsername(username, password);
    const QUrl feedURL = service.albumFeedURLForUser(username);
    if (feedURL.isEmpty())
        return albums;
    // Cleared first, so a fetch that throws leaves no older feed behind.
    fetchedUser.reset();
    fetchedUser = service.fetchFeed(feedURL, timeOut).feed;
    if (!fetchedUser)
        return albums;

    const bool chosenOnly = PTSettingValues::integer(*settings, kAlbumCheckModeKey) == 1;
    std::vector<QUrl> stored;
    for (const pw::Value& album : PTSettingValues::dictionaries(*settings, kAlbumsKey))
        stored.push_back(PTSettingsArchive::urlForKey(*album.dictionary(), QString::fromLatin1(kFeedKey)));

    for (const pw::Value& entry : fetchedUser->entries) {
        const PicasaLinkFinder links(PicasaEntry::links(entry));
        const QUrl feed = links.feedLink();
        if (feed.isEmpty())
            continue; // an album without its feed has nothing to play
        if (chosenOnly) {
            // Each stored feed is used up by its first match. With A and B stored and the entries
            // A, C, A, only the first A is taken. The albums come in the order of the user's feed,
            // not in the order they were stored.
            auto found = std::find(stored.begin(), stored.end(), feed);
            if (found == stored.end())
                continue;
            stored.erase(found);
        }
        GXAlbum::Ptr album = GXAlbum::album();
        album->setAlbumID(links.feedLinkText());
        album->setTitle(PicasaEntry::title(entry));
        // Has to stay a QUrl: the photo listing reads it back with any_cast<QUrl> and would find
        // nothing under another type, such as a string.
        album->setUserInfo(feed);
        album->setUrl(links.htmlLink());
        albums.push_back(std::move(album));
    }
    return albums;
}

pw::Array PTPicasa::privateRetrieveContentParameterList(const GXChannelInfo::Ptr& channelInfo,
                                                        const GXAlbum::Ptr& ofAlbum, double timeOut)
{
    pw::Array list;
    std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
    if (!settings)
        return list;
    switch (PTSettingValues::integer(*settings, kCategoryKey)) {
    case OwnAccount:
    case OtherAccount: {
        // feed points into this local copy, so info has to live until the fetch is done. The
        // pointer form of any_cast gives null for an empty or foreign value instead of throwing,
        // so a missing album ends as an empty list.
        const std::any info = ofAlbum ? ofAlbum->userInfo() : std::any();
        const QUrl* feed = std::any_cast<QUrl>(&info);
        if (!feed || feed->isEmpty())
            return list;
        const QString username = PTSettingValues::string(*settings, kUsernameKey);
        const QString password = PTSettingValues::integer(*settings, kCategoryKey) == OwnAccount
            ? passwordOfChannel(*settings).value_or(QString())
            : QString();
        fetchedAlbum.reset();
        fetchedAlbum = picasaWebServiceWithUsername(username, password).fetchFeed(*feed, timeOut).feed;
        if (fetchedAlbum)
            list = fetchedAlbum->entries;
        break;
    }
    case KeywordSearch:
        // Without a keyword, no request is sent.
        if (PTSettingValues::string(*settings, kKeywordKey).isEmpty())
            return list;
        list = searchPhotos(*settings, timeOut);
        break;
    default:
        return list;
    }
    // Shuffled only once the list is complete, so photos from all pages of a search mix. Any mode
    // other than 1 keeps the order of the feed.
    if (PTSettingValues::integer(*settings, kPlayModeKey) == 1 && !list.empty())
        PTShuffle::shuffle(list);
    return list;
}

pw::Array PTPicasa::searchPhotos(const pw::Dictionary& settings, double timeOut)
{
    // A search runs without an account, so empty credentials replace any the service had.
    PicasaWebService& service = picasaWebServiceWithUsername(QString(), QString());
    const QUrl searchFeed = service.searchFeedURL();
    pw::Array result;
    if (searchFeed.isEmpty())
        return result;
    const std::vector<std::pair<QString, QString>> parameters{
        {QStringLiteral("q"), PTSettingValues::string(settings, kKeywordKey)}};
    const int64_t maximum = PTSettingValues::integer(settings, kMaxResultsKey);
    // Counts from 1, not 0. With a page size of 100, for example, and a maximum of 250, the loop
    // asks for 100 from 1, 100 from 101 and 50 from 201. A maximum of 0 or less asks for nothing.
    int startIndex = 1;
    while (int64_t(result.size()) < maximum && startIndex <= kLastSearchStartIndex) {
        // The smaller value is taken in 64 bits before the cast, so a huge stored maximum cannot
        // overflow the int.
        const int asked = int(std::min<int64_t>(maximum - int64_t(result.size()), kSearchPageSize));
        fetchedAlbum.reset();
        fetchedAlbum = service.fetchQuery(searchFeed, parameters, startIndex, asked, timeOut, false).feed;
        const int arrived = fetchedAlbum ? int(fetchedAlbum->entries.size()) : 0;
        // A page longer than asked for counts for what was asked.
        for (int i = 0; i < std::min(arrived, asked); ++i)
            result.push_back(fetchedAlbum->entries[size_t(i)]);
        // A short page means there is no more to come. A failed fetch counts as 0 arrived and ends
        // the loop here too, because asked is at least 1; the photos found so far are kept.
        if (arrived < asked)
            break;
        startIndex += kSearchPageSize;
    }
    GXLOG("Picasa keyword searching result: %d items.\n", int(result.size()));
    return result;
}

// Any failure gives null: a parameter that is no photo entry, a missing or unsuitable address, an
// image that does not load, or an exception. The content object is made only once the image is
// there, so none comes back without one.
GXContent::Ptr PTPicasa::retrieveContent(const pw::Value& parameter, double timeOut)
{
    try {
        if (!PicasaEntry::isPhoto(parameter)) {
            GXLOG("unknown format\n");
            return nullptr;
        }
        const QStringList media = PicasaEntry::mediaContents(parameter);
        if (media.isEmpty() || media.front().isEmpty())
            return nullptr;
        // Strict mode leaves a malformed address invalid, where Qt's default mode would try to
        // repair it.
        const QUrl source(media.front(), QUrl::StrictMode);
        if (!pw::isHttpUrl(source))
            return nullptr;
        GXImageExtend::ImagePtr image = GXImageExtend::imageFromURL(source, timeOut);
        if (!image)
            return nullptr;

        GXContent::Ptr content = GXContent::content();
        content->setMainImage(image);
        content->setTitle(PicasaEntry::title(parameter));
        content->setDescription(PicasaEntry::description(parameter));
        if (const QUrl page = PicasaLinkFinder(PicasaEntry::links(parameter)).htmlLink(); !page.isEmpty())
            content->setUrl(page);
        content->setDate(PicasaEntry::timestamp(parameter));
        content->setUniqueID(PicasaEntry::photoID(parameter));
        return content;
    } catch (const std::exception& e) {
        GXLOG("Loading a photo failed: %@", e);
        return nullptr;
    }
}
