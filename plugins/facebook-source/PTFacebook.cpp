/*
 * Turns one account's albums and photos into the host's albums, parameter lists and pictures. Each
 * public retrieval makes a throwaway instance; for a list it reads the channel's settings, has
 * askWorker put one question to a new worker and converts or passes on the records. The steps are
 * linked by their data: an album carries its service id in its description, the photo list reads
 * it from there, and a record of that list is what retrieveContent takes as its parameter. The
 * settings wizards are kept apart from this, in m_openWizards.
 */
#include "PTFacebook.h"

#include "FBSettingController.h"
#include "FBthread.h"
#include "PTCatchAndLog.h"
#include "PTPictroveUUIDs.h"
#include "PTSettingValues.h"
#include "PTSettingsArchive.h"
#include "PTShuffle.h"

#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXPlugin.h"
#include "platform/HttpClient.h"

#include <QSet>
#include <QWidget>

GX_EXPORT_PICTROVE_PLUGIN(PTFacebook)

namespace {

// Addresses from the service are used only when they are web addresses.
QUrl webAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return pw::isHttpUrl(url) ? url : QUrl();
}

// What the skeleton holds of a wizard. The wizard itself may outlive it: one
// still open stays usable when the next request makes a new one.
class FBSettingControllerHandle : public PTSettingController {
public:
    explicit FBSettingControllerHandle(std::shared_ptr<FBSettingController> wizard) : m_wizard(std::move(wizard)) {}
    void setResultDelegate(ResultSelector selector) override { m_wizard->setResultDelegate(std::move(selector)); }
    QWidget* mainWindow() override { return m_wizard->mainWindow(); }
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override
    {
        m_wizard->showWindowWithUserInfo(userInfo, channelName);
    }
    void close() override { m_wizard->close(); }

private:
    std::shared_ptr<FBSettingController> m_wizard;
};

} // namespace

PTFacebook::PTFacebook(const QString& bundlePath) : PTServicePictroveBase(bundlePath) {}

// The unread int only sets this apart from the copy constructor. The host's wizards are not taken
// over.
PTFacebook::PTFacebook(const PTFacebook& host, int) : PTServicePictroveBase(host, RetrievalInstance{}) {}

PTFacebook::~PTFacebook() = default;

QString PTFacebook::pictroveUUID() const
{
    return QString::fromLatin1(pt::kFacebookPictroveUUID);
}

std::unique_ptr<PTFacebook> PTFacebook::newRetrievalInstance() const
{
    return std::unique_ptr<PTFacebook>(new PTFacebook(*this, 0));
}

std::vector<PTSecretKey> PTFacebook::secretKeys() const
{
    return {PTSecretSettings::kFacebookSessionKey, PTSecretSettings::kFacebookSessionSecret};
}

QUrl PTFacebook::channelURLForSettings(const pw::Dictionary& settings) const
{
    return PTSettingsArchive::urlForKey(settings, QString::fromLatin1(kChannelURLKey));
}

std::unique_ptr<PTSettingController> PTFacebook::makeSettingController()
{
    // Wizards whose window has been closed are let go.
    std::erase_if(m_openWizards, [](const std::shared_ptr<FBSettingController>& wizard) {
        return !wizard->mainWindow() || !wizard->mainWindow()->isVisible();
    });
    // The store and the session are passed as functions, so they are looked up when the wizard
    // asks and not when it is made. Both capture this object, which must therefore live as long as
    // they may be called.
    auto wizard = std::make_shared<FBSettingController>(
        sharedBundle(), serviceSettings(), clock(), [this] { return credentialStore(); },
        [this](const pw::Dictionary& settings) { return sessionOfSettings(settings); });
    m_openWizards.push_back(wizard);
    // A weak reference: it does not keep a closed wizard alive, so latestWizard can become null
    // again.
    m_latestWizard = wizard;
    return std::make_unique<FBSettingControllerHandle>(std::move(wizard));
}

pw::Dictionary PTFacebook::sessionOfSettings(const pw::Dictionary& settings) const
{
    std::shared_ptr<pw::CredentialStore> store = credentialStore();
    if (!store)
        return {};
    const std::optional<QString> key =
        PTSecretSettings::secretForSettings(*store, pictroveUUID(), settings, PTSecretSettings::kFacebookSessionKey);
    const std::optional<QString> secret =
        PTSecretSettings::secretForSettings(*store, pictroveUUID(), settings, PTSecretSettings::kFacebookSessionSecret);
    // One missing half means no session at all, as restoreSession would drop the other half too.
    if (!key || !secret || key->isEmpty() || secret->isEmpty())
        return {};
    // No expiry is given, so restoreSession counts the session as persistent.
    return {{FBConnection::kSessionKey, *key},
            {FBConnection::kSessionSecret, *secret},
            {FBConnection::kSessionUID, PTSettingValues::string(settings, kLoginUIDKey)}};
}

