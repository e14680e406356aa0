// flickr-source's retrieval against the fake service: albums, content
// parameters and content of each kind of channel, the random order, the
// account's token from the credential store, and failures of the service.

#include "FlickrTestSupport.h"
#include "../ServiceTestSupport.h"

#include "platform/Image.h"
#include "doubles/ManualClock.h"

#include <gtest/gtest.h>

#include <QSet>

#include <future>

using namespace flickrtest;

namespace {

// Builds category 0 settings. An empty tokenReference leaves "authTokenRef" out altogether, which
// lets the test of older settings put a clear "auth_token" in its place. The set IDs are written
// for setMode 1 and otherwise dropped, so passing them with setMode 0 has no effect.
pw::Dictionary ownAccount(const QString& tokenReference, int setMode = 0, pw::Array setIDs = {})
{
    pw::Dictionary settings{{"category", 0}, {"userID", kAlice}, {"setMode", setMode}, {"playMode", 0},
                            {"hidePrivate", false}};
    if (!tokenReference.isEmpty())
        settings["authTokenRef"] = tokenReference;
    if (setMode == 1)
        settings["photoSetIDs"] = setIDs;
    return settings;
}

// The counterpart of ownAccount for category 1. It has neither a token reference nor
// "hidePrivate", so the calls made from it are expected unsigned.
pw::Dictionary otherAccount(int setMode = 0, pw::Array setIDs = {})
{
    pw::Dictionary settings{{"category", 1}, {"userID", kBob}, {"setMode", setMode}, {"playMode", 0}};
    if (setMode == 1)
        settings["photoSetIDs"] = setIDs;
    return settings;
}

// A null maxResults leaves the key out, while 0 is stored as a number; the paging test needs both
// forms. No "playMode" is set, so a test that wants the random order adds it.
pw::Dictionary keyword(const QString& word, pw::Value maxResults, int sort = 0)
{
    pw::Dictionary settings{{"category", 3}, {"keyword", word}, {"sort", sort}};
    if (!maxResults.isNull())
        settings["maxResults"] = maxResults;
    return settings;
}

using sourcetest::AlbumView;
using sourcetest::view;

GXAlbum::Ptr album(const QString& id)
{
    GXAlbum::Ptr a = GXAlbum::album();
    a->setAlbumID(id);
    return a;
}

// Keeps the order of the parameters, so a comparison checks order as well as content. A parameter
// without an ID becomes "?" rather than vanishing, which keeps the length right and shows the gap
// in a failed comparison.
QStringList photoIDs(const pw::Array& parameters)
{
    QStringList ids;
    for (const pw::Value& parameter : parameters)
        ids << parameter["photo"].stringForKey("_id").value_or("?");
    return ids;
}

// Silences the log for the length of a test and takes the sink away again afterwards, so that it
// does not outlast the fixture.
class FlickrRetrieval : public ::testing::Test {
protected:
    void SetUp() override { GXLog::setSink([](const QString&) {}); }
    void TearDown() override { GXLog::setSink(nullptr); }


    // GoogleTest builds a new fixture for every test, so stored tokens, scripted replies, recorded
    // calls and changed service settings do not carry over from one test to the next.
    FlickrWorld world;
};

} // namespace

