/*
 * Runs a wizard window that sets up or edits a channel of photo albums, taken from the user's own
 * account, another account or a keyword. All pages sit in one stack, and the current page decides
 * what Next, Previous, Finish and an arriving feed do. Account pages fetch the album feed on a
 * worker thread; the result returns to the main thread, is matched by ticket and fills the two
 * album lists behind the tables. Finish turns the page into a settings dictionary and hands it to
 * the selector. The lists and their sets of chosen rows must change together.
 */
#include "PicasaSettingController.h"

#include "PTMainThread.h"
#include "PTTexts.h"
#include "ui_LoginCheck.h"
#include "ui_MainSetting.h"

#include "PTCheckListModel.h"
#include "PTCheckListTable.h"
#include "PTDesktopOpener.h"
#include "PTFoldOut.h"
#include "PTLocalizedWidgets.h"
#include "PTPicasa.h"
#include "PTPictroveUUIDs.h"
#include "PTSecretSettings.h"
#include "PTServiceCall.h"
#include "PTSettingValues.h"
#include "PTSettingsArchive.h"
#include "PTWizardPages.h"
#include "PicasaLinkFinder.h"

#include "gxaddon/GXLog.h"
#include "platform/WorkerThread.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QProgressBar>
#include <QStackedWidget>

namespace {

const QString kService = QString::fromLatin1(pt::kPicasaPictroveUUID);

// A progress indicator runs while it is shown.
void runIndicator(QProgressBar* indicator, bool running)
{
    indicator->setVisible(running);
}

} // namespace

// Builds the window and the sign-in sheet once; later openings reuse them through
// showWindowWithUserInfo. Workers are given a weak reference to m_self instead of a plain pointer
// to the controller, so they do not keep it alive.
PicasaSettingController::PicasaSettingController(pw::Bundle::Ptr bundle, SettingsSource serviceSettings,
                                                 std::shared_ptr<pw::Clock> clock, StoreSource credentialStore)
    : myBundle(std::move(bundle)), m_ui(std::make_unique<Ui::MainSetting>()),
      m_sheetUI(std::make_unique<Ui::LoginCheck>()), m_credentialStore(std::move(credentialStore)),
      m_serviceSettingsSource(std::move(serviceSettings)), m_clock(clock ? std::move(clock) : pw::Clock::system()),
      m_self(std::make_shared<PicasaSettingController*>(this))
{
    m_serviceSettings = m_serviceSettingsSource ? m_serviceSettingsSource() : PTServiceSettings();

    m_window = new QWidget(nullptr, Qt::Window);
    Ui::MainSetting& ui = *m_ui;
    ui.setupUi(m_window);
    PTLocalizedWidgets::localize(m_window, myBundle.get());
    // A blank page, shown by setDefaultValue while the real pages are being reset and until
    // setInfo picks one of them.
    dummyView = new QWidget;
    ui.pages->addWidget(dummyView);

    // Room for an account's name and a channel's.
    m_window->setMinimumWidth(440);
    // A child of the window, so it is deleted with it in the destructor.
    m_sheet = new QDialog(m_window, Qt::Sheet);
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheetUI->setupUi(m_sheet);
    m_sheet->setMinimumWidth(400);
    PTLocalizedWidgets::localize(m_sheet, myBundle.get());
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull())
        m_sheetUI->loginCheckAppIcon->setPixmap(appIcon.pixmap(64, 64));
    else
        m_sheetUI->loginCheckAppIcon->hide();
    m_sheet->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    // Closing the sheet by its window frame is its Cancel.
    connect(m_sheet, &QDialog::rejected, this, [this] {
        if (m_window->isVisible())
            endLoginCheckSheet();
    });

    // checkedTag reads these button IDs back as categories and modes, so they have to be set
    // before a choice is selected or read.
    for (QButtonGroup* group : {ui.categoryMatrix, ui.myAlbumCheckMode, ui.myPlayMode, ui.otherAlbumCheckMode,
                                ui.otherPlayMode, ui.keywordPlaybackMode})
        PTWizardPages::idsFromTags(group);

    // The models keep no albums of their own. They ask the controller for the row count, title and
    // tick through these callbacks, so whoever changes a list or a chosen set has to call reload()
    // afterwards.
    auto modelOf = [this](bool privateAlbums) {
        return std::make_unique<PTCheckListModel>(
            [this, privateAlbums] { return int((privateAlbums ? m_privateAlbums : m_publicAlbums).size()); },
            [this, privateAlbums](int row) {
                return tableViewObjectValue(privateAlbums, QStringLiteral("title"), row).toString();
            },
            [this, privateAlbums](int row) {
                return tableViewObjectValue(privateAlbums, QStringLiteral("checkbox"), row).toInt() == 1;
            },
            localized("AlbumColumn"));
    };
    m_publicModel = modelOf(false);
    m_privateModel = modelOf(true);
    auto setUpTable = [this](PTCheckListTable* table, PTCheckListModel* model, bool privateAlbums) {
        table->setModel(model);
        table->setTitleColumn(PTCheckListModel::kTitleColumn);
        table->horizontalHeader()->setSectionResizeMode(PTCheckListModel::kCheckColumn, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
        // A click on the title leaves the tick alone; only the check column toggles an album.
        connect(table, &QAbstractItemView::clicked, this, [this, privateAlbums](const QModelIndex& index) {
            if (index.column() != PTCheckListModel::kCheckColumn)
                return;
            if (privateAlbums)
                checkPrivateAlbum(index.row());
            else
                checkPublicAlbum(index.row());
        });
    };
    setUpTable(ui.myPublicAlbums, m_publicModel.get(), false);
    setUpTable(ui.myPrivateAlbums, m_privateModel.get(), true);
    // Shares the public model with the own-account page: one list and one set of chosen rows serve
    // both pages, of which one is on screen at a time.
    setUpTable(ui.otherPublicAlbums, m_publicModel.get(), false);

    // Names and titles come from the user or the service: shown as text, never as markup.
    for (QLabel* label : {ui.myAlbumAccount, ui.otherAlbumAccount, ui.channelKeyword})
        label->setTextFormat(Qt::PlainText);

    PTWizardPages::styleAsLink(ui.gotoPicasa);
    for (QAbstractButton* advancedSwitch : {ui.mySettingModeSwitch, ui.otherSettingModeSwitch, ui.keywordSettingModeSwitch})
        PTWizardPages::styleAsLink(advancedSwitch);
    // These buttons answer Return at once. The Next buttons of the input pages get that role
    // further down, when something is typed.
    for (QPushButton* button : {ui.categoryNext, ui.otherAccountSubscriptionFinish, ui.keywordSubscriptionFinish})
        setReturnKey(button, true);
    m_sheetUI->loginCheckRetry->setDefault(true);

    // One slot is enough for all Next buttons because next() looks at the current page; previous()
    // and finish() work the same way.
    for (QAbstractButton* button : {ui.categoryNext, ui.myAccountLoginNext, ui.otherAccountSettingNext, ui.keywordSettingNext})
        connect(button, &QAbstractButton::clicked, this, [this] { next(); });
    for (QAbstractButton* button : {ui.myAccountLoginPrevious, ui.myAccountSubscriptionPrevious,
                                    ui.otherAccountSettingPrevious, ui.otherAccountSubscriptionPrevious,
                                    ui.keywordSettingPrevious, ui.keywordSubscriptionPrevious})
        connect(button, &QAbstractButton::clicked, this, [this] { previous(); });
    for (QAbstractButton* button : {ui.myAccountSubscriptionFinish, ui.otherAccountSubscriptionFinish,
                                    ui.keywordSubscriptionFinish})
        connect(button, &QAbstractButton::clicked, this, [this] { finish(); });
    for (QAbstractButton* button : {ui.categoryCancel, ui.myAccountLoginCancel, ui.myAccountSubscriptionCancel,
                                    ui.otherAccountSettingCancel, ui.otherAccountSubscriptionCancel,
                                    ui.keywordSettingCancel, ui.keywordSubscriptionCancel})
        connect(button, &QAbstractButton::clicked, this, [this] { close(); });
    connect(ui.gotoPicasa, &QAbstractButton::clicked, this, [this] { gotoPicasa(); });
    connect(ui.myAlbumCheckMode, &QButtonGroup::idClicked, this, [this] { setAlbumCheckMode(); });
    connect(ui.otherAlbumCheckMode, &QButtonGroup::idClicked, this, [this] { setAlbumCheckMode(); });
    connect(ui.myCheckAllPublic, &QAbstractButton::clicked, this, [this] { checkAllPublicAlbums(); });
    connect(ui.otherCheckAllPublic, &QAbstractButton::clicked, this, [this] { checkAllPublicAlbums(); });
    connect(ui.myCheckAllPrivate, &QAbstractButton::clicked, this, [this] { checkAllPrivateAlbums(); });
    connect(ui.mySettingModeSwitch, &QAbstractButton::clicked, this, [this] { toggleMySettingMode(); });
    connect(ui.otherSettingModeSwitch, &QAbstractButton::clicked, this, [this] { toggleOtherSettingMode(); });
    connect(ui.keywordSettingModeSwitch, &QAbstractButton::clicked, this, [this] { toggleKeyworkSettingMode(); });
    connect(ui.resetMyChannelName, &QAbstractButton::clicked, this, [this] { resetMyChannelName(); });
    connect(ui.resetOtherChannelName, &QAbstractButton::clicked, this, [this] { resetOtherChannelName(); });
    connect(ui.resetKeywordChannelName, &QAbstractButton::clicked, this, [this] { resetKeywordChannelName(); });
    connect(m_sheetUI->loginCheckRetry, &QAbstractButton::clicked, this, [this] { checkLogin(); });
    connect(m_sheetUI->loginCheckCancel, &QAbstractButton::clicked, this, [this] { endLoginCheckSheet(); });

    // Return moves on from an input page once its field has been typed into.
    connect(ui.myPassword, &QLineEdit::textEdited, this, [this] { setReturnKey(m_ui->myAccountLoginNext, true); });
    connect(ui.otherAccountOrURL, &QLineEdit::textEdited, this,
            [this] { setReturnKey(m_ui->otherAccountSettingNext, true); });
    connect(ui.keywordTextField, &QLineEdit::textEdited, this, [this] { setReturnKey(m_ui->keywordSettingNext, true); });
    // textEdited reports typing and not setText, so a name filled in by the wizard does not enable
    // the reset button.
    connect(ui.myChannelName, &QLineEdit::textEdited, this, [this] { m_ui->resetMyChannelName->setEnabled(true); });
    connect(ui.keywordChannelName, &QLineEdit::textEdited, this,
            [this] { m_ui->resetKeywordChannelName->setEnabled(true); });
    // The window is a plain QWidget, and it is QDialog that presses a default button on Return.
    // The filter supplies this for the wizard's pages.
    m_window->installEventFilter(this);

    for (QWidget* box : {ui.myAdvancedSetting, ui.otherAdvancedSetting, ui.keywordAdvancedSetting})
        box->hide();
    for (QProgressBar* indicator : {ui.myAccountLoginProgressIndicator, ui.otherAccountSettingProgressIndicator,
                                    m_sheetUI->loginCheckProgressIndicator})
        runIndicator(indicator, false);
    switchToView(ui.categorySelectionView);
}

