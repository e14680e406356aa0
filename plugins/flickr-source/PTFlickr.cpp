/*
 * Turns a channel's settings into Flickr albums, photo lists and finished pictures in three steps,
 * each feeding the next. Listing the albums yields IDs of photo sets or pseudo albums; listing an
 * album yields one parameter per photo, with its record and, for the own account, what is needed
 * to find the token again; loading a parameter asks for the photo's details and then fetches the
 * picture. Each public step runs its private counterpart on a new instance inside pt::catchAndLog.
 * Because that instance starts without a token, each step has to put the token into the context
 * before its first signed call.
 */
#include "PTFlickr.h"

#include "FlickrSettingController.h"
#include "PTCatchAndLog.h"
#include "PTExifDate.h"
#include "PTPictroveUUIDs.h"
#include "PTReplyTree.h"
#include "PTServiceCall.h"
#include "PTSettingValues.h"
#include "PTSettingsArchive.h"
#include "PTShuffle.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXPlugin.h"
#include "platform/HttpClient.h"

#include <QSet>

GX_EXPORT_PICTROVE_PLUGIN(PTFlickr)

namespace {

// Upper bound for per_page in a keyword search, whatever number of results the channel asks for.
constexpr int kLargestPage = 500;

FlickrArguments arguments(std::initializer_list<std::pair<QString, std::optional<QString>>> list)
{
    return FlickrArguments(list);
}

// The photo's page among the reply's addresses: the one of type "photopage",
// else the first; only web addresses.
QUrl photoPageURL(const pw::Value& info)
{
    // Kept in a local because chosen points into this array, which must stay alive and unchanged
    // until the address has been read.
    const pw::Array urls = PTReplyTree::dictionariesAtKeyPath(info, u"photo.urls.url");
    const pw::Value* chosen = nullptr;
    for (const pw::Value& url : urls) {
        if (PTReplyTree::stringAtKeyPath(url, u"_type") == QLatin1String("photopage")) {
            chosen = &url;
            break;
        }
    }
    if (!chosen && !urls.empty())
        chosen = &urls.front();
    if (!chosen)
        return {};
    // Strict parsing rejects a malformed address instead of repairing it. The caller gets a web
    // address or an empty URL, so testing isEmpty() is enough.
    const QUrl url(PTReplyTree::stringAtKeyPath(*chosen, u"$").trimmed(), QUrl::StrictMode);
    return pw::isHttpUrl(url) ? url : QUrl();
}

// {"photo": record} and, for the own account, "parameters" with the token's reference.
pw::Value photoParameter(const pw::Value& record, const pw::Dictionary* tokenParameters = nullptr)
{
    // privateRetrieveContent reads these two keys back by the same names, so both places must
    // change together. A null pointer leaves "parameters" out, and the photo's details are then
    // asked for without a token.
    pw::Dictionary parameter;
    parameter[QStringLiteral("photo")] = record;
    if (tokenParameters)
        parameter[QStringLiteral("parameters")] = *tokenParameters;
    return pw::Value(std::move(parameter));
}

} // namespace

PTFlickr::PTFlickr(const QString& bundlePath) : PTServicePictroveBase(bundlePath)
{
    // The host's instance makes no calls; its context stays empty.
    context = std::make_unique<FlickrContext>(PTServiceSettings());
    // The call is built on *context, so the context has to be made first. The class also declares
    // it first, so it is destroyed after the call object.
    invoc = std::make_unique<FlickrCall>(*context, clock());
}

// The unused int only tells this constructor apart from a copy constructor. The service settings
// are read here, once for each retrieval instance.
PTFlickr::PTFlickr(const PTFlickr& host, int) : PTServicePictroveBase(host, RetrievalInstance{})
{
    context = std::make_unique<FlickrContext>(serviceSettings());
    invoc = std::make_unique<FlickrCall>(*context, clock());
}

PTFlickr::~PTFlickr() = default;

QString PTFlickr::pictroveUUID() const
{
    return QString::fromLatin1(pt::kFlickrPictroveUUID);
}

