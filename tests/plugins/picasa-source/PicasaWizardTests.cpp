// picasa-source's settings wizard driven as a user drives it, against the
// fake service: signing in, finding another account by name or gallery
// address, choosing albums, keyword channels, editing with the login-check
// sheet, and the alerts; through to the channel info handed back to the host.

#include "PicasaTestSupport.h"
#include "../FakePictrove.h"
#include "../WizardTest.h"

#include "ui_LoginCheck.h"
#include "ui_MainSetting.h"

#include "PTCheckListTable.h"
#include "PTDesktopOpener.h"
#include "PTFoldOut.h"
#include "PicasaSettingController.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

using namespace picasatest;
using wizardtest::click;
using wizardtest::clickCheckBox;
using wizardtest::type;

namespace {

// Keeps the order and length of the list, so one comparison with the expected ids also catches a
// photo that is doubled, left over or out of place.
QStringList photoIDs_of(const pw::Array& parameters)
{
    QStringList ids;
    for (const pw::Value& parameter : parameters)
        ids << PicasaEntry::photoID(parameter);
    return ids;
}

// A test calls open() first: ui and sheet are null until then, and page(), waitForFetches() and
// the sign-in helpers use the wizard without a null check. The helpers click the real widgets, and
// what Finish hands over is read back from the delegate.
class PicasaWizard : public wizardtest::ServiceWizardTest {
protected:
    // Closes the window while the world and the delegate still exist, since the members are
    // destroyed only after TearDown. The check covers a test that ended before it had a wizard.
    void TearDown() override
    {
        if (wizard())
            wizard()->close();
        ServiceWizardTest::TearDown();
    }

    // Asks the plug-in anew on each call instead of keeping a pointer, so a second open() cannot
    // leave a stale one here. The cast gives null when there is no wizard or one of another type.
    PicasaSettingController* wizard() const
    {
        return dynamic_cast<PicasaSettingController*>(world.picasa.wizardObject());
    }
    // Without a channel the wizard starts a new one at the category page; with a channel it edits
    // that one. The result is null if no wizard came up, which is why tests assert it before they
    // touch ui.
    PicasaSettingController* open(GXChannelInfo::Ptr channel = nullptr)
    {
        world.picasa.showSettings(std::move(channel), &delegate, &GXSettingsDelegate::settingDidEnd);
        if (PicasaSettingController* w = wizard()) {
            // Both forms belong to the wizard, so the pointers are taken again at each opening and
            // are not deleted here.
            ui = &w->ui();
            sheet = &w->sheetUI();
        }
        return wizard();
    }
    QWidget* page() const { return wizard()->currentPage(); }
    // Until every fetch has come back to the window.
    void waitForFetches()
    {
        // QTest::qWait runs the event loop, which lets replies arrive while this waits. The limit
        // of 10 seconds turns a reply that does not come into a failed test instead of a hang.
        QElapsedTimer timer;
        timer.start();
        while (wizard()->fetchesRunning() > 0 && timer.elapsed() < 10000)
            QTest::qWait(2);
        // One more pass delivers events that were already queued when the count reached zero, so
        // that the checks after this see the settled window.
        QCoreApplication::processEvents();
        // ASSERT needs a function that returns void, and it leaves just this helper: after a
        // timeout the calling test records the failure and runs on.
        ASSERT_EQ(wizard()->fetchesRunning(), 0);
    }
    static QStringList titles(const pw::Array& albums)
    {
        QStringList out;
        for (const pw::Value& album : albums)
            out << PicasaEntry::title(album);
        return out;
    }
    // A std::set is sorted, so the rows come out in ascending order whatever the order of the
    // clicks; expected lists must be written the same way.
    static std::vector<int> rows(const std::set<int>& chosen) { return {chosen.begin(), chosen.end()}; }
    QString text(const char* key) const { return world.picasa.localizedString(QString::fromLatin1(key)); }
    // Has the form of the entries in alertsShown(), title and message joined by a slash. The texts
    // come from the plug-in's own localization, so the tests name keys and not wording.
    QString alert(const char* title, const char* message) const { return text(title) + " / " + text(message); }
    pw::Dictionary handedSettings() const { return delegate.lastSettings(); }
    QString handedString(const char* key) const
    {
        // The copy is needed: handedSettings() returns by value, and find() and end() must refer
        // to the same dictionary.
        const pw::Dictionary settings = handedSettings();
        auto it = settings.find(key);
        // A missing key and a value that is no string both give an empty string, so a comparison
        // with the expected text fails without an exception.
        return it != settings.end() && it->second.string() ? *it->second.string() : QString();
    }
    // Returns once the fetches are done, whether or not the sign-in worked; the caller checks the
    // page. The account may be a bare name such as "alice" or the full address.
    void signIn(const QString& account, const QString& password)
    {
        click(ui->categoryOwnAccount);
        click(ui->categoryNext);
        type(ui->myAccount, account);
        type(ui->myPassword, password);
        click(ui->myAccountLoginNext);
        waitForFetches();
    }
    void findOtherAccount(const QString& input)
    {
        click(ui->categoryOtherAccount);
        click(ui->categoryNext);
        type(ui->otherAccountOrURL, input);
        click(ui->otherAccountSettingNext);
        waitForFetches();
    }
    // A channel made by the wizard, as the host keeps it.
    GXChannelInfo::Ptr madeChannel(const char* uuid = "9A5A0000-0000-0000-0000-0000000000ED") const
    {
        // Needs at least one channel handed over. The uuid is set on the shared object itself, so
        // a test that expects a null uuid for a new channel has to check that before it calls
        // this.
        GXChannelInfo::Ptr info = delegate.infos.back();
        info->setUuid(QString::fromLatin1(uuid));
        return info;
    }

