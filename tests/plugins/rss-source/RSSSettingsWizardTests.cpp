// rss-source's settings wizard used as a user uses it: typing an address,
// clicking Next while the feed is tried on a loopback server, renaming and
// finishing, editing a channel, and the alerts on the way.

#include "RSSTestSupport.h"
#include "FakePictrove.h"
#include "WizardDriver.h"

#include "PTRSS.h"
#include "RSSFeedAddress.h"
#include "RSSSettingController.h"

#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"
#include "doubles/GXScriptedAlertPresenter.h"
#include "doubles/ManualClock.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// PTRSS with its wizard reachable.
class WindowedRSS : public PTRSS {
public:
    WindowedRSS() : PTRSS(rsstest::rssBundlePath()) {}
    // Gives nullptr when there is no controller or it is of another type, so a test can check the
    // result before using it.
    RSSSettingController* wizard() const { return dynamic_cast<RSSSettingController*>(settingControllerObject()); }
};

// Runs the real wizard with its surroundings replaced: the feed comes from a loopback server,
// alerts go to a scripted presenter that records them, and the recording delegate collects the
// channels handed over at the end. Tests read alerts and delegate.infos to see what the user would
// have been told and what the host would have received.
class RSSWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started);
        feed = server.serveFeed("/feed.xml", "rss2.xml");
        // The presenter is shared by the whole process. The call returns the one in place before,
        // which TearDown needs to put it back.
        previousPresenter = GXSetAlertPresenter(alerts);
        GXLog::setSink([](const QString&) {});
    }
    void TearDown() override
    {
        GXSetAlertPresenter(previousPresenter);
        GXLog::setSink(nullptr);
    }

    // Without a channel the wizard opens for a new one; with a channel it opens for editing. What
    // it hands over at the end arrives in delegate.
    RSSSettingController* open(GXChannelInfo::Ptr channel = nullptr)
    {
        rss.showSettings(std::move(channel), &delegate, &GXSettingsDelegate::settingDidEnd);
        return rss.wizard();
    }

    // keyClicks adds to the text already there, so the field is cleared first. The text is typed
    // key by key, so the field sees the events a user would cause.
    static void type(QLineEdit* field, const QString& text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }
    static bool waitForTry(RSSSettingController* w)
    {
        // qWaitFor keeps the event loop running while it polls, so the window can take in the
        // result of the try. After ten seconds it gives up and returns false.
        return QTest::qWaitFor([w] { return !w->isTryingFeed(); }, 10000);
    }
    // Types the address on page 1, clicks Next and waits for the feed test.
    void next(RSSSettingController* w, const QString& address)
    {
        type(w->rssSettingURL(), address);
        QTest::mouseClick(w->nextButton(), Qt::LeftButton);
        // A fatal GoogleTest assertion can only stand in a function that returns void, hence no
        // result here; callers look at the page afterwards.
        ASSERT_TRUE(waitForTry(w));
    }
    QStringList alertTitles() const
    {
        QStringList titles;
        for (const GXAlert& alert : alerts->shown())
            titles << alert.title;
        return titles;
    }

    rsstest::FeedServer server;
    QUrl feed;
    WindowedRSS rss;
    RecordingDelegate delegate;
    std::shared_ptr<GXScriptedAlertPresenter> alerts = std::make_shared<GXScriptedAlertPresenter>();
    std::shared_ptr<GXAlertPresenter> previousPresenter;
};

} // namespace

TEST(RSSFeedAddressRules, OnlyAnAddressWithoutSchemeGetsHttpInFront)
{
    const struct {
        const char* typed;
        const char* shown;
        bool loads;
    } cases[] = {
        {"feed://feeds.example.com/rss", "http://feeds.example.com/rss", true},
        {"FEED://feeds.example.com/rss", "http://feeds.example.com/rss", true},
        {"feeds.example.com/rss", "http://feeds.example.com/rss", true},
        {"feeds.example.com:8080/rss", "http://feeds.example.com:8080/rss", true},
        {"http://feeds.example.com/rss", "http://feeds.example.com/rss", true},
        {"https://feeds.example.com/rss", "https://feeds.example.com/rss", true},
        {"HTTPS://feeds.example.com/rss", "HTTPS://feeds.example.com/rss", true},
        {"Http://feeds.example.com/rss", "Http://feeds.example.com/rss", true},
        {"  http://feeds.example.com/rss  ", "http://feeds.example.com/rss", true},
        {"\thttp://feeds.example.com/rss", "http://\thttp://feeds.example.com/rss", false},
        {"http://feeds.example.com/rss\n", "http://feeds.example.com/rss\n", false},
        {"ftp://feeds.example.com/rss", "ftp://feeds.example.com/rss", false},
        {"file:///etc/passwd", "file:///etc/passwd", false},
        {"javascript:alert(1)", "javascript:alert(1)", false},
        {"http://feeds example.com/rss", "http://feeds example.com/rss", false},
        {"", "http://", false},
    };
    for (const auto& c : cases) {
        const QString shown = RSSFeedAddress::normalized(QString::fromUtf8(c.typed));
        EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.typed;
        // feedURL gets the normalised text, not the typed one; the two functions are meant to be
        // used in that order.
        EXPECT_EQ(!RSSFeedAddress::feedURL(shown).isEmpty(), c.loads) << c.typed;
    }
}

