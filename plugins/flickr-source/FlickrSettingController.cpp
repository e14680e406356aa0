/*
 * Runs the wizard that sets up or edits a Flickr channel, from the choice of a category, through
 * sign-in, account or keyword entry, to a subscription page. next() and previous() act on the page
 * being shown, while setInfo() opens stored settings directly at their subscription page. What the
 * steps learn (user id, token, photo sets, channel address) waits in members until apply() turns
 * it and the page's fields into a settings dictionary for the selector. Both account tables show
 * one shared list, with the ticks kept as row numbers beside it. Service calls fill a request's
 * slot, and an unfilled slot is read as an empty answer.
 */
#include "FlickrSettingController.h"

#include "PTTexts.h"
#include "ui_MainSetting.h"

#include "PTCheckListModel.h"
#include "PTCheckListTable.h"
#include "PTDesktopOpener.h"
#include "PTFlickr.h"
#include "PTFoldOut.h"
#include "PTPictroveUUIDs.h"
#include "PTReplyTree.h"
#include "PTSecretSettings.h"
#include "PTServiceCall.h"
#include "PTSettingValues.h"
#include "PTSettingsArchive.h"
#include "PTLocalizedWidgets.h"
#include "PTWizardPages.h"

#include "gxaddon/GXImageTextCellDelegate.h"
#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLayout>
#include <QStackedWidget>

#include <map>

namespace {

// setInfo() looks the token up under this name and apply() stores it under the same one, so the
// two have to agree.
const QString kService = QString::fromLatin1(pt::kFlickrPictroveUUID);

} // namespace

// Builds the whole window once and connects every page; showWindowWithUserInfo() later refreshes
// the context and fills the pages.
FlickrSettingController::FlickrSettingController(pw::Bundle::Ptr bundle, SettingsSource serviceSettings,
                                                 std::shared_ptr<pw::Clock> clock, StoreSource credentialStore)
    : myBundle(std::move(bundle)), m_ui(std::make_unique<Ui::MainSetting>()),
      m_credentialStore(std::move(credentialStore)), m_serviceSettings(std::move(serviceSettings)),
      m_clock(std::move(clock))
{
    // Reads the members because the constructor's parameters have already been moved from. Without
    // a settings source the context is made from default settings.
    context = std::make_unique<FlickrContext>(m_serviceSettings ? m_serviceSettings() : PTServiceSettings());
    // The call keeps a reference to the context, so the context must be made first and must
    // outlive it.
    invoc = std::make_unique<FlickrCall>(*context, m_clock);

    // The window has no parent to delete it, so the destructor does.
    m_window = new QWidget(nullptr, Qt::Window);
    Ui::MainSetting& ui = *m_ui;
    ui.setupUi(m_window);
    PTLocalizedWidgets::localize(m_window, myBundle.get());

    // Done before any page selects or reads a choice by its number.
    for (QButtonGroup* group : {ui.categoryMatrix, ui.myAccountSetCheckMode, ui.myAccountPlayMode,
                                ui.otherAccountSetCheckMode, ui.otherAccountPlayMode, ui.keywordPlaySequence})
        PTWizardPages::idsFromTags(group);

    // The model reads the photo sets and ticks through these callbacks instead of holding a copy,
    // so code that changes either one has to call reload() afterwards.
    m_model = std::make_unique<PTCheckListModel>(
        [this] { return int(m_photoSets.size()); },
        [this](int row) { return tableViewObjectValue(QStringLiteral("title"), row).toString(); },
        [this](int row) { return tableViewObjectValue(QStringLiteral("checkbox"), row).toInt() != 0; },
        localized("PhotoSetColumn"));
    for (PTCheckListTable* table : {ui.myAccountPhotoSets, ui.otherAccountPhotoSets}) {
        // Both tables get the same model. Only one account page is shown at a time, and each way
        // into one refills the list.
        table->setModel(m_model.get());
        table->setTitleColumn(PTCheckListModel::kTitleColumn);
        table->horizontalHeader()->setSectionResizeMode(PTCheckListModel::kCheckColumn, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
        // Only a click in the check column changes a tick; a click on the title does not.
        connect(table, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            if (index.column() == PTCheckListModel::kCheckColumn)
                checkPhotoSet(index.row());
        });
    }

    // Account names come from the service: shown as text, never as markup.
    ui.myAccount->setTextFormat(Qt::PlainText);
    ui.otherAccount->setTextFormat(Qt::PlainText);

    PTWizardPages::styleAsLink(ui.gotoFlickr, true, 12);
    for (QAbstractButton* advancedSwitch : {ui.myAccountAdvancedSwitch, ui.otherAccountAdvancedSwitch,
                                            ui.keywordAdvancedSwitch})
        PTWizardPages::styleAsLink(advancedSwitch, false, 12);

    // Each page has its own set of buttons, but they share one handler per action, which finds out
    // from the current page what to do.
    for (QAbstractButton* button : {ui.categoryNext, ui.flickrAuthNext, ui.otherAccountSettingNext, ui.keywordSettingNext})
        connect(button, &QAbstractButton::clicked, this, [this] { next(); });
    for (QAbstractButton* button : {ui.flickrAuthPrevious, ui.myAccountPrevious, ui.otherAccountSettingPrevious,
                                    ui.otherAccountPrevious, ui.funnyPhotosPrevious, ui.keywordSettingPrevious,
                                    ui.keywordPrevious})
        connect(button, &QAbstractButton::clicked, this, [this] { previous(); });
    for (QAbstractButton* button : {ui.myAccountFinish, ui.otherAccountFinish, ui.funnyPhotosFinish, ui.keywordFinish})
        connect(button, &QAbstractButton::clicked, this, [this] { apply(); });
    for (QAbstractButton* button : {ui.categoryCancel, ui.flickrAuthCancel, ui.myAccountCancel,
                                    ui.otherAccountSettingCancel, ui.otherAccountCancel, ui.funnyPhotosCancel,
                                    ui.keywordSettingCancel, ui.keywordCancel})
        connect(button, &QAbstractButton::clicked, this, [this] { close(); });
    connect(ui.loginButton, &QAbstractButton::clicked, this, [this] { loginFlickr(); });
    connect(ui.gotoFlickr, &QAbstractButton::clicked, this, [this] { gotoFlickr(); });
    connect(ui.myAccountSetCheckMode, &QButtonGroup::idClicked, this, [this] { changeSetCheckMode(); });
    connect(ui.otherAccountSetCheckMode, &QButtonGroup::idClicked, this, [this] { changeSetCheckMode(); });
    connect(ui.myAccountAdvancedSwitch, &QAbstractButton::clicked, this, [this] { toggleMyAdvancedMode(); });
    connect(ui.otherAccountAdvancedSwitch, &QAbstractButton::clicked, this, [this] { toggleOtherAdvancedMode(); });
    connect(ui.keywordAdvancedSwitch, &QAbstractButton::clicked, this, [this] { toggleKeywordAdvancedMode(); });
    connect(ui.myAccountResetName, &QAbstractButton::clicked, this, [this] { resetMyChannelName(); });
    connect(ui.otherAccountResetName, &QAbstractButton::clicked, this, [this] { resetOtherChannelName(); });
    connect(ui.funnyPhotosResetName, &QAbstractButton::clicked, this, [this] { resetFunnyChannelName(); });
    connect(ui.keywordResetName, &QAbstractButton::clicked, this, [this] { resetKeywordChannelName(); });
    // Return in the account or keyword field does the same as that page's Next button.
    connect(ui.otherAccountInput, &QLineEdit::returnPressed, this, [this] { next(); });
    connect(ui.keywordSettingKeyword, &QLineEdit::returnPressed, this, [this] { next(); });

    // The boxes start closed; foldAll() later takes a box that is not hidden as an open one.
    for (QWidget* box : {ui.myAccountAdvancedSetting, ui.otherAccountAdvancedSetting, ui.keywordAdvancedSetting})
        box->hide();
    otherAccountUserID.clear();
    ui.otherAccountInput->clear();
    setFlickrLoginView(ui.flickrLogin1);
    showPage(ui.subscriptionCategory);
}