// Albums are compared as ID, title and page address in one go, including their order.
TEST_F(FlickrRetrieval, AlbumsFollowTheCategoryAndTheSetChoice)
{
    const QString web = world.service.webSite();
    const QString reference = world.storedTokenReference(kAlice);
    const AlbumView holidays{"721001", "Holidays", web + "/photos/11111111@N01/sets/721001/"};
    const AlbumView cats{"721002", "Cats", web + "/photos/11111111@N01/sets/721002/"};
    const AlbumView trains{"722001", "Trains", web + "/photos/22222222@N02/sets/722001/"};
    // The two pseudo albums have no page on the web site, hence the empty address.
    const AlbumView all{"#ALL#", "All Public Photos", ""};
    const AlbumView unset{"#UNSET#", "Photos in No Set", ""};

    struct Case {
        const char* name;
        pw::Dictionary settings;
        std::vector<AlbumView> expected;
    };
    // The chosen-sets case names 721002, #UNSET#, #ALL# and an ID the account does not have. It
    // expects #ALL#, #UNSET#, 721002: the order of the choice is not kept, and the unknown ID is
    // passed over without an error.
    const Case cases[] = {
        {"own account, every set", ownAccount(reference), {unset, holidays, cats}},
        {"other account, every set", otherAccount(), {all, trains}},
        {"own account, chosen sets in the service's order after the pseudo albums",
         ownAccount(reference, 1, {"721002", "#UNSET#", "#ALL#", "no-such-set"}),
         {all, unset, cats}},
        {"other account, chosen", otherAccount(1, {"722001"}), {trains}},
        {"interesting photos", {{"category", 2}}, {}},
        {"keyword", keyword("sunset", 10), {}},
    };
    for (const Case& c : cases) {
        world.service.clearCalls();
        EXPECT_EQ(view(world.flickr.retrieveAlbums(channel(c.settings), 5)), c.expected) << c.name;
        // An empty expectation doubles as the mark of a category without albums, for which the
        // service must not be asked at all. The account cases cost one call, whatever the number
        // of sets chosen.
        EXPECT_EQ(world.service.calls().size(), c.expected.empty() ? 0u : 1u) << c.name;
    }
    sourcetest::expectNoRefusedCall(world.service);

    // User info that cannot be read as settings must give empty results from both retrievals, even
    // when a real set ID is asked for.
    GXChannelInfo::Ptr broken = channel({});
    broken->setUserInfo("not settings");
    EXPECT_TRUE(world.flickr.retrieveAlbums(broken, 5).empty());
    EXPECT_TRUE(world.flickr.retrieveContentParameterList(broken, album("721001"), 5).empty());
}

// Each album ID leads to its own service method, yet all three calls must carry the signature and
// the token.
TEST_F(FlickrRetrieval, OwnAccountListsAreSignedWithTheTokenAndCarryOnlyItsReference)
{
    const QString reference = world.storedTokenReference(kAlice);
    const GXChannelInfo::Ptr info = channel(ownAccount(reference));

    struct Case {
        const char* albumID;
        const char* method;
        QStringList photos;
    };
    // Photo p2 is private. It appears in set 721001 but not under #ALL#, because that album asks
    // for the public photos even when the call is signed with the owner's token.
    const Case cases[] = {
        {"#UNSET#", "flickr.photos.getNotInSet", {"p5", "p6"}},
        {"#ALL#", "flickr.people.getPublicPhotos", {"p1", "p3", "p4", "p5"}},
        {"721001", "flickr.photosets.getPhotos", {"p1", "p2", "p3"}},
    };
    for (const Case& c : cases) {
        // The recorded calls are emptied for each case so that the count of one below concerns
        // this retrieval alone.
        world.service.clearCalls();
        const pw::Array parameters = world.flickr.retrieveContentParameterList(info, album(c.albumID), 5);
        EXPECT_EQ(photoIDs(parameters), c.photos) << c.albumID;
        const auto calls = world.service.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, QString::fromLatin1(c.method));
        EXPECT_TRUE(calls[0].has("api_sig") && calls[0].has("auth_token")) << c.albumID;
        // The comparison is with a whole dictionary holding nothing but the reference, so any
        // further key, the token included, would fail it.
        for (const pw::Value& parameter : parameters)
            EXPECT_EQ(parameter["parameters"], pw::Value(pw::Dictionary{{"authTokenRef", reference}}))
                << "the token itself stays in the store";
    }
    sourcetest::expectNoRefusedCall(world.service);

    // The lists come from two separate retrievals, so equality must rest on the contents of the
    // parameters and not on their being the same objects.
    const pw::Array again = world.flickr.retrieveContentParameterList(info, album("721001"), 5);
    EXPECT_EQ(again, world.flickr.retrieveContentParameterList(info, album("721001"), 5))
        << "two parameters for one photo of one channel are equal";
}

