#pragma once
// The part every source plug-in's principal class shares: its bundle and
// string table, the settings hand-off between the host and the plug-in's
// settings controller, and reading a channel's settings (with clear secrets of
// older settings moved into the credential store on the way).
//
// Threading: one instance serves the whole process. showSettings() and
// receiveResult() run on the main thread only and alone touch the controller,
// the delegate, the selector and cachedChannelUUID. Name, description,
// channelSettings() and the securing of settings may be called from any thread.

#include "PTSecretSettings.h"
#include "PTSettingController.h"

#include "pictrove/GXPictrove.h"
#include "platform/Bundle.h"
#include "platform/CredentialStore.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PTPictroveBase : public GXPictrove {
public:
    explicit PTPictroveBase(const QString& bundlePath);
    // For the short-lived instances a plug-in makes for single retrievals:
    // they share the bundle of the host's instance.
    explicit PTPictroveBase(pw::Bundle::Ptr bundle);
    ~PTPictroveBase() override;

    QString pictroveName() const override;        // "ModuleName" of the plug-in's string table
    QString pictroveDescription() const override; // "ModuleDescription"

    void showSettings(GXChannelInfo::Ptr channelInfo, GXSettingsDelegate* modelessDelegate,
                      GXSettingsDelegate::DidEndSelector didEndSelector) override;
    // The controller's result: a new channel info for the delegate.
    void receiveResult(const pw::Dictionary& settings, const QString& channelName);

    // The channel's settings, or nothing when its userInfo does not decode to a
    // settings dictionary. Clear secrets of older settings are moved into the
    // credential store, and the channel info keeps the rewritten settings, so
    // that the channel is next saved and exported with references only.
    std::optional<pw::Dictionary> channelSettings(const GXChannelInfo::Ptr& channelInfo) const;

    // For the host: the same move without reading the settings for use, and
    // the removal of what could not be moved from a copy that is exported.
    // Answered by plug-ins that keep secrets.
    bool supportsSecureChannelSettings() const override { return !secretKeys().empty(); }
    bool secureChannelSettings(GXChannelInfo::Ptr channelInfo) override;
    bool removeClearSecrets(GXChannelInfo::Ptr channelInfo) override;

    QString localizedString(const QString& key) const;
    const pw::Bundle* bundle() const { return _bundle.get(); }
    pw::Bundle::Ptr sharedBundle() const { return _bundle; }
    // The store the plug-in's secrets live in (the process's default unless set).
    std::shared_ptr<pw::CredentialStore> credentialStore() const;
    void setCredentialStore(std::shared_ptr<pw::CredentialStore> store);

    // For tests and the host's panel: the channel whose settings are open.
    QString pendingChannelUUID() const { return cachedChannelUUID; }

protected:
    virtual std::unique_ptr<PTSettingController> makeSettingController() = 0;
    // facebook-source makes a new controller for every request; each one
    // finishes as an edit of the channel it was opened for.
    virtual bool makesSettingControllerOnEveryRequest() const { return false; }
    // rss-source and picasa-source take an earlier window away before filling.
    virtual bool closesSettingControllerBeforeFilling() const { return false; }
    // The channel info's address by the plug-in's rule; none by default.
    virtual QUrl channelURLForSettings(const pw::Dictionary& settings) const;
    // The user secrets this plug-in keeps in the credential store.
    virtual std::vector<PTSecretKey> secretKeys() const { return {}; }

    PTSettingController* settingControllerObject() const { return settingController.get(); }

private:
    void handOverResult(const pw::Dictionary& settings, const QString& channelName, const QString& channelUUID);
    std::optional<pw::Dictionary> readSettings(const GXChannelInfo::Ptr& channelInfo, bool* moved) const;

    pw::Bundle::Ptr _bundle;
    std::unique_ptr<PTSettingController> settingController;
    GXSettingsDelegate* _delegate = nullptr;
    GXSettingsDelegate::DidEndSelector _selector = nullptr;
    QString cachedChannelUUID;
    std::shared_ptr<pw::CredentialStore> m_credentialStore; // guarded by m_storeMutex
    mutable std::mutex m_storeMutex;
};