// The body of a destructor runs before the members are destroyed, so the tables are gone before
// the model they show and the lists it reads.
FlickrSettingController::~FlickrSettingController()
{
    delete m_window;
}

QString FlickrSettingController::localized(const char* key) const
{
    return PTTexts::localized(myBundle.get(), key);
}

void FlickrSettingController::alert(const char* titleKey, const char* messageKey) const
{
    PTTexts::alert(myBundle.get(), QString::fromLatin1(titleKey), QString::fromLatin1(messageKey));
}

// A later selector replaces an earlier one. With none set, apply() still does its checks and
// closes the window, but hands the settings to nobody.
void FlickrSettingController::setResultDelegate(ResultSelector selector)
{
    m_selector = std::move(selector);
}

QWidget* FlickrSettingController::mainWindow()
{
    return m_window;
}

QWidget* FlickrSettingController::currentPage() const
{
    return m_ui->pages->currentWidget();
}

void FlickrSettingController::showPage(QWidget* page)
{
    PTWizardPages::showPage(m_ui->pages, page, m_window);
}

// Switches the panel inside the sign-in page and sizes the stack to it. If that page is already on
// screen it is shown again, so that the window is laid out for the new panel.
void FlickrSettingController::setFlickrLoginView(QWidget* panel)
{
    m_ui->flickrLoginPlaceHolder->setCurrentWidget(panel);
    PTWizardPages::sizeStackToCurrent(m_ui->flickrLoginPlaceHolder);
    if (currentPage() == m_ui->flickrAuth)
        showPage(m_ui->flickrAuth);
}

