#pragma once
// rss-source's settings wizard. Page 1 asks how the channel shows its feed
// (pictures, or information pages) and for the feed's address; Next makes the
// address ready to load, tries the feed and, when it is one, names the channel
// after it and shows page 2, where the channel name can be changed and the
// wizard finished. Editing a channel opens on page 2. Finishing hands the
// settings {"mode", "url"} and the name to the principal class.
//
// The feed is tried on a worker thread, bounded by a time-out on the
// wizard's clock; meanwhile the page shows progress and Next waits. The
// result comes back to the main thread, where it is dropped when the window
// was closed or another try began in the meantime.
//
// Owned by PTRSS; main thread only (apart from the worker, which touches no
// field of the controller).

#include "PTSettingController.h"

#include "gxrss/GXRSSFeed.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QWidget;

namespace Ui {
class RSSSettingPage;
class RSSSubscriptionPage;
}

class RSSSettingController : public QObject, public PTSettingController {
    Q_OBJECT
public:
    // How long the wizard waits for a feed it tries.
    static constexpr double kFeedTestTimeOut = 30.0;

    explicit RSSSettingController(const pw::Bundle* bundle);
    ~RSSSettingController() override;

    void setResultDelegate(ResultSelector selector) override;
    QWidget* mainWindow() override;
    void showWindowWithUserInfo(const pw::Dictionary* userInfo, const QString& channelName) override;
    void close() override;

    void setInfo(const pw::Dictionary* settings, const QString& channelName);
    void setDefaultValue();
    void showWindow();

    // The wizard's buttons.
    void next();
    void previous();
    void restore();
    void apply();

    // The clock the feed tests wait on (tests pass a manual one).
    void setClock(std::shared_ptr<pw::Clock> clock);

    // What the user sees, for the tests.
    bool isShowingSettingPage() const;
    bool isShowingSubscriptionPage() const;
    bool isTryingFeed() const { return m_trying != Try::None; }
    QLineEdit* rssSettingURL() const;
    QLineEdit* rssSubscriptionURL() const;
    QLineEdit* channelName() const;
    QButtonGroup* rssMode() const { return m_rssMode; }
    QButtonGroup* rssModeSubscription() const { return m_rssModeSubscription; }
    QPushButton* nextButton() const;
    QPushButton* previousButton() const;
    QPushButton* restoreButton() const;
    QPushButton* finishButton() const;
    QPushButton* cancelButton() const; // page 1's
    QProgressBar* settingProgress() const;
    QProgressBar* subscriptionProgress() const;

private:
    enum class Try { None, Next, Restore };

    void showPage(QWidget* page);
    void selectMode(QButtonGroup* group, int64_t mode);
    void tryFeed(const QUrl& url, Try purpose);
    void feedTried(uint64_t attempt, const GXRSSFeed::Ptr& feed);
    void endTry();
    void invalidURLAlert();
    const pw::Bundle& texts() const;

    const pw::Bundle* myBundle; // the plug-in's; lives as long as PTRSS
    QMainWindow* m_mainWindow = nullptr;
    QWidget* rssSetting = nullptr;
    QWidget* rssSubscription = nullptr;
    std::unique_ptr<Ui::RSSSettingPage> m_settingPage;
    std::unique_ptr<Ui::RSSSubscriptionPage> m_subscriptionPage;
    QButtonGroup* m_rssMode = nullptr;
    QButtonGroup* m_rssModeSubscription = nullptr;
    ResultSelector m_selector;

    std::shared_ptr<pw::Clock> m_clock = pw::Clock::system();
    Try m_trying = Try::None;
    uint64_t m_attempt = 0; // the try whose result still counts
    // Results of a try find the controller through this; it goes with the controller.
    std::shared_ptr<RSSSettingController*> m_self;
};
