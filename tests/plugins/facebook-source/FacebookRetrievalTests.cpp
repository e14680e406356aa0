// facebook-source's retrieval against the fake service: the albums of an
// account (all or chosen), photo lists in the service's or random order, the
// content of a photo, the session from the credential store, and failures of
// the service, each giving empty results without waiting out a time-out.

#include "FacebookTestSupport.h"
#include "../ServiceTestSupport.h"

#include "FBthread.h"

#include "doubles/ManualClock.h"
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <QSet>

#include <future>

using namespace facebooktest;

namespace {

// Holds the description as well, unlike the type of this name in the shared support, because
// facebook-source keeps the album's aid there. Comparing whole lists of these checks the order
// too.
struct AlbumView {
    QString id;
    QString title;
    QString description;
    QString url;
    bool operator==(const AlbumView&) const = default;
};

// Stands in the same namespace as the type, where GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const AlbumView& a, std::ostream* os)
{
    *os << "{" << a.id.toStdString() << ", " << a.title.toStdString() << ", " << a.description.toStdString() << ", "
        << a.url.toStdString() << "}";
}

std::vector<AlbumView> view(const std::vector<GXAlbum::Ptr>& albums)
{
    std::vector<AlbumView> out;
    for (const GXAlbum::Ptr& album : albums)
        out.push_back({album->albumID(), album->title(), album->description(), album->url().toString()});
    return out;
}

// An album as retrieveAlbums gives it, without a call to the service. The description matters
// most: its bare aid is what the photo call sends, so album("a1") leads to the argument aid = a1.
GXAlbum::Ptr album(const QString& aid)
{
    GXAlbum::Ptr a = GXAlbum::album();
    a->setAlbumID(kChannelUUID + aid);
    a->setDescription(aid);
    return a;
}

// A record without a pid becomes "?" and keeps its place, so a failure shows which one lacked it.
QStringList pids(const pw::Array& records)
{
    QStringList out;
    for (const pw::Value& record : records)
        out << record.stringForKey("pid").value_or("?");
    return out;
}

// GoogleTest makes a new fixture for each test, so ended sessions, scripted replies and changed
// service settings don't reach the next one.
class FacebookRetrieval : public ::testing::Test {
protected:
    void SetUp() override { GXLog::setSink([](const QString&) {}); }
    void TearDown() override { GXLog::setSink(nullptr); }

    // The expected form of an album: its id is the channel's UUID with the aid put after it, and
    // its page is the one the fake names.
    AlbumView albumView(const QString& aid, const QString& title) const
    {
        return {kChannelUUID + aid, title, aid, world.service.albumPage(aid)};
    }

    FacebookWorld world;
};

} // namespace

TEST_F(FacebookRetrieval, AlbumsAreTheAccountsOrOnlyTheChosenOnesInTheServicesOrder)
{
    const AlbumView beach = albumView("a1", "Beach"), cats = albumView("a2", "Cats"), empty = albumView("a3", "Empty"),
                    garden = albumView("a4", "Garden"), tea = albumView("a5", "Tea & cake"),
                    trains = albumView("b1", "Trains");
    struct Case {
        const char* name;
        pw::Dictionary settings;
        std::vector<AlbumView> expected;
    };
    pw::Dictionary allWithIDs = world.settingsFor(kAlice);
    // Ids left over in a channel that shows all albums must not filter anything: the mode decides,
    // not whether the list is filled.
    allWithIDs["albumAid"] = pw::Array{"a2"};
    // The choice filters the service's listing and does not drive it. Choosing a4 and a2 gives
    // Cats (a2) before Garden (a4), and the id "gone" drops out without spoiling the rest.
    const Case cases[] = {
        {"every album", world.settingsFor(kAlice), {beach, cats, empty, garden, tea}},
        {"every album, whatever albumAid holds", allWithIDs, {beach, cats, empty, garden, tea}},
        {"two chosen, in the service's order", world.settingsFor(kAlice, 1, {"a4", "a2"}), {cats, garden}},
        {"an album the service no longer lists is missing", world.settingsFor(kAlice, 1, {"gone", "a5"}), {tea}},
        {"a friend's albums", world.settingsFor(kBob), {trains}},
        {"an account without albums", world.settingsFor(kCarol), {}},
    };
    for (const Case& c : cases) {
        // Calls are counted per case, so those of the case before are dropped first.
        world.service.clearCalls();
        EXPECT_EQ(view(world.facebook.retrieveAlbums(channel(c.settings), 5)), c.expected) << c.name;
        const auto calls = world.service.calls();
        // One listing call is enough however many albums are chosen; there is no call per album.
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].method, QStringLiteral("facebook.photos.getAlbums"));
        EXPECT_EQ(calls[0].argument("uid"), c.settings.at("uid").string() ? *c.settings.at("uid").string() : QString());
    }
    sourcetest::expectNoRefusedCall(world.service);
}