    PicasaWorld world;
    RecordingDelegate delegate;
    Ui::MainSetting* ui = nullptr;
    Ui::LoginCheck* sheet = nullptr;
};

} // namespace

// Follows a new channel from the first page to playing it: the typed password goes into the store
// on Finish, the settings carry a reference, and the plug-in then signs in through that reference.
TEST_F(PicasaWizard, SigningInMakesAnOwnAccountChannelThatKeepsOnlyThePasswordsReference)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(wizard()->mainWindow()->isVisible());
    EXPECT_EQ(page(), ui->categorySelectionView);
    // Id 1 is the own-account choice, so Next leads to the login page without a click on a
    // category. The same number is later saved as "category".
    EXPECT_EQ(ui->categoryMatrix->checkedId(), 1);

    click(ui->categoryNext);
    ASSERT_EQ(page(), ui->myAccountLoginView);
    type(ui->myAccount, "  alice \n");
    type(ui->myPassword, kAlicePassword);
    click(ui->myAccountLoginNext);
    // The busy state has to be checked before waitForFetches() runs the event loop, because the
    // arriving reply ends it.
    EXPECT_FALSE(ui->myAccountLoginNext->isEnabled()) << "while the album feed is fetched";
    EXPECT_FALSE(ui->myAccountLoginPrevious->isEnabled());
    EXPECT_TRUE(ui->myAccountLoginProgressIndicator->isVisible());
    waitForFetches();

    ASSERT_EQ(page(), ui->myAccountSubscriptionView);
    EXPECT_EQ(ui->myAlbumAccount->text(), kAlice) << "the account domain appended";
    EXPECT_EQ(ui->myChannelName->text(), kAlice + " ’s Albums");
    // The feed's three albums are split by access, each list in the service's order. Holidays and
    // Cats are therefore public rows 0 and 1, and Diary is private row 0; later row numbers rest
    // on this.
    EXPECT_EQ(titles(wizard()->publicAlbums()), (QStringList{"Holidays", "Cats"}));
    EXPECT_EQ(titles(wizard()->privateAlbums()), QStringList{"Diary"});
    EXPECT_EQ(rows(wizard()->selectedPublicAlbums()), (std::vector<int>{0, 1})) << "every album chosen";
    EXPECT_EQ(rows(wizard()->selectedPrivateAlbums()), (std::vector<int>{0}));
    // Mode 0 takes all albums, so the lists are disabled although every row counts as chosen.
    EXPECT_EQ(ui->myAlbumCheckMode->checkedId(), 0);
    EXPECT_FALSE(ui->myPublicAlbums->isEnabled());
    EXPECT_FALSE(ui->myPrivateAlbums->isEnabled());
    EXPECT_EQ(world.service.signIns(), QStringList{kAlice});
    EXPECT_EQ(world.service.server().requests().back().header("User-Agent"), QByteArray("FakeWizard/1.0"));
    // Unfolds the advanced settings for the saved picture; the second click folds them again
    // before the test goes on.
    click(ui->mySettingModeSwitch);
    wizardtest::saveArtefact(wizard()->mainWindow(), "picasa-own-account");
    click(ui->mySettingModeSwitch);

    click(ui->myAccountSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const GXChannelInfo::Ptr& info = delegate.infos[0];
    EXPECT_TRUE(info->uuid().isNull()) << "a new channel";
    EXPECT_EQ(info->title(), kAlice + " ’s Albums");
    EXPECT_EQ(info->url(), QUrl(world.service.galleryPage(kAlice)));
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("category"), pw::Value(1));
    EXPECT_EQ(settings.at("username"), pw::Value(kAlice));
    EXPECT_EQ(settings.at("albumCheckMode"), pw::Value(0));
    EXPECT_FALSE(settings.count("albums")) << "album mode 0 writes no choice";
    EXPECT_EQ(settings.at("playMode"), pw::Value(0));
    EXPECT_FALSE(settings.count("password"));
    // Looks the password up through the reference that was handed over, which proves that the
    // reference leads to the right item and not merely that one exists.
    EXPECT_EQ(world.store->lookupSecret(kService, handedString("passwordRef")).secret, kAlicePassword);
    EXPECT_FALSE(wizard()->mainWindow()->isVisible());

    // The channel made plays the private album, signed in with the stored password.
    const std::vector<GXAlbum::Ptr> albums = world.picasa.retrieveAlbums(madeChannel(), 5);
    // Playing uses the feed's own order, Holidays, Diary, Cats, without the wizard's split into
    // public and private. That puts Diary at index 1, and its presence shows that the sign-in
    // worked.
    ASSERT_EQ(albums.size(), 3u);
    EXPECT_EQ(albums[1]->title(), QStringLiteral("Diary"));
    EXPECT_TRUE(world.service.refusals().isEmpty()) << world.service.refusals().join("; ").toStdString();
}

