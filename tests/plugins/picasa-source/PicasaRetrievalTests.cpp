// picasa-source's retrieval against the fake service: albums, content
// parameters and content of each kind of channel, paged feeds and the paged
// search, the random order, the account's password from the credential
// store, where credentials may go, and failures of the service.

#include "PicasaTestSupport.h"
#include "../ServiceTestSupport.h"

#include "PicasaLinkFinder.h"

#include "doubles/ManualClock.h"
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <QSet>

#include <future>

using namespace picasatest;

namespace {

// Settings of a category 1 channel, signed in as Alice. An empty reference leaves passwordRef out,
// which is how a channel without a stored password looks. The albums argument counts only with
// albumCheckMode 1 and is dropped otherwise.
pw::Dictionary ownAccount(const QString& passwordReference, int albumCheckMode = 0, pw::Array albums = {})
{
    pw::Dictionary settings{{"category", 1}, {"username", kAlice}, {"albumCheckMode", albumCheckMode}, {"playMode", 0}};
    if (!passwordReference.isEmpty())
        settings["passwordRef"] = passwordReference;
    if (albumCheckMode == 1)
        settings["albums"] = albums;
    return settings;
}

// Settings of a category 2 channel, which shows Bob's albums. It carries no password key; a test
// that wants one adds it.
pw::Dictionary otherAccount(int albumCheckMode = 0, pw::Array albums = {})
{
    pw::Dictionary settings{{"category", 2}, {"username", kBob}, {"albumCheckMode", albumCheckMode}, {"playMode", 0}};
    if (albumCheckMode == 1)
        settings["albums"] = albums;
    return settings;
}

// Settings of a category 3 channel, a search. A null maxResults leaves the key out, so a test can
// tell a missing limit from a limit of 0 or one of the wrong type.
pw::Dictionary keyword(const QString& word, pw::Value maxResults, int playMode = 0)
{
    pw::Dictionary settings{{"category", 3}, {"keyword", word}, {"playMode", playMode}};
    if (!maxResults.isNull())
        settings["maxResults"] = maxResults;
    return settings;
}

using sourcetest::AlbumView;
using sourcetest::view;

// Order and duplicates are kept, so comparing two of these lists also compares the order of the
// photos.
QStringList photoIDs(const pw::Array& parameters)
{
    QStringList ids;
    for (const pw::Value& parameter : parameters)
        ids << PicasaEntry::photoID(parameter);
    return ids;
}

class PicasaRetrieval : public ::testing::Test {
protected:
    // The log is silenced for the whole test and the default sink put back in TearDown, since the
    // sink is global and would otherwise carry over into the next test. Tests that look at the log
    // open a LogCapture of their own.
    void SetUp() override { GXLog::setSink([](const QString&) {}); }
    void TearDown() override { GXLog::setSink(nullptr); }

    // The expected view of an album: its feed address as the ID, its title and its web page. The
    // addresses come from the fake service, so they match whatever address its server runs at.
    AlbumView albumView(const QString& user, const char* id, const QString& title) const
    {
        return {world.service.albumFeed(user, QString::fromLatin1(id)), title, world.service.albumPage(user, title)};
    }
    // Gives the first album of that title, or null. Retrieval answers a null album with an empty
    // list, so a missing album shows up as a failed comparison of photos, not as a crash.
    GXAlbum::Ptr albumNamed(const std::vector<GXAlbum::Ptr>& albums, const QString& title) const
    {
        for (const GXAlbum::Ptr& album : albums)
            if (album->title() == title)
                return album;
        return nullptr;
    }
    // Reports each refusal as a failure of its own and lets the test go on, so all the reasons are
    // seen in one run.
    void expectNoRefusal() const
    {
        for (const QString& refusal : world.service.refusals())
            ADD_FAILURE() << "refused: " << refusal.toStdString();
    }
    // Whether any request carried the text in its address or its headers.
    bool anyRequestCarries(const QString& text) const
    {
        for (const auto& request : world.service.server().requests()) {
            // The Passwd field is passed over because the sign-in form has to carry the password
            // there. That it occurs in nothing but a POST is for the caller to check separately.
            for (const auto& [name, value] : request.query)
                if (value.contains(text) && name != QLatin1String("Passwd"))
                    return true;
            if (request.path.contains(text))
                return true;
            for (const auto& [name, value] : request.headers)
                if (QString::fromUtf8(value).contains(text))
                    return true;
        }
        return false;
    }

    // GoogleTest makes a new fixture for each test, so the counts of requests and sign-ins start
    // from nothing every time.
    PicasaWorld world;
};

} // namespace