std::unique_ptr<PTFlickr> PTFlickr::newRetrievalInstance() const
{
    // Plain new, because std::make_unique cannot reach the private constructor.
    return std::unique_ptr<PTFlickr>(new PTFlickr(*this, 0));
}

std::vector<PTSecretKey> PTFlickr::secretKeys() const
{
    return {PTSecretSettings::kFlickrAuthToken};
}

std::unique_ptr<PTSettingController> PTFlickr::makeSettingController()
{
    // Both lambdas capture this, so the controller must not outlive the plug-in instance. They
    // fetch the service settings and the store when called, not when the controller is made.
    return std::make_unique<FlickrSettingController>(
        sharedBundle(), [this] { return serviceSettings(); }, clock(), [this] { return credentialStore(); });
}

QUrl PTFlickr::channelURLForSettings(const pw::Dictionary& settings) const
{
    return PTSettingsArchive::urlForKey(settings, QString::fromLatin1(kChannelURLKey));
}

// True for interesting photos and keyword searches, the two categories that privateRtrieveAlbums
// gives no albums. Account channels and channels whose settings cannot be read answer false, so
// their old data is kept.
bool PTFlickr::shouldPurgeOldDataBeforeImport(GXChannelInfo::Ptr channelInfo)
{
    return pt::catchAndLog("Reading a channel's settings", [&] {
        std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
        if (!settings)
            return false;
        const int64_t category = PTSettingValues::integer(*settings, kCategoryKey);
        return category == InterestingPhotos || category == KeywordSearch;
    });
}

// Gives nullopt for a missing store, a missing token and an empty token alike, so callers need
// only test whether there is a value.
std::optional<QString> PTFlickr::tokenOfChannel(const pw::Dictionary& settings) const
{
    std::shared_ptr<pw::CredentialStore> store = credentialStore();
    if (!store)
        return std::nullopt;
    std::optional<QString> token =
        PTSecretSettings::secretForSettings(*store, pictroveUUID(), settings, PTSecretSettings::kFlickrAuthToken);
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

GXAlbum::Ptr PTFlickr::pseudoAlbum(const char* albumID) const
{
    GXAlbum::Ptr album = GXAlbum::album();
    album->setAlbumID(QString::fromLatin1(albumID));
    // Compares the text, not the pointers, since equal string constants need not share an address.
    // An ID other than kAllPhotos gets the title for unset photos.
    album->setTitle(localizedString(qstrcmp(albumID, kAllPhotos) == 0 ? QStringLiteral("AllPhotos")
                                                                      : QStringLiteral("UnsetPhotos")));
    return album;
}

std::vector<GXAlbum::Ptr> PTFlickr::retrieveAlbums(GXChannelInfo::Ptr channelInfo, double)
{
    // The temporary instance lives until the end of the full expression, so it outlasts the call
    // made on it. The same holds for the two methods below.
    return pt::catchAndLog("Listing the albums",
                           [&] { return newRetrievalInstance()->privateRtrieveAlbums(channelInfo); });
}

pw::Array PTFlickr::retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double)
{
    return pt::catchAndLog("Listing the photos", [&] {
        return newRetrievalInstance()->privateRetrieveContentParameterList(channelInfo, ofAlbum);
    });
}

GXContent::Ptr PTFlickr::retrieveContent(const pw::Value& parameter, double timeOut)
{
    return pt::catchAndLog("Loading a photo",
                           [&] { return newRetrievalInstance()->privateRetrieveContent(parameter, timeOut); });
}