PicasaSettingController::~PicasaSettingController()
{
    // Results still on their way find no wizard.
    m_self.reset();
    // Takes the pages, the tables and the sheet with it. The models are members and are destroyed
    // after this body, so they outlive the tables that use them.
    delete m_window;
}

QString PicasaSettingController::localized(const char* key) const
{
    return PTTexts::localized(myBundle.get(), key);
}

// Passes a key as the message. alertText is for a message that is already text, such as the
// description of a failed fetch.
void PicasaSettingController::alert(const char* titleKey, const char* messageKey) const
{
    alertText(titleKey, QString::fromLatin1(messageKey));
}

void PicasaSettingController::alertText(const char* titleKey, const QString& message) const
{
    PTTexts::alert(myBundle.get(), QString::fromLatin1(titleKey), message);
}

QString PicasaSettingController::accountDomain() const
{
    return m_serviceSettings.string(QString::fromLatin1(PicasaWebService::kAccountDomainSetting));
}

// May be left empty: finish() then closes the window without reporting a result.
void PicasaSettingController::setResultDelegate(ResultSelector selector)
{
    m_selector = std::move(selector);
}

QWidget* PicasaSettingController::mainWindow()
{
    return m_window;
}

QWidget* PicasaSettingController::currentPage() const
{
    return m_ui->pages->currentWidget();
}

void PicasaSettingController::switchToView(QWidget* page)
{
    // The content takes the page's size; the window's top edge stays where it is.
    const QPoint topLeft = m_window->geometry().topLeft();
    PTWizardPages::showPage(m_ui->pages, page, m_window);
    // geometry() leaves out the window frame and pos() includes it, so only the shift is taken
    // from geometry(). If the content's corner went from (100, 150) to (100, 130), the shift is
    // (0, 20), and a frame at (96, 102) moves to (96, 122). A hidden window is not moved.
    if (m_window->isVisible())
        m_window->move(m_window->pos() + (topLeft - m_window->geometry().topLeft()));
}

// Sets the flag that eventFilter looks for. Buttons on several pages can carry it at the same
// time, which is why the filter searches the current page alone.
void PicasaSettingController::setReturnKey(QPushButton* button, bool on)
{
    button->setDefault(on);
}