TEST_F(PicasaRetrieval, AnOwnAccountChannelSignsInAndYieldsEveryAlbumPrivateOnesIncluded)
{
    const std::vector<GXAlbum::Ptr> albums =
        world.picasa.retrieveAlbums(channel(ownAccount(world.storedPassword(kAlicePassword))), 5);
    EXPECT_EQ(view(albums), (std::vector<AlbumView>{albumView(kAlice, "5001", "Holidays"),
                                                    albumView(kAlice, "5002", "Diary"),
                                                    albumView(kAlice, "5003", "Cats")}));
    EXPECT_EQ(world.service.signIns(), QStringList{kAlice});
    ASSERT_FALSE(albums.empty());
    // The album's feed address travels in userInfo, and the photo list is fetched from it. The
    // cast throws if anything but a QUrl is stored there, which fails the test.
    EXPECT_EQ(std::any_cast<QUrl>(albums[0]->userInfo()), QUrl(world.service.albumFeed(kAlice, "5001")));

    // The private album's photos, with the account.
    const pw::Array diary = world.picasa.retrieveContentParameterList(channel(ownAccount(world.storedPassword(kAlicePassword))),
                                                                      albumNamed(albums, "Diary"), 5);
    EXPECT_EQ(photoIDs(diary), QStringList{"p4"});
    // Every recorded request is checked, the sign-in included: each must name the expected user
    // agent, and only a POST may hold the password field.
    for (const auto& request : world.service.server().requests()) {
        EXPECT_EQ(request.header("User-Agent"), QByteArray(FakePicasaService::kUserAgent)) << request.path.toStdString();
        EXPECT_FALSE(request.query.contains({QStringLiteral("Passwd"), kAlicePassword})
                     && request.method != "POST") << "the password only in the sign-in form";
    }
    EXPECT_FALSE(anyRequestCarries(kAlicePassword));
    expectNoRefusal();
}

TEST_F(PicasaRetrieval, AnotherAccountsChannelIsAnonymousAndSeesPublicAlbumsOnly)
{
    const std::vector<GXAlbum::Ptr> albums = world.picasa.retrieveAlbums(channel(otherAccount()), 5);
    // Bob also has a private album, 6002; without a sign-in the service leaves it out of the list.
    EXPECT_EQ(view(albums), (std::vector<AlbumView>{albumView(kBob, "6001", "Trains")}));
    EXPECT_EQ(photoIDs(world.picasa.retrieveContentParameterList(channel(otherAccount()), albums.at(0), 5)),
              (QStringList{"p6", "p7"}));
    for (const auto& request : world.service.server().requests())
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.path.toStdString();
    EXPECT_TRUE(world.service.signIns().isEmpty());

    // A password stored with another account's channel is not used either.
    pw::Dictionary settings = otherAccount();
    // The reference is valid and the store holds the password, so only the channel's category can
    // be what keeps the sign-in from happening.
    settings["passwordRef"] = world.storedPassword(kBobPassword);
    EXPECT_EQ(world.picasa.retrieveAlbums(channel(settings), 5).size(), 1u);
    EXPECT_TRUE(world.service.signIns().isEmpty());
    expectNoRefusal();
}

TEST_F(PicasaRetrieval, ChosenAlbumsComeInTheFeedsOrderAndAlbumsGoneAreMissing)
{
    // Chosen as 5003, 9999, 5001, the albums come back as 5001, 5003. The choice works as a filter
    // on the account's feed: the feed sets the order, and 9999, which it does not list, drops out
    // without an error.
    pw::Array chosen = chosenAlbums(world.service, kAlice, {"5003", "9999", "5001"});
    const QString reference = world.storedPassword(kAlicePassword);
    EXPECT_EQ(view(world.picasa.retrieveAlbums(channel(ownAccount(reference, 1, chosen)), 5)),
              (std::vector<AlbumView>{albumView(kAlice, "5001", "Holidays"), albumView(kAlice, "5003", "Cats")}));

    // Chosen albums of another account: its private album stays out of reach.
    EXPECT_EQ(view(world.picasa.retrieveAlbums(
                  channel(otherAccount(1, chosenAlbums(world.service, kBob, {"6002", "6001"}))), 5)),
              (std::vector<AlbumView>{albumView(kBob, "6001", "Trains")}));
}