// Opens the wizard for a new channel when userInfo is null, or for editing otherwise. The service
// settings are read again at each opening, so changes to them take effect without a new
// controller.
void FlickrSettingController::showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName)
{
    if (m_serviceSettings) {
        // The old call refers to the old context, which the next assignment destroys, so the call
        // has to go first.
        invoc.reset();
        context = std::make_unique<FlickrContext>(m_serviceSettings());
        invoc = std::make_unique<FlickrCall>(*context, m_clock);
    }
    // For a stored account channel this asks the service for the name and the photo sets, so the
    // window is brought to the front only after those calls have ended.
    setInfo(userInfo, channelName);
    if (!userInfo)
        showPage(m_ui->subscriptionCategory);
    PTWizardPages::bringToFront(m_window);
}

// Only hides the window. The pages keep their contents until setInfo() refills or clears them at
// the next opening.
void FlickrSettingController::close()
{
    m_window->hide();
}

QUrl FlickrSettingController::webPage(const QString& path) const
{
    return context->webPage(path);
}

// Filters an address that came in a reply: StrictMode refuses malformed text instead of repairing
// it, and anything that is not a web address becomes an empty QUrl. apply() leaves an empty
// address out of the settings.
QUrl FlickrSettingController::webAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return pw::isHttpUrl(url) ? url : QUrl();
}

// Asks for an account's photo sets, signed when signedCall is true. If the call fills nothing the
// result is an empty list, which callers cannot tell from an account without sets.
std::vector<FlickrPhotoSet> FlickrSettingController::fetchPhotoSets(const QString& userID, bool signedCall)
{
    FlickrCallRequest request;
    request.method = QStringLiteral("flickr.photosets.getList");
    if (signedCall)
        request.parameters.push_back(flickrAuthMarker());
    request.parameters.emplace_back(QStringLiteral("user_id"), userID);
    execFlickrMethod(request);
    return request.photoSets;
}

// Asks for an account's public record with an unsigned call. Callers pick the name or the photo
// page address out of it by key path and treat a missing one as empty text.
pw::Value FlickrSettingController::fetchPerson(const QString& userID)
{
    FlickrCallRequest request;
    request.method = QStringLiteral("flickr.people.getInfo");
    request.parameters.emplace_back(QStringLiteral("user_id"), userID);
    execFlickrMethod(request);
    return request.person;
}

// Replaces the list behind both tables. Ticks are row numbers, not ids, so the old ones must be
// cleared or they would mark unrelated sets. With chooseAll, three sets give ticks on rows 0, 1
// and 2.
void FlickrSettingController::setPhotoSets(std::vector<FlickrPhotoSet> sets, bool chooseAll)
{
    m_photoSets = std::move(sets);
    m_selectedPhotoSets.clear();
    if (chooseAll)
        for (int row = 0; row < int(m_photoSets.size()); ++row)
            m_selectedPhotoSets.insert(row);
    // Comes last, when the list and the ticks match again.
    m_model->reload();
}

// Ticks the rows whose ids are stored in the settings. It only adds ticks and does not reload the
// model, so callers first use setPhotoSets() with chooseAll false and reload afterwards. A stored
// id that is no longer in the list ticks nothing and is therefore missing from the next save.
void FlickrSettingController::choosePhotoSets(const pw::Dictionary& settings)
{
    // Counts each stored id, so that one stored entry ticks one row at most. Stored a, a, b
    // against rows a, b, a, a ticks rows 0, 1 and 2 and leaves row 3 alone.
    std::map<QString, int> stored;
    auto it = settings.find(QString::fromLatin1(PTFlickr::kPhotoSetIDsKey));
    // A missing key, a value that is not an array and entries that are not strings are passed
    // over.
    if (it != settings.end() && it->second.array())
        for (const pw::Value& id : *it->second.array())
            if (id.string())
                ++stored[*id.string()];
    for (int row = 0; row < int(m_photoSets.size()); ++row) {
        auto found = stored.find(m_photoSets[size_t(row)].id);
        if (found != stored.end() && found->second > 0) {
            --found->second;
            m_selectedPhotoSets.insert(row);
        }
    }
}

int FlickrSettingController::numberOfRowsInTableView(const QObject* tableView) const
{
    if (tableView != m_ui->myAccountPhotoSets && tableView != m_ui->otherAccountPhotoSets)
        return 0;
    return int(m_photoSets.size());
}

// Serves the model's callbacks. A row out of range or an unknown column gives an invalid QVariant,
// which the callbacks turn into an empty title or an unticked box.
QVariant FlickrSettingController::tableViewObjectValue(const QString& columnIdentifier, int row) const
{
    if (row < 0 || row >= int(m_photoSets.size()))
        return {};
    if (columnIdentifier == QLatin1String("title"))
        return m_photoSets[size_t(row)].title;
    if (columnIdentifier == QLatin1String("checkbox"))
        return m_selectedPhotoSets.count(row) ? 1 : 0;
    return {};
}