std::vector<GXAlbum::Ptr> PTFlickr::privateRtrieveAlbums(const GXChannelInfo::Ptr& channelInfo)
{
    std::vector<GXAlbum::Ptr> albums;
    std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
    if (!settings)
        return albums;
    const int64_t category = PTSettingValues::integer(*settings, kCategoryKey);
    // Only the account categories have albums. The other two get an empty list without a call to
    // the service.
    if (category != OwnAccount && category != OtherAccount)
        return albums;
    // The token goes into the context while the argument list holds just flickrAuthMarker(), so it
    // must be set before execFlickrMethod runs. Without a token the call is still made.
    if (std::optional<QString> token = tokenOfChannel(*settings))
        context->setAuthToken(*token);

    const QString userID = PTSettingValues::string(*settings, kUserIDKey);
    FlickrCallRequest request;
    request.method = QStringLiteral("flickr.photosets.getList");
    request.parameters = arguments({flickrAuthMarker(), {QStringLiteral("api_key"), context->apiKey()},
                                    {QStringLiteral("user_id"), userID}});

    auto setAlbum = [this, &userID](const FlickrPhotoSet& set) {
        GXAlbum::Ptr album = GXAlbum::album();
        album->setAlbumID(set.id);
        album->setTitle(set.title);
        // The two-value form of arg() fills both places in one pass. With chained calls, an escape
        // such as %2F in the user ID would be taken for the marker %2.
        album->setUrl(context->webPage(QStringLiteral("/photos/%1/sets/%2/")
                                           .arg(PTServiceCall::escaped(userID, "@"), PTServiceCall::escaped(set.id))));
        return album;
    };

    // Mode 1 lists only the chosen albums: pseudo albums first, then sets in the service's order,
    // not the order of the settings. With "B", "#ALL#" and "A" chosen and A, B, C on the service,
    // the result is #ALL#, A, B. A chosen set that the service does not return is left out.
    if (PTSettingValues::integer(*settings, kSetModeKey) == 1) {
        execFlickrMethod(request);
        const QStringList chosenList = PTSettingValues::strings(*settings, kPhotoSetIDsKey);
        const QSet<QString> chosen(chosenList.begin(), chosenList.end());
        if (chosen.contains(QString::fromLatin1(kAllPhotos)))
            albums.push_back(pseudoAlbum(kAllPhotos));
        if (chosen.contains(QString::fromLatin1(kUnsetPhotos)))
            albums.push_back(pseudoAlbum(kUnsetPhotos));
        for (const FlickrPhotoSet& set : request.photoSets)
            if (chosen.contains(set.id))
                albums.push_back(setAlbum(set));
    } else {
        // listAlbum asks for photos outside the sets only in a signed call, so the own account
        // gets that pseudo album and another account gets the one of all its photos.
        albums.push_back(pseudoAlbum(category == OwnAccount ? kUnsetPhotos : kAllPhotos));
        execFlickrMethod(request);
        for (const FlickrPhotoSet& set : request.photoSets)
            albums.push_back(setAlbum(set));
    }
    return albums;
}

// Makes one flickr.photos.getInfo call per photo and relies on the token the caller has put into
// the context. Text that is no number converts to 0, so a photo with an unreadable flag counts as
// private.
bool PTFlickr::isPublic(const pw::Value& record)
{
    FlickrCallRequest info;
    info.method = QStringLiteral("flickr.photos.getInfo");
    info.parameters = arguments({flickrAuthMarker(), {QStringLiteral("api_key"), context->apiKey()},
                                 {QStringLiteral("photo_id"), record.stringForKey(QStringLiteral("_id")).value_or(QString())}});
    execFlickrMethod(info);
    return PTReplyTree::stringAtKeyPath(info.photoInfo, u"photo.visibility._ispublic").trimmed().toLongLong() != 0;
}