TEST_F(FacebookRetrieval, PhotoListsAreTheAlbumsRecordsInTheServicesOrUnshuffledOrder)
{
    const GXChannelInfo::Ptr info = channel(world.settingsFor(kAlice));
    const pw::Array beach = world.facebook.retrieveContentParameterList(info, album("a1"), 5);
    EXPECT_EQ(pids(beach), (QStringList{"p11", "p12", "p13"}));
    ASSERT_EQ(beach.size(), 3u);
    EXPECT_EQ(beach[0].stringForKey("src_big"), world.service.pictureURL("p11"));
    EXPECT_EQ(beach[0].stringForKey("link"), world.service.photoPage("p11"));
    EXPECT_EQ(beach[0].stringForKey("caption"), QStringLiteral("Sand"));
    EXPECT_EQ(world.service.callsOf("facebook.photos.get").at(0).argument("aid"), QStringLiteral("a1"));
    // Fetching again must give equal records, so nothing that differs from call to call may be put
    // into them.
    EXPECT_EQ(beach, world.facebook.retrieveContentParameterList(info, album("a1"), 5))
        << "two parameters for one photo compare equal";
    // An album without photos gives the same empty list as a failure does.
    EXPECT_TRUE(world.facebook.retrieveContentParameterList(info, album("a3"), 5).empty());

    const QStringList inOrder = pids(world.facebook.retrieveContentParameterList(info, album("a4"), 5));
    ASSERT_EQ(inOrder.size(), 20);
    ::srandom(20081219);
    // Album a4 has twenty photos, so a shuffle that happens to give back the original order, and
    // would fail the check below, is very unlikely. Seeding random() beforehand is meant to make
    // the draws repeatable.
    const GXChannelInfo::Ptr shuffledChannel = channel(world.settingsFor(kAlice, 0, {}, 1));
    const QStringList shuffled = pids(world.facebook.retrieveContentParameterList(shuffledChannel, album("a4"), 5));
    EXPECT_NE(shuffled, inOrder);
    // As sets the lists no longer have an order, which leaves the question whether the same ids
    // are there.
    EXPECT_EQ(QSet<QString>(shuffled.begin(), shuffled.end()), QSet<QString>(inOrder.begin(), inOrder.end()));
    // A single photo has only one order, so the random setting must leave it as it is.
    EXPECT_EQ(pids(world.facebook.retrieveContentParameterList(shuffledChannel, album("a2"), 5)), QStringList{"p21"});
    sourcetest::expectNoRefusedCall(world.service);
}

TEST_F(FacebookRetrieval, AContentItemIsThePictureWithItsLinkCaptionAndPhotoID)
{
    const pw::Array beach = world.facebook.retrieveContentParameterList(channel(world.settingsFor(kAlice)), album("a1"), 5);
    ASSERT_EQ(beach.size(), 3u);
    // The record is all that retrieveContent gets, with neither channel nor session, so the list
    // call must already have put the picture's address, link, caption and pid into it.
    const GXContent::Ptr sand = world.facebook.retrieveContent(beach[0], 5);
    ASSERT_TRUE(sand);
    ASSERT_TRUE(sand->mainImage());
    EXPECT_EQ(sand->mainImage()->pixelSize(), QSize(8, 6));
    EXPECT_EQ(sand->url(), QUrl(world.service.photoPage("p11")));
    EXPECT_EQ(sand->description(), QStringLiteral("Sand"));
    EXPECT_EQ(sand->uniqueID(), QStringLiteral("p11")) << "My Gallery knows the photo by its id";
    EXPECT_TRUE(sand->title().isEmpty());
    EXPECT_FALSE(sand->date().isValid());

    // The second photo, p12, has no caption. It still gives an item, with an empty description.
    const GXContent::Ptr noCaption = world.facebook.retrieveContent(beach[1], 5);
    ASSERT_TRUE(noCaption);
    EXPECT_TRUE(noCaption->description().isEmpty());

    const pw::Array cats = world.facebook.retrieveContentParameterList(channel(world.settingsFor(kAlice)), album("a2"), 5);
    ASSERT_EQ(cats.size(), 1u);
    // The caption contains printf conversions, which would not survive if it were ever used as a
    // format string.
    EXPECT_EQ(world.facebook.retrieveContent(cats[0], 5)->description(), QStringLiteral("Tabby %s %n"))
        << "the caption stands as the service gave it";
}