TEST_F(FlickrRetrieval, HidingPrivatePhotosDropsThoseNotPublicAndThoseWhoseInformationFails)
{
    // ownAccount sets "hidePrivate" to false; it is turned on here before the channel is made from
    // the settings.
    pw::Dictionary settings = ownAccount(world.storedTokenReference(kAlice));
    settings["hidePrivate"] = true;
    const GXChannelInfo::Ptr info = channel(settings);

    // The set holds p1, p2 and p3. One information call is made for each of them, and p2 falls out
    // as not public.
    EXPECT_EQ(photoIDs(world.flickr.retrieveContentParameterList(info, album("721001"), 5)), (QStringList{"p1", "p3"}));
    EXPECT_EQ(world.service.callsOf("flickr.photos.getInfo").size(), 3u) << "one information call per photo";

    // The scripted error serves one call and is then used up. It meets p1, the first photo asked
    // about; p2 is dropped as private as before, and p3 gets a normal answer, so p3 alone remains.
    world.service.scriptReply("flickr.photos.getInfo", FakeFlickrService::errorReply(0, "Service unavailable"),
                              "scripted", 1);
    EXPECT_EQ(photoIDs(world.flickr.retrieveContentParameterList(info, album("721001"), 5)), (QStringList{"p3"}))
        << "a photo whose information did not arrive counts as not public";
}

// These channels have no token, so the calls must go out without "api_sig" and "auth_token", and
// the parameters must carry no token reference.
TEST_F(FlickrRetrieval, OtherAccountInterestingAndKeywordListsAreUnsigned)
{
    struct Case {
        const char* name;
        pw::Dictionary settings;
        QString albumID;
        const char* method;
        QStringList photos;
    };
    const Case cases[] = {
        {"other account, a set", otherAccount(), "722001", "flickr.photosets.getPhotos", {"p7", "p8"}},
        {"other account, public photos", otherAccount(), "#ALL#", "flickr.people.getPublicPhotos", {"p7", "p8", "p9"}},
        {"interesting", {{"category", 2}}, "", "flickr.interestingness.getList", {"p1", "p7", "p9"}},
        {"keyword as typed", keyword(QStringLiteral("café & tea"), 20), "", "flickr.photos.search", {"p3"}},
    };
    for (const Case& c : cases) {
        world.service.clearCalls();
        // An empty albumID in the table stands for a null album. The interesting and keyword
        // channels have no albums, so their lists are asked for without one.
        const pw::Array parameters =
            world.flickr.retrieveContentParameterList(channel(c.settings), c.albumID.isEmpty() ? nullptr : album(c.albumID), 5);
        EXPECT_EQ(photoIDs(parameters), c.photos) << c.name;
        // Null, not an empty dictionary: retrieveContent later gets no reference from such a
        // parameter.
        for (const pw::Value& parameter : parameters)
            EXPECT_TRUE(parameter["parameters"].isNull()) << c.name;
        const auto calls = world.service.calls();
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].method, QString::fromLatin1(c.method));
        EXPECT_FALSE(calls[0].has("api_sig") || calls[0].has("auth_token")) << c.name;
    }
    // This reads the calls left by the last case, so the keyword case must stay at the end of the
    // table. The "&" and the accented letter must arrive inside one argument; unescaped, the "&"
    // would end it and start another.
    EXPECT_EQ(world.service.callsOf("flickr.photos.search").at(0).argument("tags"), QStringLiteral("café & tea"));
    world.service.clearCalls();
    world.flickr.retrieveContentParameterList(channel({{"category", 2}}), nullptr, 5);
    EXPECT_EQ(world.service.calls().at(0).argument("per_page"), QStringLiteral("500"));
    sourcetest::expectNoRefusedCall(world.service);
}

