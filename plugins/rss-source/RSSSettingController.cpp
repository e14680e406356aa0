/*
 * Two pages take turns as the central widget of one window, and the page in place is the wizard's
 * only record of its step. next() and restore() hand an address to tryFeed(), which gives the try
 * a number and loads the feed on a worker; feedTried() then takes the result on the main thread,
 * if the number is still current. endTry() brings both pages back to rest and makes older results
 * stale, so closing, refilling and finishing a try go through it. apply() checks the fields and
 * passes the settings to the selector before the window is hidden.
 */
#include "RSSSettingController.h"

#include "PTLocalizedWidgets.h"
#include "PTMainThread.h"
#include "PTRSS.h"
#include "PTSettingsArchive.h"
#include "PTTexts.h"
#include "PTWizardPages.h"
#include "RSSFeedAddress.h"
#include "RSSFeedLoader.h"
#include "ui_RSSSettingPage.h"
#include "ui_RSSSubscriptionPage.h"

#include "gxaddon/GXWindowExtend.h"
#include "gxrss/GXRSSChannel.h"
#include "platform/WorkerThread.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kDefaultChannelName = QStringLiteral("RSS");

} // namespace

RSSSettingController::RSSSettingController(const pw::Bundle* bundle)
    : myBundle(bundle), m_settingPage(std::make_unique<Ui::RSSSettingPage>()),
      m_subscriptionPage(std::make_unique<Ui::RSSSubscriptionPage>()),
      m_self(std::make_shared<RSSSettingController*>(this))
{
    m_mainWindow = new QMainWindow(nullptr, Qt::Window);
    m_mainWindow->setWindowTitle(QStringLiteral("SettingsTitle"));
    rssSetting = new QWidget;
    m_settingPage->setupUi(rssSetting);
    rssSubscription = new QWidget;
    m_subscriptionPage->setupUi(rssSubscription);
    PTLocalizedWidgets::localize(m_mainWindow, &texts());
    PTLocalizedWidgets::localize(rssSetting, &texts());
    PTLocalizedWidgets::localize(rssSubscription, &texts());

    // The button ids are the mode numbers stored in the settings: 0 for pictures, 1 for
    // information. selectMode() finds a button by that number.
    m_rssMode = new QButtonGroup(rssSetting);
    m_rssMode->addButton(m_settingPage->modePictures, 0);
    m_rssMode->addButton(m_settingPage->modeInformation, 1);
    m_rssModeSubscription = new QButtonGroup(rssSubscription);
    m_rssModeSubscription->addButton(m_subscriptionPage->modePictures, 0);
    m_rssModeSubscription->addButton(m_subscriptionPage->modeInformation, 1);

    m_settingPage->feedProgress->hide();
    m_settingPage->feedProgressText->hide();
    m_subscriptionPage->feedProgress->hide();
    m_subscriptionPage->feedProgressText->hide();

    connect(m_settingPage->nextButton, &QPushButton::clicked, this, [this] { next(); });
    // The Return key does not pass through the button, so the button's disabled state during a try
    // has to be checked here.
    connect(m_settingPage->rssSettingURL, &QLineEdit::returnPressed, this, [this] {
        if (m_settingPage->nextButton->isEnabled())
            next();
    });
    connect(m_settingPage->cancelButton, &QPushButton::clicked, this, [this] { close(); });
    connect(m_subscriptionPage->previousButton, &QPushButton::clicked, this, [this] { previous(); });
    connect(m_subscriptionPage->restoreButton, &QPushButton::clicked, this, [this] { restore(); });
    connect(m_subscriptionPage->finishButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(m_subscriptionPage->channelName, &QLineEdit::returnPressed, this, [this] { apply(); });
    connect(m_subscriptionPage->cancelButton, &QPushButton::clicked, this, [this] { close(); });

    showPage(rssSetting);
}

RSSSettingController::~RSSSettingController()
{
    // First of all, so that the weak pointer held by a worker still running expires and its result
    // finds no controller.
    m_self.reset();
    // The page not shown has no parent; the window owns the other.
    delete (m_mainWindow->centralWidget() == rssSetting ? rssSubscription : rssSetting);
    delete m_mainWindow;
}

const pw::Bundle& RSSSettingController::texts() const
{
    return PTTexts::texts(myBundle);
}

void RSSSettingController::setResultDelegate(ResultSelector selector)
{
    m_selector = std::move(selector);
}

QWidget* RSSSettingController::mainWindow()
{
    return m_mainWindow;
}

// A null clock means the system clock. A try already running keeps the clock it was started with.
void RSSSettingController::setClock(std::shared_ptr<pw::Clock> clock)
{
    m_clock = clock ? std::move(clock) : pw::Clock::system();
}

void RSSSettingController::showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName)
{
    setInfo(userInfo, channelName);
    showWindow();
}

