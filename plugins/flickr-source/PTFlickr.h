#pragma once
// PTFlickr: the source that feeds channels from the Flickr photo service:
// photo sets of the user's own account (signed in) or of another account,
// the service's interesting photos, or a keyword search. Every retrieval runs
// on a fresh instance with its own client context and call, so retrievals of
// several threads share no client state; each call to the service waits at
// most 60 s, whatever time-out the host gives (that bounds only the picture).
// The service's addresses, key and secret are the plug-in's own settings
// (PTServiceSettings), never constants of the code.
//
// Threading: the host's one instance serves the skeleton operations and makes
// the retrieval instances; it may be called from any thread. Tests replace
// the service settings and the clock (PTServicePictroveBase). The settings
// wizard runs on the main thread (PTPictroveBase).

#include "FlickrClient.h"
#include "PTServicePictroveBase.h"

#include <memory>

class PTFlickr : public PTServicePictroveBase {
public:
    // Keys of the channel settings.
    static constexpr const char* kCategoryKey = "category";
    static constexpr const char* kUserIDKey = "userID";
    static constexpr const char* kSetModeKey = "setMode";
    static constexpr const char* kPhotoSetIDsKey = "photoSetIDs";
    static constexpr const char* kPlayModeKey = "playMode";
    static constexpr const char* kHidePrivateKey = "hidePrivate";
    static constexpr const char* kChannelURLKey = "channelURL";
    static constexpr const char* kKeywordKey = "keyword";
    static constexpr const char* kSortKey = "sort";
    static constexpr const char* kMaxResultsKey = "maxResults";
    // The pseudo albums.
    static constexpr const char* kAllPhotos = "#ALL#";
    static constexpr const char* kUnsetPhotos = "#UNSET#";

    enum Category { OwnAccount = 0, OtherAccount = 1, InterestingPhotos = 2, KeywordSearch = 3 };

    explicit PTFlickr(const QString& bundlePath);
    ~PTFlickr() override;

    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                           double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;

    bool supportsShouldPurgeOldDataBeforeImport() const override { return true; }
    bool shouldPurgeOldDataBeforeImport(GXChannelInfo::Ptr channelInfo) override;

    QString pictroveUUID() const override;

protected:
    std::unique_ptr<PTSettingController> makeSettingController() override;
    QUrl channelURLForSettings(const pw::Dictionary& settings) const override;
    std::vector<PTSecretKey> secretKeys() const override;

private:
    // A retrieval instance of the host's instance `host`.
    PTFlickr(const PTFlickr& host, int);
    std::unique_ptr<PTFlickr> newRetrievalInstance() const;

    std::vector<GXAlbum::Ptr> privateRtrieveAlbums(const GXChannelInfo::Ptr& channelInfo);
    pw::Array privateRetrieveContentParameterList(const GXChannelInfo::Ptr& channelInfo, const GXAlbum::Ptr& ofAlbum);
    GXContent::Ptr privateRetrieveContent(const pw::Value& parameter, double timeOut);
    pw::Array searchPhotos(const pw::Dictionary& settings);
    bool isPublic(const pw::Value& record);
    GXAlbum::Ptr pseudoAlbum(const char* albumID) const;
    std::optional<QString> tokenOfChannel(const pw::Dictionary& settings) const;
    void execFlickrMethod(FlickrCallRequest& request) { invoc->execFlickrMethod(request); }

    std::unique_ptr<FlickrContext> context;
    std::unique_ptr<FlickrCall> invoc;
};
