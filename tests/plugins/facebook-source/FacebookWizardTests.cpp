// facebook-source's settings wizard driven as a user drives it, against the
// fake service: signing in through the browser, granting offline access,
// choosing the account and its albums, the alerts, the next channel for the
// same user, editing, and renewing an edited channel's sign-in; through to
// the channel info handed back to the host.

#include "FacebookTestSupport.h"
#include "../ServiceTestSupport.h"
#include "../FakePictrove.h"
#include "../WizardTest.h"

#include "ui_MainSetting.h"

#include "FBBrowserStepWindow.h"
#include "FBSettingController.h"
#include "PTCheckListTable.h"
#include "PTDesktopOpener.h"
#include "PTFoldOut.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

using namespace facebooktest;
using wizardtest::click;
using wizardtest::type;

namespace {

// Fixture for the wizard tests. GoogleTest builds a new one per test, so the fake service, the
// store and the recorded channels start fresh; the last user is static in the controller and needs
// clearing by hand. The helpers act on the wizard opened last, so a test with two wizards open
// must keep its own pointers to the earlier one.
class FacebookWizard : public wizardtest::ServiceWizardTest {
protected:
    void SetUp() override
    {
        // The remembered user outlives a wizard. Left over from another test, it would make a
        // new-channel wizard start on the last-user page instead of the welcome page that most
        // sign-in steps here begin from.
        ServiceWizardTest::SetUp();
        FBSettingController::forgetLastUser();
    }
    void TearDown() override
    {
        FBSettingController::forgetLastUser();
        ServiceWizardTest::TearDown();
    }

    // Without a channel info the wizard makes a new channel; with one it edits that channel. Both
    // the result and `ui` refer to the newest wizard and are null if none was created, hence the
    // ASSERT_TRUE around calls. A `ui` pointer saved before a second call still belongs to the
    // earlier wizard.
    FBSettingController* open(GXChannelInfo::Ptr info = nullptr)
    {
        world.facebook.showSettings(std::move(info), &delegate, &GXSettingsDelegate::settingDidEnd);
        FBSettingController* wizard = world.facebook.latestWizard();
        ui = wizard ? &wizard->ui() : nullptr;
        return wizard;
    }
    // Looked up on every call rather than stored, so it moves on as soon as another wizard opens.
    // The helpers below dereference it unchecked and need a successful open() first.
    FBSettingController* wizard() const { return world.facebook.latestWizard(); }
    QWidget* page() const { return wizard()->currentPage(); }
    QString text(const char* key) const { return world.facebook.localizedString(QString::fromLatin1(key)); }
    // Builds the form in which alertsShown() lists an alert: localized title, " / ", localized
    // message. Tests therefore name the text keys and don't depend on the wording.
    QString alert(const char* title, const char* message) const { return text(title) + " / " + text(message); }
    pw::Dictionary handedSettings() const { return delegate.lastSettings(); }
    QStringList names(const pw::Array& records) const
    {
        // A record without a name becomes "?" instead of being skipped, so the rows keep their
        // positions and the gap shows up in the comparison.
        QStringList out;
        for (const pw::Value& record : records)
            out << record.stringForKey("name").value_or("?");
        return out;
    }
    // Row numbers in the album list, not album ids, copied into a vector so that they compare
    // directly with a literal.
    std::vector<int> checkedAlbums() const { return {wizard()->checkedAlbums().begin(), wizard()->checkedAlbums().end()}; }