TEST_F(FacebookRetrieval, APhotoWithoutItsPictureStillGivesItsLinkAndCaption)
{
    const pw::Array beach = world.facebook.retrieveContentParameterList(channel(world.settingsFor(kAlice)), album("a1"), 5);
    ASSERT_EQ(beach.size(), 3u);
    // The failure is set for one request and matches any picture, so it meets the fetch for p13
    // just below.
    world.service.server().fail("GET", "/pictures/*", {.status = 404, .times = 1});
    const GXContent::Ptr missing = world.facebook.retrieveContent(beach[2], 5);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->mainImage());
    EXPECT_EQ(missing->description(), QStringLiteral("Waves"));
    EXPECT_EQ(missing->url(), QUrl(world.service.photoPage("p13")));

    // Addresses that are no web addresses are neither fetched nor kept.
    pw::Dictionary record = *beach[0].dictionary();
    // Only the two addresses differ from a record that works, so they alone account for the
    // missing picture and link.
    record["src_big"] = "file:///etc/hosts";
    record["link"] = "javascript:alert(1)";
    const GXContent::Ptr local = world.facebook.retrieveContent(pw::Value(record), 5);
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->mainImage());
    EXPECT_TRUE(local->url().isEmpty());
    // A parameter that is no record gives no item at all, whereas a record whose picture can't be
    // had still gives one.
    EXPECT_FALSE(world.facebook.retrieveContent(pw::Value("no record"), 5));
}

TEST_F(FacebookRetrieval, WithoutASessionTheListsAreEmptyAtTheWorkersFirstTurn)
{
    auto clock = std::make_shared<pw::ManualClock>();
    world.facebook.setClock(clock);
    pw::Dictionary settings = world.settingsFor(kAlice);
    // Only the key goes; its reference stays in the settings and the secret stays in the store.
    // Half a session must count as none.
    world.store->removeSecret(kService, *settings.at("sessionKeyRef").string());
    LogCapture log;
    const pw::Clock::TimePoint start = clock->now();
    // The host's time-out of 600 s is far above the limit of 1 s checked below, so a call that
    // waited would stand out.
    EXPECT_TRUE(world.facebook.retrieveAlbums(channel(settings), 600).empty());
    EXPECT_TRUE(world.facebook.retrieveContentParameterList(channel(settings), album("a1"), 600).empty());
    EXPECT_LT(pw::toSeconds(clock->now() - start), 1.0) << "not after 20 s";
    EXPECT_TRUE(log.contains("LoginFail"));
    // The missing session is noticed before anything is sent.
    EXPECT_TRUE(world.service.calls().empty());

    GXChannelInfo::Ptr broken = channel({});
    broken->setUserInfo("not settings");
    EXPECT_TRUE(world.facebook.retrieveAlbums(broken, 5).empty());
    EXPECT_TRUE(world.facebook.retrieveContentParameterList(broken, album("a1"), 5).empty());
    // Measured from the same start, so all four calls together must stay below one virtual second.
    EXPECT_LT(pw::toSeconds(clock->now() - start), 1.0);
}

TEST_F(FacebookRetrieval, FailuresOfTheServiceGiveEmptyLists)
{
    const GXChannelInfo::Ptr info = channel(world.settingsFor(kAlice));
    const QString rest = QString::fromLatin1(FakeFacebookService::kEndpoint);
    for (const sourcetest::ServiceFailure& c : sourcetest::serviceFailures(403)) {
        world.service.server().fail("GET", rest, c.failure);
        EXPECT_TRUE(world.facebook.retrieveAlbums(info, 5).empty()) << c.name;
        EXPECT_TRUE(world.facebook.retrieveContentParameterList(info, album("a1"), 5).empty()) << c.name;
        // Cleared before the next round, so that each failure is tried alone.
        world.service.server().clearFailure("GET", rest);
    }
    // Now the request itself succeeds and the error is in the reply, so it has to be recognised
    // from the content.
    world.service.scriptReply("facebook.photos.getAlbums", FakeFacebookService::errorReply(1, "An unknown error occurred"),
                              "scripted");
    EXPECT_TRUE(world.facebook.retrieveAlbums(info, 5).empty()) << "an error reply";
    world.service.clearScript("facebook.photos.getAlbums");
    // The same object is used again: an earlier failure must leave nothing behind that blocks
    // later calls.
    EXPECT_EQ(world.facebook.retrieveAlbums(info, 5).size(), 5u) << "and then the service answers again";

    // The store still holds the session, so the call is sent and the service refuses it. A session
    // missing from the store sends no call.
    world.service.endSessions(kAlice);
    EXPECT_TRUE(world.facebook.retrieveAlbums(info, 5).empty()) << "an ended session";
    ASSERT_FALSE(world.service.refusedCalls().empty());
    EXPECT_EQ(world.service.refusedCalls().back().refusal, QStringLiteral("Session key invalid or no longer valid"));
}

