/*
 * Runs a wizard that signs a user in to Facebook, lets them pick an account and its albums, and
 * hands the resulting settings to the selector. A new channel passes from the welcome or last-user
 * page through sign-in to the friend, album and continue pages; an edited one is loaded by
 * setModifyValue and finished by buttonNextM. Service calls go through fbConnection, which needs a
 * usable session before the lists can load. Choices are kept as row numbers into friendsNameArray
 * and albumslistArray, so a new list needs a new choice. checkModifyReloginFail steers the pages
 * both paths share.
 */
#include "FBSettingController.h"

#include "PTTexts.h"
#include "ui_MainSetting.h"

#include "FBBrowserStepWindow.h"
#include "PTCheckListModel.h"
#include "PTCheckListTable.h"
#include "PTDesktopOpener.h"
#include "PTFacebook.h"
#include "PTFoldOut.h"
#include "PTLocalizedWidgets.h"
#include "PTPictroveUUIDs.h"
#include "PTSecretSettings.h"
#include "PTServiceCall.h"
#include "PTSettingsArchive.h"
#include "PTSettingValues.h"
#include "PTWizardPages.h"

#include "gxaddon/GXLog.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QPropertyAnimation>

#include <algorithm>
#include <map>
#include <mutex>

namespace {

const QString kService = QString::fromLatin1(pt::kFacebookPictroveUUID);

// The last user who made a channel, for the rest of the process: never
// written anywhere. Name, id and session belong together.
struct LastUser {
    QString name;
    QString uid;
    QString sessionKey;
    QString sessionSecret;
};
std::mutex g_lastUserMutex;
std::optional<LastUser> g_lastUser; // guarded by g_lastUserMutex

// Returns a copy, so the caller can go on using it after the lock is released, even if another
// thread replaces the original.
std::optional<LastUser> lastUser()
{
    std::lock_guard lock(g_lastUserMutex);
    return g_lastUser;
}

void setLastUser(std::optional<LastUser> user)
{
    std::lock_guard lock(g_lastUserMutex);
    g_lastUser = std::move(user);
}

// A field without a string value becomes empty text, so callers can compare or show it without a
// test of their own.
QString field(const pw::Value& record, const char* key)
{
    return record.stringForKey(QString::fromLatin1(key)).value_or(QString()).trimmed();
}

} // namespace