TEST_F(PicasaRetrieval, PhotosCarryTheirPictureAndFactsAndCompareEqualAcrossFetches)
{
    const GXChannelInfo::Ptr info = channel(otherAccount());
    const std::vector<GXAlbum::Ptr> albums = world.picasa.retrieveAlbums(info, 5);
    ASSERT_EQ(albums.size(), 1u);
    const pw::Array first = world.picasa.retrieveContentParameterList(info, albums[0], 5);
    // The same list is fetched twice on purpose. Anything in a parameter that changed from one
    // fetch to the next would make an unchanged photo look like a new one.
    const pw::Array second = world.picasa.retrieveContentParameterList(info, albums[0], 5);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first, second) << "the host compares parameters by value";

    // The parameter alone is enough to get the content; neither the channel nor the album is
    // passed along, so it has to hold the picture's address and all the facts checked below.
    const GXContent::Ptr steam = world.picasa.retrieveContent(first[0], 5);
    ASSERT_TRUE(steam);
    ASSERT_TRUE(steam->mainImage());
    EXPECT_EQ(steam->mainImage()->pixelSize(), QSize(8, 6));
    EXPECT_EQ(steam->title(), QStringLiteral("Steam"));
    EXPECT_EQ(steam->description(), QStringLiteral("Steam described"));
    EXPECT_EQ(steam->url(), QUrl(world.service.photoPage("p6")));
    EXPECT_EQ(steam->date(), QDateTime(QDate(2008, 5, 12), QTime(13, 45, 10), Qt::UTC));
    EXPECT_EQ(steam->uniqueID(), QStringLiteral("p6"));
}

TEST_F(PicasaRetrieval, FeedsInSeveralPagesArriveWhole)
{
    // With two entries to a page, the three albums and the three photos of "Holidays" each need a
    // second page, reached through the feed's next link.
    world.service.setPageSize(2);
    const QString reference = world.storedPassword(kAlicePassword);
    const std::vector<GXAlbum::Ptr> albums = world.picasa.retrieveAlbums(channel(ownAccount(reference)), 5);
    EXPECT_EQ(albums.size(), 3u);
    EXPECT_EQ(photoIDs(world.picasa.retrieveContentParameterList(channel(ownAccount(reference)),
                                                                 albumNamed(albums, "Holidays"), 5)),
              (QStringList{"p1", "p2", "p3"}));
    // Two retrievals make two sign-ins, although each reads more than one page: one sign-in serves
    // all the pages of a retrieval and is not kept for the next.
    EXPECT_EQ(world.service.signIns().size(), 2) << "once for each retrieval";
    expectNoRefusal();
}

// Pages of at most 500, from index 1 and 501, never more than 1000 entries.
TEST_F(PicasaRetrieval, AKeywordSearchAsksForPagesOfAtMostFiveHundred)
{
    struct Case {
        pw::Value maxResults;
        std::vector<std::pair<QString, QString>> pages; // start-index, max-results
        size_t entries;
    };
    // Traced for 700: the first page asks for 500 from index 1, and the second for the 200 left
    // from index 501. 3000 is cut to 1000, which gives two full pages. A limit of exactly 500 must
    // not cause a second, empty request. Zero, a missing limit and text that is no number send no
    // request at all.
    const Case cases[] = {
        {700, {{"1", "500"}, {"501", "200"}}, 700},
        {3000, {{"1", "500"}, {"501", "500"}}, 1000},
        {500, {{"1", "500"}}, 500},
        {1, {{"1", "1"}}, 1},
        {0, {}, 0},
        {pw::Value(), {}, 0},
        {"many", {}, 0},
    };
    const QString search = QString::fromLatin1(FakePicasaService::kSearchPath);
    for (const Case& c : cases) {
        // Cleared for each case, so that the pages collected below belong to this case alone.
        world.service.server().clearRequests();
        // A search has no albums, so the list is asked for with a null album; for the other kinds
        // of channel a null album yields nothing.
        const pw::Array found =
            world.picasa.retrieveContentParameterList(channel(keyword("sunset", c.maxResults)), nullptr, 5);
        const std::string name = c.maxResults.debugString().toStdString();
        EXPECT_EQ(found.size(), c.entries) << name;
        std::vector<std::pair<QString, QString>> pages;
        for (const auto& request : world.service.server().requestsTo(search)) {
            EXPECT_EQ(request.queryValue("q"), QStringLiteral("sunset")) << name;
            pages.emplace_back(request.queryValue("start-index"), request.queryValue("max-results"));
        }
        EXPECT_EQ(pages, c.pages) << name;
    }
    expectNoRefusal();
}