std::vector<GXAlbum::Ptr> PTFacebook::retrieveAlbums(GXChannelInfo::Ptr channelInfo, double)
{
    return pt::catchAndLog("Listing the albums",
                           [&] { return newRetrievalInstance()->newInstanceToRetrieveAlbums(channelInfo); });
}

pw::Array PTFacebook::retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum, double)
{
    return pt::catchAndLog("Listing the photos", [&] {
        return newRetrievalInstance()->newInstanceToRetrieveContentParameterList(channelInfo, ofAlbum);
    });
}

GXContent::Ptr PTFacebook::retrieveContent(const pw::Value& parameter, double)
{
    return pt::catchAndLog("Loading a photo",
                           [&] { return newRetrievalInstance()->newInstanceToRetrieveContent(parameter); });
}

std::vector<GXAlbum::Ptr> PTFacebook::newInstanceToRetrieveAlbums(const GXChannelInfo::Ptr& channelInfo)
{
    std::vector<GXAlbum::Ptr> albums;
    const pw::Dictionary settings = channelSettings(channelInfo).value_or(pw::Dictionary{});
    const pw::Array records = askWorker(settings, &FBthread::getAlbum, &FBthread::getAlbumlist);

    // The choice is applied here, to the worker's list. A record without an aid reads as empty
    // text and is passed over in this mode unless the chosen list holds an empty entry.
    const bool chosenOnly = PTSettingValues::integer(settings, kChoseAlbumModeKey) == 1;
    const QStringList chosenList = PTSettingValues::strings(settings, kAlbumAidKey);
    const QSet<QString> chosen(chosenList.begin(), chosenList.end());
    for (const pw::Value& record : records) {
        const QString aid = record.stringForKey(QStringLiteral("aid")).value_or(QString());
        if (chosenOnly && !chosen.contains(aid))
            continue;
        GXAlbum::Ptr album = GXAlbum::album();
        // The channel's uuid in front keeps the ids of two channels apart when both show the same
        // album: aid 77 gives the uuid followed by 77.
        album->setAlbumID(channelInfo->uuid() + aid);
        album->setTitle(record.stringForKey(QStringLiteral("name")).value_or(QString()));
        // The description carries data: newInstanceToRetrieveContentParameterList reads the bare
        // aid back from it, so any other text here would break the photo list.
        album->setDescription(aid);
        album->setUrl(webAddress(record.stringForKey(QStringLiteral("link")).value_or(QString())));
        albums.push_back(album);
    }
    return albums;
}

pw::Array PTFacebook::newInstanceToRetrieveContentParameterList(const GXChannelInfo::Ptr& channelInfo,
                                                                const GXAlbum::Ptr& album)
{
    pw::Dictionary settings = channelSettings(channelInfo).value_or(pw::Dictionary{});
    // Without an album, or with one whose description is empty, the worker gets the channel's
    // settings unchanged.
    if (album && !album->description().isEmpty())
        settings[QString::fromLatin1(kAlbumIDKey)] = album->description();
    pw::Array photos = askWorker(settings, &FBthread::getPhoto, &FBthread::getPhotolist);
    // Any value but 1 keeps the worker's order.
    if (PTSettingValues::integer(settings, kIsRandomKey) == 1)
        PTShuffle::shuffle(photos);
    return photos;
}

// The two member pointers must belong together, such as getPhoto and getPhotolist. The session is
// set before the question is put, and the list is taken out before the worker is closed. The
// answer is read even when the wait ran out, so it is then whatever the worker holds at that
// moment.
pw::Array PTFacebook::askWorker(const pw::Dictionary& settings, void (FBthread::*ask)(const pw::Dictionary&),
                                pw::Array (FBthread::*answer)() const) const
{
    FBthread worker(serviceSettings(), clock());
    worker.setSession(sessionOfSettings(settings));
    (worker.*ask)(settings);
    worker.waitForAnswer(kListTimeOut);
    pw::Array list = (worker.*answer)();
    worker.close();
    return list;
}

GXContent::Ptr PTFacebook::newInstanceToRetrieveContent(const pw::Value& parameter)
{
    if (!parameter.dictionary())
        return nullptr;
    GXContent::Ptr content = GXContent::content();
    const QString source = parameter.stringForKey(QStringLiteral("src_big")).value_or(QString());
    // Only web addresses are fetched: a record can never name a local file.
    const QUrl picture = webAddress(source);
    // A photo without a usable picture address still becomes a content with its link, caption and
    // id, just without a main image. An absent address is not logged.
    if (!picture.isEmpty())
        content->setMainImage(GXImageExtend::imageFromURL(picture, kPictureTimeOut));
    else if (!source.isEmpty())
        GXLOG("A photo's picture address is no web address; it is not fetched");
    content->setUrl(webAddress(parameter.stringForKey(QStringLiteral("link")).value_or(QString())));
    content->setDescription(parameter.stringForKey(QStringLiteral("caption")).value_or(QString()));
    // The photo's service id: My Gallery knows a photo it holds by it.
    content->setUniqueID(parameter.stringForKey(QStringLiteral("pid")).value_or(QString()));
    return content;
}