// The number of calls matters as much as the number of photos: the search must stop at the maximum
// or at the first page that comes back short.
TEST_F(FlickrRetrieval, AKeywordSearchIsFetchedPageByPageUpToItsMaximum)
{
    struct Case {
        const char* name;
        pw::Dictionary settings;
        std::vector<std::pair<QString, QString>> pages; // (page, per_page)
        int photos;
        QString sort; // null: no sort argument
    };
    // A maximum of 1200 is asked for as 500, 500 and 200, the last page being cut to what is left.
    // With a maximum of 3000 and 1300 photos found, the third page brings 300 of its 500, so no
    // fourth is fetched. A maximum of 0 or none makes no call.
    const Case cases[] = {
        {"full pages", keyword("sunset", 1200, 1), {{"1", "500"}, {"2", "500"}, {"3", "200"}}, 1200, "date-posted-desc"},
        {"a short page ends it", keyword("sunset", 3000, 2), {{"1", "500"}, {"2", "500"}, {"3", "500"}}, 1300,
         "interestingness-desc"},
        {"relevance", keyword("sunset", 7, 0), {{"1", "7"}}, 7, "relevance"},
        {"an unknown sort sends none", keyword("sunset", 7, 9), {{"1", "7"}}, 7, QString()},
        {"nothing found", keyword("nothing-like-it", 100), {{"1", "100"}}, 0, "relevance"},
        {"maximum 0", keyword("sunset", 0), {}, 0, QString()},
        {"no maximum", keyword("sunset", pw::Value()), {}, 0, QString()},
    };
    for (const Case& c : cases) {
        world.service.clearCalls();
        const pw::Array parameters = world.flickr.retrieveContentParameterList(channel(c.settings), nullptr, 5);
        EXPECT_EQ(int(parameters.size()), c.photos) << c.name;
        const auto calls = world.service.callsOf("flickr.photos.search");
        // Asserted rather than expected, because the loop below indexes c.pages by the number of
        // calls.
        ASSERT_EQ(calls.size(), c.pages.size()) << c.name;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].argument("page"), c.pages[i].first) << c.name;
            EXPECT_EQ(calls[i].argument("per_page"), c.pages[i].second) << c.name;
            EXPECT_EQ(calls[i].argument("sort"), c.sort) << c.name;
        }
    }
    sourcetest::expectNoRefusedCall(world.service);
}

TEST_F(FlickrRetrieval, RandomOrderShufflesEachListAndKeepsItsPhotos)
{
    pw::Dictionary settings = keyword("sunset", 40);
    const QStringList inOrder = photoIDs(world.flickr.retrieveContentParameterList(channel(settings), nullptr, 5));
    // The same settings are used again with the random order on, and srandom is called first with
    // a fixed seed, so that an order drawn from random() is the same in every run and the
    // comparison below does not depend on chance.
    settings["playMode"] = 1;
    ::srandom(20080512);
    const QStringList shuffled = photoIDs(world.flickr.retrieveContentParameterList(channel(settings), nullptr, 5));
    EXPECT_NE(shuffled, inOrder);
    // Sets disregard order, so this holds if the shuffle has neither lost a photo nor brought in
    // another.
    EXPECT_EQ(QSet<QString>(shuffled.begin(), shuffled.end()), QSet<QString>(inOrder.begin(), inOrder.end()));

    // A list of one has nothing to swap and must come through unchanged.
    pw::Dictionary one = keyword(QStringLiteral("café & tea"), 5);
    one["playMode"] = 1;
    EXPECT_EQ(photoIDs(world.flickr.retrieveContentParameterList(channel(one), nullptr, 5)), QStringList{"p3"});
}