// A failure ends the caller's wait when it happens: the virtual time that
// passes is the reply's, not the 20 s the caller would wait for an answer.
TEST_F(FacebookRetrieval, AFailedCallEndsTheWaitAtTheFailure)
{
    auto clock = std::make_shared<pw::ManualClock>();
    world.facebook.setClock(clock);
    const GXChannelInfo::Ptr info = channel(world.settingsFor(kAlice));
    world.service.scriptReply("facebook.photos.get", FakeFacebookService::errorReply(200, "Permissions error"), "scripted");

    // The activity is begun before the other thread starts, so the clock knows of the caller from
    // the outset. The lambda owns it, adopts it on its own thread and ends it once the list is
    // there.
    pw::Clock::Activity waiting = clock->beginActivity();
    std::future<pw::Array> list = std::async(std::launch::async, [&, activity = std::move(waiting)]() mutable {
        activity.adopt();
        pw::Array result = world.facebook.retrieveContentParameterList(info, album("a1"), 600);
        activity.end();
        return result;
    });
    const pw::Clock::TimePoint start = clock->now();
    // Each turn gives the threads up to a real millisecond and then moves the clock by 0.1 s. The
    // loop gives up at 19 s, short of the caller's 20 s, so a caller still waiting for its
    // time-out is not ready at the assertion below. That takes about 190 turns.
    while (list.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready
           && pw::toSeconds(clock->now() - start) < 19)
        clock->advance(0.1);
    ASSERT_EQ(list.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the caller waited out its 20 s";
    EXPECT_TRUE(list.get().empty());
}

TEST_F(FacebookRetrieval, AServiceThatNeverAnswersGivesAnEmptyListAfterTwentySeconds)
{
    auto clock = std::make_shared<pw::ManualClock>();
    world.facebook.setClock(clock);
    const QString rest = QString::fromLatin1(FakeFacebookService::kEndpoint);
    // The request is accepted but gets no reply until release() is called.
    world.service.server().fail("GET", rest, {.hold = true});
    const GXChannelInfo::Ptr info = channel(world.settingsFor(kAlice));

    pw::Clock::Activity waiting = clock->beginActivity();
    std::future<std::vector<GXAlbum::Ptr>> albums = std::async(std::launch::async, [&, activity = std::move(waiting)]() mutable {
        activity.adopt();
        std::vector<GXAlbum::Ptr> result = world.facebook.retrieveAlbums(info, 600);
        activity.end();
        return result;
    });
    // The clock may move only once the request has arrived; otherwise the virtual seconds could
    // pass before the caller had begun to wait.
    ASSERT_TRUE(world.service.server().waitForRequests(1, rest));
    // At 19.5 s the worker's own limit of 15 s, tested below, is already past, yet the caller must
    // still be waiting. One second more makes 20.5 s and ends the wait.
    clock->advance(19.5);
    // The 20 ms are real time, in which a caller that gave up too early would have the chance to
    // finish.
    EXPECT_EQ(albums.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout)
        << "the caller waits its 20 s, whatever the host's time-out";
    clock->advance(1.0);
    EXPECT_TRUE(albums.get().empty());
    // Lets the held request go before the fixture is taken down.
    world.service.server().release("GET", rest);
}

TEST_F(FacebookRetrieval, TheWorkerTakesNoReplyAfterItsFifteenSeconds)
{
    auto clock = std::make_shared<pw::ManualClock>();
    const QString rest = QString::fromLatin1(FakeFacebookService::kEndpoint);
    world.service.server().fail("GET", rest, {.hold = true});
    const FakeFacebookService::Session session = world.service.sessionFor(kAlice);

    // The worker is driven directly, without PTFacebook, so that its limit of 15 s can be seen
    // apart from the caller's 20 s.
    FBthread worker(PTServiceSettings(world.service.serviceSettings()), clock);
    // The session comes first, as getAlbum sends a call that must be signed with it.
    worker.setSession({{"sessionKey", session.key}, {"sessionSecret", session.secret}, {"uid", kAlice}});
    worker.getAlbum({{"uid", kAlice}});
    ASSERT_TRUE(world.service.server().waitForRequests(1, rest));
    // Exactly the limit: a reply released at 15.0 s already counts as late.
    clock->advance(15.0);
    world.service.server().release("GET", rest); // the answer comes, too late
    EXPECT_FALSE(worker.waitForAnswer(5.0));
    EXPECT_TRUE(worker.getAlbumlist().empty());
    worker.close();
}

TEST_F(FacebookRetrieval, AnOlderChannelsClearSessionSignsTheCallsAndMovesIntoTheStore)
{
    const FakeFacebookService::Session session = world.service.sessionFor(kAlice);
    // Such a channel has the session's values themselves in its settings and no references to a
    // store.
    const pw::Dictionary older{{"uid", kAlice}, {"loginuid", kAlice}, {"sessionKey", session.key},
                               {"sessionSecret", session.secret}, {"choseAlbumMode", 0}, {"israndom", 0}};
    const GXChannelInfo::Ptr info = channel(older);
    // Set up before the first retrieval, so that the check for logged secrets also covers the move
    // into the store.
    LogCapture log;
    EXPECT_EQ(world.facebook.retrieveAlbums(info, 5).size(), 5u);
    EXPECT_EQ(world.service.calls().at(0).argument("session_key"), session.key);
    sourcetest::expectNoRefusedCall(world.service);

    const std::optional<pw::Dictionary> moved = settingsOf(info);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(moved->count("sessionKey") || moved->count("sessionSecret")) << "the channel keeps no clear secret";
    EXPECT_EQ(world.store->lookupSecret(kService, *moved->at("sessionKeyRef").string()).secret, session.key);
    EXPECT_EQ(world.store->lookupSecret(kService, *moved->at("sessionSecretRef").string()).secret, session.secret);
    // The channel now holds nothing but references, so this call works only if the session is
    // looked up through them.
    EXPECT_EQ(world.facebook.retrieveContentParameterList(info, album("a1"), 5).size(), 3u) << "served from the store";
    EXPECT_FALSE(log.contains(session.key) || log.contains(session.secret)) << "nothing logs the session";

    // Where the store is locked the clear values still serve and stay put; an
    // exported copy loses them.
    world.store->setAvailable(false);
    // A new channel from the old settings, since the first one has already been moved. With the
    // store locked the clear values are the only copy, so removing them would lose the session.
    const GXChannelInfo::Ptr locked = channel(older);
    EXPECT_EQ(world.facebook.retrieveAlbums(locked, 5).size(), 5u);
    EXPECT_TRUE(settingsOf(locked)->count("sessionKey"));
    // Needs no store, as it only takes the values out of the channel's settings.
    EXPECT_TRUE(world.facebook.removeClearSecrets(locked));
    EXPECT_FALSE(settingsOf(locked)->count("sessionKey") || settingsOf(locked)->count("sessionSecret"));
}

TEST_F(FacebookRetrieval, IdentityAndTheServiceSettings)
{
    EXPECT_EQ(world.facebook.pictroveUUID(), QStringLiteral("432F972E-789D-423E-FFFF-DD779687E830"));
    EXPECT_EQ(world.facebook.pictroveName(), QStringLiteral("Facebook"));
    EXPECT_FALSE(world.facebook.supportsShouldPurgeOldDataBeforeImport());
    EXPECT_TRUE(world.facebook.supportsSecureChannelSettings());

    // Without the application's key the service refuses; a service address
    // that is no web address is never called.
    pw::Dictionary settings = world.service.serviceSettings();
    settings["APIKey"] = QString();
    world.facebook.setServiceSettings(PTServiceSettings(settings));
    const GXChannelInfo::Ptr info = channel(world.settingsFor(kAlice));
    EXPECT_TRUE(world.facebook.retrieveAlbums(info, 5).empty());
    // The call is sent even so, and the refusal is the service's own; the plug-in does not hold it
    // back.
    ASSERT_EQ(world.service.refusedCalls().size(), 1u);
    EXPECT_EQ(world.service.refusedCalls()[0].refusal, QStringLiteral("Invalid API key"));
    settings["RESTServiceURL"] = QStringLiteral("file:///etc/hosts");
    world.facebook.setServiceSettings(PTServiceSettings(settings));
    // The refused call is still on record and would hide whether the new address leads to another
    // one.
    world.service.clearCalls();
    EXPECT_TRUE(world.facebook.retrieveAlbums(info, 5).empty());
    EXPECT_TRUE(world.service.calls().empty());
}