    // On a sign-in page: the browser opens, the user signs in there as `uid`
    // and presses Done in the client's window.
    void signInInBrowser(QAbstractButton* loginButton, const QString& uid)
    {
        // `opened` collects the pages of the whole test, so the check is for one more than before,
        // not for a fixed count.
        const size_t before = opened.size();
        click(loginButton);
        // A failing ASSERT in a helper leaves just the helper: the failure is recorded, but the
        // calling test goes on with its next line.
        ASSERT_EQ(opened.size(), before + 1) << "the sign-in page opens in the browser";
        // The approval has to come before Done is pressed; pressing Done with nothing approved
        // leaves the page's Next button disabled.
        ASSERT_TRUE(world.service.approve(opened.back(), uid));
        ASSERT_TRUE(wizard()->signInWindow()->isVisible());
        click(wizard()->signInWindow()->doneButton());
    }
    // From the welcome page to the account choice, with offline access
    // granted on the way.
    void signInWithOfflineAccess(const QString& uid)
    {
        // Must start on the welcome page. The walk opens three browser pages in order: sign-in,
        // permission, sign-in again. Tests that index or count `opened` rely on that. The second
        // sign-in is needed because the session from before the grant is not persistent.
        click(ui->welcomeNext);
        ASSERT_EQ(page(), ui->login);
        signInInBrowser(ui->loginButton, uid);
        ASSERT_TRUE(ui->buttonLoginNext->isEnabled());
        click(ui->buttonLoginNext);
        ASSERT_EQ(page(), ui->loginOffline) << "the first session is not persistent";
        click(ui->offlineLoginButton);
        ASSERT_EQ(page(), ui->loginOffline2);
        // Granted on the page just opened and before Next; without the grant, Next raises the
        // OfflineFailed alert and returns to the sign-in page.
        ASSERT_TRUE(world.service.grantOfflineAccess(opened.back(), uid));
        click(ui->buttonOfflineNext);
        ASSERT_EQ(page(), ui->relogin);
        signInInBrowser(ui->reloginButton, uid);
        click(ui->buttonReloginNext);
        ASSERT_EQ(page(), ui->setFriend);
    }
    // A picture of the window as the user sees it, for looking at a change.
    void saveArtefact(const char* name) const
    {
        wizardtest::saveArtefact(wizard()->mainWindow(), QStringLiteral("facebook-") + QLatin1String(name));
    }
    // Follows a reference from the channel settings into the credential store, under the plug-in's
    // service name. Gives an empty string if the settings lack the key or hold something other
    // than a string there.
    QString storedSecret(const pw::Dictionary& settings, const char* referenceKey) const
    {
        auto it = settings.find(QString::fromLatin1(referenceKey));
        if (it == settings.end() || !it->second.string())
            return {};
        return world.store->lookupSecret(kService, *it->second.string()).secret;
    }

    FacebookWorld world;
    RecordingDelegate delegate;
    // Points into the wizard opened last and is not owned here; null until open() succeeds.
    Ui::MainSetting* ui = nullptr;
};

} // namespace