// Closes the advanced options that are still open from the last use, so each opening of the wizard
// starts with them folded.
void FlickrSettingController::foldAll()
{
    const std::pair<QAbstractButton*, QWidget*> foldOuts[] = {
        {m_ui->myAccountAdvancedSwitch, m_ui->myAccountAdvancedSetting},
        {m_ui->otherAccountAdvancedSwitch, m_ui->otherAccountAdvancedSetting},
        {m_ui->keywordAdvancedSwitch, m_ui->keywordAdvancedSetting}};
    for (const auto& [advancedSwitch, box] : foldOuts) {
        // Tests isHidden() and not isVisible(), because a box that is open on a page not being
        // shown also counts as not visible.
        if (!box->isHidden()) {
            // setChecked() does not emit clicked(), so the connected handler will not run and
            // toggleAdvanced() has to be called by hand.
            advancedSwitch->setChecked(false);
            toggleAdvanced(advancedSwitch, box);
        }
    }
}

// Fills the wizard from a stored channel, or clears it when settings is null. For the two account
// categories it waits for calls to the service.
void FlickrSettingController::setInfo(const pw::Dictionary* settings, const QString& channelName)
{
    Ui::MainSetting& ui = *m_ui;
    foldAll();
    // A copy is kept because apply() needs the old settings later, to find the reference of the
    // token already stored.
    editingInfo = settings ? std::optional<pw::Dictionary>(*settings) : std::nullopt;
    // A token of an earlier channel never carries over.
    flickrAuthFrob.clear();
    flickrAuthToken.clear();
    context->setAuthToken(QString());

    if (!settings) {
        PTWizardPages::selectTag(ui.categoryMatrix, 0);
        myAccountUserID.clear();
        otherAccountUserID.clear();
        ui.myAccount->clear();
        ui.otherAccount->clear();
        ui.myAccountChannelName->clear();
        ui.otherAccountChannelName->clear();
        ui.otherAccountInput->clear();
        ui.keywordSettingKeyword->clear();
        ui.keywordSubscriptionKeyword->clear();
        ui.keywordChannnelName->clear();
        PTWizardPages::selectTag(ui.myAccountPlayMode, 0);
        PTWizardPages::selectTag(ui.otherAccountPlayMode, 0);
        PTWizardPages::selectTag(ui.keywordPlaySequence, 0);
        m_channelURL = QUrl();
        setPhotoSets({}, false);
        return;
    }

    // Kept so that saving an edited account channel writes the same address again; apply() works
    // out a new one only for the interesting and keyword pages.
    m_channelURL = PTSettingsArchive::urlForKey(*settings, QString::fromLatin1(PTFlickr::kChannelURLKey));
    const int64_t category = PTSettingValues::integer(*settings, PTFlickr::kCategoryKey);
    const int64_t setMode = PTSettingValues::integer(*settings, PTFlickr::kSetModeKey);
    // Two rows that do not come from the service's list but are chosen like sets. They stand first
    // here and last after next(), which does no harm because choices are saved by id and not by
    // row.
    const FlickrPhotoSet allPhotos{QString::fromLatin1(PTFlickr::kAllPhotos), localized("AllPhotos")};
    const FlickrPhotoSet unsetPhotos{QString::fromLatin1(PTFlickr::kUnsetPhotos), localized("UnsetPhotos")};
    switch (category) {
    case PTFlickr::OwnAccount: {
        PTWizardPages::selectTag(ui.categoryMatrix, 0);
        ui.myAccountChannelName->setText(channelName);
        myAccountUserID = PTSettingValues::string(*settings, PTFlickr::kUserIDKey);
        PTWizardPages::selectTag(ui.myAccountPlayMode, PTSettingValues::integer(*settings, PTFlickr::kPlayModeKey));
        ui.myAccountHidePrivatePhotoSets->setChecked(PTSettingValues::integer(*settings, PTFlickr::kHidePrivateKey) != 0);
        // Without a store, or without a stored token, flickrAuthToken stays empty, and apply()
        // then saves the channel without touching the store.
        if (std::shared_ptr<pw::CredentialStore> store = m_credentialStore ? m_credentialStore() : nullptr)
            if (std::optional<QString> token =
                    PTSecretSettings::secretForSettings(*store, kService, *settings, PTSecretSettings::kFlickrAuthToken))
                flickrAuthToken = *token;
        context->setAuthToken(flickrAuthToken);
        // The settings hold only the account's id, so its name is asked for each time.
        ui.myAccount->setText(PTReplyTree::stringAtKeyPath(fetchPerson(myAccountUserID), u"username.$"));
        PTWizardPages::selectTag(ui.myAccountSetCheckMode, setMode);
        std::vector<FlickrPhotoSet> sets{allPhotos, unsetPhotos};
        for (FlickrPhotoSet& set : fetchPhotoSets(myAccountUserID, false))
            sets.push_back(std::move(set));
        setPhotoSets(std::move(sets), false);
        // Ids are saved only in mode 1, the choice of single sets. In other modes the table starts
        // with nothing ticked.
        if (setMode == 1)
            choosePhotoSets(*settings);
        // Selecting a mode from code does not emit idClicked(), so changeSetCheckMode() does not
        // run and the table's state is set here.
        ui.myAccountPhotoSets->setEnabled(setMode == 1);
        m_model->reload();
        // Previous leads from this page to the sign-in page, which then shows the same panel as
        // after a login.
        setFlickrLoginView(ui.flickrLogin2);
        showPage(ui.myAccountSubscription);
        break;
    }
    // Works like the own account, but without a token, the option to hide private sets or the row
    // for unset photos.
    case PTFlickr::OtherAccount: {
        PTWizardPages::selectTag(ui.categoryMatrix, 1);
        ui.otherAccountChannelName->setText(channelName);
        otherAccountUserID = PTSettingValues::string(*settings, PTFlickr::kUserIDKey);
        PTWizardPages::selectTag(ui.otherAccountPlayMode, PTSettingValues::integer(*settings, PTFlickr::kPlayModeKey));
        PTWizardPages::selectTag(ui.otherAccountSetCheckMode, setMode);
        ui.otherAccount->setText(PTReplyTree::stringAtKeyPath(fetchPerson(otherAccountUserID), u"username.$"));
        std::vector<FlickrPhotoSet> sets{allPhotos};
        for (FlickrPhotoSet& set : fetchPhotoSets(otherAccountUserID, false))
            sets.push_back(std::move(set));
        setPhotoSets(std::move(sets), false);
        if (setMode == 1)
            choosePhotoSets(*settings);
        ui.otherAccountPhotoSets->setEnabled(setMode == 1);
        m_model->reload();
        showPage(ui.otherAccountSubscription);
        break;
    }
    case PTFlickr::InterestingPhotos:
        PTWizardPages::selectTag(ui.categoryMatrix, 2);
        ui.funnyPhotosChannelName->setText(channelName);
        showPage(ui.funnyPhotosSubscription);
        break;
    // The keyword goes into the entry field as well as the summary, so that Previous shows it for
    // editing.
    case PTFlickr::KeywordSearch: {
        PTWizardPages::selectTag(ui.categoryMatrix, 3);
        ui.keywordChannnelName->setText(channelName);
        const QString keyword = PTSettingValues::string(*settings, PTFlickr::kKeywordKey);
        ui.keywordSettingKeyword->setText(keyword);
        ui.keywordSubscriptionKeyword->setText(keyword);
        PTWizardPages::selectTag(ui.keywordPlaySequence, PTSettingValues::integer(*settings, PTFlickr::kSortKey));
        ui.keywordMaxResults->setText(QString::number(PTSettingValues::integer(*settings, PTFlickr::kMaxResultsKey)));
        showPage(ui.keywordSubscription);
        break;
    }
    default:
        break;
    }
}

