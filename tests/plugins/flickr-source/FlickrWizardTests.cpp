// flickr-source's settings wizard driven as a user drives it, against the
// fake service: signing in through the browser, finding another account,
// choosing photo sets, interesting and keyword channels, editing, and the
// alerts; through to the channel info handed back to the host.

#include "FlickrTestSupport.h"
#include "../ServiceTestSupport.h"
#include "../WizardTest.h"
#include "../FakePictrove.h"

#include "ui_MainSetting.h"

#include "PTCheckListTable.h"
#include "PTDesktopOpener.h"
#include "PTFoldOut.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

using namespace flickrtest;
using wizardtest::click;
using wizardtest::clickCheckBox;
using wizardtest::type;

namespace {

// Each test gets a fresh FlickrWorld, so calls, store items and handed infos start from nothing. A
// test first calls open(), which points ui at the wizard's form; after that the helpers press the
// form's widgets and read results from the wizard, from the fake service's record of calls, or
// from delegate, where a finished wizard leaves its channel info.
class FlickrWizard : public wizardtest::ServiceWizardTest {
protected:
    // Null means a new channel, and an existing info means editing it. The form pointer is taken
    // again after showing, and the wizard is returned so that a test can assert it exists before
    // anything goes through ui. Calling it again within a test restarts the wizard, which some
    // tests rely on.
    FlickrSettingController* open(GXChannelInfo::Ptr channel = nullptr)
    {
        world.flickr.showSettings(std::move(channel), &delegate, &GXSettingsDelegate::settingDidEnd);
        FlickrSettingController* wizard = world.flickr.wizard();
        if (wizard)
            ui = &wizard->ui();
        return wizard;
    }
    // The wizard pointer is used unchecked, so open() must have succeeded first.
    QWidget* page() const { return world.flickr.wizard()->currentPage(); }
    // Titles come in row order, so position i here is the row number i that chosenRows() reports.
    QStringList photoSetTitles() const
    {
        QStringList titles;
        for (const FlickrPhotoSet& set : world.flickr.wizard()->photoSets())
            titles << set.title;
        return titles;
    }
    // The selection is fetched once and held by reference, so that begin and end belong to the
    // same container. The numbers are rows of photoSets(), not set ids.
    std::vector<int> chosenRows() const
    {
        const auto& chosen = world.flickr.wizard()->selectedPhotoSets();
        return {chosen.begin(), chosen.end()};
    }
    // Expected texts are looked up through the plug-in's own localisation, so a test names the key
    // and does not depend on the wording.
    QString text(const char* key) const { return world.flickr.localizedString(QString::fromLatin1(key)); }
    // Joins title and message with " / ", the form in which alertsShown() is compared.
    QString alert(const char* title, const char* message) const { return text(title) + " / " + text(message); }
    pw::Dictionary handedSettings() const { return delegate.lastSettings(); }
    // Must start on the category page, in a test that has opened no browser page yet, because it
    // expects exactly one. Approval has to come between the two clicks: the login button issues
    // the page that is approved, and Next then exchanges it. A failed ASSERT leaves just this
    // helper and not the test, so callers should check the page they land on.
    void signIn(const QString& nsid = kAlice)
    {
        click(ui->categoryOwnAccount);
        click(ui->categoryNext);
        click(ui->loginButton);
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_TRUE(world.service.approve(opened.back(), nsid));
        click(ui->flickrAuthNext);
    }
    // Starts on the category page and stops wherever the search leads: the subscription page on
    // success, the input page after an alert. The caller checks which.
    void findOtherAccount(const QString& input)
    {
        click(ui->categoryOtherAccount);
        click(ui->categoryNext);
        type(ui->otherAccountInput, input);
        click(ui->otherAccountSettingNext);
    }

    FlickrWorld world;
    RecordingDelegate delegate;
    // Borrowed from the wizard and null until open() has found one.
    Ui::MainSetting* ui = nullptr;
};

} // namespace