// Follows a new channel from the welcome page to the handed-over info, then gives that info back
// to the plug-in to show that it can be played.
TEST_F(FacebookWizard, ANewChannelSignsInGrantsOfflineAccessAndHandsOverTheChosenAlbums)
{
    // Created before the wizard opens so that the capture spans both sign-ins; the end of the test
    // looks for the session key and secret in it.
    LogCapture log;
    ASSERT_TRUE(open());
    EXPECT_TRUE(wizard()->mainWindow()->isVisible());
    EXPECT_EQ(page(), ui->welcome);
    signInWithOfflineAccess(kAlice);
    EXPECT_EQ(opened[0].path(), QString::fromLatin1(FakeFacebookService::kLoginPage));
    EXPECT_EQ(opened[1].path(), QString::fromLatin1(FakeFacebookService::kPermissionPage));

    EXPECT_EQ(ui->setFriendAccount->text(), QStringLiteral("Alice Example"));
    EXPECT_EQ(names(wizard()->friends()), (QStringList{"Bob Builder", "carol <b>%1</b>"})) << "sorted without regard to case";
    // Id 0 is the user's own account and comes back as accountType 0 in the settings; a friend's
    // channel gives 1.
    EXPECT_EQ(ui->setCheckMode->checkedId(), 0);
    EXPECT_TRUE(ui->setFriendFriend->isEnabled());
    EXPECT_FALSE(ui->setChooseFriend->isEnabled());
    saveArtefact("friends");

    click(ui->setFriendNext);
    ASSERT_EQ(page(), ui->setAlbum);
    EXPECT_EQ(ui->setAlbumAccount->text(), QStringLiteral("Alice Example"));
    EXPECT_FALSE(ui->setAlbumTypeMy->isHidden());
    EXPECT_TRUE(ui->setAlbumTypeFriend->isHidden());
    EXPECT_EQ(ui->setAlbumChannelName->text(), QStringLiteral("Alice Example on Facebook"));
    EXPECT_EQ(names(wizard()->albums()), (QStringList{"Beach", "Cats", "Empty", "Garden", "Tea & cake"}));
    EXPECT_EQ(checkedAlbums(), (std::vector<int>{0, 1, 2, 3, 4}));
    // isHidden() tells whether the box itself was hidden, whereas isVisible() would also depend on
    // its parents being shown.
    EXPECT_TRUE(ui->albumBox->isHidden() && ui->randomBox->isHidden());

    const int folded = wizard()->mainWindow()->height();
    click(ui->buttonAlbumAdvancedD);
    EXPECT_FALSE(ui->albumBox->isHidden() || ui->randomBox->isHidden());
    EXPECT_TRUE(ui->buttonAlbumAdvancedD->isHidden());
    EXPECT_FALSE(ui->buttonAlbumAdvancedU->isHidden());
    // Unfolding must add the advanced part's height to the folded window; one pixel less is
    // tolerated.
    EXPECT_GE(wizard()->mainWindow()->height(), folded + FBSettingController::kAdvancedHeight - 1);
    click(ui->setAlbumChosen);
    EXPECT_TRUE(ui->setChooseAlbum->isEnabled());
    // Every row starts checked, so a click unchecks it. Clearing rows 0, 2 and 4 of the five
    // leaves 1 and 3, which are Cats (a2) and Garden (a4).
    for (int row : {0, 2, 4})
        wizardtest::clickCheckBox(ui->setChooseAlbum, row);
    EXPECT_EQ(checkedAlbums(), (std::vector<int>{1, 3}));
    click(ui->setAlbumRandom);
    type(ui->setAlbumChannelName, QStringLiteral("Cats and flowers"));
    saveArtefact("albums");

    click(ui->setAlbumNext);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const GXChannelInfo::Ptr& info = delegate.infos[0];
    EXPECT_TRUE(info->uuid().isEmpty()) << "a new channel";
    EXPECT_EQ(info->title(), QStringLiteral("Cats and flowers"));
    // Everything after "#" is the URL's fragment, so the "?id=1001" belongs to the fragment and is
    // not a query of home.php.
    const QUrl profile(world.service.webSite() + "/home.php#/profile.php?id=1001");
    EXPECT_EQ(info->url(), profile);
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("uid"), pw::Value(kAlice));
    EXPECT_EQ(settings.at("loginuid"), pw::Value(kAlice));
    EXPECT_EQ(settings.at("friendName"), pw::Value("Alice Example"));
    EXPECT_EQ(settings.at("accountType"), pw::Value(0));
    EXPECT_EQ(settings.at("choseAlbumMode"), pw::Value(1));
    EXPECT_EQ(settings.at("albumAid"), pw::Value(pw::Array{"a2", "a4"})) << "the checked albums in list order";
    EXPECT_EQ(settings.at("israndom"), pw::Value(1));
    EXPECT_EQ(PTSettingsArchive::urlForKey(settings, "channelURL"), profile);
    // The settings carry references only. The next two checks follow them into the store and
    // compare what lies there with the session the wizard is using.
    EXPECT_FALSE(settings.count("sessionKey") || settings.count("sessionSecret")) << "no secret in the settings";
    EXPECT_EQ(storedSecret(settings, "sessionKeyRef"), wizard()->connection().sessionKey());
    EXPECT_EQ(storedSecret(settings, "sessionSecretRef"), wizard()->connection().sessionSecret());
    EXPECT_FALSE(log.contains(wizard()->connection().sessionKey()) || log.contains(wizard()->connection().sessionSecret()));

    // Finishing a new channel leads to the continue page, while finishing an edit closes the
    // window.
    EXPECT_EQ(page(), ui->setContinue) << "the window stays open for the next channel";
    EXPECT_TRUE(wizard()->mainWindow()->isVisible());
    EXPECT_TRUE(ui->albumBox->isHidden()) << "the advanced part is folded again";
    // Uses nothing but the handed-over info, so it fails if the album choice or the stored session
    // cannot be read back: two albums, a2 and a4, out of alice's five.
    EXPECT_EQ(world.facebook.retrieveAlbums(info, 5).size(), 2u) << "the channel made plays its two albums";
    sourcetest::expectNoRefusedCall(world.service);
}