// Leaves the current page for the next one. Sign-in, account and keyword pages check their input
// first and stay put with an alert when it fails. On a subscription page nothing happens, since
// those end with apply().
void FlickrSettingController::next()
{
    Ui::MainSetting& ui = *m_ui;
    QWidget* page = currentPage();
    if (page == ui.subscriptionCategory) {
        switch (PTWizardPages::checkedTag(ui.categoryMatrix)) {
        case PTFlickr::OwnAccount:
            // Sign-in starts at the first panel with Next disabled; loginFlickr() enables it once
            // there is a frob to exchange.
            setFlickrLoginView(ui.flickrLogin1);
            ui.flickrAuthNext->setEnabled(false);
            showPage(ui.flickrAuth);
            break;
        case PTFlickr::OtherAccount:
            showPage(ui.otherAccountSetting);
            ui.otherAccountInput->setFocus();
            break;
        case PTFlickr::InterestingPhotos:
            resetFunnyChannelName();
            m_channelURL = webPage(QStringLiteral("/explore/interesting/7days/"));
            showPage(ui.funnyPhotosSubscription);
            break;
        case PTFlickr::KeywordSearch:
            showPage(ui.keywordSetting);
            ui.keywordSettingKeyword->setFocus();
            break;
        default:
            break;
        }
    } else if (page == ui.flickrAuth) {
        // Exchanges the frob for a token, which works only after the user has granted access on
        // the web page. On failure the frob is kept, so the user can finish there and press Next
        // again.
        FlickrCallRequest request;
        request.method = QStringLiteral("flickr.auth.getToken");
        request.parameters = {flickrAuthMarker(), {QStringLiteral("frob"), flickrAuthFrob}};
        execFlickrMethod(request);
        const QString token = PTReplyTree::stringAtKeyPath(request.auth, u"token.$").trimmed();
        if (token.isEmpty()) {
            alert("AuthFailed", "PlzReAuth");
            return;
        }
        const QString nsid = PTReplyTree::stringAtKeyPath(request.auth, u"user._nsid");
        m_channelURL = webAddress(PTReplyTree::stringAtKeyPath(fetchPerson(nsid), u"photosurl.$"));
        flickrAuthToken = token;
        // Must come before the signed fetchPhotoSets() below, because a signed call takes its
        // token from the context.
        context->setAuthToken(token);
        // The label must be set before resetMyChannelName(), which builds the name from its text.
        ui.myAccount->setText(PTReplyTree::stringAtKeyPath(request.auth, u"user._username"));
        resetMyChannelName();
        myAccountUserID = nsid;
        std::vector<FlickrPhotoSet> sets = fetchPhotoSets(nsid, true);
        sets.push_back({QString::fromLatin1(PTFlickr::kUnsetPhotos), localized("UnsetPhotos")});
        sets.push_back({QString::fromLatin1(PTFlickr::kAllPhotos), localized("AllPhotos")});
        // All rows are ticked although mode 0 disables the table, so a user who switches to single
        // sets starts with everything and removes what is not wanted.
        setPhotoSets(std::move(sets), true);
        PTWizardPages::selectTag(ui.myAccountSetCheckMode, 0);
        ui.myAccountPhotoSets->setEnabled(false);
        ui.myAccountHidePrivatePhotoSets->setChecked(false);
        PTWizardPages::selectTag(ui.myAccountPlayMode, 0);
        showPage(ui.myAccountSubscription);
    } else if (page == ui.otherAccountSetting) {
        const QString text = ui.otherAccountInput->text().trimmed();
        FlickrCallRequest request;
        if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) {
            request.method = QStringLiteral("flickr.urls.lookupUser");
            request.parameters = {{QStringLiteral("url"), text}};
            execFlickrMethod(request);
        } else if (!text.isEmpty()) {
            request.method = QStringLiteral("flickr.people.findByUsername");
            request.parameters = {{QStringLiteral("username"), text}};
            execFlickrMethod(request);
        }
        // Both lookups fill the same slot, so one check covers an unknown account, a failed call
        // and empty input.
        const QString userID = PTReplyTree::stringAtKeyPath(request.user, u"_id");
        if (userID.isEmpty()) {
            alert("InvalidAccountOrURL", "PlzReEnterAccountOrURL");
            return;
        }
        // Fetched once for two uses: the channel's address, and the name when the lookup gave
        // none.
        const pw::Value person = fetchPerson(userID);
        m_channelURL = webAddress(PTReplyTree::stringAtKeyPath(person, u"photosurl.$"));
        std::vector<FlickrPhotoSet> sets = fetchPhotoSets(userID, false);
        sets.push_back({QString::fromLatin1(PTFlickr::kAllPhotos), localized("AllPhotos")});
        setPhotoSets(std::move(sets), true);
        PTWizardPages::selectTag(ui.otherAccountSetCheckMode, 0);
        ui.otherAccountPhotoSets->setEnabled(false);
        QString name = PTReplyTree::stringAtKeyPath(request.user, u"username.$");
        if (name.isEmpty())
            name = PTReplyTree::stringAtKeyPath(person, u"username.$");
        ui.otherAccount->setText(name);
        otherAccountUserID = userID;
        resetOtherChannelName();
        PTWizardPages::selectTag(ui.otherAccountPlayMode, 0);
        showPage(ui.otherAccountSubscription);
    } else if (page == ui.keywordSetting) {
        const QString keyword = ui.keywordSettingKeyword->text();
        // Blanks alone are refused, but a valid keyword is kept as typed, with any outer spaces.
        if (keyword.trimmed().isEmpty()) {
            alert("KeywordIsEmpty", "PlzEnterKeyword");
            return;
        }
        // Set before resetKeywordChannelName(), which reads this field.
        ui.keywordSubscriptionKeyword->setText(keyword);
        // A starting value inside the range of 1 to 3000 that apply() accepts.
        ui.keywordMaxResults->setText(QStringLiteral("500"));
        resetKeywordChannelName();
        PTWizardPages::selectTag(ui.keywordPlaySequence, 0);
        showPage(ui.keywordSubscription);
    }
}

