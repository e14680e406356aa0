#pragma once
// PTPicasa: the source that feeds channels from the Picasa Web Albums photo
// service: the albums of the user's own account (public and private, signed
// in with the account's password), the public albums of another account, or
// a keyword search over the service's public photos. Album and photo lists
// are fetched on a fresh instance with its own service object, so that
// retrievals of several threads share no client state; each fetch waits at
// most the host's time-out, and a failed fetch ends its wait at once. The
// service's addresses, user-agent texts and account domain are the plug-in's
// own settings (PTServiceSettings); the password lives in the credential
// store, the channel's settings hold only its reference.
//
// Threading: the host's instance serves the skeleton operations and the
// content items (touching none of its retrieval fields) from any thread and
// makes the retrieval instances. Tests replace the service settings and the
// clock (PTServicePictroveBase). The settings wizard runs on the main thread
// (PTPictroveBase).

#include "PTServicePictroveBase.h"
#include "PicasaClient.h"

#include <memory>
#include <optional>

class PTPicasa : public PTServicePictroveBase {
public:
    // Keys of the channel settings.
    static constexpr const char* kCategoryKey = "category";
    static constexpr const char* kUsernameKey = "username";
    static constexpr const char* kAlbumCheckModeKey = "albumCheckMode";
    static constexpr const char* kAlbumsKey = "albums";
    static constexpr const char* kFeedKey = "feed";
    static constexpr const char* kPlayModeKey = "playMode";
    static constexpr const char* kKeywordKey = "keyword";
    static constexpr const char* kMaxResultsKey = "maxResults";
    static constexpr const char* kURLKey = "url";

    enum Category { OwnAccount = 1, OtherAccount = 2, KeywordSearch = 3 };

    // A search asks pages of at most this many entries, starting at most here.
    static constexpr int kSearchPageSize = 500;
    static constexpr int kLastSearchStartIndex = 1000;

    explicit PTPicasa(const QString& bundlePath);
    ~PTPicasa() override;

    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                           double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;

    bool supportsShouldPurgeOldDataBeforeImport() const override { return true; }
    bool shouldPurgeOldDataBeforeImport(GXChannelInfo::Ptr channelInfo) override;

    QString pictroveUUID() const override;

    // The channel's password: the store's item under "passwordRef", else the
    // clear "password" of older settings; none when neither gives one.
    std::optional<QString> passwordOfChannel(const pw::Dictionary& settings) const;

protected:
    std::unique_ptr<PTSettingController> makeSettingController() override;
    bool closesSettingControllerBeforeFilling() const override { return true; }
    QUrl channelURLForSettings(const pw::Dictionary& settings) const override;
    std::vector<PTSecretKey> secretKeys() const override;

private:
    // A retrieval instance of the host's instance `host`.
    PTPicasa(const PTPicasa& host, int);
    std::unique_ptr<PTPicasa> newRetrievalInstance() const;

    PicasaWebService& picasaWebServiceWithUsername(const QString& username, const QString& password);
    std::vector<GXAlbum::Ptr> privateRetrieveAlbums(const GXChannelInfo::Ptr& channelInfo, double timeOut);
    pw::Array privateRetrieveContentParameterList(const GXChannelInfo::Ptr& channelInfo, const GXAlbum::Ptr& ofAlbum,
                                                  double timeOut);
    pw::Array searchPhotos(const pw::Dictionary& settings, double timeOut);

    // Retrieval instances only.
    std::unique_ptr<PicasaWebService> picasaService;
    std::optional<PicasaFeed> fetchedAlbum;
    std::optional<PicasaFeed> fetchedUser;
};