// Makes two channels in one wizard, the user's own and then a friend's, and afterwards opens
// further wizards to check what is remembered between them.
TEST_F(FacebookWizard, AFriendsChannelFollowsWithTheLoadedSessionAndTheNextWizardOffersTheLastUser)
{
    ASSERT_TRUE(open());
    signInWithOfflineAccess(kAlice);
    click(ui->setFriendNext);
    click(ui->setAlbumNext);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_FALSE(handedSettings().count("albumAid")) << "all albums write no choice";

    // Counted before the step because signing in has already fetched the friends; an unchanged
    // count shows that the loaded list serves the second channel too.
    const size_t callsBefore = world.service.callsOf("facebook.friends.get").size();
    click(ui->setContinueNext);
    ASSERT_EQ(page(), ui->setFriend);
    EXPECT_EQ(world.service.callsOf("facebook.friends.get").size(), callsBefore) << "the friend list is reused";
    click(ui->setFriendFriend);
    EXPECT_TRUE(ui->setChooseFriend->isEnabled());
    // The friends are sorted by name, so row 0 is Bob Builder and row 1 is carol.
    wizardtest::clickCheckBox(ui->setChooseFriend, 0);
    EXPECT_EQ(wizard()->chosenFriend(), 0);
    click(ui->setFriendNext);
    ASSERT_EQ(page(), ui->setAlbum);
    EXPECT_EQ(ui->setAlbumAccount->text(), QStringLiteral("Bob Builder"));
    EXPECT_TRUE(ui->setAlbumTypeMy->isHidden());
    EXPECT_FALSE(ui->setAlbumTypeFriend->isHidden());
    EXPECT_EQ(names(wizard()->albums()), QStringList{"Trains"});
    click(ui->setAlbumNext);
    ASSERT_EQ(delegate.infos.size(), 2u);
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("uid"), pw::Value(kBob));
    EXPECT_EQ(settings.at("friendName"), pw::Value("Bob Builder"));
    EXPECT_EQ(settings.at("accountType"), pw::Value(1));
    // The albums are bob's but the session is alice's: uid names the account shown, loginuid the
    // user who signed in.
    EXPECT_EQ(settings.at("loginuid"), pw::Value(kAlice));
    EXPECT_EQ(delegate.infos[1]->title(), QStringLiteral("Bob Builder on Facebook"));
    click(ui->setContinueCancel);
    EXPECT_FALSE(wizard()->mainWindow()->isVisible());

    // A second wizard in the same run starts with the last user.
    ASSERT_TRUE(open());
    EXPECT_EQ(page(), ui->lastUser);
    EXPECT_EQ(ui->lastUserAccount->text(), QStringLiteral("Alice Example"));
    click(ui->lastUserNext);
    ASSERT_EQ(page(), ui->setFriend) << "no sign-in with the remembered session";
    // The three pages are those of the first wizard's sign-in, permission and second sign-in; this
    // wizard has added none.
    EXPECT_EQ(opened.size(), 3u) << "no browser either";
    click(ui->setFriendPrevious);
    EXPECT_EQ(page(), ui->lastUser);
    // Choosing another user sends Next to the welcome page. Going back from the sign-in page then
    // leads to the last-user page, not to welcome, because Previous returns to where this wizard
    // started.
    click(ui->lastUserAnother);
    click(ui->lastUserNext);
    EXPECT_EQ(page(), ui->welcome);
    click(ui->welcomeNext);
    click(ui->loginPrevious);
    EXPECT_EQ(page(), ui->lastUser) << "the wizard started on the last-user page";

    // After a restart there is no last user.
    FBSettingController::forgetLastUser();
    // The last user lives in the running process and not in the channel settings, so forgetting it
    // has the same effect as a restart.
    ASSERT_TRUE(open());
    EXPECT_EQ(page(), ui->welcome);
    sourcetest::expectNoRefusedCall(world.service);
}

