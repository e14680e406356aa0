#pragma once
// flickr-source's settings wizard: a modeless window of pages (from the
// Designer file "MainSetting") that leads from the kind of channel to a
// settings dictionary. It signs the user's own account in by the service's
// desktop authorisation (a frob the user approves in the web browser, then
// exchanged for a token), finds another account by its user name or a page
// address, lists an account's photo sets to choose from, and sets up
// interesting-photo and keyword channels. The account's token goes into the
// credential store; the settings carry only its reference.
//
// Owned by PTFlickr; main thread only. Each call to the service blocks the
// main thread (at most 60 s, FlickrCall), so the window does not respond
// meanwhile.

#include "FlickrClient.h"
#include "PTSettingController.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Ui {
class MainSetting;
}

class QAbstractButton;
class QButtonGroup;
class QWidget;
class PTCheckListModel;
class PTCheckListTable;

class FlickrSettingController : public QObject, public PTSettingController {
    Q_OBJECT
public:
    using StoreSource = std::function<std::shared_ptr<pw::CredentialStore>()>;
    using SettingsSource = std::function<PTServiceSettings()>;

    // The plug-in's service settings are read again at every opening.
    FlickrSettingController(pw::Bundle::Ptr bundle, SettingsSource serviceSettings, std::shared_ptr<pw::Clock> clock,
                            StoreSource credentialStore);
    ~FlickrSettingController() override;

    void setResultDelegate(ResultSelector selector) override;
    QWidget* mainWindow() override;
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override;
    void close() override;

    // Actions.
    void next();
    void previous();
    void apply();
    void loginFlickr();
    void gotoFlickr();
    void checkPhotoSet(int row);
    void changeSetCheckMode();
    void toggleMyAdvancedMode();
    void toggleOtherAdvancedMode();
    void toggleKeywordAdvancedMode();
    void resetMyChannelName();
    void resetOtherChannelName();
    void resetFunnyChannelName();
    void resetKeywordChannelName();

    void setInfo(const pw::Dictionary* settings, const QString& channelName);
    void setDefaultValue() {}

    // Table data source of both photo-set tables.
    int numberOfRowsInTableView(const QObject* tableView) const;
    QVariant tableViewObjectValue(const QString& columnIdentifier, int row) const;

    // What the tests look at.
    Ui::MainSetting& ui() const { return *m_ui; }
    QWidget* currentPage() const;
    const std::vector<FlickrPhotoSet>& photoSets() const { return m_photoSets; }
    const std::set<int>& selectedPhotoSets() const { return m_selectedPhotoSets; }
    QUrl channelURL() const { return m_channelURL; }
    QString userIDOfOwnAccount() const { return myAccountUserID; }
    QString userIDOfOtherAccount() const { return otherAccountUserID; }
    bool holdsToken() const { return !flickrAuthToken.isEmpty(); }

private:
    void showPage(QWidget* page);
    void setFlickrLoginView(QWidget* panel);
    void execFlickrMethod(FlickrCallRequest& request) { invoc->execFlickrMethod(request); }
    QString localized(const char* key) const;
    void alert(const char* titleKey, const char* messageKey) const;
    void toggleAdvanced(QAbstractButton* advancedSwitch, QWidget* box);
    void foldAll();
    void choosePhotoSets(const pw::Dictionary& settings);
    void setPhotoSets(std::vector<FlickrPhotoSet> sets, bool chooseAll);
    QUrl webPage(const QString& path) const;
    static QUrl webAddress(const QString& text);
    std::vector<FlickrPhotoSet> fetchPhotoSets(const QString& userID, bool signedCall);
    pw::Value fetchPerson(const QString& userID);
    PTCheckListTable* tableOfPage() const;
    QButtonGroup* setCheckModeOfPage() const;

    pw::Bundle::Ptr myBundle;
    std::unique_ptr<Ui::MainSetting> m_ui;
    QWidget* m_window = nullptr;
    ResultSelector m_selector;
    StoreSource m_credentialStore;
    SettingsSource m_serviceSettings;
    std::shared_ptr<pw::Clock> m_clock;

    std::unique_ptr<FlickrContext> context;
    std::unique_ptr<FlickrCall> invoc;
    std::unique_ptr<PTCheckListModel> m_model;

    // The values that the pages carry but never show.
    QString flickrAuthFrob;
    QString flickrAuthToken;
    QString myAccountUserID;
    QString otherAccountUserID;

    std::vector<FlickrPhotoSet> m_photoSets;
    std::set<int> m_selectedPhotoSets;
    std::optional<pw::Dictionary> editingInfo;
    QUrl m_channelURL;
};