TEST_F(FlickrRetrieval, AContentItemCarriesThePictureAndThePhotosFacts)
{
    const QString reference = world.storedTokenReference(kAlice);
    // The parameters keep the order of the set, so own[1] is p2, the private photo. The size is
    // asserted before anything is indexed.
    const pw::Array own = world.flickr.retrieveContentParameterList(channel(ownAccount(reference)), album("721001"), 5);
    ASSERT_EQ(own.size(), 3u);

    const GXContent::Ptr privatePhoto = world.flickr.retrieveContent(own[1], 5);
    ASSERT_TRUE(privatePhoto) << "the private photo is read with the account's token";
    EXPECT_EQ(privatePhoto->title(), QStringLiteral("Hotel room"));
    EXPECT_EQ(privatePhoto->description(), QStringLiteral("Hotel room described"));
    EXPECT_EQ(privatePhoto->uniqueID(), QStringLiteral("p2"));
    EXPECT_EQ(privatePhoto->url(), QUrl(world.service.photoPage("p2")));
    // Built without a time zone, so this is local time: the expected date is the clock reading
    // itself, not a converted moment.
    EXPECT_EQ(privatePhoto->date(), QDateTime(QDate(2008, 5, 12), QTime(13, 45, 10)));
    ASSERT_TRUE(privatePhoto->mainImage());
    EXPECT_EQ(privatePhoto->mainImage()->pixelSize(), QSize(8, 6));
    // ownAccount leaves "hidePrivate" false, so listing the set asked for no photo's information,
    // and the one call found here comes from retrieveContent.
    const auto info = world.service.callsOf("flickr.photos.getInfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_TRUE(info[0].has("auth_token"));

    const pw::Array others = world.flickr.retrieveContentParameterList(channel(otherAccount()), album("722001"), 5);
    ASSERT_EQ(others.size(), 2u);
    const GXContent::Ptr publicPhoto = world.flickr.retrieveContent(others[0], 5);
    ASSERT_TRUE(publicPhoto);
    EXPECT_EQ(publicPhoto->uniqueID(), QStringLiteral("p7"));

    // Without the token (gone from the store) the private photo is not to be had.
    world.store->removeSecret(kService, reference);
    // own[1] still holds its reference, but the token behind it is looked up when the content is
    // retrieved, so a parameter made earlier stops working once the secret is gone.
    EXPECT_FALSE(world.flickr.retrieveContent(own[1], 5));
    sourcetest::expectNoRefusedCall(world.service);
}

TEST_F(FlickrRetrieval, AContentItemWithoutInformationOrPictureIsNone)
{
    const pw::Array parameters = world.flickr.retrieveContentParameterList(channel(otherAccount()), album("722001"), 5);
    ASSERT_EQ(parameters.size(), 2u);

    // The error is scripted for one call, so the next retrieval gets its information again and the
    // failure set up after it is met at the picture.
    world.service.scriptReply("flickr.photos.getInfo", FakeFlickrService::errorReply(1, "Photo not found"), "scripted", 1);
    EXPECT_FALSE(world.flickr.retrieveContent(parameters[0], 5)) << "no information";

    // Limited to one request as well; otherwise the last check in this test could not fetch its
    // picture.
    world.service.server().fail("GET", "/farm*", {.status = 404, .times = 1});
    EXPECT_FALSE(world.flickr.retrieveContent(parameters[0], 5)) << "no picture";

    // A record whose farm is no number names no picture address; nothing is fetched.
    pw::Dictionary record = *parameters[0]["photo"].dictionary();
    // The value begins with a valid farm number. A reading that stopped at the first non-digit
    // would take it as 5 and fetch p7's real picture, which is the path checked for below.
    record["_farm"] = "5.evil.example";
    world.service.server().clearRequests();
    EXPECT_FALSE(world.flickr.retrieveContent(pw::Dictionary{{"photo", pw::Value(record)}}, 5));
    EXPECT_TRUE(world.service.server().requestsTo(world.service.server().url("/farm5/4321/p7_a1b2c3.jpg").path()).empty());

    // A value that is no dictionary has no "photo" to read and must give no content.
    EXPECT_FALSE(world.flickr.retrieveContent(pw::Value("not a parameter of ours"), 5));
    EXPECT_TRUE(world.flickr.retrieveContent(parameters[1], 5)) << "the next one is fine";
}

// Each failure gives an empty list and no crash; a failure ends its call's wait.
TEST_F(FlickrRetrieval, FailuresOfTheServiceGiveEmptyResults)
{
    const GXChannelInfo::Ptr info = channel(otherAccount());
    const QString rest = QString::fromLatin1(FakeFlickrService::kEndpoint);
    for (const sourcetest::ServiceFailure& c : sourcetest::serviceFailures(403)) {
        // The failure stays in force until it is cleared at the end of the round, so it covers
        // both the album and the photo retrieval.
        world.service.server().fail("GET", rest, c.failure);
        // The pseudo album does not come from the service's answer, so it is still listed when the
        // set list cannot be had.
        EXPECT_EQ(view(world.flickr.retrieveAlbums(info, 5)), (std::vector<AlbumView>{{"#ALL#", "All Public Photos", ""}}))
            << c.name << ": only the pseudo album";
        EXPECT_TRUE(world.flickr.retrieveContentParameterList(info, album("722001"), 5).empty()) << c.name;
        world.service.server().clearFailure("GET", rest);
    }

    // Here the request itself succeeds and the failure is in the reply, a path the loop above does
    // not set up through this script. It must also end in an empty list.
    world.service.scriptReply("flickr.photosets.getPhotos", FakeFlickrService::errorReply(1, "Photoset not found"),
                              "scripted");
    EXPECT_TRUE(world.flickr.retrieveContentParameterList(info, album("722001"), 5).empty()) << "an error reply";
}

TEST_F(FlickrRetrieval, ACallWithoutAnswerIsGivenUpAfterSixtySeconds)
{
    auto clock = std::make_shared<pw::ManualClock>();
    // The retrieval must take its time from this clock, so the clock is set before the call
    // starts. The sixty seconds then pass without being waited for.
    world.flickr.setClock(clock);
    const QString rest = QString::fromLatin1(FakeFlickrService::kEndpoint);
    world.service.server().fail("GET", rest, {.hold = true});

    // The host's thread retrieves; the test moves the clock once the service holds the call.
    pw::Clock::Activity waiting = clock->beginActivity();
    // std::launch::async is needed: a deferred task would not start until get(), and the wait for
    // the request below would see none. The lambda is mutable because it adopts and ends the
    // activity it owns.
    std::future<pw::Array> list = std::async(std::launch::async, [&, activity = std::move(waiting)]() mutable {
        activity.adopt();
        // The host's time-out of 600 is far beyond the 60 seconds, so an end at 60 can only come
        // from the call's own limit.
        pw::Array result = world.flickr.retrieveContentParameterList(channel(otherAccount()), album("722001"), 600);
        activity.end(); // the lambda, and the activity in it, live as long as the future
        return result;
    });
    // The clock may move only after the request has arrived; moved earlier, the advance could pass
    // before the call had begun to wait.
    ASSERT_TRUE(world.service.server().waitForRequests(1, rest));
    // 59.5 seconds leave the call half a second short of its limit. The further 1.0 brings the
    // total to 60.5 and ends it.
    clock->advance(59.5);
    EXPECT_EQ(list.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout)
        << "the call waits its 60 s, whatever the host's time-out";
    clock->advance(1.0);
    // get() also waits for the other thread to finish, so that thread is done with the fixture's
    // world before the test ends.
    EXPECT_TRUE(list.get().empty());
}

TEST_F(FlickrRetrieval, OlderSettingsWithTheClearTokenSignTheCallsAndMoveItIntoTheStore)
{
    const QString token = world.service.tokenFor(kAlice);
    pw::Dictionary settings = ownAccount(QString());
    settings["auth_token"] = token;
    const GXChannelInfo::Ptr info = channel(settings);
    LogCapture log;

    // This one retrieval does both jobs: it signs the call with the clear token and rewrites the
    // settings held by info, which are read back below.
    EXPECT_EQ(photoIDs(world.flickr.retrieveContentParameterList(info, album("#UNSET#"), 5)), (QStringList{"p5", "p6"}));
    EXPECT_EQ(world.service.callsOf("flickr.photos.getNotInSet").at(0).argument("auth_token"), token);

    const std::optional<pw::Dictionary> moved = settingsOf(info);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->count("auth_token")) << "the channel keeps no clear token";
    // A missing reference becomes an empty string, so the lookup below fails its comparison
    // instead of a null pointer being followed.
    const QString reference = moved->at("authTokenRef").string() ? *moved->at("authTokenRef").string() : QString();
    EXPECT_EQ(world.store->lookupSecret(kService, reference).secret, token);
    EXPECT_FALSE(log.contains(token)) << "nothing logs the token";

    // Where the store is locked, the clear token still serves and stays put.
    world.store->setAvailable(false);
    // The local dictionary still has the clear token, since the move changed info's own settings,
    // so a second channel of the old kind can be made from it.
    const GXChannelInfo::Ptr locked = channel(settings);
    EXPECT_EQ(photoIDs(world.flickr.retrieveContentParameterList(locked, album("#UNSET#"), 5)), (QStringList{"p5", "p6"}));
    EXPECT_TRUE(settingsOf(locked)->count("auth_token"));
    // Removing the clear token must not depend on the store, which is still unavailable here: the
    // token is dropped, not moved.
    EXPECT_TRUE(world.flickr.removeClearSecrets(locked)) << "an exported copy loses it";
    EXPECT_FALSE(settingsOf(locked)->count("auth_token"));
}