// Carol's name contains markup and "%1". It would lose its tags in a label that detects rich text,
// and its "%1" if it were itself used as a format string, so label, channel title and settings are
// checked for the literal text.
TEST_F(FacebookWizard, NamesFromTheServiceShowAsTheyStand)
{
    ASSERT_TRUE(open());
    signInWithOfflineAccess(kAlice);
    click(ui->setFriendFriend);
    wizardtest::clickCheckBox(ui->setChooseFriend, 1);
    click(ui->setFriendNext);
    ASSERT_EQ(page(), ui->setAlbum);
    EXPECT_EQ(ui->setAlbumAccount->text(), QStringLiteral("carol <b>%1</b>"));
    EXPECT_EQ(ui->setAlbumAccount->textFormat(), Qt::PlainText);
    EXPECT_EQ(ui->setAlbumChannelName->text(), QStringLiteral("carol <b>%1</b> on Facebook"));
    // An account with no albums can still be finished in the all-albums mode. The demand for at
    // least one checked album applies when albums are chosen singly.
    EXPECT_TRUE(wizard()->albums().empty());
    click(ui->setAlbumNext);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(handedSettings().at("friendName"), pw::Value("carol <b>%1</b>"));
}

TEST_F(FacebookWizard, AUserWithoutFriendsGetsOnlyTheOwnAlbums)
{
    world.service.sessionFor(kLonely); // the fake's ids move on; nothing else
    ASSERT_TRUE(open());
    signInWithOfflineAccess(kLonely);
    EXPECT_TRUE(wizard()->friends().empty());
    // With the friend choice disabled, the selection has to stay on the own account, id 0.
    EXPECT_FALSE(ui->setFriendFriend->isEnabled());
    EXPECT_EQ(ui->setCheckMode->checkedId(), 0);
    EXPECT_TRUE(world.service.callsOf("facebook.users.getInfo").size() >= 1);
    click(ui->setFriendNext);
    EXPECT_EQ(names(wizard()->albums()), QStringList{"Alone"});
    sourcetest::expectNoRefusedCall(world.service);
}