// The way back is fixed for each page and not taken from a history, so an edited channel that
// opened at its subscription page can also go back to the category page. Nothing is cleared on the
// way.
void FlickrSettingController::previous()
{
    Ui::MainSetting& ui = *m_ui;
    QWidget* page = currentPage();
    if (page == ui.flickrAuth || page == ui.otherAccountSetting || page == ui.funnyPhotosSubscription
        || page == ui.keywordSetting)
        showPage(ui.subscriptionCategory);
    else if (page == ui.myAccountSubscription)
        showPage(ui.flickrAuth);
    else if (page == ui.otherAccountSubscription)
        showPage(ui.otherAccountSetting);
    else if (page == ui.keywordSubscription)
        showPage(ui.keywordSetting);
}

// Starts the sign-in: gets a frob, opens the authorisation page for it in the browser and enables
// Next. Without a frob the page stays as it was and the button can be pressed again.
void FlickrSettingController::loginFlickr()
{
    FlickrCallRequest request;
    request.method = QStringLiteral("flickr.auth.getFrob");
    request.parameters = {flickrAuthMarker()};
    execFlickrMethod(request);
    if (request.frob.isEmpty())
        return;
    // Each login replaces the frob, so next() exchanges only the latest one, and a grant on an
    // earlier browser page does not count.
    flickrAuthFrob = request.frob;
    setFlickrLoginView(m_ui->flickrLogin2);
    PTDesktopOpener::openURL(context->authorisationPageURL(flickrAuthFrob, QStringLiteral("write")));
    m_ui->flickrAuthNext->setEnabled(true);
}