pw::Array PTFlickr::privateRetrieveContentParameterList(const GXChannelInfo::Ptr& channelInfo, const GXAlbum::Ptr& ofAlbum)
{
    pw::Array parameters;
    std::optional<pw::Dictionary> settings = channelSettings(channelInfo);
    if (!settings)
        return parameters;
    const int64_t category = PTSettingValues::integer(*settings, kCategoryKey);
    const QString albumID = ofAlbum ? ofAlbum->albumID() : QString();
    const QString userID = PTSettingValues::string(*settings, kUserIDKey);
    const std::pair<QString, std::optional<QString>> apiKey{QStringLiteral("api_key"), context->apiKey()};

    FlickrCallRequest request;
    // Chooses the service method by album ID, runs it and leaves the records in request.list. An
    // ID that matches neither pseudo album is passed on as a photo set's ID.
    auto listAlbum = [&](bool signedCall) {
        if (albumID == QLatin1String(kUnsetPhotos) && signedCall) {
            request.method = QStringLiteral("flickr.photos.getNotInSet");
            request.parameters = arguments({apiKey, {QStringLiteral("user_id"), userID}});
        } else if (albumID == QLatin1String(kAllPhotos)) {
            request.method = QStringLiteral("flickr.people.getPublicPhotos");
            request.parameters = arguments({apiKey, {QStringLiteral("user_id"), userID}});
        } else {
            request.method = QStringLiteral("flickr.photosets.getPhotos");
            request.parameters = arguments({apiKey, {QStringLiteral("photoset_id"), albumID}});
        }
        // The marker is added once for whichever method was chosen above, so the three argument
        // lists need not repeat it.
        if (signedCall)
            request.parameters.insert(request.parameters.begin(), flickrAuthMarker());
        execFlickrMethod(request);
    };

    switch (category) {
    case OwnAccount: {
        // Stays empty if the channel has no token. The listing goes ahead as a signed call all the
        // same.
        pw::Dictionary tokenParameters;
        if (std::optional<QString> token = tokenOfChannel(*settings)) {
            context->setAuthToken(*token);
            // The parameter names the token by its reference where there is
            // one, so that the token itself stays in the store.
            const QString reference = PTSettingValues::string(*settings, PTSecretSettings::kFlickrAuthToken.referenceKey);
            if (!reference.isEmpty())
                tokenParameters[QString::fromLatin1(PTSecretSettings::kFlickrAuthToken.referenceKey)] = reference;
            else
                tokenParameters[QString::fromLatin1(PTSecretSettings::kFlickrAuthToken.clearKey)] = *token;
        }
        listAlbum(true);
        const bool hidePrivate = PTSettingValues::integer(*settings, kHidePrivateKey) != 0;
        for (const pw::Value& record : request.list) {
            // The setting is tested first, so the extra calls are made only when private photos
            // are to be hidden. A list of 200 records then costs 200 further calls, one after the
            // other.
            if (hidePrivate && !isPublic(record))
                continue;
            // Each photo is loaded later by a new instance that knows no token, so every parameter
            // carries its own copy of the token's reference.
            parameters.push_back(photoParameter(record, &tokenParameters));
        }
        break;
    }
    case OtherAccount:
        listAlbum(false);
        for (const pw::Value& record : request.list)
            parameters.push_back(photoParameter(record));
        break;
    // Reads neither the album nor the user ID, and makes a single call for one page of at most 500
    // photos.
    case InterestingPhotos:
        request.method = QStringLiteral("flickr.interestingness.getList");
        request.parameters = arguments({apiKey, {QStringLiteral("per_page"), QStringLiteral("500")}});
        execFlickrMethod(request);
        for (const pw::Value& record : request.list)
            parameters.push_back(photoParameter(record));
        break;
    case KeywordSearch:
        for (const pw::Value& record : searchPhotos(*settings))
            parameters.push_back(photoParameter(record));
        break;
    // An unknown category yields an empty list, not an error.
    default:
        break;
    }

    // Play mode 1 shuffles the finished list, whatever the category. In other modes the photos
    // keep the order in which the service returned them.
    if (PTSettingValues::integer(*settings, kPlayModeKey) == 1 && !parameters.empty())
        PTShuffle::shuffle(parameters);
    return parameters;
}