// Runs several failed sign-ins through one wizard in turn, so each block depends on the page the
// block before it left behind.
TEST_F(FacebookWizard, ASignInIsTakenOnlyWhenConfirmedAndOnlyForTheFirstUser)
{
    LogCapture log;
    ASSERT_TRUE(open());
    click(ui->welcomeNext);
    click(ui->loginButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(ui->buttonLoginNext->isEnabled());
    // The browser page was opened but never approved, so the client gets no session: Next stays
    // disabled and the failure goes to the log, not to an alert.
    click(wizard()->signInWindow()->doneButton()); // nothing done in the browser
    EXPECT_FALSE(ui->buttonLoginNext->isEnabled());
    EXPECT_TRUE(log.contains("LoginFail"));

    // The first user signs in; a second one in the same wizard is refused.
    click(ui->login2Previous);
    signInInBrowser(ui->loginButton, kAlice);
    click(ui->buttonLoginNext);
    ASSERT_EQ(page(), ui->loginOffline);
    click(ui->loginOfflinePrevious);
    ASSERT_EQ(page(), ui->login);
    // Bob's sign-in itself succeeds, which is why Next is enabled. The refusal comes on pressing
    // Next, since alice signed in first, and going back to the sign-in page did not undo that.
    signInInBrowser(ui->loginButton, kBob);
    EXPECT_TRUE(ui->buttonLoginNext->isEnabled());
    click(ui->buttonLoginNext);
    EXPECT_EQ(alertsShown(), QStringList{alert("AuthFailed", "PlzReAuth")});
    EXPECT_EQ(page(), ui->login);

    // Offline access the user did not grant.
    signInInBrowser(ui->loginButton, kAlice);
    click(ui->buttonLoginNext);
    click(ui->offlineLoginButton);
    // Pressed without granting anything in the browser. The wizard reports it and returns to the
    // sign-in page, where the next block starts.
    click(ui->buttonOfflineNext);
    EXPECT_EQ(alertsShown().back(), alert("OfflineFailed", "PlzReAuth"));
    EXPECT_EQ(page(), ui->login);
    EXPECT_TRUE(delegate.infos.empty());

    // A session reply without its secret is no sign-in.
    world.service.scriptReply("facebook.auth.getSession",
                              pw::test::FakeRestService::Response::text(
                                  "<auth_getSession_response><session_key>k</session_key><uid>1001</uid>"
                                  "</auth_getSession_response>", "text/xml"),
                              "scripted");
    // The browser step is approved as usual; what differs is the scripted reply, which has a key
    // and a uid but no secret. The connection must end up signed out, although alice signed in
    // earlier in this wizard.
    signInInBrowser(ui->loginButton, kAlice);
    EXPECT_FALSE(ui->buttonLoginNext->isEnabled());
    EXPECT_FALSE(wizard()->connection().isSignedIn());
}

// Each refused finish must leave the album page as it was, so that the next attempt needs just the
// one missing thing put right.
TEST_F(FacebookWizard, FinishingNeedsANameAndAnAlbumAndAStoreForTheSession)
{
    ASSERT_TRUE(open());
    signInWithOfflineAccess(kAlice);
    click(ui->setFriendNext);
    type(ui->setAlbumChannelName, QString());
    click(ui->setAlbumNext);
    EXPECT_EQ(alertsShown(), QStringList{alert("ChannelNameNotSet", "PleaseSetChannelName")});
    click(ui->setAlbumDefault);
    EXPECT_EQ(ui->setAlbumChannelName->text(), QStringLiteral("Alice Example on Facebook"));

    click(ui->buttonAlbumAdvancedD);
    click(ui->setAlbumChosen);
    // All five albums start checked, so one click on each leaves none; with the chosen-albums mode
    // active that is refused. Checking row 4 again selects a5.
    for (int row = 0; row < 5; ++row)
        wizardtest::clickCheckBox(ui->setChooseAlbum, row);
    click(ui->setAlbumNext);
    EXPECT_EQ(alertsShown().back(), alert("NoAlbumSelected", "PlzSelectAnAlbumAtLeast"));
    wizardtest::clickCheckBox(ui->setChooseAlbum, 4);

    // With the store unavailable the session can't be saved, so no channel is handed over. The
    // wizard stays on the album page, and the same button works once the store is back.
    world.store->setAvailable(false);
    click(ui->setAlbumNext);
    EXPECT_EQ(alertsShown().back(), alert("SessionNotStored", "SessionNotStoredInfo"));
    EXPECT_TRUE(delegate.infos.empty());
    EXPECT_EQ(page(), ui->setAlbum);

    world.store->setAvailable(true);
    click(ui->setAlbumNext);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(handedSettings().at("albumAid"), pw::Value(pw::Array{"a5"}));
}

TEST_F(FacebookWizard, EditingAFriendsChannelKeepsItsAccountAndChecksTheAlbumsThatStillExist)
{
    // The stored choice names one album bob doesn't have and one he does. The outdated name and
    // link set next show which stored values an edit keeps and which it renews.
    pw::Dictionary stored = world.settingsFor(kBob, 1, {"gone", "b1"});
    stored["friendName"] = "Bob (old name)";
    stored["channelURL"] = "http://old.example/";
    const GXChannelInfo::Ptr info = channel(stored);
    info->setTitle("Trains of Bob");
    ASSERT_TRUE(open(info));
    ASSERT_EQ(page(), ui->modify);
    EXPECT_EQ(ui->MchannelName->text(), QStringLiteral("Trains of Bob"));
    EXPECT_EQ(ui->MchosefriendName->text(), QStringLiteral("Bob Builder")) << "the name as the service gives it now";
    EXPECT_TRUE(ui->MsetAlbumTypeMy->isHidden());
    EXPECT_FALSE(ui->MsetAlbumTypeFriend->isHidden());
    EXPECT_EQ(ui->MsetCheckMode->checkedId(), 1);
    EXPECT_TRUE(ui->MsetChooseAlbum->isEnabled());
    // Row 0 is b1. The id "gone" matches no album, so it checks nothing and drops out of the saved
    // choice as well.
    EXPECT_EQ(checkedAlbums(), std::vector<int>{0}) << "only the album that still exists";
    click(ui->MsetShuffle);
    click(ui->MchannelDefault);
    EXPECT_EQ(ui->MchannelName->text(), QStringLiteral("Bob Builder on Facebook"));

    click(ui->modifyFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.infos[0]->uuid(), kChannelUUID) << "an edit of the channel";
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("uid"), pw::Value(kBob));
    EXPECT_EQ(settings.at("accountType"), pw::Value(1));
    // The page shows the name the service gives now, but the settings keep the stored one. The
    // channel link, by contrast, is rebuilt from the uid.
    EXPECT_EQ(settings.at("friendName"), pw::Value("Bob (old name)"));
    EXPECT_EQ(settings.at("albumAid"), pw::Value(pw::Array{"b1"}));
    EXPECT_EQ(settings.at("israndom"), pw::Value(1));
    // The session is written under the references the channel already has, so an edit doesn't
    // leave a second pair of entries in the store.
    EXPECT_EQ(settings.at("sessionKeyRef"), stored.at("sessionKeyRef")) << "the channel's references are reused";
    EXPECT_EQ(settings.at("sessionSecretRef"), stored.at("sessionSecretRef"));
    EXPECT_EQ(PTSettingsArchive::urlForKey(settings, "channelURL"),
              QUrl(world.service.webSite() + "/home.php#/profile.php?id=1002"));
    EXPECT_FALSE(wizard()->mainWindow()->isVisible());
    EXPECT_TRUE(FBSettingController::lastUserName().isEmpty())
        << "a friend's channel gives no name for the user's session";
    sourcetest::expectNoRefusedCall(world.service);
}