TEST_F(RSSWizard, NextNormalisesTheAddressAndGoesOnOnlyForAFeed)
{
    // The port is known only once the server runs, so the addresses are put together here.
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const struct {
        QString typed;
        QString shown;
        bool feed;
    } cases[] = {
        {"feed://" + hostPort + "/feed.xml", "http://" + hostPort + "/feed.xml", true},
        {hostPort + "/feed.xml", "http://" + hostPort + "/feed.xml", true},
        {"HTTP://" + hostPort + "/feed.xml", "HTTP://" + hostPort + "/feed.xml", true},
        {"  http://" + hostPort + "/feed.xml  ", "http://" + hostPort + "/feed.xml", true},
        // Accepted as it stands and tried: the loopback server speaks no TLS.
        {"https://" + hostPort + "/feed.xml", "https://" + hostPort + "/feed.xml", false},
        {"http://" + hostPort + "/missing.xml", "http://" + hostPort + "/missing.xml", false},
        {"ftp://" + hostPort + "/feed.xml", "ftp://" + hostPort + "/feed.xml", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each row gets its own plug-in object and wizard, so no page, address or name is left
        // over from the row before.
        WindowedRSS fresh;
        fresh.showSettings(nullptr, &delegate, &GXSettingsDelegate::settingDidEnd);
        RSSSettingController* w = fresh.wizard();
        ASSERT_TRUE(w);
        // The alert presenter is shared by all rows, so only the growth of its list tells what
        // this row caused: nothing for a feed, exactly one alert otherwise.
        const size_t alertsBefore = alerts->shown().size();
        next(w, c.typed);
        EXPECT_EQ(w->rssSettingURL()->text(), c.shown);
        EXPECT_EQ(w->isShowingSubscriptionPage(), c.feed);
        EXPECT_EQ(alerts->shown().size(), alertsBefore + (c.feed ? 0 : 1));
        if (c.feed) {
            EXPECT_EQ(w->rssSubscriptionURL()->text(), c.shown);
            // The name comes from the title of the feed that was tried, which replaces the default
            // name.
            EXPECT_EQ(w->channelName()->text(), QStringLiteral("Harbour Photos"));
        }
    }
    EXPECT_EQ(alertTitles().value(0), QStringLiteral("No feed at this address"));
}

TEST_F(RSSWizard, AFeedWithoutTitleKeepsTheDefaultName)
{
    // The channel has no title but its item has one. The item's "x" must not end up as the channel
    // name.
    server.serve("/untitled.xml", "<rss version=\"2.0\"><channel><item><title>x</title></item></channel></rss>",
                 "application/rss+xml");
    RSSSettingController* w = open();
    EXPECT_TRUE(w->isShowingSettingPage());
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("RSS"));
    next(w, server.urlText("/untitled.xml"));
    EXPECT_TRUE(w->isShowingSubscriptionPage());
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("RSS"));
}