void RSSSettingController::showWindow()
{
    PTWizardPages::showInFront(m_mainWindow);
}

void RSSSettingController::close()
{
    endTry(); // a feed still being tried no longer counts
    m_mainWindow->hide();
}

void RSSSettingController::showPage(QWidget* page)
{
    if (m_mainWindow->centralWidget() == page)
        return;
    // QMainWindow::setCentralWidget() would delete the page it replaces. Both pages must survive
    // with what was typed, and the destructor relies on the page taken out having no parent.
    GXWindowExtend::replaceContentViewWithView(*m_mainWindow, page);
    page->show();
}

bool RSSSettingController::isShowingSettingPage() const
{
    return m_mainWindow->centralWidget() == rssSetting;
}

bool RSSSettingController::isShowingSubscriptionPage() const
{
    return m_mainWindow->centralWidget() == rssSubscription;
}

void RSSSettingController::selectMode(QButtonGroup* group, int64_t mode)
{
    // The range is checked before the cast to int: 4294967296 would otherwise become 0 and select
    // pictures. A number outside 0 and 1, such as the -1 of a group with no button checked, leaves
    // the group as it is.
    if (QAbstractButton* button = mode >= 0 && mode <= 1 ? group->button(int(mode)) : nullptr)
        button->setChecked(true);
}

void RSSSettingController::setDefaultValue()
{
    m_subscriptionPage->channelName->setText(kDefaultChannelName);
    showPage(rssSetting);
}

void RSSSettingController::setInfo(const pw::Dictionary* settings, const QString& channelName)
{
    // A result still on its way belongs to the old contents and must not overwrite the new ones.
    endTry();
    if (!settings) {
        // The mode and the addresses keep what the window showed last.
        setDefaultValue();
        return;
    }
    m_subscriptionPage->channelName->setText(channelName);
    // A missing mode, or one that is no integer, leaves both groups as they were.
    auto mode = settings->find(QString::fromLatin1(PTRSS::kModeKey));
    if (mode != settings->end() && mode->second.toInteger()) {
        selectMode(m_rssMode, *mode->second.toInteger());
        selectMode(m_rssModeSubscription, *mode->second.toInteger());
    }
    const QString address =
        PTSettingsArchive::urlForKey(*settings, QString::fromLatin1(PTRSS::kURLKey)).toString(QUrl::FullyEncoded);
    m_settingPage->rssSettingURL->setText(address);
    m_subscriptionPage->rssSubscriptionURL->setText(address);
    showPage(rssSubscription);
}

void RSSSettingController::invalidURLAlert()
{
    PTTexts::alert(myBundle, QStringLiteral("InvalidURL"), QStringLiteral("PlzInputCorrentURL"));
}

void RSSSettingController::next()
{
    if (!isShowingSettingPage() || isTryingFeed())
        return;
    const QString text = RSSFeedAddress::normalized(m_settingPage->rssSettingURL->text());
    // Written back so the user sees the address that is tried; feedTried() later copies this text
    // to page 2.
    m_settingPage->rssSettingURL->setText(text);
    selectMode(m_rssModeSubscription, m_rssMode->checkedId());
    const QUrl url = RSSFeedAddress::feedURL(text);
    if (url.isEmpty()) {
        invalidURLAlert();
        return;
    }
    tryFeed(url, Try::Next);
}

void RSSSettingController::previous()
{
    if (isShowingSubscriptionPage())
        showPage(rssSetting);
}

void RSSSettingController::restore()
{
    if (!isShowingSubscriptionPage() || isTryingFeed())
        return;
    // The address as written, without the normalising of Next.
    const QUrl url = RSSFeedAddress::feedURL(m_subscriptionPage->rssSubscriptionURL->text());
    if (url.isEmpty())
        return;
    tryFeed(url, Try::Restore);
}