TEST_F(FacebookWizard, EditingOwnAlbumsRemembersTheUserWithTheSession)
{
    // Made with mode 0, all albums: the list appears fully checked but disabled, and finishing
    // writes no albumAid.
    const GXChannelInfo::Ptr info = channel(world.settingsFor(kAlice));
    ASSERT_TRUE(open(info));
    ASSERT_EQ(page(), ui->modify);
    EXPECT_EQ(checkedAlbums(), (std::vector<int>{0, 1, 2, 3, 4})) << "all albums";
    EXPECT_FALSE(ui->MsetChooseAlbum->isEnabled());
    click(ui->modifyFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_FALSE(handedSettings().count("albumAid"));
    // In an own-albums channel the account's name is also the name of the signed-in user, so it
    // can be offered on the last-user page. A friend's channel knows only the friend's name.
    EXPECT_EQ(FBSettingController::lastUserName(), QStringLiteral("Alice Example"));
    ASSERT_TRUE(open());
    EXPECT_EQ(page(), ui->lastUser);
    click(ui->lastUserNext);
    EXPECT_EQ(page(), ui->setFriend);
}

TEST_F(FacebookWizard, AnEditedChannelWhoseSessionEndedSignsInAgain)
{
    // The settings have to be made first, because making them creates alice's session; ending her
    // sessions afterwards leaves the channel with references to a dead one.
    const pw::Dictionary stored = world.settingsFor(kAlice, 1, {"a1"});
    world.service.endSessions(kAlice);
    ASSERT_TRUE(open(channel(stored)));
    ASSERT_EQ(page(), ui->modifyreload);
    EXPECT_EQ(alertsShown(), QStringList{alert("AuthFailed", "PlzReAuth")});

    // Another user is not taken for the channel's.
    signInInBrowser(ui->modifyreloadLogin, kBob);
    ASSERT_EQ(page(), ui->modifyreload2);
    // Bob signed in successfully but the channel belongs to alice's session, so Next returns to
    // the page that asks for the sign-in.
    click(ui->buttonLoginNextM);
    EXPECT_EQ(page(), ui->modifyreload);

    // The channel's user, whose new session is not persistent yet, grants offline access.
    signInInBrowser(ui->modifyreloadLogin, kAlice);
    click(ui->buttonLoginNextM);
    ASSERT_EQ(page(), ui->loginOffline);
    // These steps are written out because signInWithOfflineAccess() starts at the welcome page and
    // ends at the friend choice, whereas a renewal ends back on the edit page.
    click(ui->offlineLoginButton);
    ASSERT_TRUE(world.service.grantOfflineAccess(opened.back(), kAlice));
    click(ui->buttonOfflineNext);
    ASSERT_EQ(page(), ui->relogin);
    signInInBrowser(ui->reloginButton, kAlice);
    click(ui->buttonReloginNext);
    ASSERT_EQ(page(), ui->modify);
    EXPECT_EQ(checkedAlbums(), std::vector<int>{0});

    click(ui->modifyFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const pw::Dictionary settings = handedSettings();
    // The reference stays the same while the secret behind it changes, so the channel finds the
    // new session without a new reference.
    EXPECT_EQ(settings.at("sessionKeyRef"), stored.at("sessionKeyRef"));
    EXPECT_EQ(storedSecret(settings, "sessionKeyRef"), wizard()->connection().sessionKey()) << "the new session";
    EXPECT_EQ(world.facebook.retrieveAlbums(delegate.infos[0], 5).size(), 1u);
}

// Keeps several wizards open at once. If they shared one current channel, the earlier wizard would
// finish with the later one's UUID.
TEST_F(FacebookWizard, EachOpenWizardFinishesAsAnEditOfItsOwnChannel)
{
    const QString first = QStringLiteral("FB000000-0000-0000-0000-00000000000A");
    const QString second = QStringLiteral("FB000000-0000-0000-0000-00000000000B");
    ASSERT_TRUE(open(channel(world.settingsFor(kAlice), first)));
    // Saved before the next open(), which moves both wizard() and `ui` on to the second wizard.
    FBSettingController* firstWizard = wizard();
    Ui::MainSetting* firstUI = ui;
    ASSERT_TRUE(open(channel(world.settingsFor(kBob), second)));
    ASSERT_NE(wizard(), firstWizard);
    EXPECT_TRUE(firstWizard->mainWindow()->isVisible()) << "the earlier wizard stays usable";

    // Finished in the order of opening, so infos[0] must carry the first UUID and infos[1] the
    // second.
    click(firstUI->modifyFinish);
    click(ui->modifyFinish);
    ASSERT_EQ(delegate.infos.size(), 2u);
    EXPECT_EQ(delegate.infos[0]->uuid(), first);
    EXPECT_EQ(delegate.infos[1]->uuid(), second);

    // A new-channel wizard opened meanwhile stays a new channel.
    ASSERT_TRUE(open(channel(world.settingsFor(kAlice), first)));
    firstUI = ui;
    ASSERT_TRUE(open());
    signInWithOfflineAccess(kAlice);
    click(ui->setFriendNext);
    click(ui->setAlbumNext);
    // Cancelling the edit hands nothing over, so the count stays at three, and the third info,
    // from the new-channel wizard, must have no UUID.
    click(firstUI->modifyCancel);
    ASSERT_EQ(delegate.infos.size(), 3u);
    EXPECT_TRUE(delegate.infos[2]->uuid().isEmpty());
}

TEST_F(FacebookWizard, CancellingSendsNothingAndTheLinkOpensTheServicesSite)
{
    ASSERT_TRUE(open());
    saveArtefact("welcome");
    click(ui->gotofacebook);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(world.service.webSite() + "/"));
    click(ui->welcomeCancel);
    EXPECT_FALSE(wizard()->mainWindow()->isVisible());
    EXPECT_TRUE(delegate.infos.empty());

    // Settings that do not decode open as a new channel.
    GXChannelInfo::Ptr broken = channel({});
    // Replaces the encoded settings with text that can't be decoded. The wizard then starts on the
    // welcome page, as it does for a new channel.
    broken->setUserInfo("not settings");
    ASSERT_TRUE(open(broken));
    EXPECT_EQ(page(), ui->welcome);
}

TEST_F(FacebookWizard, APageChangeResizesTheWindowToTheNewPage)
{
    ASSERT_TRUE(open());
    signInWithOfflineAccess(kAlice);
    click(ui->setFriendNext);
    // Measured while page changes are immediate; it is the target size for the animated change
    // below.
    const QSize albumSize = wizard()->mainWindow()->size(); // without animation
    click(ui->setAlbumPrevious);
    const QRect friends = wizard()->mainWindow()->geometry();
    // If both pages had the same size, the animated part would pass without any resizing, so the
    // test stops here.
    ASSERT_NE(friends.size(), albumSize);

    PTFoldOut::setAnimated(true);
    click(ui->setFriendNext);
    // Checked right after the click: the window must not jump to the new size. The wait that
    // follows runs the event loop, which lets the animation proceed, for up to five seconds.
    EXPECT_EQ(wizard()->mainWindow()->geometry(), friends) << "the change starts from the old size";
    EXPECT_TRUE(QTest::qWaitFor([&] { return wizard()->mainWindow()->size() == albumSize; }, 5000));
    // The top-left corner stays put, so the window changes size at its right and bottom edges.
    EXPECT_EQ(wizard()->mainWindow()->geometry().topLeft(), friends.topLeft());
}