TEST_F(PicasaRetrieval, ASearchPageShorterThanAskedEndsTheSearch)
{
    // The first request asks for 500 and gets 100. The search takes a short page as the last one,
    // so the result is 100 and not 700, whereas account feeds do go on by their next links.
    world.service.setPageSize(100); // the service's pages are shorter than asked, with next links
    const QString search = QString::fromLatin1(FakePicasaService::kSearchPath);
    EXPECT_EQ(world.picasa.retrieveContentParameterList(channel(keyword("sunset", 700)), nullptr, 5).size(), 100u);
    EXPECT_EQ(world.service.server().requestsTo(search).size(), 1u) << "and no next link is followed";

    // The keyword goes into the query as one escaped value.
    world.service.server().clearRequests();
    // The keyword has an accent, spaces and an ampersand. Unescaped, the ampersand would end the
    // value early and the service would search for "café" alone.
    EXPECT_EQ(photoIDs(world.picasa.retrieveContentParameterList(channel(keyword(QStringLiteral("café & tea"), 50)),
                                                                 nullptr, 5)),
              QStringList{"p3"});
    ASSERT_EQ(world.service.server().requestsTo(search).size(), 1u);
    EXPECT_EQ(world.service.server().requestsTo(search)[0].queryValue("q"), QStringLiteral("café & tea"));
    // An empty keyword gives an empty list, even with a usable limit.
    EXPECT_TRUE(world.picasa.retrieveContentParameterList(channel(keyword(QString(), 50)), nullptr, 5).empty());
}

TEST_F(PicasaRetrieval, RandomOrderShufflesEachList)
{
    const pw::Array ordered = world.picasa.retrieveContentParameterList(channel(keyword("sunset", 300)), nullptr, 5);
    const pw::Array shuffled = world.picasa.retrieveContentParameterList(channel(keyword("sunset", 300, 1)), nullptr, 5);
    ASSERT_EQ(shuffled.size(), 300u);
    // With 300 photos the chance that a shuffle gives back the same order is too small to matter,
    // so this check does not fail at random. A short list would make it unreliable.
    EXPECT_NE(photoIDs(shuffled), photoIDs(ordered));
    // Both lists are sorted before they are compared, which shows that the shuffle neither lost
    // nor repeated a photo.
    QStringList sorted = photoIDs(shuffled);
    QStringList expected = photoIDs(ordered);
    sorted.sort();
    expected.sort();
    EXPECT_EQ(sorted, expected) << "the same photos";
}