// Takes the page through three kinds of failure in turn: input refused before anything is sent, a
// password the service refuses, and an HTTP error. After each the same page must be usable, and
// the last click succeeds.
TEST_F(PicasaWizard, TheLoginPageRefusesWhatCannotSignInAndComesBackFromEveryFailure)
{
    ASSERT_TRUE(open());
    click(ui->categoryNext);
    struct Case {
        const char* account;
        const char* password;
        const char* expected;
    };
    // An empty account, one that is empty once trimmed, and an empty password all raise the same
    // alert.
    const Case cases[] = {
        {"", "secret", "NoUsername"},
        {" \n ", "secret", "NoUsername"},
        {"alice", "", "NoUsername"},
    };
    for (const Case& c : cases) {
        type(ui->myAccount, c.account);
        type(ui->myPassword, c.password);
        click(ui->myAccountLoginNext);
        // Alerts pile up over the whole test, so the newest is the one to compare.
        EXPECT_EQ(alertsShown().back(), alert(c.expected, "PlzEnterCorrectUsernameAndPassword")) << c.account;
        EXPECT_EQ(page(), ui->myAccountLoginView);
    }
    EXPECT_EQ(wizard()->fetchesRunning(), 0);
    EXPECT_TRUE(world.service.server().requests().empty()) << "nothing is sent without a password";

    // The service refuses the password.
    type(ui->myAccount, kAlice);
    type(ui->myPassword, "wrong");
    click(ui->myAccountLoginNext);
    waitForFetches();
    EXPECT_EQ(alertsShown().back(), alert("InvalidUsernameAndPassword", "PlzEnterCorrectUsernameAndPassword"));
    EXPECT_EQ(page(), ui->myAccountLoginView);
    EXPECT_TRUE(ui->myAccountLoginNext->isEnabled());
    EXPECT_TRUE(ui->myAccountLoginPrevious->isEnabled());
    EXPECT_FALSE(ui->myAccountLoginProgressIndicator->isVisible());

    // A failure that is no refusal: the error shows and the page works again.
    world.service.server().fail("POST", FakePicasaService::kSignInPath, {.status = 503, .times = 1});
    // The account field still holds the full address from the attempt before, so the password
    // alone is typed again.
    type(ui->myPassword, kAlicePassword);
    click(ui->myAccountLoginNext);
    waitForFetches();
    // Three alerts from the table, one for the wrong password and one for the 503 make five.
    ASSERT_EQ(alerts->shown().size(), 5u);
    EXPECT_EQ(alerts->shown().back().title, text("ConnectionError"));
    EXPECT_EQ(alerts->shown().back().message, QStringLiteral("the sign-in was refused (HTTP status 503)"));
    EXPECT_TRUE(ui->myAccountLoginNext->isEnabled()) << "the wizard is not stuck";
    EXPECT_TRUE(ui->myAccountLoginPrevious->isEnabled());
    EXPECT_FALSE(ui->myAccountLoginProgressIndicator->isVisible());

    // The failure was set for one request, so the same input goes through now without being typed
    // again.
    click(ui->myAccountLoginNext);
    waitForFetches();
    EXPECT_EQ(page(), ui->myAccountSubscriptionView) << "and signs in once the service answers";
}