TEST_F(RSSWizard, WhileTheFeedIsTriedTheWindowShowsProgressAndNextWaits)
{
    // Holding the answer back keeps the try running for as long as the checks need; it goes on
    // only after release.
    server.fail("GET", "/feed.xml", {.hold = true});
    RSSSettingController* w = open();
    type(w->rssSettingURL(), feed.toString());
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    // Once the request has reached the server the try is certainly running. The pending events are
    // then handled so that the window shows its state before it is looked at.
    ASSERT_TRUE(server.waitForRequests(1, "/feed.xml"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isTryingFeed());
    EXPECT_FALSE(w->nextButton()->isEnabled());
    EXPECT_TRUE(w->settingProgress()->isVisible());
    EXPECT_TRUE(w->cancelButton()->isEnabled());
    // Both ways to go on from page 1 are tried, the button and the Return key in the address
    // field. Neither may start a second try or change the page; the request count at the end
    // proves the former.
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    QTest::keyClick(w->rssSettingURL(), Qt::Key_Return);
    EXPECT_TRUE(w->isShowingSettingPage());

    server.release("GET", "/feed.xml");
    ASSERT_TRUE(waitForTry(w));
    EXPECT_TRUE(w->isShowingSubscriptionPage());
    EXPECT_TRUE(w->nextButton()->isEnabled());
    EXPECT_FALSE(w->settingProgress()->isVisible());
    EXPECT_EQ(server.requestsTo("/feed.xml").size(), 1u) << "clicks during the try start no second one";
}

TEST_F(RSSWizard, AFeedThatDoesNotAnswerInTimeIsNoFeed)
{
    server.fail("GET", "/feed.xml", {.hold = true});
    auto clock = std::make_shared<pw::ManualClock>();
    RSSSettingController* w = open();
    // The clock has to be exchanged before Next is clicked, so that the try is timed on the manual
    // one from its start.
    w->setClock(clock);
    type(w->rssSettingURL(), feed.toString());
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitForRequests(1, "/feed.xml"));
    // One second short of the limit the try must still be running; the two seconds added below
    // pass the limit by one. Events are handled in between, so a try that ended too early would
    // show.
    clock->advance(RSSSettingController::kFeedTestTimeOut - 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isTryingFeed());
    clock->advance(2.0);
    ASSERT_TRUE(waitForTry(w));
    EXPECT_TRUE(w->isShowingSettingPage());
    EXPECT_EQ(alertTitles(), QStringList{"No feed at this address"});
    EXPECT_TRUE(w->nextButton()->isEnabled());
    w->setClock(nullptr);
}

TEST_F(RSSWizard, ClosingTheWindowDropsATryStillRunning)
{
    server.fail("GET", "/feed.xml", {.hold = true});
    RSSSettingController* w = open();
    type(w->rssSettingURL(), feed.toString());
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(server.waitForRequests(1, "/feed.xml"));
    // Cancel is clicked while the server still holds the answer, so the window closes in the
    // middle of the try.
    QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(w->mainWindow()->isVisible());
    EXPECT_FALSE(w->isTryingFeed());
    server.release("GET", "/feed.xml");
    // Keeps the event loop running for a moment after the answer is let go, so a late result would
    // have time to change the page or raise an alert before the checks.
    QTest::qWait(200);
    EXPECT_TRUE(w->isShowingSettingPage()) << "the late answer changes nothing";
    EXPECT_TRUE(alerts->shown().empty());
    EXPECT_TRUE(delegate.infos.empty());
}

TEST_F(RSSWizard, FinishingHandsOverModeAddressAndName)
{
    RSSSettingController* w = open();
    w->rssMode()->button(1)->click();
    // next() types the address again; it is entered here already so that the saved picture of page
    // 1 shows a filled field.
    type(w->rssSettingURL(), feed.toString());
    wizardtest::saveArtefact(w->mainWindow(), "rss-wizard-page1");
    next(w, feed.toString());
    ASSERT_TRUE(w->isShowingSubscriptionPage());
    wizardtest::saveArtefact(w->mainWindow(), "rss-wizard-page2");
    EXPECT_EQ(w->rssModeSubscription()->checkedId(), 1) << "page 2 mirrors the mode";
    type(w->channelName(), "Harbour");
    QTest::mouseClick(w->finishButton(), Qt::LeftButton);

    ASSERT_EQ(delegate.infos.size(), 1u);
    const GXChannelInfo::Ptr& info = delegate.infos[0];
    // A new channel is handed over without a uuid; an edited one keeps its own, as the editing
    // test shows.
    EXPECT_TRUE(info->uuid().isNull());
    EXPECT_EQ(info->title(), QStringLiteral("Harbour"));
    EXPECT_EQ(info->url(), feed);
    // The archived settings are unpacked again, since the plug-in later reads mode and address
    // from there. The address is stored twice, in the settings and as the url of the channel info.
    const std::optional<pw::Dictionary> settings = PTSettingsArchive::unarchive(info->userInfo());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->at("mode"), pw::Value(1));
    EXPECT_EQ(PTSettingsArchive::urlForKey(*settings, "url"), feed);
    EXPECT_FALSE(w->mainWindow()->isVisible());
    // Closes the circle: the plug-in understands the settings its own wizard wrote and picks the
    // layout for mode 1.
    EXPECT_TRUE(rss.shouldUseCustomLayout(info));
}