TEST_F(PicasaRetrieval, ChannelsWithoutUsableSettingsOrAlbumsYieldNothing)
{
    GXChannelInfo::Ptr undecodable = channel({});
    undecodable->setUserInfo(QByteArray("not a settings archive"));
    // This album has an ID but no feed address in userInfo, so there is nothing to fetch its
    // photos from.
    GXAlbum::Ptr placeholder = GXAlbum::album();
    placeholder->setAlbumID("untitled");
    struct Case {
        const char* name;
        GXChannelInfo::Ptr info;
        GXAlbum::Ptr album;
    };
    const Case cases[] = {
        {"undecodable settings", undecodable, placeholder},
        {"unknown category", channel({{"category", 7}, {"username", kBob}}), placeholder},
        {"placeholder album", channel(otherAccount()), placeholder},
        {"no album", channel(otherAccount()), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(world.picasa.retrieveContentParameterList(c.info, c.album, 5).empty()) << c.name;
        if (c.album) {
            // The placeholder case is let off because its channel settings are good: the account
            // really has albums, and only the album handed in is unusable. The case with a null
            // album skips this check, as its settings are the same.
            EXPECT_TRUE(world.picasa.retrieveAlbums(c.info, 5).empty() || std::string(c.name) == "placeholder album")
                << c.name;
        }
    }
    EXPECT_TRUE(world.picasa.retrieveAlbums(channel(keyword("sunset", 5)), 5).empty()) << "a search has no albums";
}

TEST_F(PicasaRetrieval, AContentItemWithoutPictureOrOfAnotherKindIsNone)
{
    const std::vector<GXAlbum::Ptr> albums = world.picasa.retrieveAlbums(channel(otherAccount()), 5);
    ASSERT_EQ(albums.size(), 1u);
    const pw::Array photos = world.picasa.retrieveContentParameterList(channel(otherAccount()), albums[0], 5);
    ASSERT_EQ(photos.size(), 2u);

    // The failure applies once only. The picture fetched at the end of the test relies on that,
    // and would fail too if the 404 stayed in place.
    world.service.server().fail("GET", "/pictures/*", {.status = 404, .times = 1});
    EXPECT_FALSE(world.picasa.retrieveContent(photos[0], 5)) << "no picture";

    // The variants are changed copies of a real parameter, so each differs from a working one in a
    // single entry, and that entry must be the reason for the refusal.
    pw::Dictionary noMedia = *photos[0].dictionary();
    noMedia["media"] = pw::Array{};
    EXPECT_FALSE(world.picasa.retrieveContent(pw::Value(noMedia), 5));
    pw::Dictionary localFile = *photos[0].dictionary();
    // A file address must not be opened: parameters can come from outside, and one like this would
    // turn a local file into channel content.
    localFile["media"] = pw::Array{"file:///etc/passwd"};
    EXPECT_FALSE(world.picasa.retrieveContent(pw::Value(localFile), 5)) << "pictures come from the web only";

    LogCapture log;
    EXPECT_FALSE(world.picasa.retrieveContent(pw::Value("not a parameter of ours"), 5));
    EXPECT_TRUE(log.contains("unknown format"));
    pw::Dictionary album = *photos[0].dictionary();
    // The media and all the other facts are still there; the kind alone decides that this is not a
    // photo.
    album["kind"] = "album";
    EXPECT_FALSE(world.picasa.retrieveContent(pw::Value(album), 5));
    EXPECT_TRUE(world.picasa.retrieveContent(photos[1], 5)) << "the next one is fine";
}

// Each failure gives an empty list and no crash.
TEST_F(PicasaRetrieval, FailuresOfTheServiceGiveEmptyResults)
{
    const GXChannelInfo::Ptr info = channel(otherAccount());
    // Fetched while the service still works, so that the photo list below has a proper album and
    // can fail only through the service.
    const std::vector<GXAlbum::Ptr> albums = world.picasa.retrieveAlbums(info, 5);
    ASSERT_EQ(albums.size(), 1u);
    // The wildcard has to take in the account's albums, an album's photos and the search, since
    // all three are expected to fail in the loop.
    const QString feeds = QString::fromLatin1(FakePicasaService::kFeedPath) + "*";
    for (const sourcetest::ServiceFailure& c : sourcetest::serviceFailures(404)) {
        world.service.server().fail("GET", feeds, c.failure);
        EXPECT_TRUE(world.picasa.retrieveAlbums(info, 5).empty()) << c.name;
        EXPECT_TRUE(world.picasa.retrieveContentParameterList(info, albums[0], 5).empty()) << c.name;
        EXPECT_TRUE(world.picasa.retrieveContentParameterList(channel(keyword("sunset", 700)), nullptr, 5).empty())
            << c.name;
        // Cleared with the same method and pattern it was set with, so that one kind of failure
        // does not run on into the next.
        world.service.server().clearFailure("GET", feeds);
    }

    // A feed that is well-formed XML of another kind.
    world.service.server().route("GET", QString::fromLatin1(FakePicasaService::kFeedPath) + "user/" + kBob,
                                 "<rss version=\"2.0\"><channel/></rss>", "application/xml");
    // The document parses as XML and arrives without an error, so it is the root element, rss
    // instead of feed, that has to be turned down.
    EXPECT_TRUE(world.picasa.retrieveAlbums(info, 5).empty());
}

TEST_F(PicasaRetrieval, AWrongPasswordGivesNoAlbumsAndNothingUnsigned)
{
    const GXChannelInfo::Ptr info = channel(ownAccount(world.storedPassword("wrong")));
    EXPECT_TRUE(world.picasa.retrieveAlbums(info, 5).empty());
    // The service records the attempt although it refuses it, so one entry here means that the
    // sign-in was tried once and not repeated.
    EXPECT_EQ(world.service.signIns(), QStringList{kAlice});
    EXPECT_TRUE(world.service.server().requestsTo(QString::fromLatin1(FakePicasaService::kFeedPath) + "user/" + kAlice).empty())
        << "a refused sign-in fetches nothing";

    // A reference the store does not hold counts as no password: anonymous, public albums.
    EXPECT_EQ(world.picasa.retrieveAlbums(channel(ownAccount("7E5A0000-0000-0000-0000-00000000DEAD")), 5).size(), 2u);
    // Still only the refused attempt from before: without a password no sign-in is tried. The two
    // albums are Alice's public ones; the private "Diary" is missing.
    EXPECT_EQ(world.service.signIns().size(), 1);
}

TEST_F(PicasaRetrieval, AFailedFetchEndsItsWaitAtOnceAndASilentOneAtTheTimeOut)
{
    // The clock moves only when the test advances it, so waits of 30 or 60 seconds cost no real
    // time.
    auto clock = std::make_shared<pw::ManualClock>();
    world.picasa.setClock(clock);
    const GXChannelInfo::Ptr info = channel(otherAccount());
    const QString feeds = QString::fromLatin1(FakePicasaService::kFeedPath) + "*";

    // A refusal: the result is there with the clock standing still.
    world.service.server().fail("GET", feeds, {.status = 503});
    // Nobody advances the clock here, so the call can return only because the refusal itself ends
    // the wait. If it relied on the time-out, the test would hang.
    EXPECT_TRUE(world.picasa.retrieveAlbums(info, 60).empty());
    world.service.server().clearFailure("GET", feeds);

    // No answer: the host's time-out ends the wait.
    world.service.server().clearRequests();
    world.service.server().fail("GET", feeds, {.hold = true});
    // The activity is begun on this thread, before the task exists, and then moved into it. The
    // task adopts it before it retrieves and ends it afterwards, so the clock has it on record
    // from before the thread starts until the result is there.
    pw::Clock::Activity waiting = clock->beginActivity();
    std::future<std::vector<GXAlbum::Ptr>> albums =
        std::async(std::launch::async, [&, activity = std::move(waiting)]() mutable {
            activity.adopt();
            std::vector<GXAlbum::Ptr> result = world.picasa.retrieveAlbums(info, 30);
            activity.end();
            return result;
        });
    // The clock must not move until the request has arrived. Advanced earlier, it could pass
    // before the retrieval has begun to wait, and the 30 seconds would count from a later point.
    ASSERT_TRUE(world.service.server().waitForRequests(1, QString()));
    // After 29.5 of the 30 seconds the retrieval must still be waiting; one more second makes 30.5
    // and ends it.
    clock->advance(29.5);
    // These 20 milliseconds are real time, allowing a wait that ended too early to show itself.
    EXPECT_EQ(albums.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock->advance(1.0);
    // Waits for the task to finish, so the thread no longer uses the world when the test ends.
    EXPECT_TRUE(albums.get().empty());
}

TEST_F(PicasaRetrieval, OlderSettingsWithTheClearPasswordSignInAndMoveItIntoTheStore)
{
    // The empty reference leaves passwordRef out, so the clear password added next is the only one
    // the channel has.
    pw::Dictionary settings = ownAccount(QString());
    settings["password"] = kAlicePassword;
    const GXChannelInfo::Ptr info = channel(settings);
    LogCapture log;

    EXPECT_EQ(world.picasa.retrieveAlbums(info, 5).size(), 3u) << "the private album too";
    EXPECT_EQ(world.service.signIns(), QStringList{kAlice});
    // The retrieval changes the channel info it was given, so the settings are read again from the
    // same object. The host sees the move in the same way.
    const std::optional<pw::Dictionary> moved = settingsOf(info);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->count("password")) << "the channel keeps no clear password";
    // Null if the entry is not a string, hence the assertion before it is used; the reference is a
    // key into the store and not the password.
    const QString* reference = moved->at("passwordRef").string();
    ASSERT_TRUE(reference);
    EXPECT_EQ(world.store->lookupSecret(kService, *reference).secret, kAlicePassword);
    EXPECT_FALSE(log.contains(kAlicePassword)) << "nothing logs the password";

    // Where the store is locked, the clear password still serves and stays put.
    world.store->setAvailable(false);
    // Built anew from the first dictionary, which still has the clear password: the move above
    // changed the other channel's settings, not this map.
    const GXChannelInfo::Ptr locked = channel(settings);
    EXPECT_EQ(world.picasa.retrieveAlbums(locked, 5).size(), 3u);
    EXPECT_TRUE(settingsOf(locked)->count("password"));
    // Works while the store is still locked, because the password is only deleted here and not
    // moved. The copy ends up without any password.
    EXPECT_TRUE(world.picasa.removeClearSecrets(locked)) << "an exported copy loses it";
    EXPECT_FALSE(settingsOf(locked)->count("password"));
}

TEST_F(PicasaRetrieval, CredentialsGoOnlyToTheServicesOwnAddress)
{
    // An album address elsewhere (an imported channel's, say) is fetched without the account.
    pw::test::LoopbackWebServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    FakePicasaService::FeedHead head;
    head.title = "Elsewhere";
    elsewhere.serve("/feed", FakePicasaService::feedDocument(head, {}), "application/atom+xml");
    GXAlbum::Ptr album = GXAlbum::album();
    // Both the ID and userInfo point at the other server, so the account has to be held back
    // whichever of them the address is taken from.
    album->setAlbumID(elsewhere.urlText("/feed"));
    album->setUserInfo(elsewhere.url("/feed"));
    const QString reference = world.storedPassword(kAlicePassword);
    // The feed served there has no entries, so an empty list proves little by itself; the recorded
    // request on the next line shows that the address really was fetched.
    EXPECT_TRUE(world.picasa.retrieveContentParameterList(channel(ownAccount(reference)), album, 5).empty());
    ASSERT_EQ(elsewhere.requestsTo("/feed").size(), 1u);
    EXPECT_FALSE(elsewhere.requestsTo("/feed")[0].hasHeader("Authorization"));
    // Leaving off the header is not all: for an address elsewhere the account is not even signed
    // in.
    EXPECT_TRUE(world.service.signIns().isEmpty());

    // A signed request that the service sends elsewhere arrives there without the token.
    pw::test::LoopbackWebServer::Response moved = pw::test::LoopbackWebServer::Response::text("", "text/plain", 302);
    // The redirect leads to the same path on the other server, which has already had one request.
    // The one that follows the redirect is therefore the second, at index 1.
    moved.headers.push_back({"Location", elsewhere.urlText("/feed").toUtf8()});
    world.service.server().route("GET", QString::fromLatin1(FakePicasaService::kFeedPath) + "user/" + kAlice,
                                 [moved](const pw::test::LoopbackWebServer::Request&) { return moved; });
    EXPECT_TRUE(world.picasa.retrieveAlbums(channel(ownAccount(reference)), 5).empty());
    // The sign-in did take place, so there was a token that could have been passed on; without
    // this check a missing header would prove nothing.
    EXPECT_EQ(world.service.signIns(), QStringList{kAlice});
    ASSERT_EQ(elsewhere.requestsTo("/feed").size(), 2u);
    EXPECT_FALSE(elsewhere.requestsTo("/feed")[1].hasHeader("Authorization"));

    // A sign-in address that is plain http away from this computer gets no password.
    pw::Dictionary plain = world.service.serviceSettings();
    // The .invalid domain is reserved and never resolves, so the test cannot reach a real computer
    // even if the address were tried.
    plain["ClientLoginURL"] = QStringLiteral("http://sign-in.invalid/accounts/ClientLogin");
    world.picasa.setServiceSettings(PTServiceSettings(plain));
    world.service.server().clearRequests();
    EXPECT_TRUE(world.picasa.retrieveAlbums(channel(ownAccount(reference)), 5).empty());
    // No request at all, not even for the public albums: a sign-in that may not be made ends the
    // retrieval, as a wrong password does, and does not turn it into an anonymous one.
    EXPECT_TRUE(world.service.server().requests().empty());
}

TEST_F(PicasaRetrieval, NextLinksAreFollowedOnlyOnTheFeedsOwnServerAndOnlyOnce)
{
    pw::test::LoopbackWebServer other;
    ASSERT_TRUE(other.start());
    // Builds the least an entry needs to be listed here: the category that marks it as a photo,
    // and an ID by which the results are told apart.
    auto photoEntry = [](const QString& id) {
        auto entry = std::make_unique<pw::XmlElement>(QStringLiteral("entry"));
        pw::XmlElement& category = entry->appendElement("category");
        category.setAttribute("scheme", "http://schemas.google.com/g/2005#kind");
        category.setAttribute("term", "http://schemas.google.com/photos/2007#photo");
        entry->appendElement("gphoto:id").appendText(id);
        return entry;
    };
    // A feed page with a single photo and a link to the next page; an empty link makes it the last
    // one.
    auto page = [&](const QString& id, const QString& next) {
        std::vector<std::unique_ptr<pw::XmlElement>> entries;
        entries.push_back(photoEntry(id));
        FakePicasaService::FeedHead head;
        head.title = "Album";
        head.next = next;
        return FakePicasaService::feedDocument(head, std::move(entries));
    };
    // The two pages point at each other. From page 1 the reading goes to page 2, whose link leads
    // back to page 1; without a record of the pages already read it would never end.
    world.service.server().serve("/loop/1", page("a", world.service.server().urlText("/loop/2")), "application/atom+xml");
    world.service.server().serve("/loop/2", page("b", world.service.server().urlText("/loop/1")), "application/atom+xml");
    world.service.server().serve("/away", page("c", other.urlText("/more")), "application/atom+xml");
    other.serve("/more", page("d", QString()), "application/atom+xml");

    // Only userInfo is set, as the photo list is fetched from that address; the album needs no ID
    // for it.
    auto listOf = [&](const QString& path) {
        GXAlbum::Ptr album = GXAlbum::album();
        album->setUserInfo(world.service.server().url(path));
        return photoIDs(world.picasa.retrieveContentParameterList(channel(otherAccount()), album, 5));
    };
    EXPECT_EQ(listOf("/loop/1"), (QStringList{"a", "b"})) << "a page seen before ends the feed";
    // The page itself is kept when its next link is passed over: "c" stays, "d" is never asked
    // for, and the other server sees no request.
    EXPECT_EQ(listOf("/away"), QStringList{"c"});
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(PicasaRetrieval, OnlyKeywordChannelsArePurgedBeforeAnImport)
{
    EXPECT_FALSE(world.picasa.shouldPurgeOldDataBeforeImport(channel(ownAccount(QString()))));
    EXPECT_FALSE(world.picasa.shouldPurgeOldDataBeforeImport(channel(otherAccount())));
    EXPECT_TRUE(world.picasa.shouldPurgeOldDataBeforeImport(channel(keyword("sunset", 5))));
    // Empty user info stands for a channel whose settings cannot be read. The answer is then no,
    // so its older data is kept.
    GXChannelInfo::Ptr none = channel({});
    none->setUserInfo(QByteArray());
    EXPECT_FALSE(world.picasa.shouldPurgeOldDataBeforeImport(none));
    EXPECT_TRUE(world.picasa.supportsShouldPurgeOldDataBeforeImport());
    EXPECT_EQ(world.picasa.pictroveUUID(), QStringLiteral("2501F1D7-11A4-4BB5-86BE-6627263450B0"));
    EXPECT_EQ(world.picasa.pictroveName(), QStringLiteral("Picasa Web Albums"));
}

TEST(PicasaLinkFinder, FindsTheFirstFeedAndPageLinksAndPassesOverTheRest)
{
    // Each entry tests a rule. The plain text and the numeric rel are passed over without an
    // error. The script address has the right rel but is no web address, so the search goes on to
    // the later page link. Of the two feed links the first wins.
    const pw::Array links{
        "not a link",
        pw::Dictionary{{"rel", "alternate"}, {"href", "javascript:alert(1)"}},
        pw::Dictionary{{"rel", "http://schemas.google.com/g/2005#feed"}, {"href", "https://example.org/feed/1"}},
        pw::Dictionary{{"rel", "alternate"}, {"href", "https://example.org/page"}},
        pw::Dictionary{{"rel", "http://schemas.google.com/g/2005#feed"}, {"href", "https://example.org/feed/2"}},
        pw::Dictionary{{"rel", 5}, {"href", "https://example.org/x"}},
    };
    const PicasaLinkFinder finder(links);
    EXPECT_EQ(finder.feedLink(), QUrl("https://example.org/feed/1"));
    EXPECT_EQ(finder.feedLinkText(), QStringLiteral("https://example.org/feed/1"));
    EXPECT_EQ(finder.htmlLink(), QUrl("https://example.org/page"));
    // With no links the result is an empty address, which callers can test for.
    EXPECT_TRUE(PicasaLinkFinder(pw::Array{}).feedLink().isEmpty());
}

TEST(PicasaFeedReading, EntriesKeepWhatTheyHoldAndMissingPartsStayEmpty)
{
    // The first entry gathers the awkward parts: spaces around the title and the picture's
    // address, an escaped ampersand, a timestamp that is no number, a media content without an
    // address and a description found only in the media group. The second entry has no category,
    // and the element after it is not an entry.
    const QByteArray document = R"(<?xml version="1.0" encoding="UTF-8"?>
<atom:feed xmlns:atom="http://www.w3.org/2005/Atom" xmlns:gphoto="http://schemas.google.com/photos/2007"
           xmlns:media="http://search.yahoo.com/mrss/">
  <atom:link rel="alternate" href="https://example.org/alice"/>
  <atom:entry>
    <atom:category scheme="http://schemas.google.com/g/2005#kind" term="http://schemas.google.com/photos/2007#photo"/>
    <atom:title>  Beach &amp; sea  </atom:title>
    <gphoto:id>p1</gphoto:id>
    <gphoto:timestamp>soon</gphoto:timestamp>
    <media:group><media:content type="image/jpeg"/><media:content url=" https://example.org/p1.jpg "/>
      <media:description>From the media group</media:description></media:group>
  </atom:entry>
  <atom:entry><atom:title>No kind</atom:title><gphoto:id>p2</gphoto:id></atom:entry>
  <other>ignored</other>
</atom:feed>)";
    QString error;
    const std::optional<PicasaFeed> feed = PicasaWebService::parseFeed(document, &error);
    ASSERT_TRUE(feed) << error.toStdString();
    // Two and not three: the foreign element is skipped, while the entry without a kind is kept
    // and left for isPhoto() to turn down.
    ASSERT_EQ(feed->entries.size(), 2u);
    EXPECT_EQ(PicasaLinkFinder(feed->links).htmlLink(), QUrl("https://example.org/alice"));
    const pw::Value& beach = feed->entries[0];
    EXPECT_TRUE(PicasaEntry::isPhoto(beach));
    EXPECT_EQ(PicasaEntry::title(beach), QStringLiteral("Beach & sea"));
    EXPECT_EQ(PicasaEntry::description(beach), QStringLiteral("From the media group"));
    // The content without an address adds nothing, not even an empty string, so the first item of
    // the list is a usable picture.
    EXPECT_EQ(PicasaEntry::mediaContents(beach), QStringList{"https://example.org/p1.jpg"});
    EXPECT_FALSE(PicasaEntry::timestamp(beach).isValid());
    EXPECT_FALSE(PicasaEntry::isPhoto(feed->entries[1])) << "an entry of no kind is no photo";

    // Cut-off XML, a root element of another kind and no data at all each give no feed, which is
    // different from a feed without entries. The error text may be left out of the call.
    for (const QByteArray& bad : {QByteArray("<feed><entry>"), QByteArray("<rss/>"), QByteArray()})
        EXPECT_FALSE(PicasaWebService::parseFeed(bad)) << bad.constData();
}