TEST_F(PicasaWizard, ReturnGoesOnFromAnInputPageOnlyAfterItsFieldWasTypedInto)
{
    ASSERT_TRUE(open());
    click(ui->categoryNext);
    // setText() fills a QLineEdit without the textEdited signal that typing gives. Both fields
    // thus hold valid input that does not count as typed, and Return must not send it.
    ui->myAccount->setText(kAlice);
    ui->myPassword->setText(kAlicePassword);
    QTest::keyClick(ui->myAccount, Qt::Key_Return);
    EXPECT_EQ(wizard()->fetchesRunning(), 0) << "nothing typed into the password field yet";
    // The same text again, but typed this time, which is what makes Return in this field go on.
    type(ui->myPassword, kAlicePassword);
    QTest::keyClick(ui->myPassword, Qt::Key_Return);
    waitForFetches();
    EXPECT_EQ(page(), ui->myAccountSubscriptionView);
}

// Needs no fixture: the function is static and gets the service's address and the account domain
// as arguments.
TEST(PicasaUserName, AnAccountOrGalleryAddressGivesTheUserName)
{
    const QUrl service("https://photos.example.net");
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"bob", "bob@example.org"},
        {" bob@example.org \n", "bob@example.org"},
        {"https://photos.example.net/bob/Trains", "bob@example.org"},
        {"https://photos.example.net/bob", "bob@example.org"},
        {"http://photos.example.net/bob?authkey=x#1", "bob@example.org"},
        {"https://photos.example.net/carol%40example.com/", "carol@example.com"},
        {"https://photos.example.net", ""},
        {"https://photos.example.net/", ""},
        {"   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PicasaSettingController::userNameFromInput(QString::fromUtf8(c.input), service, "example.org"),
                  QString::fromUtf8(c.expected))
            << c.input;
    // Another host that begins like the service's is no gallery address of it.
    EXPECT_EQ(PicasaSettingController::userNameFromInput("https://photos.example.net.evil/bob", service, "example.org"),
              QStringLiteral("https://photos.example.net.evil/bob@example.org"));
}

TEST_F(PicasaWizard, AnotherAccountFoundByItsGalleryAddressMakesAChannelOfChosenPublicAlbums)
{
    // The first title holds markup and format placeholders, which would come out changed if the
    // wizard passed it through rich text or string formatting. The pictures are borrowed from
    // alice's albums.
    world.service.addAccount({QStringLiteral("carol@example.org"), QStringLiteral("x"),
                              {{"7001", "<b>50%</b> off %1 %@", "public", {"p1"}}, {"7002", "Pets", "public", {"p5"}}}});
    ASSERT_TRUE(open());
    // The address names one album, but just its user part counts: both of carol's albums are
    // listed afterwards.
    findOtherAccount(world.service.galleryPage("carol") + "/Pets");
    ASSERT_EQ(page(), ui->otherAccountSubscriptionView);
    EXPECT_EQ(ui->otherAlbumAccount->text(), QStringLiteral("carol@example.org"));
    EXPECT_EQ(ui->otherChannelName->text(), QStringLiteral("carol@example.org’s Albums"));
    EXPECT_EQ(titles(wizard()->publicAlbums()), (QStringList{"<b>50%</b> off %1 %@", "Pets"}));
    EXPECT_EQ(wizard()->tableViewObjectValue(false, "title", 0).toString(), QStringLiteral("<b>50%</b> off %1 %@"))
        << "the service's text stands as it is";
    EXPECT_EQ(ui->otherAlbumCheckMode->checkedId(), 0);
    EXPECT_FALSE(ui->otherPublicAlbums->isEnabled());
    // Another account's feed is fetched without signing in, which is why the channel deals with
    // public albums alone.
    for (const auto& request : world.service.server().requests())
        EXPECT_FALSE(request.hasHeader("Authorization"));

    // Only the chosen albums: the first one is chosen off.
    click(ui->otherSettingModeSwitch);
    click(ui->otherAlbumChosen);
    EXPECT_TRUE(ui->otherPublicAlbums->isEnabled());
    // All rows start out chosen, so this click takes row 0 away and leaves row 1, album 7002.
    clickCheckBox(ui->otherPublicAlbums, 0);
    EXPECT_EQ(rows(wizard()->selectedPublicAlbums()), std::vector<int>{1});
    click(ui->otherAccountSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("category"), pw::Value(2));
    EXPECT_EQ(settings.at("username"), pw::Value("carol@example.org"));
    EXPECT_EQ(settings.at("albumCheckMode"), pw::Value(1));
    EXPECT_EQ(settings.at("albums"), pw::Value(chosenAlbums(world.service, "carol@example.org", {"7002"})));
    EXPECT_FALSE(settings.count("passwordRef"));
    EXPECT_EQ(delegate.infos[0]->url(), QUrl(world.service.galleryPage("carol@example.org")));
    // One album of two comes back, so the saved choice also governs what is played.
    EXPECT_EQ(world.picasa.retrieveAlbums(madeChannel(), 5).size(), 1u);
}