TEST_F(RSSWizard, FinishingNeedsANameAndAnAddress)
{
    RSSSettingController* w = open();
    next(w, feed.toString());
    ASSERT_TRUE(w->isShowingSubscriptionPage());
    // Each attempt has a single fault, first an empty name with a good address, then a good name
    // with a bad address. The two alerts can thus be matched to their causes by their order.
    type(w->channelName(), "");
    QTest::mouseClick(w->finishButton(), Qt::LeftButton);
    type(w->channelName(), "Harbour");
    type(w->rssSubscriptionURL(), "not an address");
    QTest::mouseClick(w->finishButton(), Qt::LeftButton);
    EXPECT_EQ(alertTitles(), (QStringList{"No channel name", "No feed at this address"}));
    // A refused finish hands nothing over and leaves the window open, so the user can correct the
    // entry.
    EXPECT_TRUE(delegate.infos.empty());
    EXPECT_TRUE(w->mainWindow()->isVisible());
}

TEST_F(RSSWizard, EditingOpensOnThePageOfTheStoredFeedAndReplacesTheChannel)
{
    // Mode 1 and a fixed uuid differ from what a new channel would have, so the checks can tell
    // stored values from defaults.
    GXChannelInfo::Ptr channel = rsstest::rssChannel(feed, 1, QStringLiteral("55500000-0000-0000-0000-0000000000ED"));
    channel->setTitle(QStringLiteral("My harbour"));
    RSSSettingController* w = open(channel);
    EXPECT_TRUE(w->isShowingSubscriptionPage());
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("My harbour"));
    EXPECT_EQ(w->rssSubscriptionURL()->text(), feed.toString());
    EXPECT_EQ(w->rssSettingURL()->text(), feed.toString());
    EXPECT_EQ(w->rssMode()->checkedId(), 1);
    EXPECT_EQ(w->rssModeSubscription()->checkedId(), 1);
    EXPECT_TRUE(server.requestsTo("/feed.xml").empty()) << "opening loads nothing";

    QTest::mouseClick(w->previousButton(), Qt::LeftButton);
    EXPECT_TRUE(w->isShowingSettingPage());
    // Clicks Next directly instead of calling next(), which would type the address anew; the
    // stored address is what has to be tried.
    QTest::mouseClick(w->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForTry(w));
    EXPECT_TRUE(w->isShowingSubscriptionPage());
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("Harbour Photos")) << "named after the feed again";
    EXPECT_EQ(server.requestsTo("/feed.xml").size(), 1u);

    QTest::mouseClick(w->finishButton(), Qt::LeftButton);
    ASSERT_EQ(delegate.infos.size(), 1u);
    // The unchanged uuid marks the result as the edited channel and not as an additional one.
    EXPECT_EQ(delegate.infos[0]->uuid(), channel->uuid());
}

TEST_F(RSSWizard, TitleAgainRenamesTheChannelAfterTheFeed)
{
    // A channel with a stored feed opens on the second page, where the button for the title can be
    // used at once.
    RSSSettingController* w = open(rsstest::rssChannel(feed));
    type(w->channelName(), "Something else");
    QTest::mouseClick(w->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForTry(w));
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("Harbour Photos"));

    type(w->channelName(), "Kept");
    // The button must load the address now in the field of page 2 and not the stored one, which
    // would still give "Harbour Photos". As this load fails, the typed name has to survive.
    type(w->rssSubscriptionURL(), server.urlText("/missing.xml"));
    QTest::mouseClick(w->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForTry(w));
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("Kept"));
    EXPECT_TRUE(alerts->shown().empty()) << "Title Again reports nothing";
}

TEST_F(RSSWizard, SettingsThatDoNotDecodeOpenAsANewChannel)
{
    GXChannelInfo::Ptr channel = rsstest::rssChannel(feed);
    // Replaces the settings of an otherwise good channel with bytes that do not decode, so the
    // wizard cannot learn the stored address or mode and starts on page 1 with the default name.
    channel->setUserInfo(QByteArray("not settings"));
    RSSSettingController* w = open(channel);
    EXPECT_TRUE(w->isShowingSettingPage());
    EXPECT_EQ(w->channelName()->text(), QStringLiteral("RSS"));
    next(w, feed.toString());
    QTest::mouseClick(w->finishButton(), Qt::LeftButton);
    ASSERT_EQ(delegate.infos.size(), 1u);
    // The finished channel has no uuid, so the host receives it as a new one even though the
    // wizard was opened with a channel.
    EXPECT_TRUE(delegate.infos[0]->uuid().isNull());
}