// Purging goes by category: 2 and 3 say yes, the two account categories say no. A channel with
// empty user info has no category to go by and must answer no, so that its data is kept.
TEST_F(FlickrRetrieval, OnlyInterestingAndKeywordChannelsArePurgedBeforeAnImport)
{
    EXPECT_FALSE(world.flickr.shouldPurgeOldDataBeforeImport(channel(ownAccount(QString()))));
    EXPECT_FALSE(world.flickr.shouldPurgeOldDataBeforeImport(channel(otherAccount())));
    EXPECT_TRUE(world.flickr.shouldPurgeOldDataBeforeImport(channel({{"category", 2}})));
    EXPECT_TRUE(world.flickr.shouldPurgeOldDataBeforeImport(channel(keyword("sunset", 5))));
    GXChannelInfo::Ptr none = channel({});
    none->setUserInfo(QByteArray());
    EXPECT_FALSE(world.flickr.shouldPurgeOldDataBeforeImport(none));
    EXPECT_TRUE(world.flickr.supportsShouldPurgeOldDataBeforeImport());
    EXPECT_EQ(world.flickr.pictroveUUID(), QStringLiteral("342F972E-857D-423E-802F-DD779687E830"));
    EXPECT_EQ(world.flickr.pictroveName(), QStringLiteral("Flickr"));
}