FBSettingController::FBSettingController(pw::Bundle::Ptr bundle, const PTServiceSettings& serviceSettings,
                                         std::shared_ptr<pw::Clock> clock, StoreSource credentialStore,
                                         SessionSource sessionOfSettings)
    : FBundle(std::move(bundle)), m_ui(std::make_unique<Ui::MainSetting>()),
      m_credentialStore(std::move(credentialStore)), m_sessionOfSettings(std::move(sessionOfSettings)),
      fbConnection(std::make_unique<FBConnection>(serviceSettings, std::move(clock)))
{
    m_window = new QWidget(nullptr, Qt::Window);
    Ui::MainSetting& ui = *m_ui;
    // Must come before the rest of the constructor: localizing, the lists and the connections all
    // use widgets that setupUi creates.
    ui.setupUi(m_window);
    PTLocalizedWidgets::localize(m_window, FBundle.get());
    m_window->setMinimumWidth(440);

    m_signInWindow = std::make_unique<FBBrowserStepWindow>(FBundle.get(), QStringLiteral("SignInInBrowser"));
    // Done is the moment the connection is asked whether the sign-in went through. Either way only
    // the Next button of the current page changes, and the user moves on by clicking it.
    m_signInWindow->setDoneAction([this] {
        if (fbConnection->completeSignIn(kCallTimeOut))
            loginSucceeded();
        else
            loginFailed();
    });
    // No Done action is set here: buttonLoginOfflineNext asks for the outcome, so Done merely
    // hides this window.
    m_permissionWindow = std::make_unique<FBBrowserStepWindow>(FBundle.get(), QStringLiteral("GrantInBrowser"));

    for (QButtonGroup* group : {ui.lastUserRadioButton, ui.setCheckMode, ui.setCheckModeAlbum, ui.setRandom,
                                ui.MsetCheckMode, ui.MsetRandom})
        PTWizardPages::idsFromTags(group);

    // The models get callbacks into this object's arrays and choices, so code that changes either
    // has to call reload() afterwards for the tables to follow.
    m_friendModel = std::make_unique<PTCheckListModel>(
        [this] { return int(friendsNameArray.size()); },
        [this](int row) { return field(friendsNameArray[size_t(row)], "name"); },
        [this](int row) { return row == selectedfriend; }, QString());
    m_albumModel = std::make_unique<PTCheckListModel>(
        [this] { return int(albumslistArray.size()); },
        [this](int row) { return field(albumslistArray[size_t(row)], "name"); },
        [this](int row) { return selectedAlbums.count(row) > 0; }, QString());
    auto setUpList = [](PTCheckListTable* table, PTCheckListModel* model) {
        table->setModel(model);
        table->setTitleColumn(PTCheckListModel::kTitleColumn);
        table->horizontalHeader()->hide();
        table->verticalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(PTCheckListModel::kCheckColumn, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
    };
    setUpList(ui.setChooseFriend, m_friendModel.get());
    setUpList(ui.setChooseAlbum, m_albumModel.get());
    // The edit page shares the album model with the new-channel page, and with it albumslistArray
    // and selectedAlbums. checkAlbum and checkAlbumM therefore each ignore clicks unless their own
    // page is showing.
    setUpList(ui.MsetChooseAlbum, m_albumModel.get());
    connect(ui.setChooseFriend, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { checkFriend(index.row()); });
    connect(ui.setChooseAlbum, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { checkAlbum(index.row()); });
    connect(ui.MsetChooseAlbum, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { checkAlbumM(index.row()); });

    auto on = [this](QAbstractButton* button, void (FBSettingController::*action)()) {
        connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    };
    on(ui.welcomeNext, &FBSettingController::buttonWelcomeNext);
    on(ui.lastUserNext, &FBSettingController::buttonLastUserNext);
    // One handler serves all three sign-in buttons and tells them apart by the page that is
    // showing.
    for (QAbstractButton* button : {ui.loginButton, ui.reloginButton, ui.modifyreloadLogin})
        on(button, &FBSettingController::buttonLogin);
    on(ui.loginPrevious, &FBSettingController::buttonLoginPrevious);
    on(ui.buttonLoginNext, &FBSettingController::buttonLoginNext);
    on(ui.buttonReloginNext, &FBSettingController::buttonLoginNext);
    connect(ui.login2Previous, &QAbstractButton::clicked, this, [this] { showPage(m_ui->login); });
    connect(ui.reloginPrevious, &QAbstractButton::clicked, this, [this] { showPage(m_ui->login); });
    connect(ui.relogin2Previous, &QAbstractButton::clicked, this, [this] { showPage(m_ui->relogin); });
    on(ui.offlineLoginButton, &FBSettingController::buttonLoginOfflineLogin);
    on(ui.loginOfflinePrevious, &FBSettingController::buttonLoginOfflinePrevious);
    on(ui.buttonOfflineNext, &FBSettingController::buttonLoginOfflineNext);
    connect(ui.setCheckMode, &QButtonGroup::idClicked, this, [this] { setFriendsCheckMode(); });
    on(ui.setFriendNext, &FBSettingController::buttonFriendNext);
    on(ui.setFriendPrevious, &FBSettingController::buttonFriendPrevious);
    connect(ui.setCheckModeAlbum, &QButtonGroup::idClicked, this, [this] { setAlbumCheckMode(); });
    on(ui.setAlbumDefault, &FBSettingController::buttonAlbumDefault);
    on(ui.buttonAlbumAdvancedD, &FBSettingController::buttonAlbumAdvancedD);
    on(ui.buttonAlbumAdvancedU, &FBSettingController::buttonAlbumAdvancedU);
    on(ui.setAlbumNext, &FBSettingController::buttonAlbumNext);
    on(ui.setAlbumPrevious, &FBSettingController::buttonAlbumPrevious);
    on(ui.setContinueNext, &FBSettingController::buttonContinueNext);
    connect(ui.MsetCheckMode, &QButtonGroup::idClicked, this, [this] { setAlbumCheckModeM(); });
    on(ui.MchannelDefault, &FBSettingController::buttonDefaultM);
    on(ui.modifyFinish, &FBSettingController::buttonNextM);
    on(ui.buttonLoginNextM, &FBSettingController::buttonLoginNextM);
    on(ui.modifyreload2Previous, &FBSettingController::buttonLoginPreviousM);
    on(ui.gotofacebook, &FBSettingController::gotofacebook);
    for (QAbstractButton* button :
         {ui.modifyloadingCancel, ui.welcomeCancel, ui.lastUserCancel, ui.loginCancel, ui.login2Cancel,
          ui.loginOfflineCancel, ui.loginOffline2Cancel, ui.reloginCancel, ui.relogin2Cancel, ui.setFriendCancel,
          ui.setAlbumCancel, ui.setContinueCancel, ui.modifyCancel, ui.modifyreloadCancel, ui.modifyreload2Cancel})
        on(button, &FBSettingController::buttonCancel);

    // The wizard starts with the advanced part folded, the state foldAdvanced returns to.
    ui.albumBox->hide();
    ui.randomBox->hide();
    ui.buttonAlbumAdvancedU->hide();
    stopProgressBars();
    showPage(ui.modifyloading); // as the interface file is loaded
}

FBSettingController::~FBSettingController()
{
    // The body runs before the members are destroyed, so the tables go while the models they point
    // at still exist.
    delete m_window;
}

QString FBSettingController::localized(const char* key) const
{
    return PTTexts::localized(FBundle.get(), key);
}

void FBSettingController::alert(const char* titleKey, const char* messageKey) const
{
    PTTexts::alert(FBundle.get(), QString::fromLatin1(titleKey), QString::fromLatin1(messageKey));
}

void FBSettingController::setResultDelegate(ResultSelector selector)
{
    _selector = std::move(selector);
}

QWidget* FBSettingController::mainWindow()
{
    return m_window;
}

QWidget* FBSettingController::currentPage() const
{
    return m_ui->pages->currentWidget();
}

void FBSettingController::showPage(QWidget* page)
{
    // A running animation would keep pulling the window towards the earlier page's size, so it is
    // stopped before the geometry is read.
    if (m_pageAnimation)
        m_pageAnimation->stop();
    const QRect before = m_window->geometry();
    PTWizardPages::showPage(m_ui->pages, page, m_window);
    if (!PTFoldOut::isAnimated() || !m_window->isVisible())
        return;
    // The window moves from its old size to the new page's, its top edge kept.
    const QRect target(before.topLeft(), m_window->size());
    // The window already has the new page's size, so the old geometry is put back as the starting
    // point. With only an end value set, QPropertyAnimation starts from the property's current
    // value.
    m_window->setGeometry(before);
    m_pageAnimation = new QPropertyAnimation(m_window, "geometry", m_window);
    m_pageAnimation->setDuration(200);
    m_pageAnimation->setEndValue(target);
    m_pageAnimation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The browser windows go too, so that no Done button stays on screen after the wizard has closed.
void FBSettingController::close()
{
    m_signInWindow->hide();
    m_permissionWindow->hide();
    m_window->hide();
}

void FBSettingController::buttonCancel()
{
    close();
}

QString FBSettingController::lastUserName()
{
    const std::optional<LastUser> user = lastUser();
    return user ? user->name : QString();
}

void FBSettingController::forgetLastUser()
{
    setLastUser(std::nullopt);
}

// A range from 0 to 0 makes Qt show a busy bar without a percentage. stop() gives it a real range
// again, which ends the movement.
void FBSettingController::start(QProgressBar* bar)
{
    bar->setRange(0, 0);
    bar->show();
}

void FBSettingController::stop(QProgressBar* bar)
{
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->hide();
}

// The loads can be reached from several pages with different bars running, so all of them are
// stopped instead of tracking which was started.
void FBSettingController::stopProgressBars()
{
    for (QProgressBar* bar : {m_ui->progressbarModify, m_ui->progressbarLastUser, m_ui->progressbarLogin,
                              m_ui->progressbarOffline, m_ui->progressbarRelogin, m_ui->progressbarSetfriend,
                              m_ui->progressbarModifyL})
        stop(bar);
}

// An error is only logged here. The reply goes back as it is, and the caller decides what a
// failure means for its page.
FBReply FBSettingController::call(const QString& method, const PTServiceCall::Arguments& arguments)
{
    FBReply reply = fbConnection->callMethod(method, arguments, kCallTimeOut);
    if (!reply.ok())
        GXLOG("demo: error! code=%d, errinfo=%@, state=%@", reply.errorCode, reply.errorMessage, method);
    return reply;
}

QString FBSettingController::defaultChannelName(const QString& accountName) const
{
    // The name stands as the service gave it: it is never a format.
    return accountName + QLatin1Char(' ') + localized("DefaultChannelName");
}

void FBSettingController::showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName)
{
    setInfo(userInfo, channelName);
    PTWizardPages::bringToFront(m_window);
}

// Settings mean an edit, null a new channel. A new channel starts at the last-user page, with the
// remembered session put back, or at the welcome page if no user is remembered. checkwelcome
// records which, so that the Previous buttons lead back to the page the wizard began with.
void FBSettingController::setInfo(const pw::Dictionary* settings, const QString& channelName)
{
    if (settings) {
        setModifyValue(*settings, channelName);
        return;
    }
    editedSettings.reset();
    if (const std::optional<LastUser> user = lastUser()) {
        checkwelcome = false;
        m_ui->lastUserAccount->setText(user->name);
        PTWizardPages::selectTag(m_ui->lastUserRadioButton, 0);
        stop(m_ui->progressbarLastUser);
        showPage(m_ui->lastUser);
        fbConnection->restoreSession({{FBConnection::kSessionKey, user->sessionKey},
                                      {FBConnection::kSessionSecret, user->sessionSecret},
                                      {FBConnection::kSessionUID, user->uid}});
    } else {
        checkwelcome = true;
        showPage(m_ui->welcome);
    }
    setDefaultValue();
}

// Touches no stored value: it styles the links and reloads both lists from the arrays as they
// stand.
void FBSettingController::setDefaultValue()
{
    PTWizardPages::styleAsLink(m_ui->gotofacebook, true, 12);
    PTWizardPages::styleAsLink(m_ui->buttonAlbumAdvancedD, false, 12);
    PTWizardPages::styleAsLink(m_ui->buttonAlbumAdvancedU, false, 12);
    m_friendModel->reload();
    m_albumModel->reload();
}

void FBSettingController::buttonWelcomeNext()
{
    showPage(m_ui->login);
}

// Tag 0 goes on as the remembered user; another choice leads to the welcome page. The restored
// session is enough if it is signed in or persistent, and only when it is neither does the user
// have to sign in again.
void FBSettingController::buttonLastUserNext()
{
    if (PTWizardPages::checkedTag(m_ui->lastUserRadioButton) != 0) {
        showPage(m_ui->welcome);
        return;
    }
    if (!fbConnection->isSignedIn() && !fbConnection->hasPersistentSession()) {
        alert("AuthFailed", "PlzReAuth");
        showPage(m_ui->login);
        return;
    }
    start(m_ui->progressbarLastUser);
    loadFriendList();
}

// Each branch resets its own path's Next button and moves to that path's second page. The browser
// step opens only after that, because loginSucceeded and loginFailed act on the button of the page
// showing at that moment.
void FBSettingController::buttonLogin()
{
    QWidget* page = currentPage();
    if (page == m_ui->login) {
        // Signing in from the login page belongs to a new channel, so the mark of an edit is
        // cleared. The relogin page serves both paths and leaves it alone.
        checkModifyReloginFail = false;
        stop(m_ui->progressbarLogin);
        m_ui->buttonLoginNext->setEnabled(false);
        showPage(m_ui->login2);
    } else if (page == m_ui->modifyreload) {
        m_ui->buttonLoginNextM->setEnabled(false);
        showPage(m_ui->modifyreload2);
    } else if (page == m_ui->relogin) {
        stop(m_ui->progressbarRelogin);
        m_ui->buttonReloginNext->setEnabled(false);
        showPage(m_ui->relogin2);
    }
    openSignInWindow();
}

void FBSettingController::openSignInWindow()
{
    fbConnection->resetConnection();
    const QUrl page = fbConnection->beginSignIn(kCallTimeOut);
    // An empty URL means there is no page to sign in on, so neither the browser nor the step
    // window opens and Next stays disabled.
    if (page.isEmpty()) {
        loginFailed();
        return;
    }
    PTDesktopOpener::openURL(page);
    m_signInWindow->show();
    m_signInWindow->raise();
}

// Only the pages that wait for the browser have a button here. On another page the result is null
// and no button changes, for example when the user has gone back before pressing Done.
QAbstractButton* FBSettingController::nextButtonOfPage() const
{
    QWidget* page = currentPage();
    if (page == m_ui->login2)
        return m_ui->buttonLoginNext;
    if (page == m_ui->relogin2)
        return m_ui->buttonReloginNext;
    if (page == m_ui->modifyreload2)
        return m_ui->buttonLoginNextM;
    return nullptr;
}

void FBSettingController::loginSucceeded()
{
    if (QAbstractButton* next = nextButtonOfPage())
        next->setEnabled(true);
}

void FBSettingController::loginFailed()
{
    GXLOG("LoginFail");
    if (QAbstractButton* next = nextButtonOfPage())
        next->setEnabled(false);
}

// checkwelcome was set in setInfo and names the page this wizard began with.
void FBSettingController::buttonLoginPrevious()
{
    showPage(checkwelcome ? m_ui->welcome : m_ui->lastUser);
}

// Serves the first sign-in and also the second one after offline access was granted. The first
// user's id is kept in loginuid: with "12" kept, a session of "34" gets the alert and the login
// page. In an edit loginuid already holds the id from the stored settings.
void FBSettingController::buttonLoginNext()
{
    if (loginuid.isEmpty())
        loginuid = fbConnection->uid();
    if (fbConnection->isSignedIn() && fbConnection->uid() == loginuid) {
        if (fbConnection->hasPersistentSession()) {
            // Both bars are started because this handler serves the login and the relogin pages.
            // The load that follows stops them all when it gets through.
            start(m_ui->progressbarLogin);
            start(m_ui->progressbarRelogin);
            if (checkModifyReloginFail)
                reloadEditedChannel();
            else
                loadFriendList();
        } else {
            showOfflineAccessPage();
        }
        return;
    }
    // Only the first user who signed in within this wizard may go on.
    alert("AuthFailed", "PlzReAuth");
    showPage(m_ui->login);
}

// The session is not persistent: the user is asked to grant offline access.
void FBSettingController::showOfflineAccessPage()
{
    m_ui->buttonOfflineNext->setEnabled(false);
    stop(m_ui->progressbarOffline);
    showPage(m_ui->loginOffline);
}

void FBSettingController::buttonLoginOfflineLogin()
{
    showPage(m_ui->loginOffline2);
    PTDesktopOpener::openURL(fbConnection->permissionPageURL(QStringLiteral("offline_access")));
    m_permissionWindow->show();
    m_permissionWindow->raise();
    // Next is enabled without knowing whether the user granted anything; buttonLoginOfflineNext
    // asks the service.
    m_ui->buttonOfflineNext->setEnabled(true);
}

void FBSettingController::buttonLoginOfflinePrevious()
{
    showPage(m_ui->login);
}

// A granted permission, "1", leads to a second sign-in and not straight on: buttonLoginNext then
// tests the new session with hasPersistentSession(). A refusal, "0", closes the window in an edit
// and goes back to the login page for a new channel. Another answer leaves the page as it is.
void FBSettingController::buttonLoginOfflineNext()
{
    if (!fbConnection->isSignedIn()) {
        alert("AuthFailed", "PlzReAuth");
        return;
    }
    start(m_ui->progressbarOffline);
    const FBReply reply = call(QStringLiteral("facebook.users.hasAppPermission"),
                               {{QStringLiteral("session_key"), fbConnection->sessionKey()},
                                {QStringLiteral("ext_perm"), QStringLiteral("offline_access")}});
    if (!reply.ok())
        return; // no answer: the page stays as it is
    stop(m_ui->progressbarOffline);
    const QString answer = reply.text();
    if (answer == QLatin1String("0")) {
        alert("OfflineFailed", "PlzReAuth");
        if (checkModifyReloginFail)
            close();
        else
            showPage(m_ui->login);
    } else if (answer == QLatin1String("1")) {
        showPage(m_ui->relogin);
    }
}

QString FBSettingController::nameOfUser(const QString& uid)
{
    const FBReply reply = call(QStringLiteral("facebook.users.getInfo"),
                               {{QStringLiteral("uids"), uid}, {QStringLiteral("fields"), QStringLiteral("name")}});
    for (const pw::Value& record : reply.records())
        if (field(record, "uid") == uid)
            return field(record, "name");
    return {};
}

// Makes up to three calls: the user's own name, the friends' ids, and the names for those ids.
// friendsNameArray is replaced only after the last one has succeeded, so a failure on the way
// leaves the earlier list in place.
void FBSettingController::loadFriendList()
{
    const QString uid = fbConnection->uid();
    const FBReply me = call(QStringLiteral("facebook.users.getInfo"),
                            {{QStringLiteral("uids"), uid}, {QStringLiteral("fields"), QStringLiteral("name")}});
    const pw::Array myRecords = me.records();
    if (myRecords.empty())
        return; // no answer: the page stays with its progress bar running
    // Index 0 is the name and index 1 the id. chooseNameArray uses the same order, and
    // buttonFriendNext copies one to the other.
    myNameArray = QStringList{field(myRecords.front(), "name"), field(myRecords.front(), "uid")};
    m_ui->setFriendAccount->setText(myNameArray[0]);

    const FBReply friendIDs = call(QStringLiteral("facebook.friends.get"), {});
    if (!friendIDs.ok())
        return;
    QStringList ids;
    // The text of each child element is one id. Blank ones are skipped, so the joined list never
    // holds a gap such as "12,,34".
    if (const pw::XmlElement* root = friendIDs.root())
        for (const pw::XmlElement* element : root->childElements())
            if (const QString id = element->stringValue().trimmed(); !id.isEmpty())
                ids << id;
    friendscount = int(ids.size());

    pw::Array friends;
    // Having no friends is a valid result: the names are not asked for, and the page still opens
    // with the friend choice disabled.
    if (!ids.isEmpty()) {
        const FBReply names = call(QStringLiteral("facebook.users.getInfo"),
                                   {{QStringLiteral("uids"), ids.join(QLatin1Char(','))},
                                    {QStringLiteral("fields"), QStringLiteral("name")}});
        if (!names.ok())
            return;
        friends = names.records();
    }
    // Lower-casing both names makes the order ignore case, and the stable sort leaves friends with
    // equal names in the order the service sent them.
    std::stable_sort(friends.begin(), friends.end(), [](const pw::Value& a, const pw::Value& b) {
        return QString::localeAwareCompare(field(a, "name").toLower(), field(b, "name").toLower()) < 0;
    });
    friendsNameArray = std::move(friends);

    PTWizardPages::selectTag(m_ui->setCheckMode, 0);
    m_ui->setFriendFriend->setEnabled(!friendsNameArray.empty());
    m_ui->setChooseFriend->setEnabled(false);
    // Old row numbers mean nothing in the new list, so the choice goes back to the first row.
    selectedfriend = 0;
    m_friendModel->reload();
    stopProgressBars();
    showPage(m_ui->setFriend);
}

void FBSettingController::setFriendsCheckMode()
{
    m_ui->setChooseFriend->setEnabled(PTWizardPages::checkedTag(m_ui->setCheckMode) != 0);
}

// The clicked row replaces the earlier choice, where checkAlbum toggles its row. Rows outside the
// list are ignored.
void FBSettingController::checkFriend(int row)
{
    if (currentPage() != m_ui->setFriend || row < 0 || row >= int(friendsNameArray.size()))
        return;
    selectedfriend = row;
    m_friendModel->reload();
}

// Goes back to the last-user page only if the wizard began there and the remembered user is still
// the choice on it; otherwise the user came through the login page. The friend list is emptied and
// is loaded again on the way forward.
void FBSettingController::buttonFriendPrevious()
{
    friendsNameArray.clear();
    m_friendModel->reload();
    if (!checkwelcome && PTWizardPages::checkedTag(m_ui->lastUserRadioButton) == 0)
        showPage(m_ui->lastUser);
    else
        showPage(m_ui->login);
}

// Settles whose albums are meant, asks for them and prepares the album page. The page changes only
// once the albums have arrived; if the call fails, the user stays here and albumslistArray keeps
// its old content.
void FBSettingController::buttonFriendNext()
{
    start(m_ui->progressbarSetfriend);
    // Friend mode counts only while there are friends; with an empty list the user's own account
    // is taken. This also keeps the clamp below valid, since its upper bound would be -1 for an
    // empty list. With three friends, rows 0 to 2 stand and a 5 would become 2.
    const bool ofFriend = PTWizardPages::checkedTag(m_ui->setCheckMode) != 0 && !friendsNameArray.empty();
    if (ofFriend) {
        const pw::Value& chosen = friendsNameArray[size_t(std::clamp(selectedfriend, 0, int(friendsNameArray.size()) - 1))];
        chooseNameArray = QStringList{field(chosen, "name"), field(chosen, "uid")};
    } else {
        chooseNameArray = myNameArray;
    }
    // Both a name and an id are needed from here on, and myNameArray holds neither until
    // loadFriendList has filled it.
    if (chooseNameArray.size() < 2)
        return;
    chosenAccountType = ofFriend ? 1 : 0;
    m_ui->setAlbumAccount->setText(chooseNameArray[0]);
    m_ui->setAlbumTypeMy->setVisible(!ofFriend);
    m_ui->setAlbumTypeFriend->setVisible(ofFriend);
    m_ui->setAlbumChannelName->setText(defaultChannelName(chooseNameArray[0]));

    const FBReply reply = call(QStringLiteral("facebook.photos.getAlbums"), {{QStringLiteral("uid"), chooseNameArray[1]}});
    if (!reply.ok())
        return;
    albumslistArray = reply.records();

    PTWizardPages::selectTag(m_ui->setCheckModeAlbum, 0);
    m_ui->setChooseAlbum->setEnabled(false);
    stop(m_ui->progressbarSetfriend);
    foldAdvanced();
    PTWizardPages::selectTag(m_ui->setRandom, 0);
    selectedAlbums.clear();
    // All albums start out checked, so a user who switches to chosen albums only has to take away
    // the unwanted ones.
    for (int row = 0; row < int(albumslistArray.size()); ++row)
        selectedAlbums.insert(row);
    m_albumModel->reload();
    showPage(m_ui->setAlbum);
    // The suggested name is selected as a whole, so typing replaces it.
    m_ui->setAlbumChannelName->setFocus();
    m_ui->setAlbumChannelName->selectAll();
}

// Callers need not know whether the box is open. Only an open one gives its height back; without
// the test, folding twice would shrink the window twice. The lines after it bring boxes and
// buttons to the folded state in both cases.
void FBSettingController::foldAdvanced()
{
    if (!m_ui->albumBox->isHidden()) {
        m_ui->randomBox->hide();
        PTFoldOut::fold(m_window, m_ui->albumBox, kAdvancedHeight);
    }
    m_ui->albumBox->hide();
    m_ui->randomBox->hide();
    m_ui->buttonAlbumAdvancedD->show();
    m_ui->buttonAlbumAdvancedU->hide();
}

void FBSettingController::buttonAlbumAdvancedD()
{
    m_ui->buttonAlbumAdvancedD->hide();
    m_ui->buttonAlbumAdvancedU->show();
    // Opening and folding use the same kAdvancedHeight, so the window returns to the height it had
    // before.
    PTFoldOut::open(m_window, m_ui->albumBox, kAdvancedHeight);
    m_ui->randomBox->show();
}

void FBSettingController::buttonAlbumAdvancedU()
{
    foldAdvanced();
}

void FBSettingController::setAlbumCheckMode()
{
    m_ui->setChooseAlbum->setEnabled(PTWizardPages::checkedTag(m_ui->setCheckModeAlbum) != 0);
}

void FBSettingController::checkAlbum(int row)
{
    if (currentPage() != m_ui->setAlbum || row < 0 || row >= int(albumslistArray.size()))
        return;
    // erase() returns how many entries it removed. 0 means the row was not checked, so it is
    // added, and a second click undoes the first.
    if (!selectedAlbums.erase(row))
        selectedAlbums.insert(row);
    m_albumModel->reload();
}

void FBSettingController::checkAlbumM(int row)
{
    if (currentPage() != m_ui->modify || row < 0 || row >= int(albumslistArray.size()))
        return;
    if (!selectedAlbums.erase(row))
        selectedAlbums.insert(row);
    m_albumModel->reload();
}

void FBSettingController::buttonAlbumDefault()
{
    m_ui->setAlbumChannelName->setText(defaultChannelName(m_ui->setAlbumAccount->text()));
}

void FBSettingController::buttonDefaultM()
{
    m_ui->MchannelName->setText(defaultChannelName(m_ui->MchosefriendName->text()));
}

void FBSettingController::buttonAlbumPrevious()
{
    showPage(m_ui->setFriend);
}

// friendsNameArray is still loaded, so another channel can be made without signing in or asking
// for the friends again.
void FBSettingController::buttonContinueNext()
{
    showPage(m_ui->setFriend);
}

// Both ways of finishing run this before a secret is stored or settings are built. An empty album
// choice matters only in mode 1, as mode 0 writes no album ids.
bool FBSettingController::checkFinish(const QString& channelName, int albumMode)
{
    if (channelName.isEmpty()) {
        alert("ChannelNameNotSet", "PleaseSetChannelName");
        return false;
    }
    if (albumMode == 1 && selectedAlbums.empty()) {
        alert("NoAlbumSelected", "PlzSelectAnAlbumAtLeast");
        return false;
    }
    return true;
}

// Builds the dictionary that both ways of finishing hand over. The account comes from
// chooseNameArray and the session from fbConnection, so both must already belong to this channel.
// Key and secret are given to the credential store; if there is no store, or either cannot be
// stored, the user gets an alert and the caller gets nothing, so no channel is handed over without
// its session.
std::optional<pw::Dictionary> FBSettingController::resultSettings(int accountType, int albumMode, int random,
                                                                  const pw::Dictionary* edited)
{
    pw::Dictionary settings;
    const QString uid = chooseNameArray.value(1);
    PTSettingsArchive::setURL(settings, QString::fromLatin1(PTFacebook::kChannelURLKey),
                              fbConnection->webPage(QStringLiteral("/home.php#/profile.php?id=") + PTServiceCall::escaped(uid)));
    settings[QString::fromLatin1(PTFacebook::kFriendNameKey)] = chooseNameArray.value(0);
    settings[QString::fromLatin1(PTFacebook::kUIDKey)] = uid;
    settings[QString::fromLatin1(PTFacebook::kLoginUIDKey)] = fbConnection->uid();
    // Album ids are stored, not rows, because a row number holds only for one reply. Checked rows
    // 0 and 2 of the albums "a1", "a2", "a3" give "a1" and "a3", which reloadEditedChannel turns
    // back into rows.
    if (albumMode == 1) {
        pw::Array aids;
        for (int row : selectedAlbums)
            if (row >= 0 && row < int(albumslistArray.size()))
                aids.emplace_back(field(albumslistArray[size_t(row)], "aid"));
        settings[QString::fromLatin1(PTFacebook::kAlbumAidKey)] = std::move(aids);
    }
    settings[QString::fromLatin1(PTFacebook::kAccountTypeKey)] = accountType;
    settings[QString::fromLatin1(PTFacebook::kChoseAlbumModeKey)] = albumMode;
    settings[QString::fromLatin1(PTFacebook::kIsRandomKey)] = random;

    // An edit keeps the channel's references, so that the store holds one
    // item per secret of the channel.
    if (edited)
        for (const PTSecretKey& key : {PTSecretSettings::kFacebookSessionKey, PTSecretSettings::kFacebookSessionSecret}) {
            // The references have to be copied before storeSecret is called: it works on this
            // dictionary and can only find a reference that is already in it.
            auto it = edited->find(QString::fromLatin1(key.referenceKey));
            if (it != edited->end() && it->second.string())
                settings[QString::fromLatin1(key.referenceKey)] = *it->second.string();
        }
    std::shared_ptr<pw::CredentialStore> store = m_credentialStore ? m_credentialStore() : nullptr;
    // The chain stops at the first failure, so the session secret is not stored when the key could
    // not be.
    if (!store
        || !PTSecretSettings::storeSecret(*store, kService, settings, PTSecretSettings::kFacebookSessionKey,
                                          fbConnection->sessionKey())
        || !PTSecretSettings::storeSecret(*store, kService, settings, PTSecretSettings::kFacebookSessionSecret,
                                          fbConnection->sessionSecret())) {
        alert("SessionNotStored", "SessionNotStoredInfo");
        return std::nullopt;
    }
    return settings;
}

void FBSettingController::rememberLastUser(const QString& name)
{
    setLastUser(LastUser{name, fbConnection->uid(), fbConnection->sessionKey(), fbConnection->sessionSecret()});
}

void FBSettingController::buttonAlbumNext()
{
    const QString channelName = m_ui->setAlbumChannelName->text();
    const int albumMode = PTWizardPages::checkedTag(m_ui->setCheckModeAlbum);
    if (!checkFinish(channelName, albumMode))
        return;
    const std::optional<pw::Dictionary> settings =
        resultSettings(chosenAccountType, albumMode, PTWizardPages::checkedTag(m_ui->setRandom), nullptr);
    if (!settings)
        return;
    if (_selector)
        _selector(*settings, channelName);
    foldAdvanced();
    // The signed-in user's own name is remembered, even when the channel shows a friend's albums:
    // the session kept with it is the user's, not the friend's.
    rememberLastUser(myNameArray.value(0));
    m_ui->lastUserAccount->setText(myNameArray.value(0));
    showPage(m_ui->setContinue);
}

// Fills what the settings alone can tell before anything is asked of the service, so those fields
// are ready even if the user has to sign in first. The albums have to wait: the stored ids stay in
// albumslistSelected until reloadEditedChannel matches them with the service's list.
void FBSettingController::setModifyValue(const pw::Dictionary& settings, const QString& channelName)
{
    editedSettings = settings;
    m_ui->MchannelName->setText(channelName);
    start(m_ui->progressbarModify);
    showPage(m_ui->modifyloading);
    setDefaultValue();

    fbConnection->restoreSession(m_sessionOfSettings ? m_sessionOfSettings(settings) : pw::Dictionary{});
    const QString friendName = PTSettingValues::string(settings, PTFacebook::kFriendNameKey);
    m_ui->MchosefriendName->setText(friendName);
    chooseNameArray = QStringList{friendName, PTSettingValues::string(settings, PTFacebook::kUIDKey)};
    // With the stored user as loginuid, a later sign-in as somebody else is turned away by
    // buttonLoginNextM.
    loginuid = PTSettingValues::string(settings, PTFacebook::kLoginUIDKey);

    // A stored value other than 0 counts as 1, a friend's account, so finishing the edit writes
    // back only 0 or 1.
    editedAccountType = PTSettingValues::integer(settings, PTFacebook::kAccountTypeKey) != 0 ? 1 : 0;
    m_ui->MsetAlbumTypeFriend->setVisible(editedAccountType != 0);
    m_ui->MsetAlbumTypeMy->setVisible(editedAccountType == 0);

    const int64_t albumMode = PTSettingValues::integer(settings, PTFacebook::kChoseAlbumModeKey);
    PTWizardPages::selectTag(m_ui->MsetCheckMode, albumMode != 0 ? 1 : 0);
    m_ui->MsetChooseAlbum->setEnabled(albumMode != 0);
    // Here only exactly 1 selects the second choice, whereas the album mode above takes every
    // non-zero value: a stored 2 selects tag 0.
    PTWizardPages::selectTag(m_ui->MsetRandom, PTSettingValues::integer(settings, PTFacebook::kIsRandomKey) == 1 ? 1 : 0);
    albumslistSelected = PTSettingValues::strings(settings, PTFacebook::kAlbumAidKey);
    albumslistArray.clear();
    selectedAlbums.clear();
    m_albumModel->reload();

    if (!fbConnection->isSignedIn()) {
        alert("AuthFailed", "PlzReAuth");
        stop(m_ui->progressbarModify);
        showPage(m_ui->modifyreload);
        return;
    }
    reloadEditedChannel();
}

// Loads the current name and albums of the edited account, first from setModifyValue and again
// after a renewed sign-in. It shows the edit page only when both calls have succeeded.
void FBSettingController::reloadEditedChannel()
{
    const QString uid = chooseNameArray.value(1);
    const FBReply info = call(QStringLiteral("facebook.users.getInfo"),
                              {{QStringLiteral("uids"), uid}, {QStringLiteral("fields"), QStringLiteral("name")}});
    // The albums are asked for only if the first call went through. The empty reply used otherwise
    // never decides anything, as the failed info reply already leads into the branch below.
    const FBReply albums = info.ok() ? call(QStringLiteral("facebook.photos.getAlbums"), {{QStringLiteral("uid"), uid}})
                                     : FBReply();
    if (!info.ok() || !albums.ok()) {
        // A session the service no longer takes is renewed by signing in again.
        alert("AuthFailed", "PlzReAuth");
        stopProgressBars();
        showPage(m_ui->modifyreload);
        return;
    }
    // Only a record with the channel's own id may change the name; without one the stored name
    // stays.
    for (const pw::Value& record : info.records())
        if (field(record, "uid") == uid)
            m_ui->MchosefriendName->setText(field(record, "name"));
    albumslistArray = albums.records();

    selectedAlbums.clear();
    const bool chosenOnly = PTWizardPages::checkedTag(m_ui->MsetCheckMode) != 0;
    // A copy, because matching uses the ids up while albumslistSelected is needed again if another
    // sign-in leads to a second load. Stored ids "a1" and "a3" against albums a1, a2, a3 check
    // rows 0 and 2; an id the service no longer lists matches nothing.
    QStringList remaining = albumslistSelected;
    for (int row = 0; row < int(albumslistArray.size()); ++row) {
        // When all albums are wanted, every row is checked, so switching to chosen albums starts
        // from the full set as on the new-channel page.
        if (!chosenOnly) {
            selectedAlbums.insert(row);
            continue;
        }
        const qsizetype found = remaining.indexOf(field(albumslistArray[size_t(row)], "aid"));
        if (found >= 0) {
            remaining.removeAt(found); // each stored id checks one album
            selectedAlbums.insert(row);
        }
    }
    m_albumModel->reload();
    stopProgressBars();
    showPage(m_ui->modify);
}

void FBSettingController::setAlbumCheckModeM()
{
    m_ui->MsetChooseAlbum->setEnabled(PTWizardPages::checkedTag(m_ui->MsetCheckMode) != 0);
}

// The counterpart of buttonLoginNext for an edit, where loginuid comes from the stored settings
// and is not filled in from the connection. If the session is not persistent,
// checkModifyReloginFail makes the shared offline-access and relogin pages lead back to the edited
// channel instead of the friend list.
void FBSettingController::buttonLoginNextM()
{
    if (fbConnection->isSignedIn() && fbConnection->uid() == loginuid) {
        if (fbConnection->hasPersistentSession()) {
            start(m_ui->progressbarModifyL);
            reloadEditedChannel();
        } else {
            checkModifyReloginFail = true;
            showOfflineAccessPage();
        }
        return;
    }
    alert("AuthFailed", "PlzReAuth");
    showPage(m_ui->modifyreload);
}

void FBSettingController::buttonLoginPreviousM()
{
    showPage(m_ui->modifyreload);
}

void FBSettingController::buttonNextM()
{
    const QString channelName = m_ui->MchannelName->text();
    const int albumMode = PTWizardPages::checkedTag(m_ui->MsetCheckMode);
    if (!checkFinish(channelName, albumMode))
        return;
    const std::optional<pw::Dictionary> settings = resultSettings(
        editedAccountType, albumMode, PTWizardPages::checkedTag(m_ui->MsetRandom), editedSettings ? &*editedSettings : nullptr);
    if (!settings)
        return;
    // The remembered user's session is renewed only with that user's name:
    // the channel's own account is the user's for own albums; otherwise the
    // remembered name is kept when it is the same user's.
    const std::optional<LastUser> remembered = lastUser();
    // With user "12" signed in, an own-albums channel of "12" renews name and session. A friend's
    // channel renews the session alone if "12" is the one remembered, and with "34" remembered
    // nothing changes.
    if (editedAccountType == 0 && chooseNameArray.value(1) == fbConnection->uid())
        rememberLastUser(m_ui->MchosefriendName->text());
    else if (remembered && remembered->uid == fbConnection->uid())
        rememberLastUser(remembered->name);
    if (_selector)
        _selector(*settings, channelName);
    // Reached only after the checks and the store have succeeded; the earlier returns leave the
    // window open with the input in place.
    close();
}

void FBSettingController::gotofacebook()
{
    PTDesktopOpener::openURL(fbConnection->webPage(QStringLiteral("/")));
}