pw::Array PTFlickr::searchPhotos(const pw::Dictionary& settings)
{
    pw::Array gathered;
    // With a maximum of 0 or less the loop does not run, and the result is empty without any call.
    const int64_t maximum = PTSettingValues::integer(settings, kMaxResultsKey);
    const QString keyword = PTSettingValues::string(settings, kKeywordKey);
    const int64_t sort = PTSettingValues::integer(settings, kSortKey, -1);
    static const char* const kSortNames[] = {"relevance", "date-posted-desc", "interestingness-desc"};
    int64_t page = 1;
    while (int64_t(gathered.size()) < maximum) {
        const int64_t pageSize = std::min<int64_t>(maximum - int64_t(gathered.size()), kLargestPage);
        FlickrCallRequest request;
        request.method = QStringLiteral("flickr.photos.search");
        request.parameters = arguments({{QStringLiteral("api_key"), context->apiKey()},
                                        {QStringLiteral("tags"), keyword},
                                        {QStringLiteral("page"), QString::number(page)},
                                        {QStringLiteral("per_page"), QString::number(pageSize)}});
        // The range test also guards the index into kSortNames. A value outside 0 to 2, such as
        // the -1 passed above, sends no sort argument and leaves the order to the service.
        if (sort >= 0 && sort <= 2)
            request.parameters.emplace_back(QStringLiteral("sort"), QString::fromLatin1(kSortNames[sort]));
        execFlickrMethod(request);
        const int64_t count = int64_t(request.list.size());
        for (pw::Value& record : request.list)
            gathered.push_back(std::move(record));
        ++page;
        // A page with fewer records than asked for is taken as the last. If 300 are wanted and 120
        // come back, the search ends with 120; without this test, empty pages would keep the loop
        // running for ever.
        if (count < pageSize)
            break;
    }
    return gathered;
}

// Asks for the photo's details first and loads the picture only if they arrive. A null result
// means that the record, the details, the picture's address or the picture itself is missing.
GXContent::Ptr PTFlickr::privateRetrieveContent(const pw::Value& parameter, double timeOut)
{
    const pw::Value& record = parameter[QStringLiteral("photo")];
    if (!record.dictionary())
        return nullptr;
    const pw::Value& tokenParameters = parameter[QStringLiteral("parameters")];
    std::optional<QString> token;
    // Looks the token up in the parameter's own dictionary, because the channel settings are not
    // at hand here.
    if (const pw::Dictionary* held = tokenParameters.dictionary()) {
        std::shared_ptr<pw::CredentialStore> store = credentialStore();
        if (store)
            token = PTSecretSettings::secretForSettings(*store, pictroveUUID(), *held, PTSecretSettings::kFlickrAuthToken);
    }

    FlickrCallRequest info;
    info.method = QStringLiteral("flickr.photos.getInfo");
    const QString photoID = record.stringForKey(QStringLiteral("_id")).value_or(QString());
    // An empty token counts as none: the marker is left out and the details are asked for
    // unsigned.
    if (token && !token->isEmpty()) {
        context->setAuthToken(*token);
        info.parameters = arguments({{QStringLiteral("api_key"), context->apiKey()}, flickrAuthMarker(),
                                     {QStringLiteral("photo_id"), photoID}});
    } else {
        info.parameters = arguments({{QStringLiteral("api_key"), context->apiKey()}, {QStringLiteral("photo_id"), photoID}});
    }
    execFlickrMethod(info);
    if (!info.photoInfo.dictionary() || info.photoInfo.dictionary()->empty())
        return nullptr;

    // The picture's address comes from the record of the listing, while title, description, page
    // and date come from the details just fetched.
    const QUrl source = context->photoSourceURL(record);
    if (source.isEmpty()) {
        GXLOG("The photo %@ has no picture address", photoID);
        return nullptr;
    }
    GXImageExtend::ImagePtr image = GXImageExtend::imageFromURL(source, timeOut);
    if (!image)
        return nullptr;

    GXContent::Ptr content = GXContent::content();
    content->setMainImage(image);
    content->setTitle(PTReplyTree::stringAtKeyPath(info.photoInfo, u"photo.title.$"));
    content->setDescription(PTReplyTree::stringAtKeyPath(info.photoInfo, u"photo.description.$"));
    if (const QUrl page = photoPageURL(info.photoInfo); !page.isEmpty())
        content->setUrl(page);
    const QString taken = PTReplyTree::stringAtKeyPath(info.photoInfo, u"photo.dates._taken");
    // Without a date taken the content's date is not set here, and no empty text reaches the
    // parser.
    if (!taken.isEmpty())
        content->setDate(PTExifDate::dateFromExifText(taken));
    content->setUniqueID(PTReplyTree::stringAtKeyPath(info.photoInfo, u"photo._id"));
    return content;
}