bool PicasaSettingController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            for (QPushButton* button : currentPage()->findChildren<QPushButton*>()) {
                // A Next button is disabled while its fetch runs, so pressing Return again does
                // not start a second one. With no usable default button the key goes on to its
                // normal handling.
                if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                    button->click();
                    return true;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// Gives -1 for a missing group as well as for a group with nothing checked, which is also what
// checkedId() returns in that case. No category has a case for it in next().
int PicasaSettingController::checkedTag(QButtonGroup* group) const
{
    return group ? group->checkedId() : -1;
}

// Shows the window before filling it, because setInfo may open the sign-in sheet on top of it, and
// switchToView holds the position of a visible window only.
void PicasaSettingController::showWindowWithUserInfo(const pw::Dictionary* settings, const QString& channelName)
{
    m_serviceSettings = m_serviceSettingsSource ? m_serviceSettingsSource() : PTServiceSettings();
    // The service takes the settings when it is constructed. Dropping it here makes the next fetch
    // build one from the settings just read.
    picasaService.reset();
    m_window->show();
    setInfo(settings, channelName);
    m_window->raise();
    m_window->activateWindow();
}

void PicasaSettingController::close()
{
    // The code -1 is neither Accepted nor Rejected, so QDialog does not emit rejected() and the
    // handler that calls back into this method stays quiet.
    if (m_sheet->isVisible())
        m_sheet->done(-1);
    // No longer waits for a fetch: fetchArrived drops a result whose ticket differs from this
    // value.
    googleTicket = 0;
    m_window->hide();
}

void PicasaSettingController::fold(QAbstractButton* advancedSwitch, QWidget* box)
{
    // isHidden() and not isVisible(): a box on a page that is not showing is invisible even when
    // it is unfolded, and it has to be folded all the same. setChecked() emits no clicked signal,
    // so the toggle is called by hand.
    if (!box->isHidden()) {
        advancedSwitch->setChecked(false);
        toggleAdvanced(advancedSwitch, box);
    }
}

// Clears what an earlier opening left behind. It ends on the blank page, so the caller has to
// switch to a real one.
void PicasaSettingController::setDefaultValue()
{
    Ui::MainSetting& ui = *m_ui;
    PTWizardPages::selectTag(ui.categoryMatrix, 1);
    for (QLineEdit* field : {ui.myAccount, ui.myPassword, ui.otherAccountOrURL, ui.keywordTextField})
        field->clear();
    PTWizardPages::selectTag(ui.myPlayMode, 0);
    PTWizardPages::selectTag(ui.otherPlayMode, 0);
    // Typing in an earlier opening may have made these the default buttons. They have to earn that
    // again.
    for (QPushButton* button : {ui.myAccountLoginNext, ui.otherAccountSettingNext, ui.keywordSettingNext})
        setReturnKey(button, false);
    // setInfo disables these when a stored channel is edited; a new channel needs them back.
    for (QPushButton* button : {ui.myAccountSubscriptionPrevious, ui.otherAccountSubscriptionPrevious,
                                ui.keywordSubscriptionPrevious})
        button->setEnabled(true);
    // An earlier opening may have been closed in the middle of a fetch.
    endFetchOnInputPages();
    // Leaves the real pages before the option boxes are folded, so the folding is not seen on
    // them.
    switchToView(dummyView);
    fold(ui.mySettingModeSwitch, ui.myAdvancedSetting);
    fold(ui.otherSettingModeSwitch, ui.otherAdvancedSetting);
    fold(ui.keywordSettingModeSwitch, ui.keywordAdvancedSetting);
    m_channelURL.clear();
    userAlbumFeed.reset();
    m_publicAlbums.clear();
    m_privateAlbums.clear();
    m_selectedPublicAlbums.clear();
    m_selectedPrivateAlbums.clear();
    reloadTables();
}

// Without settings the wizard starts at the choice of category. With stored settings it goes
// straight to the last page of that category, with Previous disabled, so an edited channel keeps
// its category and account page.
void PicasaSettingController::setInfo(const pw::Dictionary* settings, const QString& channelName)
{
    setDefaultValue();
    Ui::MainSetting& ui = *m_ui;
    // A copy is kept because two later steps need it: chooseStoredAlbums reads the stored albums,
    // and finish() reuses the reference to the stored password.
    userInfo = settings ? std::optional<pw::Dictionary>(*settings) : std::nullopt;
    const int64_t category = settings ? PTSettingValues::integer(*settings, PTPicasa::kCategoryKey) : 0;
    const QString username = settings ? PTSettingValues::string(*settings, PTPicasa::kUsernameKey) : QString();
    const int64_t albumMode = settings ? PTSettingValues::integer(*settings, PTPicasa::kAlbumCheckModeKey) : 0;
    const int64_t playMode = settings ? PTSettingValues::integer(*settings, PTPicasa::kPlayModeKey) : 0;
    switch (category) {
    case 0:
        PTWizardPages::selectTag(ui.categoryMatrix, 1);
        switchToView(ui.categorySelectionView);
        break;
    case PTPicasa::OwnAccount: {
        PTWizardPages::selectTag(ui.categoryMatrix, 1);
        // The account goes to three places: the login field that finish() reads, the label on the
        // page, and the sheet that signs in again.
        ui.myAccount->setText(username);
        ui.myAlbumAccount->setText(username);
        m_sheetUI->loginCheckAccount->setText(username);
        std::shared_ptr<pw::CredentialStore> store = m_credentialStore ? m_credentialStore() : nullptr;
        std::optional<QString> password;
        if (store)
            password = PTSecretSettings::secretForSettings(*store, kService, *settings, PTSecretSettings::kPicasaPassword);
        // Without a stored password both fields are empty, and checkLogin below then asks for one
        // instead of sending a request.
        ui.myPassword->setText(password.value_or(QString()));
        m_sheetUI->loginCheckPassword->setText(password.value_or(QString()));
        ui.myChannelName->setText(channelName);
        PTWizardPages::selectTag(ui.myAlbumCheckMode, albumMode);
        // Mode 1 is the choice of single albums. Only in that mode are the lists enabled, and only
        // then does finish() write an album list.
        enableAlbumChoice(ui.myAccountSubscriptionView, albumMode == 1);
        PTWizardPages::selectTag(ui.myPlayMode, playMode);
        ui.myAccountSubscriptionPrevious->setEnabled(false);
        // The page comes first, then the sheet, then the check: the fetch handlers go by the
        // current page, and a failure is shown in the sheet only if it is visible.
        switchToView(ui.myAccountSubscriptionView);
        m_sheet->open();
        checkLogin();
        break;
    }
    case PTPicasa::OtherAccount:
        PTWizardPages::selectTag(ui.categoryMatrix, 2);
        ui.otherAccountOrURL->setText(username);
        ui.otherAlbumAccount->setText(username);
        ui.otherChannelName->setText(channelName);
        PTWizardPages::selectTag(ui.otherPlayMode, playMode);
        PTWizardPages::selectTag(ui.otherAlbumCheckMode, albumMode);
        enableAlbumChoice(ui.otherAccountSubscriptionView, albumMode == 1);
        // Empty credentials replace any that are still set, so another user's albums are fetched
        // without signing in.
        picasaWebServiceWithUsername(QString(), QString());
        // The result is handled on this same thread, after this method has returned, and so finds
        // the page selected below already current.
        fetchAlbumFeed(username);
        ui.otherAccountSubscriptionPrevious->setEnabled(false);
        switchToView(ui.otherAccountSubscriptionView);
        break;
    // A keyword channel has no albums to list, so this category starts no fetch.
    case PTPicasa::KeywordSearch: {
        PTWizardPages::selectTag(ui.categoryMatrix, 3);
        const QString keyword = PTSettingValues::string(*settings, PTPicasa::kKeywordKey);
        ui.keywordTextField->setText(keyword);
        ui.channelKeyword->setText(keyword);
        ui.keywordChannelName->setText(channelName);
        PTWizardPages::selectTag(ui.keywordPlaybackMode, playMode);
        ui.keywordMaxResults->setText(QString::number(PTSettingValues::integer(*settings, PTPicasa::kMaxResultsKey)));
        ui.keywordSubscriptionPrevious->setEnabled(false);
        switchToView(ui.keywordSubscriptionView);
        break;
    }
    default:
        break;
    }
}

// Creates the service on first use and keeps it until the window is opened again. The credentials
// are replaced on every call, so an empty pair removes those of an earlier attempt.
PicasaWebService& PicasaSettingController::picasaWebServiceWithUsername(const QString& username, const QString& password)
{
    if (!picasaService) {
        picasaService = std::make_unique<PicasaWebService>(
            m_serviceSettings, QString::fromLatin1(PicasaWebService::kWizardUserAgentSetting), m_clock);
        picasaService->setServiceShouldFollowNextLinks(true);
    }
    picasaService->setUserCredentials(username, password);
    return *picasaService;
}

// Starts a fetch and returns at once; the outcome comes back through fetchArrived. Credentials
// must be set before the call, because the worker uses the copy made here and does not see later
// changes.
void PicasaSettingController::fetchAlbumFeed(const QString& username)
{
    if (!picasaService)
        picasaWebServiceWithUsername(QString(), QString());
    // The worker gets a copy with the credentials of now.
    PicasaWebService service = *picasaService;
    const QUrl feed = service.albumFeedURLForUser(username);
    // Each fetch gets a new number and becomes the one waited for. If fetch 4 is still running
    // when fetch 5 starts, the result of 4 no longer matches and is dropped, even if it arrives
    // last.
    const uint64_t ticket = ++m_lastTicket;
    googleTicket = ticket;
    ++m_fetchesRunning;
    std::weak_ptr<PicasaSettingController*> self = m_self;
    pw::WorkerThread::start(QStringLiteral("Picasa album feed"), m_clock, [self, service, feed, ticket]() mutable {
        PicasaFetch result;
        // An unusable service address is reported as a failed fetch rather than refused here. It
        // then takes the usual way through albumListFetchFailed, which also unlocks the buttons.
        if (feed.isEmpty())
            result.error.description = QStringLiteral("the plug-in setting ServiceURL is no web address");
        else
            result = service.fetchFeed(feed, kFetchTimeOut);
        // The worker touches no widget. It passes a copy of the result to the main thread,
        // together with the weak reference.
        pt::onMainThread(self, [ticket, result](PicasaSettingController& controller) {
            controller.fetchArrived(ticket, result);
        });
    });
}

void PicasaSettingController::fetchArrived(uint64_t ticket, const PicasaFetch& result)
{
    // Counted down before the ticket is compared, since a dropped fetch was counted when it
    // started too.
    --m_fetchesRunning;
    if (ticket != googleTicket)
        return; // cancelled, or an older fetch
    if (result.feed)
        albumListFetchFinished(*result.feed);
    else
        albumListFetchFailed(result.error);
}

// What happens with the feed depends on the page showing now, not on the page that asked for it.
// Input pages move on to their subscription page with all albums ticked; subscription pages of an
// edited channel get their stored choice back. On any other page the album lists stay as they are.
void PicasaSettingController::albumListFetchFinished(const PicasaFeed& feed)
{
    Ui::MainSetting& ui = *m_ui;
    // Kept for finish(), which stores it as the channel's web address.
    m_channelURL = PicasaLinkFinder(feed.links).htmlLink();
    QWidget* page = currentPage();
    endFetchOnInputPages();
    if (page == ui.myAccountLoginView) {
        setUserAlbumFeed(feed);
        // A new channel starts in mode 0 with its lists disabled. The rows are ticked already, so
        // changing to mode 1 begins with the full selection.
        PTWizardPages::selectTag(ui.myAlbumCheckMode, 0);
        enableAlbumChoice(ui.myAccountSubscriptionView, false);
        reloadTables();
        switchToView(ui.myAccountSubscriptionView);
    } else if (page == ui.otherAccountSettingView) {
        setUserAlbumFeed(feed);
        PTWizardPages::selectTag(ui.otherAlbumCheckMode, 0);
        enableAlbumChoice(ui.otherAccountSubscriptionView, false);
        reloadTables();
        switchToView(ui.otherAccountSubscriptionView);
    } else if (page == ui.myAccountSubscriptionView) {
        setUserAlbumFeed(feed);
        // setUserAlbumFeed has just ticked every row. An edited channel should show its stored
        // albums only, so the ticks are removed before those are looked up.
        m_selectedPublicAlbums.clear();
        m_selectedPrivateAlbums.clear();
        chooseStoredAlbums();
        reloadTables();
        // What the user corrected in the sheet is what the channel keeps.
        const QString account = m_sheetUI->loginCheckAccount->text().trimmed();
        if (!account.isEmpty()) {
            ui.myAccount->setText(account);
            ui.myAlbumAccount->setText(account);
        }
        // finish() reads the password from this field and not from the sheet.
        ui.myPassword->setText(m_sheetUI->loginCheckPassword->text());
        runIndicator(m_sheetUI->loginCheckProgressIndicator, false);
        // Accepted matters here: a rejected sheet would run the handler that closes the whole
        // wizard.
        m_sheet->done(QDialog::Accepted);
    } else if (page == ui.otherAccountSubscriptionView) {
        setUserAlbumFeed(feed);
        // This page neither shows nor stores private albums, so their chosen rows do not matter
        // here.
        m_selectedPublicAlbums.clear();
        chooseStoredAlbums();
        reloadTables();
    }
}

void PicasaSettingController::albumListFetchFailed(const PicasaError& error)
{
    Ui::MainSetting& ui = *m_ui;
    QWidget* page = currentPage();
    // Codes 400 to 499 mean that the service answered and turned the request down, so the user's
    // input is questioned: 403 counts as refused. A 500, or an error without such a code, is
    // reported as a connection error with its own description.
    const bool refused = error.code >= 400 && error.code <= 499;
    // Whatever the failure, the pages can be used again.
    endFetchOnInputPages();
    // checkLogin disabled Retry and started the indicator. Both are put back before any alert, for
    // either kind of failure.
    if (page == ui.myAccountSubscriptionView && m_sheet->isVisible()) {
        runIndicator(m_sheetUI->loginCheckProgressIndicator, false);
        m_sheetUI->loginCheckRetry->setEnabled(true);
    }
    if (!refused) {
        alertText("ConnectionError", error.description);
        return;
    }
    if (page == ui.myAccountLoginView) {
        alert("InvalidUsernameAndPassword", "PlzEnterCorrectUsernameAndPassword");
    } else if (page == ui.otherAccountSettingView) {
        alert("InvalidAccountOrURL", "PlzReEnterAccountOrURL");
    } else if (page == ui.myAccountSubscriptionView && m_sheet->isVisible()) {
        m_sheetUI->loginCheckMessage->show();
        setLoginCheckBanner("PasswordInvalid");
        // The refused password is removed, so pressing Retry without typing a new one makes
        // checkLogin ask again without sending anything.
        m_sheetUI->loginCheckPassword->clear();
    }
}

void PicasaSettingController::endFetchOnInputPages()
{
    // Also when the user went back to another page while the fetch ran.
    Ui::MainSetting& ui = *m_ui;
    // The Previous button of the other-account page is missing here because next() leaves it
    // enabled during a fetch.
    for (QPushButton* button : {ui.myAccountLoginNext, ui.myAccountLoginPrevious, ui.otherAccountSettingNext})
        button->setEnabled(true);
    for (QProgressBar* indicator : {ui.myAccountLoginProgressIndicator, ui.otherAccountSettingProgressIndicator})
        runIndicator(indicator, false);
}

// Splits the feed into the two lists and ticks every row. Entries with any other access value go
// into neither list. Rows count within their own list: entries that are public, private, public
// become public rows 0 and 1 and private row 0.
void PicasaSettingController::setUserAlbumFeed(const PicasaFeed& feed)
{
    userAlbumFeed = feed;
    m_publicAlbums.clear();
    m_privateAlbums.clear();
    for (const pw::Value& entry : feed.entries) {
        const QString access = PicasaEntry::access(entry);
        if (access == QLatin1String("public"))
            m_publicAlbums.push_back(entry);
        else if (access == QLatin1String("private"))
            m_privateAlbums.push_back(entry);
    }
    // The old row numbers belong to the old lists and would point at other albums now, so both
    // sets are rebuilt whenever the lists are.
    m_selectedPublicAlbums.clear();
    m_selectedPrivateAlbums.clear();
    for (int row = 0; row < int(m_publicAlbums.size()); ++row)
        m_selectedPublicAlbums.insert(row);
    for (int row = 0; row < int(m_privateAlbums.size()); ++row)
        m_selectedPrivateAlbums.insert(row);
    // Matches the boxes to the full selection. setCheckState() emits no clicked signal, so the
    // select-all slots do not run from here.
    for (QCheckBox* box : {m_ui->myCheckAllPublic, m_ui->myCheckAllPrivate, m_ui->otherCheckAllPublic})
        box->setCheckState(Qt::Checked);
}

// Ticks the first album with this feed address, trying the private list only if the public one has
// no match. An address found in neither changes nothing.
void PicasaSettingController::checkAlbumByFeedURL(const QUrl& feed)
{
    auto chooseIn = [&feed](const pw::Array& albums, std::set<int>& chosen) {
        for (int row = 0; row < int(albums.size()); ++row) {
            // An album without a usable feed link gives an empty address here. It cannot match,
            // because chooseStoredAlbums passes on no empty address.
            if (PicasaLinkFinder(PicasaEntry::links(albums[size_t(row)])).feedLink() == feed) {
                chosen.insert(row);
                return true;
            }
        }
        return false;
    };
    if (!chooseIn(m_publicAlbums, m_selectedPublicAlbums))
        chooseIn(m_privateAlbums, m_selectedPrivateAlbums);
}

// Adds ticks and removes none, so the caller clears the sets first. A new channel has no stored
// settings and gets no ticks. A stored album that the feed no longer lists is not ticked either,
// and finish(), which writes ticked rows only, then leaves it out.
void PicasaSettingController::chooseStoredAlbums()
{
    if (!userInfo)
        return;
    for (const pw::Value& album : PTSettingValues::dictionaries(*userInfo, PTPicasa::kAlbumsKey)) {
        const QUrl feed = PTSettingsArchive::urlForKey(*album.dictionary(), QString::fromLatin1(PTPicasa::kFeedKey));
        if (!feed.isEmpty())
            checkAlbumByFeedURL(feed);
    }
}

void PicasaSettingController::reloadTables()
{
    m_publicModel->reload();
    m_privateModel->reload();
}

// Callers show or hide the message line before calling this, so that adjustSize() fits the sheet
// to the new text and to that line together.
void PicasaSettingController::setLoginCheckBanner(const char* key)
{
    m_sheetUI->loginCheckBanner->setFont(QFont(QStringLiteral("Arial"), 14));
    m_sheetUI->loginCheckBanner->setText(localized(key));
    m_sheet->adjustSize();
}

// Accepts a bare name, a full account or the address of a gallery, and returns an account with its
// domain, or an empty string. If the text is the service's address followed by /user1/Trip?x=1,
// the rest is that path, its first part is user1, and the account domain is appended after an @.
// Text that does not start with the service's address is taken as the name itself.
QString PicasaSettingController::userNameFromInput(const QString& input, const QUrl& serviceURL,
                                                   const QString& accountDomain)
{
    const QString text = input.trimmed();
    QString name = text;
    if (!serviceURL.isEmpty()) {
        QString base = serviceURL.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
        // Trailing slashes go, so that what follows the base in the input begins with its own
        // slash. The test on the rest below depends on that.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        // The gallery's address as it was copied from the browser, over either scheme.
        QStringList bases{base};
        if (base.startsWith(QLatin1String("https://")))
            bases << QStringLiteral("http://") + base.mid(8);
        else if (base.startsWith(QLatin1String("http://")))
            bases << QStringLiteral("https://") + base.mid(7);
        for (const QString& address : bases) {
            if (!text.startsWith(address, Qt::CaseInsensitive))
                continue;
            const QString rest = text.mid(address.size());
            if (!rest.isEmpty() && !rest.startsWith(QLatin1Char('/')))
                continue; // another host that begins like the service's
            // Takes the first path part and cuts off a query or fragment that follows it directly:
            // /user1?x=1 gives user1. The service's address alone gives an empty part, and so an
            // empty result.
            QString component = rest.mid(1).section(QLatin1Char('/'), 0, 0);
            component = component.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
            name = QUrl::fromPercentEncoding(component.toUtf8()).trimmed();
            break;
        }
    }
    if (name.isEmpty())
        return {};
    // Checked after percent-decoding, so user1%40host from an address counts as complete and gets
    // no second domain.
    if (!name.contains(QLatin1Char('@')))
        name += QLatin1Char('@') + accountDomain;
    return name;
}

// Moves on from the current page. The category and keyword pages switch at once. The two account
// pages only start a fetch and lock themselves; the switch comes in albumListFetchFinished, if the
// service answers with a feed.
void PicasaSettingController::next()
{
    Ui::MainSetting& ui = *m_ui;
    QWidget* page = currentPage();
    if (page == ui.categorySelectionView) {
        switch (checkedTag(ui.categoryMatrix)) {
        case PTPicasa::OwnAccount:
            // With no account filled in, Return does nothing on the login page until a password is
            // typed.
            if (ui.myAccount->text().isEmpty())
                setReturnKey(ui.myAccountLoginNext, false);
            switchToView(ui.myAccountLoginView);
            ui.myAccount->setFocus();
            break;
        case PTPicasa::OtherAccount:
            switchToView(ui.otherAccountSettingView);
            ui.otherAccountOrURL->setFocus();
            break;
        case PTPicasa::KeywordSearch:
            switchToView(ui.keywordSettingView);
            ui.keywordTextField->setFocus();
            break;
        default:
            break;
        }
    } else if (page == ui.myAccountLoginView) {
        QString account = ui.myAccount->text().trimmed();
        const QString password = ui.myPassword->text();
        // No password is no sign-in: nothing is sent.
        if (account.isEmpty() || password.isEmpty()) {
            alert("NoUsername", "PlzEnterCorrectUsernameAndPassword");
            return;
        }
        if (!account.contains(QLatin1Char('@')))
            account += QLatin1Char('@') + accountDomain();
        // Written back with its domain, because finish() stores the text of this field as the user
        // name.
        ui.myAccount->setText(account);
        ui.myAlbumAccount->setText(account);
        ui.myChannelName->setText(account + QLatin1Char(' ') + localized("AlbumOf"));
        // Must come before the fetch, which copies the service with the credentials it has at that
        // moment.
        picasaWebServiceWithUsername(account, password);
        fetchAlbumFeed(account);
        // Both buttons stay locked until endFetchOnInputPages, which runs whether the fetch
        // succeeds or fails.
        ui.myAccountLoginNext->setEnabled(false);
        ui.myAccountLoginPrevious->setEnabled(false);
        runIndicator(ui.myAccountLoginProgressIndicator, true);
    } else if (page == ui.otherAccountSettingView) {
        if (ui.otherAccountOrURL->text().trimmed().isEmpty()) {
            alert("InvalidAccountOrURL", "PlzReEnterAccountOrURL");
            return;
        }
        const QString name = userNameFromInput(ui.otherAccountOrURL->text(),
                                               m_serviceSettings.webURL(QString::fromLatin1(PicasaWebService::kServiceSetting)),
                                               accountDomain());
        if (name.isEmpty()) {
            alert("InvalidAccountOrURL", "PlzReEnterAccountOrURL");
            return;
        }
        // finish() stores this label and not the text typed, so an address pasted by the user is
        // saved as the account it stands for.
        ui.otherAlbumAccount->setText(name);
        ui.otherChannelName->setText(name + localized("AlbumOf"));
        picasaWebServiceWithUsername(QString(), QString());
        fetchAlbumFeed(name);
        // Previous stays enabled, so the user can leave this page while the fetch is still
        // running.
        ui.otherAccountSettingNext->setEnabled(false);
        runIndicator(ui.otherAccountSettingProgressIndicator, true);
    } else if (page == ui.keywordSettingView) {
        const QString keyword = ui.keywordTextField->text().trimmed();
        if (keyword.isEmpty()) {
            alert("KeywordIsEmpty", "PlzEnterKeyword");
            return;
        }
        // The trimmed keyword is kept in this label, from which finish() and the reset button read
        // it.
        ui.channelKeyword->setText(keyword);
        ui.keywordChannelName->setText(keyword + QStringLiteral(" in Picasa"));
        // Set again each time the page is entered from here, so a number entered before going back
        // is replaced.
        ui.keywordMaxResults->setText(QStringLiteral("500"));
        switchToView(ui.keywordSubscriptionView);
    }
}

// Does not cancel a running fetch. Its result is judged by the page that is showing when it
// arrives.
void PicasaSettingController::previous()
{
    Ui::MainSetting& ui = *m_ui;
    QWidget* page = currentPage();
    if (page == ui.myAccountLoginView || page == ui.otherAccountSettingView || page == ui.keywordSettingView)
        switchToView(ui.categorySelectionView);
    else if (page == ui.myAccountSubscriptionView)
        switchToView(ui.myAccountLoginView);
    else if (page == ui.otherAccountSubscriptionView)
        switchToView(ui.otherAccountSettingView);
    else if (page == ui.keywordSubscriptionView)
        switchToView(ui.keywordSettingView);
}

// Collects the settings of the current page, checks them and hands them to the selector. Every
// failed check returns with the window still open and nothing handed over, so the user can correct
// the input and press the button again.
void PicasaSettingController::finish()
{
    Ui::MainSetting& ui = *m_ui;
    QWidget* page = currentPage();
    pw::Dictionary settings;
    settings[QString::fromLatin1(PTPicasa::kCategoryKey)] = checkedTag(ui.categoryMatrix);
    // Rows come out of the set in ascending order, so albums are stored in the order of their
    // list. Rows outside the list and albums without a feed address are skipped, which can leave
    // the result empty even though something is ticked.
    auto feedsOf = [](const pw::Array& albums, const std::set<int>& chosen, pw::Array& out) {
        for (int row : chosen) {
            if (row >= int(albums.size()))
                continue;
            const QUrl feed = PicasaLinkFinder(PicasaEntry::links(albums[size_t(row)])).feedLink();
            if (feed.isEmpty())
                continue;
            pw::Dictionary album;
            PTSettingsArchive::setURL(album, QString::fromLatin1(PTPicasa::kFeedKey), feed);
            out.push_back(std::move(album));
        }
    };

    QString channelName;
    QString password;
    if (page == ui.myAccountSubscriptionView) {
        channelName = ui.myChannelName->text();
        const int mode = checkedTag(ui.myAlbumCheckMode);
        settings[QString::fromLatin1(PTPicasa::kAlbumCheckModeKey)] = mode;
        if (mode == 1) {
            pw::Array albums;
            // Public and private albums go into one stored list, public ones first.
            // chooseStoredAlbums sorts them out again by looking up each address.
            feedsOf(m_publicAlbums, m_selectedPublicAlbums, albums);
            feedsOf(m_privateAlbums, m_selectedPrivateAlbums, albums);
            if (albums.empty()) {
                alert("NoAlbumSelected", "PlzSelectAnAlbumAtLeast");
                return;
            }
            settings[QString::fromLatin1(PTPicasa::kAlbumsKey)] = std::move(albums);
        }
        settings[QString::fromLatin1(PTPicasa::kUsernameKey)] = ui.myAccount->text();
        // Kept out of the settings dictionary; it goes to the credential store further down.
        password = ui.myPassword->text();
        settings[QString::fromLatin1(PTPicasa::kPlayModeKey)] = checkedTag(ui.myPlayMode);
    } else if (page == ui.otherAccountSubscriptionView) {
        channelName = ui.otherChannelName->text();
        const int mode = checkedTag(ui.otherAlbumCheckMode);
        settings[QString::fromLatin1(PTPicasa::kAlbumCheckModeKey)] = mode;
        if (mode == 1) {
            pw::Array albums;
            // Private albums are not collected here, since this page has no table for them.
            feedsOf(m_publicAlbums, m_selectedPublicAlbums, albums);
            if (albums.empty()) {
                alert("NoAlbumSelected", "PlzSelectAnAlbumAtLeast");
                return;
            }
            settings[QString::fromLatin1(PTPicasa::kAlbumsKey)] = std::move(albums);
        }
        settings[QString::fromLatin1(PTPicasa::kUsernameKey)] = ui.otherAlbumAccount->text();
        settings[QString::fromLatin1(PTPicasa::kPlayModeKey)] = checkedTag(ui.otherPlayMode);
    } else if (page == ui.keywordSubscriptionView) {
        const QString keyword = ui.channelKeyword->text();
        // A temporary service, used just to build the address. A keyword channel has made no
        // fetch, so there may be no picasaService at this point.
        const QUrl view = PicasaWebService(m_serviceSettings, QString(), m_clock).serviceAddress(QStringLiteral("/lh/view"));
        // The keyword is escaped before it is joined on, since a plain & in it would end the q
        // value early. The result replaces any address left by an earlier album fetch.
        m_channelURL = view.isEmpty() ? QUrl()
                                      : QUrl(view.toString(QUrl::FullyEncoded) + QStringLiteral("?psc=G&filter=1&q=")
                                                 + PTServiceCall::escaped(keyword),
                                             QUrl::StrictMode);
        channelName = ui.keywordChannelName->text();
        settings[QString::fromLatin1(PTPicasa::kKeywordKey)] = keyword;
        settings[QString::fromLatin1(PTPicasa::kPlayModeKey)] = checkedTag(ui.keywordPlaybackMode);
        bool numeric = false;
        const qlonglong maximum = ui.keywordMaxResults->text().trimmed().toLongLong(&numeric);
        // toLongLong() reports failure for empty text, for 12a and for a number too large for 64
        // bits. 0 and -5 are numbers but fail the second test.
        if (!numeric || maximum <= 0) {
            alert("InvalidValue", "ValueMustGreaterThanZero");
            return;
        }
        settings[QString::fromLatin1(PTPicasa::kMaxResultsKey)] = pw::Value(int64_t(maximum));
    } else {
        return;
    }

    // Comes before the password is stored, so a missing name does not leave a changed entry in the
    // credential store.
    if (channelName.isEmpty()) {
        alert("ChannelNameNotSet", "PleaseSetChannelName");
        return;
    }
    if (!password.isEmpty()) {
        // The edited channel's item is replaced rather than a second one made.
        const QString referenceKey = QString::fromLatin1(PTSecretSettings::kPicasaPassword.referenceKey);
        // Has to be copied before storeSecret is called, because settings is all that call
        // receives about the earlier entry.
        if (userInfo) {
            const QString reference = PTSettingValues::string(*userInfo, PTSecretSettings::kPicasaPassword.referenceKey);
            if (!reference.isEmpty())
                settings[referenceKey] = reference;
        }
        std::shared_ptr<pw::CredentialStore> store = m_credentialStore ? m_credentialStore() : nullptr;
        // If there is no store or the storing fails, the channel is not handed over, since it
        // would have no password to sign in with.
        if (!store || !PTSecretSettings::storeSecret(*store, kService, settings, PTSecretSettings::kPicasaPassword, password)) {
            alert("PasswordNotStored", "PasswordNotStoredInfo");
            return;
        }
    }
    // The address is optional. It is empty when no feed arrived or the feed had no usable web
    // link, and the key is then left out.
    if (m_channelURL.isValid() && !m_channelURL.isEmpty())
        PTSettingsArchive::setURL(settings, QString::fromLatin1(PTPicasa::kURLKey), m_channelURL);
    if (m_selector)
        m_selector(settings, channelName);
    m_window->hide();
}

void PicasaSettingController::gotoPicasa()
{
    PTDesktopOpener::openURL(m_serviceSettings.webURL(QString::fromLatin1(PicasaWebService::kServiceSetting)));
}

// Both public tables count the same list. Any other object, including a null pointer, has 0 rows.
int PicasaSettingController::numberOfRowsInTableView(const QObject* tableView) const
{
    if (tableView == m_ui->myPublicAlbums || tableView == m_ui->otherPublicAlbums)
        return int(m_publicAlbums.size());
    if (tableView == m_ui->myPrivateAlbums)
        return int(m_privateAlbums.size());
    return 0;
}

// A row outside the list gives an invalid QVariant, which the model callbacks turn into an empty
// title and no tick.
QVariant PicasaSettingController::tableViewObjectValue(bool privateAlbums, const QString& columnIdentifier, int row) const
{
    const pw::Array& albums = privateAlbums ? m_privateAlbums : m_publicAlbums;
    if (row < 0 || row >= int(albums.size()))
        return {};
    if (columnIdentifier == QLatin1String("title"))
        return PicasaEntry::title(albums[size_t(row)]);
    if (columnIdentifier == QLatin1String("checkbox"))
        return (privateAlbums ? m_selectedPrivateAlbums : m_selectedPublicAlbums).count(row) ? 1 : 0;
    return {};
}

// Toggles a row. The set is shared by two tables, so the current page decides whose enabled state
// counts.
void PicasaSettingController::checkPublicAlbum(int row)
{
    PTCheckListTable* table = currentPage() == m_ui->otherAccountSubscriptionView ? m_ui->otherPublicAlbums
                                                                                   : m_ui->myPublicAlbums;
    if (!table->isEnabled() || row < 0 || row >= int(m_publicAlbums.size()))
        return;
    // erase() returns how many entries it removed, and 0 means the row was not ticked. With rows 0
    // and 2 chosen, a click on 2 leaves 0, and a click on 1 then gives 0 and 1.
    if (!m_selectedPublicAlbums.erase(row))
        m_selectedPublicAlbums.insert(row);
    m_publicModel->reload();
}

void PicasaSettingController::checkPrivateAlbum(int row)
{
    // Private albums can be toggled on the own-account page alone, the only page with a table for
    // them.
    if (currentPage() != m_ui->myAccountSubscriptionView || !m_ui->myPrivateAlbums->isEnabled() || row < 0
        || row >= int(m_privateAlbums.size()))
        return;
    if (!m_selectedPrivateAlbums.erase(row))
        m_selectedPrivateAlbums.insert(row);
    m_privateModel->reload();
}

// Runs for clicks by the user. setInfo and albumListFetchFinished call enableAlbumChoice
// themselves with the page they mean, as that page may not be the current one yet.
void PicasaSettingController::setAlbumCheckMode()
{
    if (currentPage() == m_ui->myAccountSubscriptionView)
        enableAlbumChoice(currentPage(), checkedTag(m_ui->myAlbumCheckMode) == 1);
    else if (currentPage() == m_ui->otherAccountSubscriptionView)
        enableAlbumChoice(currentPage(), checkedTag(m_ui->otherAlbumCheckMode) == 1);
}

// The ticks are kept while the lists are disabled, so changing the mode away from 1 and back
// brings the same choice up again.
void PicasaSettingController::enableAlbumChoice(QWidget* page, bool enabled)
{
    // A list and its select-all box go together.
    if (page == m_ui->myAccountSubscriptionView) {
        for (QWidget* widget : std::initializer_list<QWidget*>{m_ui->myPublicAlbums, m_ui->myPrivateAlbums,
                                                               m_ui->myCheckAllPublic, m_ui->myCheckAllPrivate})
            widget->setEnabled(enabled);
    } else if (page == m_ui->otherAccountSubscriptionView) {
        m_ui->otherPublicAlbums->setEnabled(enabled);
        m_ui->otherCheckAllPublic->setEnabled(enabled);
    }
}

// Expects the state the box has after the click. A three-state box passes through the partial
// state, which counts as checked here, so one click is enough to select all. With 3 rows a checked
// box gives rows 0, 1 and 2; an unchecked one leaves none.
void PicasaSettingController::checkAll(QCheckBox* box, std::set<int>& chosen, size_t count)
{
    if (box->checkState() == Qt::PartiallyChecked)
        box->setCheckState(Qt::Checked);
    chosen.clear();
    if (box->checkState() == Qt::Checked)
        for (int row = 0; row < int(count); ++row)
            chosen.insert(row);
}

// Each of the two pages has its own select-all box for the shared public list, so the box is
// picked by the current page.
void PicasaSettingController::checkAllPublicAlbums()
{
    QCheckBox* box = currentPage() == m_ui->otherAccountSubscriptionView ? m_ui->otherCheckAllPublic
                                                                          : m_ui->myCheckAllPublic;
    checkAll(box, m_selectedPublicAlbums, m_publicAlbums.size());
    m_publicModel->reload();
}

void PicasaSettingController::checkAllPrivateAlbums()
{
    checkAll(m_ui->myCheckAllPrivate, m_selectedPrivateAlbums, m_privateAlbums.size());
    // The set changes in any case; the reload is needed only where the private table is showing.
    if (currentPage() == m_ui->myAccountSubscriptionView)
        m_privateModel->reload();
}

// Used by the three switches and by fold(), so an option box opens and closes the same way on
// every page.
void PicasaSettingController::toggleAdvanced(QAbstractButton* advancedSwitch, QWidget* box)
{
    PTFoldOut::followSwitch(m_window, advancedSwitch, box, localized("HideOptions"), localized("ShowOptions"));
}

void PicasaSettingController::toggleMySettingMode()
{
    toggleAdvanced(m_ui->mySettingModeSwitch, m_ui->myAdvancedSetting);
}

void PicasaSettingController::toggleOtherSettingMode()
{
    toggleAdvanced(m_ui->otherSettingModeSwitch, m_ui->otherAdvancedSetting);
}

void PicasaSettingController::toggleKeyworkSettingMode()
{
    toggleAdvanced(m_ui->keywordSettingModeSwitch, m_ui->keywordAdvancedSetting);
}

// Builds the name from the account label, which holds the completed account, and not from the
// input field. The two methods below do the same with their own labels.
void PicasaSettingController::resetMyChannelName()
{
    m_ui->myChannelName->setText(m_ui->myAlbumAccount->text() + localized("AlbumOf"));
}

void PicasaSettingController::resetOtherChannelName()
{
    m_ui->otherChannelName->setText(m_ui->otherAlbumAccount->text() + localized("AlbumOf"));
}

void PicasaSettingController::resetKeywordChannelName()
{
    m_ui->keywordChannelName->setText(m_ui->channelKeyword->text() + QStringLiteral(" in Picasa"));
}

// Signs in with what the sheet holds, both when setInfo opens it and on Retry. Success closes the
// sheet in albumListFetchFinished; a failure enables Retry again in albumListFetchFailed.
void PicasaSettingController::checkLogin()
{
    Ui::LoginCheck& sheet = *m_sheetUI;
    const QString account = sheet.loginCheckAccount->text().trimmed();
    const QString password = sheet.loginCheckPassword->text();
    if (account.isEmpty() || password.isEmpty()) {
        // Nothing to sign in with: the sheet asks for the password at once.
        sheet.loginCheckMessage->show();
        setLoginCheckBanner("PasswordInvalid");
        sheet.loginCheckRetry->setEnabled(true);
        runIndicator(sheet.loginCheckProgressIndicator, false);
        return;
    }
    sheet.loginCheckMessage->hide();
    setLoginCheckBanner("CheckingUsernameAndPassword");
    // Keeps Retry from starting a second fetch while this one runs.
    sheet.loginCheckRetry->setEnabled(false);
    picasaWebServiceWithUsername(account, password);
    fetchAlbumFeed(account);
    runIndicator(sheet.loginCheckProgressIndicator, true);
}

// Giving up the sign-in ends the whole wizard and not the sheet alone. close() also stops waiting
// for the fetch that the sheet started.
void PicasaSettingController::endLoginCheckSheet()
{
    close();
}