void RSSSettingController::tryFeed(const QUrl& url, Try purpose)
{
    m_trying = purpose;
    // endTry() raises the number too. The first try is 1 and its end makes it 2, so a second try
    // is 3 and a late result carrying 1 no longer matches.
    const uint64_t attempt = ++m_attempt;
    if (purpose == Try::Next) {
        m_settingPage->nextButton->setEnabled(false);
        // Read-only during the try, so the text copied to page 2 is still the address that was
        // loaded.
        m_settingPage->rssSettingURL->setReadOnly(true);
        m_settingPage->feedProgress->show();
        m_settingPage->feedProgressText->show();
    } else {
        m_subscriptionPage->restoreButton->setEnabled(false);
        m_subscriptionPage->feedProgress->show();
        m_subscriptionPage->feedProgressText->show();
    }

    // The worker gets copies and a weak pointer in place of this, because the controller may be
    // deleted while the feed loads.
    std::weak_ptr<RSSSettingController*> self = m_self;
    std::shared_ptr<pw::Clock> clock = m_clock;
    pw::WorkerThread::start(QStringLiteral("RSS feed test"), clock, [self, clock, url, attempt] {
        const GXRSSFeed::Ptr feed = RSSFeedLoader::loadFeed(url, kFeedTestTimeOut, clock);
        pt::onMainThread(self,
                         [attempt, feed](RSSSettingController& controller) { controller.feedTried(attempt, feed); });
    });
}

// Resets both pages whichever try was running. With none running it repeats the resting state and
// raises the number.
void RSSSettingController::endTry()
{
    ++m_attempt;
    m_trying = Try::None;
    m_settingPage->nextButton->setEnabled(true);
    m_settingPage->rssSettingURL->setReadOnly(false);
    m_settingPage->feedProgress->hide();
    m_settingPage->feedProgressText->hide();
    m_subscriptionPage->restoreButton->setEnabled(true);
    m_subscriptionPage->feedProgress->hide();
    m_subscriptionPage->feedProgressText->hide();
}

void RSSSettingController::feedTried(uint64_t attempt, const GXRSSFeed::Ptr& feed)
{
    if (attempt != m_attempt || m_trying == Try::None)
        return; // closed, or tried again, meanwhile
    // Kept first, since endTry() sets m_trying to None. The controls are free again before an
    // alert or page 2 appears.
    const Try purpose = m_trying;
    endTry();

    // A null feed and one without entries both count as no feed. The title comes from the first
    // entry.
    const bool isFeed = feed && !feed->entries().isEmpty();
    const QString title = isFeed ? feed->entries().first()->title() : QString();
    // A failed restore, or an empty title, leaves the channel name as it is and shows no alert.
    if (purpose == Try::Restore) {
        if (!title.isEmpty())
            m_subscriptionPage->channelName->setText(title);
        return;
    }
    if (!isFeed) {
        invalidURLAlert();
        return;
    }
    if (!title.isEmpty())
        m_subscriptionPage->channelName->setText(title);
    m_subscriptionPage->rssSubscriptionURL->setText(m_settingPage->rssSettingURL->text());
    // The mode buttons stay usable during the try, so the choice is copied once more.
    selectMode(m_rssModeSubscription, m_rssMode->checkedId());
    showPage(rssSubscription);
}

// Each failed check leaves the window open for another attempt. The name is checked first, so with
// both fields empty only the missing name is reported. The feed is not loaded here.
void RSSSettingController::apply()
{
    if (m_subscriptionPage->channelName->text().isEmpty()) {
        PTTexts::alert(myBundle, QStringLiteral("ChannelNameNotSet"), QStringLiteral("PleaseSetChannelName"));
        return;
    }
    const QUrl url = RSSFeedAddress::feedURL(m_subscriptionPage->rssSubscriptionURL->text());
    if (url.isEmpty()) {
        invalidURLAlert();
        return;
    }
    if (m_selector) {
        pw::Dictionary settings;
        settings[QString::fromLatin1(PTRSS::kModeKey)] = m_rssMode->checkedId() == 1 ? 1 : 0;
        PTSettingsArchive::setURL(settings, QString::fromLatin1(PTRSS::kURLKey), url);
        m_selector(settings, m_subscriptionPage->channelName->text());
    }
    // This also ends a restore still running, so its title cannot change the name field after the
    // name was handed on.
    close();
}

QLineEdit* RSSSettingController::rssSettingURL() const { return m_settingPage->rssSettingURL; }
QLineEdit* RSSSettingController::rssSubscriptionURL() const { return m_subscriptionPage->rssSubscriptionURL; }
QLineEdit* RSSSettingController::channelName() const { return m_subscriptionPage->channelName; }
QPushButton* RSSSettingController::nextButton() const { return m_settingPage->nextButton; }
QPushButton* RSSSettingController::previousButton() const { return m_subscriptionPage->previousButton; }
QPushButton* RSSSettingController::restoreButton() const { return m_subscriptionPage->restoreButton; }
QPushButton* RSSSettingController::finishButton() const { return m_subscriptionPage->finishButton; }
QPushButton* RSSSettingController::cancelButton() const { return m_settingPage->cancelButton; }
QProgressBar* RSSSettingController::settingProgress() const { return m_settingPage->feedProgress; }
QProgressBar* RSSSettingController::subscriptionProgress() const { return m_subscriptionPage->feedProgress; }