// Covers both places of refusal with the same alert: blank input is stopped in the wizard with no
// fetch, while an unknown name is sent and refused by the service.
TEST_F(PicasaWizard, AnUnknownAccountOrAnEmptyInputIsRefused)
{
    ASSERT_TRUE(open());
    click(ui->categoryOtherAccount);
    click(ui->categoryNext);
    type(ui->otherAccountOrURL, "   ");
    click(ui->otherAccountSettingNext);
    EXPECT_EQ(alertsShown().back(), alert("InvalidAccountOrURL", "PlzReEnterAccountOrURL"));
    EXPECT_EQ(wizard()->fetchesRunning(), 0);

    type(ui->otherAccountOrURL, "nobody");
    click(ui->otherAccountSettingNext);
    EXPECT_FALSE(ui->otherAccountSettingNext->isEnabled());
    waitForFetches();
    EXPECT_EQ(alerts->shown().size(), 2u);
    EXPECT_EQ(alertsShown().back(), alert("InvalidAccountOrURL", "PlzReEnterAccountOrURL")) << "the service's 404";
    EXPECT_EQ(page(), ui->otherAccountSettingView);
    EXPECT_TRUE(ui->otherAccountSettingNext->isEnabled());
    EXPECT_FALSE(ui->otherAccountSettingProgressIndicator->isVisible());
}

TEST_F(PicasaWizard, AlbumChoiceNeedsOneAlbumAndTheSelectAllBoxesChooseEveryRowOrNone)
{
    ASSERT_TRUE(open());
    signIn("alice", kAlicePassword);
    ASSERT_EQ(page(), ui->myAccountSubscriptionView);
    click(ui->mySettingModeSwitch);
    EXPECT_TRUE(ui->myAdvancedSetting->isVisible());
    // Switches from all albums to chosen ones. The choice starts with every row, so the boxes
    // above the lists begin checked.
    click(ui->myAlbumChosen);

    EXPECT_EQ(ui->myCheckAllPublic->checkState(), Qt::Checked) << "every album is chosen";
    click(ui->myCheckAllPublic);
    EXPECT_EQ(ui->myCheckAllPublic->checkState(), Qt::Unchecked);
    EXPECT_TRUE(wizard()->selectedPublicAlbums().empty());
    // The private list has to be emptied too, so that no album of either kind is left when Finish
    // is clicked.
    click(ui->myCheckAllPrivate);
    EXPECT_TRUE(wizard()->selectedPrivateAlbums().empty());

    click(ui->myAccountSubscriptionFinish);
    EXPECT_EQ(alertsShown().back(), alert("NoAlbumSelected", "PlzSelectAnAlbumAtLeast"));
    EXPECT_TRUE(delegate.infos.empty());

    // The next click gives the mixed state, which turns on and chooses every row.
    click(ui->myCheckAllPublic);
    EXPECT_EQ(ui->myCheckAllPublic->checkState(), Qt::Checked);
    EXPECT_EQ(rows(wizard()->selectedPublicAlbums()), (std::vector<int>{0, 1}));
    // Takes Holidays out of the full public list, leaving Cats, 5003; the next click adds Diary,
    // 5002, to the empty private one. These are the two feeds expected below.
    clickCheckBox(ui->myPublicAlbums, 0);
    clickCheckBox(ui->myPrivateAlbums, 0);
    EXPECT_EQ(rows(wizard()->selectedPrivateAlbums()), std::vector<int>{0});
    click(ui->myAccountSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(handedSettings().at("albums"), pw::Value(chosenAlbums(world.service, kAlice, {"5003", "5002"})))
        << "the public choice first, then the private";

    // Without a channel name nothing is handed over.
    open();
    signIn(kAlice, kAlicePassword);
    ui->myChannelName->clear();
    click(ui->myAccountSubscriptionFinish);
    EXPECT_EQ(alertsShown().back(), alert("ChannelNameNotSet", "PleaseSetChannelName"));
    // Still the one channel from the first half of the test: the second Finish added none.
    EXPECT_EQ(delegate.infos.size(), 1u);
}

TEST_F(PicasaWizard, AKeywordChannelTakesAPositiveMaximumAndLinksToTheSearchPage)
{
    ASSERT_TRUE(open());
    click(ui->categoryKeyword);
    click(ui->categoryNext);
    ASSERT_EQ(page(), ui->keywordSettingView);
    type(ui->keywordTextField, "  ");
    click(ui->keywordSettingNext);
    EXPECT_EQ(alertsShown().back(), alert("KeywordIsEmpty", "PlzEnterKeyword"));

    // The blanks around the keyword are trimmed, while the accent, the inner blanks and the
    // ampersand must survive into the settings and the link.
    type(ui->keywordTextField, QStringLiteral(" café & tea "));
    click(ui->keywordSettingNext);
    ASSERT_EQ(page(), ui->keywordSubscriptionView);
    EXPECT_EQ(ui->channelKeyword->text(), QStringLiteral("café & tea"));
    EXPECT_EQ(ui->keywordChannelName->text(), QStringLiteral("café & tea in Picasa"));
    EXPECT_EQ(ui->keywordMaxResults->text(), QStringLiteral("500"));

    // Zero, a negative number and text that is no number are refused alike, and the page stays
    // open for another try.
    for (const char* refused : {"0", "-3", "many"}) {
        ui->keywordMaxResults->setText(refused);
        click(ui->keywordSubscriptionFinish);
        EXPECT_EQ(alertsShown().back(), alert("InvalidValue", "ValueMustGreaterThanZero")) << refused;
    }
    EXPECT_TRUE(delegate.infos.empty());
    ui->keywordMaxResults->setText("700");
    click(ui->keywordSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("category"), pw::Value(3));
    EXPECT_EQ(settings.at("keyword"), pw::Value(QStringLiteral("café & tea")));
    EXPECT_EQ(settings.at("maxResults"), pw::Value(700));
    // The ampersand must be written as %26, or it would end the q parameter after "café"; é
    // becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(delegate.infos[0]->url().toString(QUrl::FullyEncoded),
              world.service.base() + "/lh/view?psc=G&filter=1&q=caf%C3%A9%20%26%20tea");
    // The fake knows this search by the plain keyword, so getting p3 shows that playing sends it
    // whole. The maximum of 700 is a limit and not a number to be reached.
    EXPECT_EQ(photoIDs_of(world.picasa.retrieveContentParameterList(madeChannel(), nullptr, 5)), QStringList{"p3"});
}