void FlickrSettingController::gotoFlickr()
{
    PTDesktopOpener::openURL(webPage(QStringLiteral("/")));
}

// The photo set table of the current page, or null on pages without one; callers must check.
PTCheckListTable* FlickrSettingController::tableOfPage() const
{
    if (currentPage() == m_ui->myAccountSubscription)
        return m_ui->myAccountPhotoSets;
    if (currentPage() == m_ui->otherAccountSubscription)
        return m_ui->otherAccountPhotoSets;
    return nullptr;
}

// Gives a group on exactly the pages where tableOfPage() gives a table, so a caller that has
// checked the table need not check the group.
QButtonGroup* FlickrSettingController::setCheckModeOfPage() const
{
    if (currentPage() == m_ui->myAccountSubscription)
        return m_ui->myAccountSetCheckMode;
    if (currentPage() == m_ui->otherAccountSubscription)
        return m_ui->otherAccountSetCheckMode;
    return nullptr;
}

// Flips the tick of one row, provided that the current page has a table and its mode allows
// choosing.
void FlickrSettingController::checkPhotoSet(int row)
{
    PTCheckListTable* table = tableOfPage();
    if (!table || !table->isEnabled() || row < 0 || row >= int(m_photoSets.size()))
        return;
    // erase() returns how many entries it removed: 1 for a ticked row, which is then unticked, and
    // 0 for an unticked one, which is then inserted.
    if (!m_selectedPhotoSets.erase(row))
        m_selectedPhotoSets.insert(row);
    m_model->reload();
}

// Ticks are kept when the table is disabled, so going back to mode 1 finds the earlier choice;
// apply() ignores them in other modes.
void FlickrSettingController::changeSetCheckMode()
{
    if (PTCheckListTable* table = tableOfPage())
        table->setEnabled(PTWizardPages::checkedTag(setCheckModeOfPage()) == 1);
}

// The box follows the switch's checked state, so the switch must have its new state before this is
// called.
void FlickrSettingController::toggleAdvanced(QAbstractButton* advancedSwitch, QWidget* box)
{
    PTFoldOut::followSwitch(m_window, advancedSwitch, box, localized("HideOptions"), localized("ShowOptions"));
}

void FlickrSettingController::toggleMyAdvancedMode()
{
    toggleAdvanced(m_ui->myAccountAdvancedSwitch, m_ui->myAccountAdvancedSetting);
}

void FlickrSettingController::toggleOtherAdvancedMode()
{
    toggleAdvanced(m_ui->otherAccountAdvancedSwitch, m_ui->otherAccountAdvancedSetting);
}

void FlickrSettingController::toggleKeywordAdvancedMode()
{
    toggleAdvanced(m_ui->keywordAdvancedSwitch, m_ui->keywordAdvancedSetting);
}

// Overwrites whatever name the user typed with one made from the account label, which must already
// be filled.
void FlickrSettingController::resetMyChannelName()
{
    m_ui->myAccountChannelName->setText(m_ui->myAccount->text() + localized("AlbumOf"));
}

void FlickrSettingController::resetOtherChannelName()
{
    m_ui->otherAccountChannelName->setText(m_ui->otherAccount->text() + localized("AlbumOf"));
}

void FlickrSettingController::resetFunnyChannelName()
{
    m_ui->funnyPhotosChannelName->setText(localized("InterestingPhotosInFlickr"));
}

// The keyword "cats" gives "cats in Flickr".
void FlickrSettingController::resetKeywordChannelName()
{
    m_ui->keywordChannnelName->setText(m_ui->keywordSubscriptionKeyword->text() + QStringLiteral(" in Flickr"));
}

