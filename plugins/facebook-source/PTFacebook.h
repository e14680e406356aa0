#pragma once
// PTFacebook: the source that feeds a channel from the photo albums of one
// account of the Facebook photo service (the signed-in user's own or a
// friend's). Every retrieval runs on a fresh instance whose worker (FBthread)
// has its own client connection and thread; an album or photo list waits at
// most 20 s and a picture 30 s, whatever time-out the host gives. The
// service's addresses, key and secret are the plug-in's own settings
// (PTServiceSettings); the channel's session key and secret live in the
// credential store, the settings hold their references.
//
// Threading: the host's one instance serves the skeleton operations and makes
// the retrieval instances from any thread; tests replace the service settings
// and the clock (PTServicePictroveBase). The wizards run on the main
// thread: each settings request makes a new one, and one still open stays
// usable and finishes as an edit of the channel it was opened for.

#include "PTServicePictroveBase.h"

#include <memory>

class FBSettingController;
class FBthread;

class PTFacebook : public PTServicePictroveBase {
public:
    // Keys of the channel settings.
    static constexpr const char* kUIDKey = "uid";
    static constexpr const char* kChoseAlbumModeKey = "choseAlbumMode";
    static constexpr const char* kAlbumAidKey = "albumAid";
    static constexpr const char* kIsRandomKey = "israndom";
    static constexpr const char* kChannelURLKey = "channelURL";
    static constexpr const char* kFriendNameKey = "friendName";
    static constexpr const char* kLoginUIDKey = "loginuid";
    static constexpr const char* kAccountTypeKey = "accountType";
    // Set in a copy of the settings for one photo list.
    static constexpr const char* kAlbumIDKey = "albumID";

    // The worker's fixed waits.
    static constexpr double kListTimeOut = 20.0;
    static constexpr double kPictureTimeOut = 30.0;

    explicit PTFacebook(const QString& bundlePath);
    ~PTFacebook() override;

    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr channelInfo, double timeOut) override;
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr channelInfo, GXAlbum::Ptr ofAlbum,
                                           double timeOut) override;
    GXContent::Ptr retrieveContent(const pw::Value& parameter, double timeOut) override;

    QString pictroveUUID() const override;

    // The session of a channel's settings from the credential store (or the
    // older clear values), as FBConnection restores it; empty without one.
    pw::Dictionary sessionOfSettings(const pw::Dictionary& settings) const;

    // The wizard opened last (tests look at it); nullptr before the first.
    FBSettingController* latestWizard() const { return m_latestWizard.lock().get(); }

protected:
    std::unique_ptr<PTSettingController> makeSettingController() override;
    bool makesSettingControllerOnEveryRequest() const override { return true; }
    QUrl channelURLForSettings(const pw::Dictionary& settings) const override;
    std::vector<PTSecretKey> secretKeys() const override;

private:
    PTFacebook(const PTFacebook& host, int);
    std::unique_ptr<PTFacebook> newRetrievalInstance() const;

    std::vector<GXAlbum::Ptr> newInstanceToRetrieveAlbums(const GXChannelInfo::Ptr& channelInfo);
    pw::Array newInstanceToRetrieveContentParameterList(const GXChannelInfo::Ptr& channelInfo, const GXAlbum::Ptr& album);
    GXContent::Ptr newInstanceToRetrieveContent(const pw::Value& parameter);
    // A list asked of a worker of its own, which waits at most kListTimeOut for it.
    pw::Array askWorker(const pw::Dictionary& settings, void (FBthread::*ask)(const pw::Dictionary&),
                        pw::Array (FBthread::*answer)() const) const;

    // Main thread: the wizards still open, kept until their window is closed.
    std::vector<std::shared_ptr<FBSettingController>> m_openWizards;
    std::weak_ptr<FBSettingController> m_latestWizard;
};