TEST_F(FlickrRetrieval, WithoutTheApplicationsKeyTheServiceRefusesAndNothingIsListed)
{
    pw::Dictionary settings = world.service.serviceSettings();
    settings["APIKey"] = QString();
    // New service settings take effect for the next retrieval on the same object. The request is
    // still sent, and the refusal recorded by the service comes back to the caller as an empty
    // list.
    world.flickr.setServiceSettings(PTServiceSettings(settings));
    EXPECT_TRUE(world.flickr.retrieveContentParameterList(channel(otherAccount()), album("722001"), 5).empty());
    ASSERT_EQ(world.service.refusedCalls().size(), 1u);
    EXPECT_EQ(world.service.refusedCalls()[0].refusal, QStringLiteral("Invalid API Key (Key not found)"));

    // An address that is not a web address must yield an empty list with no call reaching the
    // service. The earlier refused call is cleared first, so it cannot be mistaken for a new one.
    settings["RESTServiceURL"] = QStringLiteral("file:///etc/hosts");
    world.flickr.setServiceSettings(PTServiceSettings(settings));
    world.service.clearCalls();
    EXPECT_TRUE(world.flickr.retrieveContentParameterList(channel(otherAccount()), album("722001"), 5).empty());
    EXPECT_TRUE(world.service.calls().empty());
}