// The settings store albums as feed addresses and not as rows, so the choice can be restored only
// after the sign-in has brought the feed. Finishing without a change must then hand back the same
// choice, uuid and reference.
TEST_F(PicasaWizard, EditingAnOwnAccountChannelSignsInAgainAndRestoresTheChosenAlbums)
{
    const QString reference = world.storedPassword(kAlicePassword);
    GXChannelInfo::Ptr info = channel({{"category", 1}, {"username", kAlice}, {"passwordRef", reference},
                                       {"albumCheckMode", 1}, {"albums", chosenAlbums(world.service, kAlice, {"5003", "5002"})},
                                       {"playMode", 1}});
    info->setTitle("Mine");
    ASSERT_TRUE(open(info));
    EXPECT_EQ(page(), ui->myAccountSubscriptionView);
    EXPECT_TRUE(wizard()->loginCheckWindow()->isVisible()) << "the login check runs over the page";
    EXPECT_EQ(sheet->loginCheckBanner->text(), text("CheckingUsernameAndPassword"));
    EXPECT_FALSE(sheet->loginCheckRetry->isEnabled());
    waitForFetches();
    EXPECT_FALSE(wizard()->loginCheckWindow()->isVisible());
    EXPECT_EQ(ui->myChannelName->text(), QStringLiteral("Mine"));
    EXPECT_EQ(ui->myAlbumCheckMode->checkedId(), 1);
    EXPECT_TRUE(ui->myPublicAlbums->isEnabled());
    EXPECT_EQ(ui->myPlayMode->checkedId(), 1);
    // Editing begins on this page, so there is no login page to go back to.
    EXPECT_FALSE(ui->myAccountSubscriptionPrevious->isEnabled());
    // Feed 5003 is Cats, row 1 of the public list, and 5002 is Diary, row 0 of the private one.
    EXPECT_EQ(rows(wizard()->selectedPublicAlbums()), std::vector<int>{1}) << "Cats";
    EXPECT_EQ(rows(wizard()->selectedPrivateAlbums()), std::vector<int>{0}) << "Diary";

    click(ui->myAccountSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.infos[0]->uuid(), info->uuid()) << "the edited channel is replaced";
    EXPECT_EQ(handedString("passwordRef"), reference) << "the same item of the store";
    EXPECT_EQ(handedSettings().at("albums"), pw::Value(chosenAlbums(world.service, kAlice, {"5003", "5002"})));
}

