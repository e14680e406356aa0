#pragma once
// picasa-source's settings wizard: a modeless window of pages (from the
// Designer file "MainSetting") that leads from the kind of channel to a
// settings dictionary. For the user's own account it signs in with user name
// and password and lists the account's public and private albums to choose
// from; for another account it reduces a user name or gallery address to a
// user name and lists that account's public albums; for a keyword channel it
// takes the search text and a largest number of photos. Editing an
// own-account channel signs in again in a login-check sheet (Designer file
// "LoginCheck"), which offers a retry with a corrected password. The password
// goes into the credential store; the settings carry only its reference.
//
// Owned by PTPicasa; main thread only. Album feeds are fetched on a worker
// thread with the wizard's own service object (a copy per fetch, so the
// worker shares nothing); the result comes back to the main thread, where a
// fetch the wizard no longer waits for (cancelled, or replaced by a newer
// one) is dropped. The window stays usable meanwhile.

#include "PTSettingController.h"
#include "PicasaClient.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace Ui {
class MainSetting;
class LoginCheck;
}

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QPushButton;
class QWidget;
class PTCheckListModel;
class PTCheckListTable;

class PicasaSettingController : public QObject, public PTSettingController {
    Q_OBJECT
public:
    using StoreSource = std::function<std::shared_ptr<pw::CredentialStore>()>;
    using SettingsSource = std::function<PTServiceSettings()>;

    // Each album feed fetch waits at most this long.
    static constexpr double kFetchTimeOut = 60.0;

    // The plug-in's service settings are read again at every opening.
    PicasaSettingController(pw::Bundle::Ptr bundle, SettingsSource serviceSettings, std::shared_ptr<pw::Clock> clock,
                            StoreSource credentialStore);
    ~PicasaSettingController() override;

    void setResultDelegate(ResultSelector selector) override;
    QWidget* mainWindow() override;
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override;
    void close() override;

    // Actions.
    void next();
    void previous();
    void finish();
    void gotoPicasa();
    void checkPublicAlbum(int row);
    void checkPrivateAlbum(int row);
    void setAlbumCheckMode();
    void checkAllPublicAlbums();
    void checkAllPrivateAlbums();
    void toggleMySettingMode();
    void toggleOtherSettingMode();
    void toggleKeyworkSettingMode();
    void resetMyChannelName();
    void resetOtherChannelName();
    void resetKeywordChannelName();
    void checkLogin();
    void endLoginCheckSheet();

    void setInfo(const pw::Dictionary* settings, const QString& channelName);
    void setDefaultValue();

    // The user name that an input of the other-account page names: a gallery
    // address of the service (its first path component) or a user name, with
    // "@" and the account domain appended when it holds no "@". Empty when it
    // names none.
    static QString userNameFromInput(const QString& input, const QUrl& serviceURL, const QString& accountDomain);

    // Table data source of the album tables.
    int numberOfRowsInTableView(const QObject* tableView) const;
    QVariant tableViewObjectValue(bool privateAlbums, const QString& columnIdentifier, int row) const;

    // What the tests look at.
    Ui::MainSetting& ui() const { return *m_ui; }
    Ui::LoginCheck& sheetUI() const { return *m_sheetUI; }
    QDialog* loginCheckWindow() const { return m_sheet; }
    QWidget* currentPage() const;
    const pw::Array& publicAlbums() const { return m_publicAlbums; }
    const pw::Array& privateAlbums() const { return m_privateAlbums; }
    const std::set<int>& selectedPublicAlbums() const { return m_selectedPublicAlbums; }
    const std::set<int>& selectedPrivateAlbums() const { return m_selectedPrivateAlbums; }
    QUrl channelURL() const { return m_channelURL; }
    // Fetches started whose result has not come back yet.
    int fetchesRunning() const { return m_fetchesRunning; }

private:
    void switchToView(QWidget* page);
    QString localized(const char* key) const;
    void alert(const char* titleKey, const char* messageKey) const;
    void alertText(const char* titleKey, const QString& message) const;
    void toggleAdvanced(QAbstractButton* advancedSwitch, QWidget* box);
    void fold(QAbstractButton* advancedSwitch, QWidget* box);
    PicasaWebService& picasaWebServiceWithUsername(const QString& username, const QString& password);
    void fetchAlbumFeed(const QString& username);
    void fetchArrived(uint64_t ticket, const PicasaFetch& result);
    void albumListFetchFinished(const PicasaFeed& feed);
    void albumListFetchFailed(const PicasaError& error);
    void endFetchOnInputPages();
    void setUserAlbumFeed(const PicasaFeed& feed);
    void checkAlbumByFeedURL(const QUrl& feed);
    void enableAlbumChoice(QWidget* page, bool enabled);
    void chooseStoredAlbums();
    void reloadTables();
    void setLoginCheckBanner(const char* key);
    void setReturnKey(QPushButton* button, bool on);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void checkAll(QCheckBox* box, std::set<int>& chosen, size_t count);
    int checkedTag(QButtonGroup* group) const;
    QString accountDomain() const;

    pw::Bundle::Ptr myBundle;
    std::unique_ptr<Ui::MainSetting> m_ui;
    std::unique_ptr<Ui::LoginCheck> m_sheetUI;
    QWidget* m_window = nullptr;
    QDialog* m_sheet = nullptr;
    QWidget* dummyView = nullptr;
    ResultSelector m_selector;
    StoreSource m_credentialStore;
    SettingsSource m_serviceSettingsSource;
    PTServiceSettings m_serviceSettings;
    std::shared_ptr<pw::Clock> m_clock;
    std::shared_ptr<PicasaSettingController*> m_self; // the workers' weak way back

    std::unique_ptr<PicasaWebService> picasaService;
    std::unique_ptr<PTCheckListModel> m_publicModel;
    std::unique_ptr<PTCheckListModel> m_privateModel;

    std::optional<PicasaFeed> userAlbumFeed;
    pw::Array m_publicAlbums;
    pw::Array m_privateAlbums;
    std::set<int> m_selectedPublicAlbums;
    std::set<int> m_selectedPrivateAlbums;
    std::optional<pw::Dictionary> userInfo;
    uint64_t googleTicket = 0; // the fetch waited for; 0: none
    uint64_t m_lastTicket = 0;
    int m_fetchesRunning = 0;
    QUrl m_channelURL;
};