// Turns the current subscription page into a new settings dictionary and hands it to the selector;
// on other pages it does nothing. A refused value, an empty name or a token that cannot be stored
// shows an alert and leaves the window open with its entries. The token is stored after the other
// checks, so refused input does not touch the store.
void FlickrSettingController::apply()
{
    Ui::MainSetting& ui = *m_ui;
    QWidget* page = currentPage();
    pw::Dictionary settings;
    settings[QString::fromLatin1(PTFlickr::kCategoryKey)] = PTWizardPages::checkedTag(ui.categoryMatrix);
    // Writes the choices that both account pages share. The set ids are written only in mode 1:
    // with sets a, b, c and rows 0 and 2 ticked, the ids are a and c. In other modes the key is
    // absent.
    auto photoSetChoice = [this, &settings](QButtonGroup* setCheckMode, QButtonGroup* playMode) {
        const int setMode = PTWizardPages::checkedTag(setCheckMode);
        settings[QString::fromLatin1(PTFlickr::kSetModeKey)] = setMode;
        if (setMode == 1) {
            pw::Array ids;
            for (int row : m_selectedPhotoSets)
                if (row < int(m_photoSets.size()))
                    ids.push_back(m_photoSets[size_t(row)].id);
            settings[QString::fromLatin1(PTFlickr::kPhotoSetIDsKey)] = ids;
        }
        settings[QString::fromLatin1(PTFlickr::kPlayModeKey)] = PTWizardPages::checkedTag(playMode);
    };

    QString channelName;
    bool keepsToken = false;
    if (page == ui.myAccountSubscription) {
        channelName = ui.myAccountChannelName->text();
        settings[QString::fromLatin1(PTFlickr::kUserIDKey)] = myAccountUserID;
        photoSetChoice(ui.myAccountSetCheckMode, ui.myAccountPlayMode);
        settings[QString::fromLatin1(PTFlickr::kHidePrivateKey)] = ui.myAccountHidePrivatePhotoSets->isChecked();
        // An own-account channel without a token is still saved; it just skips the credential
        // store.
        keepsToken = !flickrAuthToken.isEmpty();
    } else if (page == ui.otherAccountSubscription) {
        channelName = ui.otherAccountChannelName->text();
        settings[QString::fromLatin1(PTFlickr::kUserIDKey)] = otherAccountUserID;
        photoSetChoice(ui.otherAccountSetCheckMode, ui.otherAccountPlayMode);
    } else if (page == ui.funnyPhotosSubscription) {
        channelName = ui.funnyPhotosChannelName->text();
        // Set again because an edited channel reaches this page through setInfo() without passing
        // next().
        m_channelURL = webPage(QStringLiteral("/explore/interesting/7days/"));
    } else if (page == ui.keywordSubscription) {
        bool numeric = false;
        // toInt() reports failure for text, fractions and numbers too large for an int. So "1" and
        // "3000" pass, while "0", "3001" and "12.5" bring the alert.
        const int maximum = ui.keywordMaxResults->text().trimmed().toInt(&numeric);
        if (!numeric || maximum < 1 || maximum > 3000) {
            alert("InvalidValue", "PlzEnterAgain");
            return;
        }
        channelName = ui.keywordChannnelName->text();
        const QString keyword = ui.keywordSubscriptionKeyword->text();
        const int sort = PTWizardPages::checkedTag(ui.keywordPlaySequence);
        // Sort 1 and 2 add a parameter and any other value adds none: "cats" with sort 2 gives
        // /search/?q=cats&s=int. Only the keyword is escaped, so the suffix's & still separates
        // parameters.
        const char* const sortSuffix = sort == 1 ? "&s=rec" : sort == 2 ? "&s=int" : "";
        m_channelURL = webPage(QStringLiteral("/search/?q=") + PTServiceCall::escaped(keyword)
                               + QString::fromLatin1(sortSuffix));
        // The settings keep the keyword as entered, not the escaped form used in the address.
        settings[QString::fromLatin1(PTFlickr::kKeywordKey)] = keyword;
        settings[QString::fromLatin1(PTFlickr::kSortKey)] = sort;
        settings[QString::fromLatin1(PTFlickr::kMaxResultsKey)] = maximum;
    } else {
        return;
    }

    if (channelName.isEmpty()) {
        alert("ChannelNameNotSet", "PleaseSetChannelName");
        return;
    }
    if (keepsToken) {
        // The edited channel's item is replaced rather than a second one made.
        const QString referenceKey = QString::fromLatin1(PTSecretSettings::kFlickrAuthToken.referenceKey);
        // The old reference has to be in the new dictionary before storeSecret() receives it. A
        // new channel has no reference to carry over.
        if (editingInfo) {
            const QString reference = PTSettingValues::string(*editingInfo, PTSecretSettings::kFlickrAuthToken.referenceKey);
            if (!reference.isEmpty())
                settings[referenceKey] = reference;
        }
        std::shared_ptr<pw::CredentialStore> store = m_credentialStore ? m_credentialStore() : nullptr;
        if (!store || !PTSecretSettings::storeSecret(*store, kService, settings, PTSecretSettings::kFlickrAuthToken,
                                                     flickrAuthToken)) {
            // Stops before the selector is called, so no channel is handed over whose token was
            // not stored; the user can press Finish again.
            alert("TokenNotStored", "TokenNotStoredInfo");
            return;
        }
    }
    // An unknown address leaves the key out instead of storing an empty one.
    if (m_channelURL.isValid() && !m_channelURL.isEmpty())
        PTSettingsArchive::setURL(settings, QString::fromLatin1(PTFlickr::kChannelURLKey), m_channelURL);
    // The name is passed beside the settings and is not part of them, just as setInfo() receives
    // it separately.
    if (m_selector)
        m_selector(settings, channelName);
    close();
}