// Follows one new channel from the empty wizard to playback. The final retrieval uses the very
// info handed to the host, which shows that the stored reference is enough to get the token back.
TEST_F(FlickrWizard, SigningInThroughTheBrowserMakesAnOwnAccountChannelThatKeepsOnlyTheTokensReference)
{
    ASSERT_TRUE(open());
    EXPECT_TRUE(world.flickr.wizard()->mainWindow()->isVisible());
    EXPECT_EQ(page(), ui->subscriptionCategory);

    click(ui->categoryOwnAccount);
    click(ui->categoryNext);
    EXPECT_EQ(page(), ui->flickrAuth);
    EXPECT_EQ(ui->flickrLoginPlaceHolder->currentWidget(), ui->flickrLogin1);
    EXPECT_FALSE(ui->flickrAuthNext->isEnabled()) << "nothing to exchange before the browser step";

    click(ui->loginButton);
    ASSERT_EQ(opened.size(), 1u) << "the authorisation page opens in the browser";
    EXPECT_EQ(opened[0].path(), QString::fromLatin1(FakeFlickrService::kAuthPage));
    EXPECT_EQ(ui->flickrLoginPlaceHolder->currentWidget(), ui->flickrLogin2);
    EXPECT_TRUE(ui->flickrAuthNext->isEnabled());
    ASSERT_TRUE(world.service.approve(opened[0], kAlice)) << "a correctly signed page of an issued frob";

    click(ui->flickrAuthNext);
    ASSERT_EQ(page(), ui->myAccountSubscription);
    EXPECT_EQ(ui->myAccount->text(), QStringLiteral("alice"));
    EXPECT_EQ(ui->myAccountChannelName->text(), QStringLiteral("alice’s Photos"));
    // The account's two real sets come first, followed by the two rows the wizard adds itself.
    // "Photos in No Set" is offered for the signed-in account; the search for bob below does not
    // list it.
    EXPECT_EQ(photoSetTitles(), (QStringList{"Holidays", "Cats", "Photos in No Set", "All Public Photos"}));
    // With set mode 0 all four rows are ticked while the table is disabled, so switching to chosen
    // sets starts from a full selection.
    EXPECT_EQ(chosenRows(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(ui->myAccountSetCheckMode->checkedId(), 0);
    EXPECT_FALSE(ui->myAccountPhotoSets->isEnabled());
    EXPECT_FALSE(ui->myAccountHidePrivatePhotoSets->isChecked());
    EXPECT_EQ(ui->myAccountPlayMode->checkedId(), 0);
    EXPECT_TRUE(world.service.callsOf("flickr.photosets.getList").at(0).has("auth_token"))
        << "the own account's sets are listed signed in";

    click(ui->myAccountFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const GXChannelInfo::Ptr& info = delegate.infos[0];
    EXPECT_TRUE(info->uuid().isNull()) << "a new channel";
    EXPECT_EQ(info->title(), QStringLiteral("alice’s Photos"));
    EXPECT_EQ(info->url(), QUrl(world.service.webSite() + "/photos/11111111@N01/"));
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("category"), pw::Value(0));
    EXPECT_EQ(settings.at("userID"), pw::Value(kAlice));
    EXPECT_EQ(settings.at("setMode"), pw::Value(0));
    EXPECT_FALSE(settings.count("photoSetIDs")) << "set mode 0 writes no choice";
    EXPECT_EQ(settings.at("playMode"), pw::Value(0));
    EXPECT_EQ(settings.at("hidePrivate"), pw::Value(false));
    EXPECT_FALSE(settings.count("auth_token"));
    // Turned into an optional first, so that a value of the wrong type fails the ASSERT below and
    // is never dereferenced.
    const std::optional<QString> reference = settings.at("authTokenRef").string() ? std::optional<QString>(*settings.at("authTokenRef").string()) : std::nullopt;
    ASSERT_TRUE(reference);
    // Looked up under the plug-in's UUID as service name. The same pair of service and reference
    // is what a later reader of the channel needs.
    EXPECT_TRUE(world.store->lookupSecret(kService, *reference).ok());
    EXPECT_FALSE(world.flickr.wizard()->mainWindow()->isVisible());

    // The channel made plays the account's photos in no set, which needs the token.
    EXPECT_EQ(world.flickr.retrieveContentParameterList(info, [] {
        // An album made by hand with nothing but its id. Of alice's p1 to p6, Holidays holds p1 to
        // p3 and Cats p4, which leaves p5 and p6, hence the size of 2. As p6 is private, an answer
        // without the token would fall short.
        GXAlbum::Ptr album = GXAlbum::album();
        album->setAlbumID("#UNSET#");
        return album;
    }(), 5).size(), 2u);
    sourcetest::expectNoRefusedCall(world.service);
}

// Two failures in one session: Next pressed without approval, then a service that issues no frob.
// Both must leave the user on the sign-in page with no channel sent.
TEST_F(FlickrWizard, ASignInThatWasNotApprovedOrGotNoFrobGoesNoFurther)
{
    ASSERT_TRUE(open());
    click(ui->categoryOwnAccount);
    click(ui->categoryNext);
    click(ui->loginButton);
    click(ui->flickrAuthNext);
    EXPECT_EQ(alertsShown(), QStringList{alert("AuthFailed", "PlzReAuth")});
    EXPECT_EQ(page(), ui->flickrAuth);

    world.service.scriptReply("flickr.auth.getFrob", FakeFlickrService::errorReply(0, "Service unavailable"), "down");
    // Leaving the page and entering it again resets the sign-in to its first step. The count of
    // opened pages stays at the 1 from the first attempt, which proves that the second login click
    // opened nothing.
    click(ui->flickrAuthPrevious);
    click(ui->categoryNext);
    click(ui->loginButton);
    EXPECT_EQ(opened.size(), 1u) << "no frob, no browser";
    EXPECT_EQ(ui->flickrLoginPlaceHolder->currentWidget(), ui->flickrLogin1);
    EXPECT_FALSE(ui->flickrAuthNext->isEnabled());
    EXPECT_TRUE(delegate.infos.empty());
}

// Runs all searches in one wizard session, so every round has to return to the category page,
// where findOtherAccount() begins.
TEST_F(FlickrWizard, AnotherAccountIsFoundByItsNameOrAPageAddress)
{
    // This local hides the fixture's page(), which is why the loop below writes this->page().
    const QString page = world.service.webSite() + "/photos/22222222@N02/";
    QString secure = page;
    secure.replace("http://", "https://");
    struct Case {
        QString input;
        const char* method; // nullptr: no call
        bool found;
    };
    const Case cases[] = {
        {"bob & co", "flickr.people.findByUsername", true},
        {page, "flickr.urls.lookupUser", true},
        {secure, "flickr.urls.lookupUser", true},
        {"bob & co http://x", "flickr.people.findByUsername", false},
        {"nobody", "flickr.people.findByUsername", false},
        {"", nullptr, false},
    };
    ASSERT_TRUE(open());
    for (const Case& c : cases) {
        // Clears the record so that calls[0] is this round's lookup. Alerts are not cleared, so
        // they are compared with the count taken before the search.
        world.service.clearCalls();
        const size_t alertsBefore = alerts->shown().size();
        findOtherAccount(c.input);
        const auto calls = world.service.calls();
        if (c.method) {
            ASSERT_FALSE(calls.empty()) << c.input.toStdString();
            EXPECT_EQ(calls[0].method, QString::fromLatin1(c.method)) << c.input.toStdString();
            // Comparing with a QString compares the characters, not the pointers. The two lookup
            // methods name their argument differently.
            EXPECT_EQ(calls[0].argument(c.method == QStringLiteral("flickr.urls.lookupUser") ? "url" : "username"),
                      c.input)
                << "sent as typed";
        } else {
            EXPECT_TRUE(calls.empty());
        }
        if (c.found) {
            ASSERT_EQ(this->page(), ui->otherAccountSubscription) << c.input.toStdString();
            EXPECT_EQ(ui->otherAccount->text(), QStringLiteral("bob & co"));
            EXPECT_EQ(ui->otherAccountChannelName->text(), QStringLiteral("bob & co’s Photos"));
            // bob's loose p9 brings no "Photos in No Set" row, since that choice is not offered
            // for someone else's account. Two rows remain, both ticked.
            EXPECT_EQ(photoSetTitles(), (QStringList{"Trains", "All Public Photos"}));
            EXPECT_EQ(chosenRows(), (std::vector<int>{0, 1}));
            EXPECT_FALSE(ui->otherAccountPhotoSets->isEnabled());
            EXPECT_EQ(world.flickr.wizard()->channelURL(), QUrl(page));
            EXPECT_FALSE(calls.back().has("auth_token"));
            // A successful search is one page further on than a failed one, so it takes this extra
            // step back. The Previous click at the end of the loop then reaches the category page
            // in both cases.
            click(ui->otherAccountPrevious);
        } else {
            EXPECT_EQ(this->page(), ui->otherAccountSetting) << c.input.toStdString();
            ASSERT_EQ(alerts->shown().size(), alertsBefore + 1);
            EXPECT_EQ(alertsShown().back(), alert("InvalidAccountOrURL", "PlzReEnterAccountOrURL"));
        }
        click(ui->otherAccountSettingPrevious);
    }
}

// Row 0 is Trains and row 1 All Public Photos. From both ticked, a click on row 0 leaves {1};
// clicking row 0 again and then row 1 leaves {0}, so the written list holds just 722001.
TEST_F(FlickrWizard, ChosenPhotoSetsAreWrittenInRowOrder)
{
    ASSERT_TRUE(open());
    findOtherAccount("bob & co");
    ASSERT_EQ(page(), ui->otherAccountSubscription);

    clickCheckBox(ui->otherAccountPhotoSets, 0);
    EXPECT_EQ(chosenRows(), (std::vector<int>{0, 1})) << "the table takes no clicks with every set";

    QWidget* window = world.flickr.wizard()->mainWindow();
    // Measured before the options unfold, because the window itself is expected to grow with them.
    const int folded = window->height();
    click(ui->otherAccountAdvancedSwitch);
    EXPECT_TRUE(ui->otherAccountAdvancedSetting->isVisible());
    // Inside this test the name hides the fixture's list of opened browser pages.
    const int opened = window->height();
    EXPECT_GT(opened, folded);
    click(ui->otherAccountChosenSets);
    EXPECT_TRUE(ui->otherAccountPhotoSets->isEnabled());
    clickCheckBox(ui->otherAccountPhotoSets, 0);
    EXPECT_EQ(chosenRows(), std::vector<int>{1});
    // The checkbox column gives the integer 0 for an unticked row, so the comparison is with a
    // number and not with false.
    EXPECT_EQ(world.flickr.wizard()->tableViewObjectValue("checkbox", 0), QVariant(0));
    EXPECT_EQ(world.flickr.wizard()->tableViewObjectValue("title", 0), QVariant("Trains"));
    clickCheckBox(ui->otherAccountPhotoSets, 0);
    clickCheckBox(ui->otherAccountPhotoSets, 1);
    EXPECT_EQ(chosenRows(), std::vector<int>{0});
    click(ui->otherAccountRandom);

    click(ui->otherAccountFinish);
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("category"), pw::Value(1));
    EXPECT_EQ(settings.at("userID"), pw::Value(kBob));
    EXPECT_EQ(settings.at("setMode"), pw::Value(1));
    EXPECT_EQ(settings.at("photoSetIDs"), pw::Value(pw::Array{"722001"}));
    EXPECT_EQ(settings.at("playMode"), pw::Value(1));
    EXPECT_FALSE(settings.count("authTokenRef"));
    EXPECT_EQ(world.store->itemCount(), 0u) << "no secret for another account";

    // Opening again folds the options away.
    open();
    EXPECT_TRUE(ui->otherAccountAdvancedSetting->isHidden());
    EXPECT_FALSE(ui->otherAccountAdvancedSwitch->isChecked());
}

// Clearing the name first shows that finishing is refused without one; the reset button then
// restores the suggested name and the same page can be finished.
TEST_F(FlickrWizard, AnInterestingPhotosChannelNeedsOnlyAName)
{
    ASSERT_TRUE(open());
    click(ui->categoryInteresting);
    click(ui->categoryNext);
    ASSERT_EQ(page(), ui->funnyPhotosSubscription);
    EXPECT_EQ(ui->funnyPhotosChannelName->text(), QStringLiteral("Interesting Photos in Flickr"));

    ui->funnyPhotosChannelName->clear();
    click(ui->funnyPhotosFinish);
    EXPECT_EQ(alertsShown(), QStringList{alert("ChannelNameNotSet", "PleaseSetChannelName")});
    EXPECT_TRUE(delegate.infos.empty());
    EXPECT_TRUE(world.flickr.wizard()->mainWindow()->isVisible()) << "the wizard stays";

    click(ui->funnyPhotosResetName);
    click(ui->funnyPhotosFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    const QUrl explore(world.service.webSite() + "/explore/interesting/7days/");
    EXPECT_EQ(delegate.infos[0]->url(), explore);
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("category"), pw::Value(2));
    EXPECT_EQ(settings.at("channelURL"), pw::Value(explore.toString()));
    // The record was never cleared here, so this covers the whole test, the refused attempt
    // included.
    EXPECT_TRUE(world.service.calls().empty()) << "no call to the service";
}

// The empty keyword is tried once, then the maximum is tried at its limits: 0 and 3001 are
// refused, 1 and 3000 accepted, and text that is no number is refused like a number out of range.
TEST_F(FlickrWizard, AKeywordChannelChecksItsKeywordAndMaximum)
{
    ASSERT_TRUE(open());
    click(ui->categoryKeyword);
    click(ui->categoryNext);
    click(ui->keywordSettingNext);
    EXPECT_EQ(alertsShown(), QStringList{alert("KeywordIsEmpty", "PlzEnterKeyword")});
    EXPECT_EQ(page(), ui->keywordSetting);

    struct Case {
        const char* maximum;
        int sort;
        bool accepted;
        const char* suffix;
    };
    const Case cases[] = {
        {"0", 0, false, ""},     {"3001", 0, false, ""}, {"many", 0, false, ""},
        {"1", 0, true, ""},      {"3000", 1, true, "&s=rec"}, {"500", 2, true, "&s=int"},
    };
    for (const Case& c : cases) {
        // Starts again from the category page, also after a refused case, which leaves the wizard
        // open on its last page. Reopening also brings back the default maximum and sort order
        // checked below.
        open();
        click(ui->categoryKeyword);
        click(ui->categoryNext);
        type(ui->keywordSettingKeyword, QStringLiteral("café & tea"));
        click(ui->keywordSettingNext);
        ASSERT_EQ(page(), ui->keywordSubscription);
        EXPECT_EQ(ui->keywordMaxResults->text(), QStringLiteral("500")) << "the page opens with 500";
        EXPECT_EQ(ui->keywordChannnelName->text(), QStringLiteral("café & tea in Flickr"));
        EXPECT_EQ(ui->keywordPlaySequence->checkedId(), 0);
        click(ui->keywordAdvancedSwitch);
        type(ui->keywordMaxResults, QString::fromLatin1(c.maximum));
        click(ui->keywordPlaySequence->button(c.sort));
        const size_t handed = delegate.infos.size();
        // A new presenter per case, so that alertsShown() holds this case's alerts alone and not
        // the earlier one about the empty keyword. The member and the installed presenter must be
        // the same object, or the test would read the wrong list.
        alerts = std::make_shared<GXScriptedAlertPresenter>();
        GXSetAlertPresenter(alerts);
        click(ui->keywordFinish);
        if (!c.accepted) {
            EXPECT_EQ(alertsShown(), QStringList{alert("InvalidValue", "PlzEnterAgain")}) << c.maximum;
            EXPECT_EQ(delegate.infos.size(), handed);
            continue;
        }
        ASSERT_EQ(delegate.infos.size(), handed + 1) << c.maximum;
        const pw::Dictionary settings = handedSettings();
        EXPECT_EQ(settings.at("keyword"), pw::Value(QStringLiteral("café & tea")));
        // Stored as a number although typed as text.
        EXPECT_EQ(settings.at("maxResults"), pw::Value(QString::fromLatin1(c.maximum).toInt()));
        EXPECT_EQ(settings.at("sort"), pw::Value(c.sort));
        // Fully encoded, "é" becomes %C3%A9, the spaces %20 and "&" %26. A bare "&" would end the
        // q value and start another field, as the one before s= does on purpose. Sort 0 adds no s
        // field.
        EXPECT_EQ(delegate.infos.back()->url().toString(QUrl::FullyEncoded),
                  world.service.webSite() + "/search/?q=caf%C3%A9%20%26%20tea" + c.suffix)
            << "the keyword is escaped into the page address";
    }
}

// Covers two edits in a row in one wizard, so that whatever the first channel leaves behind would
// show up in the second.
TEST_F(FlickrWizard, EditingAChannelShowsItsStoredChoiceAndKeepsItsReferenceAndUUID)
{
    const QString reference = world.storedTokenReference(kAlice);
    const QString uuid = QStringLiteral("ED170000-0000-0000-0000-000000000001");
    // The set ids are stored out of row order on purpose. When editing, the wizard's own two rows
    // come before the real sets, so "721002" is row 3 and "#UNSET#" row 1, and saving writes them
    // back as row 1, then row 3.
    GXChannelInfo::Ptr mine = channel({{"category", 0}, {"userID", kAlice}, {"setMode", 1},
                                       {"photoSetIDs", pw::Array{"721002", "#UNSET#"}}, {"playMode", 1},
                                       {"hidePrivate", true}, {"authTokenRef", reference},
                                       {"channelURL", world.service.webSite() + "/photos/11111111@N01/"}},
                                      uuid);
    mine->setTitle(QStringLiteral("Mine"));
    ASSERT_TRUE(open(mine));
    ASSERT_EQ(page(), ui->myAccountSubscription);
    EXPECT_EQ(ui->myAccountChannelName->text(), QStringLiteral("Mine"));
    EXPECT_EQ(ui->myAccount->text(), QStringLiteral("alice"));
    EXPECT_EQ(photoSetTitles(), (QStringList{"All Public Photos", "Photos in No Set", "Holidays", "Cats"}));
    EXPECT_EQ(chosenRows(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(ui->myAccountPhotoSets->isEnabled());
    EXPECT_EQ(ui->myAccountPlayMode->checkedId(), 1);
    EXPECT_TRUE(ui->myAccountHidePrivatePhotoSets->isChecked());
    EXPECT_TRUE(world.flickr.wizard()->holdsToken());

    click(ui->myAccountFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_EQ(delegate.infos[0]->uuid(), uuid) << "the host replaces the channel";
    const pw::Dictionary settings = handedSettings();
    EXPECT_EQ(settings.at("authTokenRef"), pw::Value(reference)) << "the channel's item is reused";
    EXPECT_EQ(settings.at("photoSetIDs"), pw::Value(pw::Array{"#UNSET#", "721002"})) << "in row order";
    // Still the one item storedTokenReference() made; saving must not add a second copy of the
    // token.
    EXPECT_EQ(world.store->itemCount(), 1u);

    // Another account's channel with every set: nothing chosen, the table off.
    GXChannelInfo::Ptr theirs = channel({{"category", 1}, {"userID", kBob}, {"setMode", 0}, {"playMode", 0}});
    // Unlike a new channel, which starts with all rows ticked, an edited one in set mode 0 shows
    // no ticks, because no choice was stored.
    open(theirs);
    ASSERT_EQ(page(), ui->otherAccountSubscription);
    EXPECT_EQ(photoSetTitles(), (QStringList{"All Public Photos", "Trains"}));
    EXPECT_TRUE(chosenRows().empty());
    EXPECT_FALSE(ui->otherAccountPhotoSets->isEnabled());
    EXPECT_EQ(ui->otherAccount->text(), QStringLiteral("bob & co"));
    EXPECT_FALSE(world.flickr.wizard()->holdsToken()) << "no token carries over from the channel before";
}

// The channel carries the token itself under auth_token. Finishing without any change is enough to
// replace it by a reference, and the stored secret must equal the old token.
TEST_F(FlickrWizard, SavingAnOlderChannelMovesItsClearTokenIntoTheStore)
{
    const QString token = world.service.tokenFor(kAlice);
    ASSERT_TRUE(open(channel({{"category", 0}, {"userID", kAlice}, {"setMode", 0}, {"playMode", 0},
                              {"auth_token", token}})));
    click(ui->myAccountFinish);
    const pw::Dictionary settings = handedSettings();
    EXPECT_FALSE(settings.count("auth_token"));
    ASSERT_TRUE(settings.count("authTokenRef"));
    EXPECT_EQ(world.store->lookupSecret(kService, *settings.at("authTokenRef").string()).secret, token);
}

TEST_F(FlickrWizard, ALockedStoreKeepsTheWizardOpenAndSendsNoClearToken)
{
    ASSERT_TRUE(open());
    signIn();
    ASSERT_EQ(page(), ui->myAccountSubscription);
    // Locked after the sign-in, so that saving the token is the step that fails.
    world.store->setAvailable(false);
    click(ui->myAccountFinish);
    EXPECT_EQ(alertsShown(), QStringList{alert("TokenNotStored", "TokenNotStoredInfo")});
    EXPECT_TRUE(delegate.infos.empty());
    EXPECT_TRUE(world.flickr.wizard()->mainWindow()->isVisible());

    // The second Finish works without another sign-in, so the wizard must keep the token it holds
    // when storing fails.
    world.store->setAvailable(true);
    click(ui->myAccountFinish);
    ASSERT_EQ(delegate.infos.size(), 1u);
    EXPECT_TRUE(handedSettings().count("authTokenRef"));
}

// The account and set names mix markup with %1, %s and %@. The suggested channel name is built
// around the account name, so a second round of substitution, or reading it as a format, would
// change the text.
TEST_F(FlickrWizard, TextFromTheServiceIsShownAsItStands)
{
    world.service.addAccount({"33333333@N03", "<b>%1 %s %@</b>", {{"723001", "%@ <i>sets</i>", {}}}, {}});
    ASSERT_TRUE(open());
    findOtherAccount("<b>%1 %s %@</b>");
    ASSERT_EQ(page(), ui->otherAccountSubscription);
    EXPECT_EQ(ui->otherAccount->text(), QStringLiteral("<b>%1 %s %@</b>"));
    EXPECT_EQ(ui->otherAccount->textFormat(), Qt::PlainText) << "never read as markup";
    EXPECT_EQ(ui->otherAccountChannelName->text(), QStringLiteral("<b>%1 %s %@</b>’s Photos"));
    // In a new channel the service's own sets lead the list, so the first row is the one with the
    // odd title.
    EXPECT_EQ(photoSetTitles().front(), QStringLiteral("%@ <i>sets</i>"));
    EXPECT_EQ(world.flickr.wizard()->channelURL(), QUrl(world.service.webSite() + "/photos/33333333@N03/"));
}

// Walks back along three branches in one session; each must end on the category page, from where
// the next one starts.
TEST_F(FlickrWizard, BackGoesToThePageBeforeAndTheLinkOpensTheHomePage)
{
    ASSERT_TRUE(open());
    findOtherAccount("bob & co");
    click(ui->otherAccountPrevious);
    EXPECT_EQ(page(), ui->otherAccountSetting);
    click(ui->otherAccountSettingPrevious);
    EXPECT_EQ(page(), ui->subscriptionCategory);

    click(ui->categoryKeyword);
    click(ui->categoryNext);
    type(ui->keywordSettingKeyword, "sunset");
    click(ui->keywordSettingNext);
    click(ui->keywordPrevious);
    EXPECT_EQ(page(), ui->keywordSetting);
    click(ui->keywordSettingPrevious);
    EXPECT_EQ(page(), ui->subscriptionCategory);

    // Has to come before the home page link below, because signIn() expects a single opened page
    // and the link adds another.
    signIn();
    click(ui->myAccountPrevious);
    EXPECT_EQ(page(), ui->flickrAuth);
    click(ui->gotoFlickr);
    EXPECT_EQ(opened.back(), QUrl(world.service.webSite() + "/"));
    click(ui->flickrAuthPrevious);
    EXPECT_EQ(page(), ui->subscriptionCategory);

    click(ui->categoryCancel);
    EXPECT_FALSE(world.flickr.wizard()->mainWindow()->isVisible());
    EXPECT_TRUE(delegate.infos.empty()) << "cancelling sends nothing";
}