TEST_F(PicasaWizard, AWrongStoredPasswordIsCorrectedInTheSheetAndTheCorrectionIsKept)
{
    // The reference is valid but the password behind it is not, so the check gets as far as the
    // service and is refused there.
    const QString reference = world.storedPassword("outdated");
    GXChannelInfo::Ptr info = channel({{"category", 1}, {"username", kAlice}, {"passwordRef", reference},
                                       {"albumCheckMode", 0}, {"playMode", 0}});
    ASSERT_TRUE(open(info));
    waitForFetches();
    ASSERT_TRUE(wizard()->loginCheckWindow()->isVisible());
    EXPECT_EQ(sheet->loginCheckBanner->text(), text("PasswordInvalid"));
    EXPECT_EQ(sheet->loginCheckBanner->font().family(), QStringLiteral("Arial"));
    EXPECT_TRUE(sheet->loginCheckMessage->isVisibleTo(wizard()->loginCheckWindow()));
    EXPECT_TRUE(sheet->loginCheckPassword->text().isEmpty());
    EXPECT_TRUE(sheet->loginCheckRetry->isEnabled());
    wizardtest::saveArtefact(wizard()->loginCheckWindow(), "picasa-login-check");

    type(sheet->loginCheckPassword, kAlicePassword);
    click(sheet->loginCheckRetry);
    waitForFetches();
    EXPECT_FALSE(wizard()->loginCheckWindow()->isVisible());
    // A private album in the list proves that the retry signed in with the corrected password.
    EXPECT_EQ(titles(wizard()->privateAlbums()), QStringList{"Diary"});

    click(ui->myAccountSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    // The reference stays the same and the store's item gets the new password, so anything else
    // holding this reference finds the correction too.
    EXPECT_EQ(handedString("passwordRef"), reference);
    EXPECT_EQ(world.store->lookupSecret(kService, reference).secret, kAlicePassword) << "the corrected password is kept";
}

TEST_F(PicasaWizard, CancelInTheSheetClosesTheWizardAndSendsNothing)
{
    // With neither a reference nor a password in the settings, the sheet asks at once and there is
    // no fetch to wait for.
    GXChannelInfo::Ptr info = channel({{"category", 1}, {"username", kAlice}, {"albumCheckMode", 0}, {"playMode", 0}});
    ASSERT_TRUE(open(info));
    EXPECT_TRUE(wizard()->loginCheckWindow()->isVisible());
    EXPECT_EQ(sheet->loginCheckBanner->text(), text("PasswordInvalid")) << "no password: nothing is sent";
    EXPECT_TRUE(world.service.server().requests().empty());
    click(sheet->loginCheckCancel);
    EXPECT_FALSE(wizard()->loginCheckWindow()->isVisible());
    EXPECT_FALSE(wizard()->mainWindow()->isVisible());
    EXPECT_TRUE(delegate.infos.empty());
}

TEST_F(PicasaWizard, EditingAnOlderChannelWithItsClearPasswordSavesOnlyAReference)
{
    GXChannelInfo::Ptr info = channel({{"category", 1}, {"username", kAlice}, {"password", kAlicePassword},
                                       {"albumCheckMode", 0}, {"playMode", 0}});
    ASSERT_TRUE(open(info));
    waitForFetches();
    // The clear password is good enough to sign in, so the sheet closes by itself; Finish then
    // moves the password into the store.
    EXPECT_FALSE(wizard()->loginCheckWindow()->isVisible());
    click(ui->myAccountSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const pw::Dictionary settings = handedSettings();
    EXPECT_FALSE(settings.count("password"));
    EXPECT_EQ(world.store->lookupSecret(kService, handedString("passwordRef")).secret, kAlicePassword);
}

// Public albums need no login check, so the page is open from the start and its rows are filled in
// when the feed arrives.
TEST_F(PicasaWizard, EditingAnotherAccountsChannelRestoresItsAlbumChoiceOnceTheFeedArrives)
{
    GXChannelInfo::Ptr info = channel({{"category", 2}, {"username", kBob}, {"albumCheckMode", 1},
                                       {"albums", chosenAlbums(world.service, kBob, {"6001"})}, {"playMode", 1}});
    ASSERT_TRUE(open(info));
    EXPECT_EQ(page(), ui->otherAccountSubscriptionView);
    EXPECT_FALSE(ui->otherAccountSubscriptionPrevious->isEnabled());
    waitForFetches();
    // Bob's private album Secret is missing from the list because the feed is read without his
    // password.
    EXPECT_EQ(titles(wizard()->publicAlbums()), QStringList{"Trains"});
    EXPECT_EQ(rows(wizard()->selectedPublicAlbums()), std::vector<int>{0});
    EXPECT_EQ(ui->otherAlbumCheckMode->checkedId(), 1);
    EXPECT_TRUE(ui->otherPublicAlbums->isEnabled());
    EXPECT_EQ(ui->otherPlayMode->checkedId(), 1);
    click(ui->otherAccountSubscriptionFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.infos[0]->uuid(), info->uuid());
    EXPECT_EQ(handedSettings().at("albums"), pw::Value(chosenAlbums(world.service, kBob, {"6001"})));
    EXPECT_EQ(handedSettings().at("playMode"), pw::Value(1));
}

TEST_F(PicasaWizard, CancellingDropsTheRunningFetchAndTheNextOpeningStartsAfresh)
{
    ASSERT_TRUE(open());
    // Holds back the reply to every feed request until release(), so the cancel is sure to fall
    // into a running fetch.
    world.service.server().fail("GET", QString::fromLatin1(FakePicasaService::kFeedPath) + "*", {.hold = true});
    click(ui->categoryOtherAccount);
    click(ui->categoryNext);
    type(ui->otherAccountOrURL, "bob");
    click(ui->otherAccountSettingNext);
    // Without this wait the cancel could come before the request has reached the server, and no
    // late reply would be tested.
    ASSERT_TRUE(world.service.server().waitForRequests(1));
    click(ui->otherAccountSettingCancel);
    EXPECT_FALSE(wizard()->mainWindow()->isVisible());
    world.service.server().release("GET", QString::fromLatin1(FakePicasaService::kFeedPath) + "*");
    waitForFetches();
    // Had the late feed been used, it would have moved the wizard on to the subscription page.
    EXPECT_EQ(page(), ui->otherAccountSettingView) << "the late feed is dropped";
    EXPECT_TRUE(alerts->shown().empty());

    open();
    EXPECT_EQ(page(), ui->categorySelectionView);
    EXPECT_TRUE(ui->otherAccountOrURL->text().isEmpty());
    click(ui->categoryOtherAccount);
    click(ui->categoryNext);
    EXPECT_TRUE(ui->otherAccountSettingNext->isEnabled()) << "the page is not left as the dropped fetch had it";
    EXPECT_FALSE(ui->otherAccountSettingProgressIndicator->isVisible());
}

TEST_F(PicasaWizard, GoingBackWhileTheFeedIsFetchedLeavesNoPageStuck)
{
    ASSERT_TRUE(open());
    const QString feeds = QString::fromLatin1(FakePicasaService::kFeedPath) + "*";
    world.service.server().fail("GET", feeds, {.hold = true});
    click(ui->categoryOtherAccount);
    click(ui->categoryNext);
    type(ui->otherAccountOrURL, "bob");
    click(ui->otherAccountSettingNext);
    ASSERT_TRUE(world.service.server().waitForRequests(1));
    // Unlike on the login page, Previous works here during a fetch, so the reply can arrive when
    // another page is showing.
    click(ui->otherAccountSettingPrevious);
    world.service.server().release("GET", feeds);
    waitForFetches();
    EXPECT_EQ(page(), ui->categorySelectionView) << "the feed changes no page the user left";
    // The choice of another account is still set, so Next leads straight back to the page whose
    // fetch was dropped.
    click(ui->categoryNext);
    EXPECT_EQ(page(), ui->otherAccountSettingView);
    EXPECT_TRUE(ui->otherAccountSettingNext->isEnabled());
    EXPECT_FALSE(ui->otherAccountSettingProgressIndicator->isVisible());
}

TEST_F(PicasaWizard, PreviousLeadsBackAndTheLinkOpensTheServicesPage)
{
    ASSERT_TRUE(open());
    click(ui->categoryKeyword);
    click(ui->categoryNext);
    click(ui->keywordSettingPrevious);
    EXPECT_EQ(page(), ui->categorySelectionView);
    click(ui->categoryOwnAccount);
    click(ui->categoryNext);
    click(ui->gotoPicasa);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(world.service.base()));
    // The login page is already showing; the helper chooses the same category again and ends up on
    // it, so the sign-in runs as usual.
    signIn(kAlice, kAlicePassword);
    click(ui->myAccountSubscriptionPrevious);
    EXPECT_EQ(page(), ui->myAccountLoginView);
    // The fetch had disabled this button, and coming back must find it enabled, or the user could
    // not return to the first page.
    EXPECT_TRUE(ui->myAccountLoginPrevious->isEnabled());
    click(ui->myAccountLoginPrevious);
    EXPECT_EQ(page(), ui->categorySelectionView);
}
