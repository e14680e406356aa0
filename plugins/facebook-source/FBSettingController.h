#pragma once
// facebook-source's settings wizard: a window of pages (the Designer file
// "MainSetting") that signs the user in through the web browser, has the
// application granted offline access, lets the user choose whose albums to
// show (their own or one friend's) and which ones, and names the channel;
// after a channel is made it offers the next one for the same user. For an
// existing channel it restores the stored session, reloads the account's
// albums and shows one edit page. The session goes into the credential
// store; the settings carry only its references.
//
// The wizard uses a client connection of its own. Each call to the service
// blocks the main thread (at most kCallTimeOut), so the window does not
// respond meanwhile. The last user who made a channel is remembered for the
// rest of the process, in memory only: name, id and session together.
//
// Owned by PTFacebook (a new one for every settings request); main thread only.

#include "FacebookClient.h"
#include "PTSettingController.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/CredentialStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace Ui {
class MainSetting;
}

class QAbstractButton;
class QPropertyAnimation;
class QButtonGroup;
class QProgressBar;
class QWidget;
class FBBrowserStepWindow;
class PTCheckListModel;

class FBSettingController : public QObject, public PTSettingController {
    Q_OBJECT
public:
    using StoreSource = std::function<std::shared_ptr<pw::CredentialStore>()>;
    // The session stored for a channel's settings (PTFacebook::sessionOfSettings).
    using SessionSource = std::function<pw::Dictionary(const pw::Dictionary& settings)>;

    static constexpr double kCallTimeOut = 30.0;
    static constexpr int kAdvancedHeight = 350;

    FBSettingController(pw::Bundle::Ptr bundle, const PTServiceSettings& serviceSettings,
                        std::shared_ptr<pw::Clock> clock, StoreSource credentialStore, SessionSource sessionOfSettings);
    ~FBSettingController() override;

    void setResultDelegate(ResultSelector selector) override;
    QWidget* mainWindow() override;
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override;
    void close() override;

    // Actions.
    void buttonWelcomeNext();
    void buttonLastUserNext();
    void buttonLogin();
    void buttonLoginPrevious();
    void buttonLoginNext();
    void buttonLoginOfflineLogin();
    void buttonLoginOfflinePrevious();
    void buttonLoginOfflineNext();
    void setFriendsCheckMode();
    void checkFriend(int row);
    void buttonFriendNext();
    void buttonFriendPrevious();
    void setAlbumCheckMode();
    void checkAlbum(int row);
    void buttonAlbumDefault();
    void buttonAlbumAdvancedD();
    void buttonAlbumAdvancedU();
    void buttonAlbumNext();
    void buttonAlbumPrevious();
    void buttonContinueNext();
    void setAlbumCheckModeM();
    void checkAlbumM(int row);
    void buttonDefaultM();
    void buttonNextM();
    void buttonLoginNextM();
    void buttonLoginPreviousM();
    void buttonCancel();
    void gotofacebook();
    // The client's callbacks of its sign-in window.
    void loginSucceeded();
    void loginFailed();

    void setInfo(const pw::Dictionary* settings, const QString& channelName);

    // The last user remembered by this process (tests forget it, as a restart does).
    static QString lastUserName();
    static void forgetLastUser();

    // What the tests look at.
    Ui::MainSetting& ui() const { return *m_ui; }
    QWidget* currentPage() const;
    FBBrowserStepWindow* signInWindow() const { return m_signInWindow.get(); }
    FBBrowserStepWindow* permissionWindow() const { return m_permissionWindow.get(); }
    const pw::Array& friends() const { return friendsNameArray; }
    const pw::Array& albums() const { return albumslistArray; }
    const std::set<int>& checkedAlbums() const { return selectedAlbums; }
    int chosenFriend() const { return selectedfriend; }
    const FBConnection& connection() const { return *fbConnection; }

private:
    void showPage(QWidget* page);
    void showOfflineAccessPage();
    QString localized(const char* key) const;
    void alert(const char* titleKey, const char* messageKey) const;
    void setDefaultValue();
    void setModifyValue(const pw::Dictionary& settings, const QString& channelName);
    void openSignInWindow();
    void loadFriendList();
    void reloadEditedChannel();
    void foldAdvanced();
    void stopProgressBars();
    void start(QProgressBar* bar);
    void stop(QProgressBar* bar);
    QAbstractButton* nextButtonOfPage() const;
    QString defaultChannelName(const QString& accountName) const;
    bool checkFinish(const QString& channelName, int albumMode);
    // The settings both finishes write; false (alerted) when the session
    // cannot be stored.
    std::optional<pw::Dictionary> resultSettings(int accountType, int albumMode, int random, const pw::Dictionary* edited);
    void rememberLastUser(const QString& name);
    FBReply call(const QString& method, const PTServiceCall::Arguments& arguments);
    QString nameOfUser(const QString& uid);

    pw::Bundle::Ptr FBundle;
    std::unique_ptr<Ui::MainSetting> m_ui;
    QWidget* m_window = nullptr;
    QPointer<QPropertyAnimation> m_pageAnimation; // the page change under way
    ResultSelector _selector;
    StoreSource m_credentialStore;
    SessionSource m_sessionOfSettings;
    std::unique_ptr<FBConnection> fbConnection;
    std::unique_ptr<FBBrowserStepWindow> m_signInWindow;
    std::unique_ptr<FBBrowserStepWindow> m_permissionWindow;
    std::unique_ptr<PTCheckListModel> m_friendModel;
    std::unique_ptr<PTCheckListModel> m_albumModel;

    QStringList myNameArray;     // name, id
    pw::Array friendsNameArray;  // records "name", "uid", sorted
    QStringList chooseNameArray; // name, id
    pw::Array albumslistArray;   // album records
    QStringList albumslistSelected;
    std::set<int> selectedAlbums;
    int selectedfriend = 0;
    int friendscount = 0;
    bool checkwelcome = true;
    bool checkModifyReloginFail = false;
    QString loginuid;
    int chosenAccountType = 0; // of the account chosen on setFriend
    int editedAccountType = 0;
    std::optional<pw::Dictionary> editedSettings;
};
