// rss-source's retrieval against feeds and pictures on a loopback web server:
// the albums of each feed dialect, the content parameters an item's HTML and
// Media RSS give, the content items, and the feeds that give nothing.

#include "RSSTestSupport.h"

#include "PTRSS.h"
#include "PTPictroveUUIDs.h"
#include "RSSContentParameter.h"
#include "RSSDateReader.h"
#include "RSSFeedLoader.h"
#include "RSSPictureFinder.h"

#include "gxaddon/GXLog.h"
#include "gxaddon/GXRegexp.h"
#include "platform/Image.h"
#include "doubles/ManualClock.h"

#include <gtest/gtest.h>

#include <future>

using rsstest::FeedServer;

namespace {

// Keeps GXLog silent for the lifetime of the object, because many of these tests provoke failures
// on purpose. The sink is set through static calls and shared by the whole process, so the
// destructor must take it out again, or later tests would go on without log output.
class Quiet {
public:
    Quiet() { GXLog::setSink([](const QString&) {}); }
    ~Quiet() { GXLog::setSink(nullptr); }
};

// Gives each test a fresh server, plug-in object and silent log. The channel member is what
// albumsOf stored last, or what the test assigned itself, and parametersOf passes it on as it
// stands. A test that retrieves albums through another channel has to keep that in mind.
class RSSRetrieval : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that is not listening.
    void SetUp() override { ASSERT_TRUE(server.started); }

    // Serves the fixture under its own file name, so rss2.xml is reached at /rss2.xml; the referer
    // checks rely on that path. The channel stays in the member for the parametersOf calls that
    // follow.
    std::vector<GXAlbum::Ptr> albumsOf(const QString& fixtureName, int mode = 0)
    {
        channel = rsstest::rssChannel(server.serveFeed("/" + fixtureName, fixtureName), mode);
        return rss.retrieveAlbums(channel, 60);
    }
    pw::Array parametersOf(const GXAlbum::Ptr& album) { return rss.retrieveContentParameterList(channel, album, 180); }
    QString pic(const char* name) const { return server.urlText(QStringLiteral("/pics/") + QLatin1String(name)); }

    // Members are built in this order and destroyed in reverse, so the log is silent before the
    // server and the plug-in start and until both are gone.
    Quiet quiet;
    FeedServer server;
    PTRSS rss{rsstest::rssBundlePath()};
    GXChannelInfo::Ptr channel;
};

// A parameter without a picture address adds an empty string instead of being left out, so
// positions in the list still match the serials.
QStringList urls(const pw::Array& parameters)
{
    QStringList out;
    for (const pw::Value& p : parameters)
        out << RSSContentParameter::url(p).toString();
    return out;
}

} // namespace

TEST_F(RSSRetrieval, EachDialectsItemsBecomeAlbumsInFeedOrder)
{
    // The album ID is the item's own identifier where it has one and its link otherwise:
    // "Unquoted" shows its address twice, while "No words" has an ID but no link. "Anonymous" has
    // neither, so both stay empty, and it still becomes an album.
    struct Expected {
        QString title;
        QString albumID;
        QString url;
    };
    const struct {
        const char* fixture;
        std::vector<Expected> albums;
    } feeds[] = {
        {"rss2.xml",
         {{"Boats & nets", "boats-1", "http://harbour.example/boats"},
          {"Quiet day", "quiet-2", "http://harbour.example/quiet"},
          {"No words", "silent-3", ""},
          {"Unquoted", "http://harbour.example/unquoted", "http://harbour.example/unquoted"},
          {"Small ones", "small-5", ""},
          {"Anonymous", "", ""}}},
        {"rss1.xml",
         {{"Storm", "http://lighthouse.example/storm", "http://lighthouse.example/storm"},
          {"Calm", "http://lighthouse.example/calm", "http://lighthouse.example/calm"}}},
        {"atom.xml",
         {{"Fruit stalls", "tag:market.example,2009:fruit", "http://market.example/fruit"},
          {"Fish", "http://market.example/fish", "http://market.example/fish"}}},
    };
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.fixture);
        const std::vector<GXAlbum::Ptr> albums = albumsOf(QString::fromLatin1(feed.fixture));
        ASSERT_EQ(albums.size(), feed.albums.size());
        for (size_t i = 0; i < albums.size(); ++i) {
            EXPECT_EQ(albums[i]->title(), feed.albums[i].title) << "the title's markup is stripped";
            EXPECT_EQ(albums[i]->albumID(), feed.albums[i].albumID);
            EXPECT_EQ(albums[i]->url().toString(), feed.albums[i].url);
            // The pointer form of any_cast points into the std::any it is given, so the user info
            // is kept in a local for as long as record is used. On another content type the cast
            // gives nullptr, which the next check catches, instead of throwing.
            const std::any info = albums[i]->userInfo();
            const auto* record = std::any_cast<PTRSS::AlbumRecord>(&info);
            ASSERT_TRUE(record);
            // The index counts from 1 while the loop counts from 0: the last of the six rss2.xml
            // albums has index 6 and total 6.
            EXPECT_EQ(record->index, int(i) + 1);
            EXPECT_EQ(record->total, int(albums.size()));
            EXPECT_EQ(albums[i]->description(), record->rssItem->description()) << "the description keeps its markup";
        }
    }
}

TEST_F(RSSRetrieval, AnItemsHtmlPicturesComeFirstThenItsMediaPicturesWithOneSerial)
{
    const std::vector<GXAlbum::Ptr> albums = albumsOf("rss2.xml");
    ASSERT_EQ(albums.size(), 6u);
    const pw::Array parameters = parametersOf(albums[0]);
    // The repeated tag counts once, the capitalised SRC, the text file, the
    // picture with a query, the video and the media content without type give nothing.
    EXPECT_EQ(urls(parameters),
              (QStringList{pic("640x480.jpg"), pic("320x240.png"), pic("100x100.png"), pic("800x600.jpg")}));
    const QString feedURL = server.urlText("/rss2.xml");
    // The serial runs on from the HTML pictures into the Media RSS ones, here 0 to 2 and then 3,
    // and does not start again. Index and total describe the album, 1 of 6, and are therefore the
    // same in all four parameters.
    for (size_t i = 0; i < parameters.size(); ++i) {
        const pw::Value& p = parameters[i];
        EXPECT_EQ(RSSContentParameter::serial(p), int(i));
        EXPECT_EQ(RSSContentParameter::index(p), 1);
        EXPECT_EQ(RSSContentParameter::total(p), 6);
        EXPECT_EQ(RSSContentParameter::referer(p).toString(), i < 3 ? feedURL : QString())
            << "only pictures of the HTML carry the feed as referer";
    }

    // A description without pictures gives one parameter with an empty address and serial 0, from
    // which a page of text can be made. That differs from the next album, whose missing
    // description gives an empty list.
    const pw::Array textOnly = parametersOf(albums[1]);
    ASSERT_EQ(textOnly.size(), 1u) << "an item without pictures still has its one slide";
    EXPECT_TRUE(RSSContentParameter::url(textOnly[0]).isEmpty());
    EXPECT_TRUE(RSSContentParameter::referer(textOnly[0]).isEmpty());
    EXPECT_EQ(RSSContentParameter::serial(textOnly[0]), 0);

    EXPECT_TRUE(parametersOf(albums[2]).empty()) << "an item without description shows nothing";
    EXPECT_EQ(urls(parametersOf(albums[3])), QStringList{pic("300x300.png")})
        << "unquoted values run to the next blank; one that runs into its bracket names no picture type";
    // A refused address keeps its place as an empty string, so this item has five parameters with
    // serials 0 to 4, two of them with a picture.
    EXPECT_EQ(urls(parametersOf(albums[4])), (QStringList{pic("40x300.png"), pic("50x50.png"), "", "", ""}))
        << "file, ftp and relative addresses make no picture address";
}

// Asking twice for the parameters of one album must give equal lists. A second load of the same
// feed yields the same item with the same pictures, and its parameters must still differ, so they
// have to carry something that tells the loads apart.
TEST_F(RSSRetrieval, ParametersOfOneFeedLoadEqualThemselvesAndNeverThoseOfAnother)
{
    const std::vector<GXAlbum::Ptr> first = albumsOf("rss2.xml");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(parametersOf(first[0]), parametersOf(first[0]));
    // Retrieves through the stored channel again rather than through albumsOf, so channel and
    // address are identical and only the load is new.
    const std::vector<GXAlbum::Ptr> second = rss.retrieveAlbums(channel, 60);
    ASSERT_FALSE(second.empty());
    const pw::Array a = parametersOf(first[0]);
    const pw::Array b = parametersOf(second[0]);
    // Equal lengths are required before the loop, which uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_FALSE(a[i] == b[i]) << i;
}

TEST_F(RSSRetrieval, ContentItemsCarryTheItemsTextsDateAndSerialIdentity)
{
    const std::vector<GXAlbum::Ptr> albums = albumsOf("rss2.xml");
    ASSERT_EQ(albums.size(), 6u);
    const pw::Array boats = parametersOf(albums[0]);
    ASSERT_EQ(boats.size(), 4u);

    // The content is made from the parameter alone; neither the album nor the channel is passed in
    // again.
    const GXContent::Ptr first = rss.retrieveContent(boats[0], 60);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->mainImage());
    EXPECT_EQ(first->mainImage()->pixelSize(), QSize(640, 480));
    EXPECT_EQ(first->title(), QStringLiteral("Boats & nets"));
    EXPECT_EQ(first->description(), QStringLiteral("Two boats in the evening."));
    EXPECT_EQ(first->date(), QDateTime(QDate(2003, 6, 10), QTime(4, 0), Qt::UTC));
    EXPECT_EQ(first->url(), QUrl("http://harbour.example/boats"));
    // The identity is the album ID with the serial put straight behind it: "boats-1" and serial 0
    // give "boats-10", and the media picture with serial 3 gives "boats-13" further down.
    EXPECT_EQ(first->uniqueID(), QStringLiteral("boats-10"));
    const std::any info = first->userInfo();
    // The content carries the very parameter it was made from as its user info, compared here by
    // value.
    const auto* userInfo = std::any_cast<pw::Value>(&info);
    ASSERT_TRUE(userInfo);
    EXPECT_EQ(*userInfo, boats[0]);
    EXPECT_FALSE(first->isCopyrighted());
    EXPECT_TRUE(first->exif().isNull());

    const GXContent::Ptr media = rss.retrieveContent(boats[3], 60);
    ASSERT_TRUE(media && media->mainImage());
    EXPECT_EQ(media->mainImage()->pixelSize(), QSize(800, 600));
    EXPECT_EQ(media->uniqueID(), QStringLiteral("boats-13"));

    const GXContent::Ptr quiet = rss.retrieveContent(parametersOf(albums[1]).at(0), 60);
    ASSERT_TRUE(quiet) << "an item without picture is still a content item";
    EXPECT_FALSE(quiet->mainImage());
    EXPECT_EQ(quiet->uniqueID(), QStringLiteral("quiet-20"));
    EXPECT_FALSE(quiet->date().isValid()) << "a date the reader cannot read gives none";

    const GXContent::Ptr anonymous = rss.retrieveContent(parametersOf(albums[5]).at(0), 60);
    ASSERT_TRUE(anonymous);
    // isNull asks for more than isEmpty: neither an empty string nor the bare serial "0" would
    // pass. Without an album ID the serial is not used as an identity of its own.
    EXPECT_TRUE(anonymous->uniqueID().isNull()) << "no guid, no link: no identity";
    EXPECT_TRUE(anonymous->url().isEmpty());

    // Referers: the HTML pictures were asked for with the feed, the media one without.
    for (const auto& request : server.requestsTo("/pics/640x480.jpg"))
        EXPECT_EQ(request.header("Referer"), server.urlText("/rss2.xml").toUtf8());
    // The single request is asserted before element 0 is read. It also shows that making the
    // content fetched the media picture once.
    ASSERT_EQ(server.requestsTo("/pics/800x600.jpg").size(), 1u);
    EXPECT_FALSE(server.requestsTo("/pics/800x600.jpg")[0].hasHeader("Referer"));
}

TEST_F(RSSRetrieval, PicturesUnderFiftyPixelsAreClearedAndOnlyWebAddressesAreFetched)
{
    const std::vector<GXAlbum::Ptr> albums = albumsOf("rss2.xml");
    ASSERT_EQ(albums.size(), 6u);
    const pw::Array small = parametersOf(albums[4]);
    ASSERT_EQ(small.size(), 5u);
    // The shorter side decides: 300 pixels of height do not save a picture that is 40 wide.
    const GXContent::Ptr narrow = rss.retrieveContent(small[0], 60);
    ASSERT_TRUE(narrow);
    EXPECT_FALSE(narrow->mainImage()) << "40×300 is dropped";
    // The picture was asked for although it was then dropped, so the size rule is applied to the
    // loaded image and not to the address.
    EXPECT_EQ(server.requestsTo("/pics/40x300.png").size(), 1u);
    const GXContent::Ptr square = rss.retrieveContent(small[1], 60);
    ASSERT_TRUE(square && square->mainImage()) << "50×50 stays";
    EXPECT_EQ(square->date(), QDateTime(QDate(2009, 3, 7), QTime(17, 30), Qt::UTC));
    // The remaining parameters have empty addresses. They still give content items with an
    // identity, "small-5" and serial 2 making "small-52", but without an image.
    for (size_t i = 2; i < small.size(); ++i) {
        const GXContent::Ptr none = rss.retrieveContent(small[i], 60);
        ASSERT_TRUE(none);
        EXPECT_FALSE(none->mainImage());
        EXPECT_EQ(none->uniqueID(), QStringLiteral("small-5%1").arg(i));
    }

    // A parameter that names a local file, however it got there, is never read.
    pw::test::TempDir dir;
    // The file holds a real picture of 80×80, above the limit of 50. If the image is missing
    // afterwards, neither its size nor its format can be the cause, only its address.
    ASSERT_TRUE(pw::test::writeFile(dir.file("secret.png"), rsstest::encodedPicture(QSize(80, 80), "png")));
    // Starts from a copy of a genuine parameter and exchanges the address alone, so the rest of
    // the parameter gives no ground for refusal.
    pw::Dictionary forged = *small[1].dictionary();
    forged[QStringLiteral("url")] = QUrl::fromLocalFile(dir.file("secret.png")).toString();
    const GXContent::Ptr local = rss.retrieveContent(pw::Value(forged), 60);
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->mainImage());

    // A value that is no parameter at all gives no content, whereas a parameter with an unusable
    // address still gives an item without a picture.
    EXPECT_EQ(rss.retrieveContent(pw::Value("not ours"), 60), nullptr);
}

TEST_F(RSSRetrieval, TheRefererCarriesNeitherUserInfoNorFragment)
{
    // The feed gets a path of its own, so the referer expected below differs from the one in the
    // other tests.
    server.serveFeed("/private.xml", "rss2.xml");
    QUrl feed = server.url("/private.xml");
    feed.setUserInfo(QStringLiteral("reader:s3cret"));
    feed.setFragment(QStringLiteral("top"));
    channel = rsstest::rssChannel(feed);
    const std::vector<GXAlbum::Ptr> albums = rss.retrieveAlbums(channel, 60);
    ASSERT_EQ(albums.size(), 6u);
    // Parameter 1 is the second picture of the item's HTML. It has to be an HTML picture, since
    // those of Media RSS are fetched without a referer and would leave nothing to compare.
    ASSERT_TRUE(rss.retrieveContent(parametersOf(albums[0]).at(1), 60));
    const auto requests = server.requestsTo("/pics/320x240.png");
    ASSERT_EQ(requests.size(), 1u);
    // The whole header is compared with the plain address, so any remainder of the user info or of
    // "#top" would fail the test.
    EXPECT_EQ(requests[0].header("Referer"), server.urlText("/private.xml").toUtf8());
}

TEST_F(RSSRetrieval, AFeedThatCannotBeLoadedOrIsNoFeedGivesNoAlbums)
{
    server.serve("/page.html", "<html><body><p>Hello</p></body></html>", "text/html");
    server.serve("/garbage", "\x01\x02 not xml at all", "application/octet-stream");
    server.serveFeed("/broken.xml", "rss2.xml");
    server.fail("GET", "/broken.xml", {.closeConnection = true});
    // Behind the 404 stands a complete, valid feed. An empty result can therefore only come from
    // the status, which proves that the body of an error answer is not read as a feed.
    server.serveFeed("/gone.xml", "rss2.xml");
    server.fail("GET", "/gone.xml", {.status = 404});

    pw::test::TempDir dir;
    // The local file holds a valid feed as well, so it is turned down for its address and not for
    // its content.
    ASSERT_TRUE(pw::test::writeFile(dir.file("feed.xml"), server.feedText("rss2.xml")));

    const struct {
        const char* what;
        QUrl url;
    } cases[] = {
        {"an HTML page", server.url("/page.html")},
        {"bytes that are no XML", server.url("/garbage")},
        {"a dropped connection", server.url("/broken.xml")},
        {"an error answer with a feed in it", server.url("/gone.xml")},
        {"a path that is not served", server.url("/missing.xml")},
        {"a local file", QUrl::fromLocalFile(dir.file("feed.xml"))},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(rss.retrieveAlbums(rsstest::rssChannel(c.url), 60).empty()) << c.what;
    // The server records requests for paths it does not serve. One request means that a failed
    // load was not tried again.
    EXPECT_TRUE(server.requestsTo("/missing.xml").size() == 1u);

    // Three ways in which a channel can lack a feed address: user info that does not decode,
    // settings that decode but hold no "url", and no channel at all. Each gives an empty list.
    GXChannelInfo::Ptr noSettings = rsstest::rssChannel(server.url("/page.html"));
    noSettings->setUserInfo(QByteArray("garbage"));
    EXPECT_TRUE(rss.retrieveAlbums(noSettings, 60).empty());
    GXChannelInfo::Ptr noURL = GXChannelInfo::channelInfo();
    noURL->setUserInfo(PTSettingsArchive::archive({{"mode", 0}}));
    EXPECT_TRUE(rss.retrieveAlbums(noURL, 60).empty());
    EXPECT_TRUE(rss.retrieveAlbums(nullptr, 60).empty());

    // The host's placeholder album is no album of ours.
    GXAlbum::Ptr placeholder = GXAlbum::album();
    // Only the ID is set, so this album lacks the AlbumRecord that the plug-in puts into the user
    // info of its own albums. A null album is treated the same way below.
    placeholder->setAlbumID("untitled");
    EXPECT_TRUE(rss.retrieveContentParameterList(noURL, placeholder, 180).empty());
    EXPECT_TRUE(rss.retrieveContentParameterList(noURL, nullptr, 180).empty());
}

TEST_F(RSSRetrieval, ACutOffFeedIsRepairedAsFarAsItGoes)
{
    server.serveFeed("/cut.xml", "rss2.xml");
    server.fail("GET", "/cut.xml", {.malformedBody = true});
    const std::vector<GXAlbum::Ptr> albums = rss.retrieveAlbums(rsstest::rssChannel(server.url("/cut.xml")), 60);
    // Where the answer breaks off is not fixed here, so only the upper bound can be stated: a
    // repaired feed may give fewer than the six items of the whole one, even none, but no extra
    // ones.
    EXPECT_LE(albums.size(), 6u);
    // The last item may have been cut in the middle of its HTML, and reading its parameters must
    // still not throw.
    for (const GXAlbum::Ptr& album : albums)
        EXPECT_NO_THROW(parametersOf(album));
}

// Measures the time limit on a manual clock, so 30 seconds pass without the test waiting for them.
// The server holds its answer back, which leaves the time limit as the way for the load to end.
TEST(RSSFeedLoad, GivesUpAtItsTimeOut)
{
    Quiet quiet;
    FeedServer server;
    ASSERT_TRUE(server.started);
    server.serveFeed("/slow.xml", "rss2.xml");
    server.fail("GET", "/slow.xml", {.hold = true});
    auto clock = std::make_shared<pw::ManualClock>();
    const auto start = clock->now();
    // loadFeed blocks, so it runs on a second thread while this one moves the clock. The lambda
    // refers to locals of the test; that holds because load is declared after them, and the
    // destructor of a future from std::async waits for its thread before they go.
    auto load = std::async(std::launch::async, [&] { return RSSFeedLoader::loadFeed(server.url("/slow.xml"), 30, clock); });
    // Time may move only once the load is under way. Otherwise part of the steps below could pass
    // before the load has begun to count.
    ASSERT_TRUE(server.waitForRequests(1, "/slow.xml"));
    // Up to 400 steps of 0.1 make 40 seconds of manual time, enough to pass the limit of 30.
    // Waiting for zero milliseconds only polls, and the loop stops as soon as the load has given
    // up.
    for (int step = 0; step < 400 && load.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++step)
        clock->advance(0.1);
    // The steps take hardly any real time, so the loading thread gets up to five real seconds to
    // notice that its limit has passed.
    ASSERT_EQ(load.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(load.get(), nullptr);
    // The loop stops when the load ends, so a load that gave up too early would leave the clock
    // short of 30 seconds and be noticed here.
    EXPECT_GE(pw::toSeconds(clock->now() - start), 30.0);
}

TEST_F(RSSRetrieval, TheModeDecidesLayoutAndSourceName)
{
    // Settings without a "mode" count as mode 0, but a mode of 7 or one stored as the text "1" is
    // not guessed at: it falls back to the general name "RSS Feed", as a channel without settings
    // does. Only the number 1 asks for the custom layout.
    const struct {
        const char* what;
        std::optional<pw::Value> mode; // nullopt: no "mode" key
        bool settings;
        bool custom;
        const char* name;
    } cases[] = {
        {"pictures", pw::Value(0), true, false, "RSS Pictures"},
        {"information pages", pw::Value(1), true, true, "RSS Pages"},
        {"no mode", std::nullopt, true, false, "RSS Pictures"},
        {"an unknown mode", pw::Value(7), true, false, "RSS Feed"},
        {"a mode that is no number", pw::Value("1"), true, false, "RSS Feed"},
        {"no settings", std::nullopt, false, false, "RSS Feed"},
    };
    for (const auto& c : cases) {
        GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
        if (c.settings) {
            pw::Dictionary settings{{"url", "http://example.com/feed"}};
            // The key is written only when the case has a mode, so "no mode" archives a dictionary
            // with the address alone, unlike "no settings", where no user info is set at all.
            if (c.mode)
                settings[QStringLiteral("mode")] = *c.mode;
            info->setUserInfo(PTSettingsArchive::archive(settings));
        }
        EXPECT_EQ(rss.shouldUseCustomLayout(info), c.custom) << c.what;
        EXPECT_EQ(rss.pictroveNameByChannelInfo(info), QString::fromUtf8(c.name)) << c.what;
        // The answer does not depend on the mode: old data is purged even for a channel without
        // settings.
        EXPECT_TRUE(rss.shouldPurgeOldDataBeforeImport(info)) << c.what;
    }
    EXPECT_TRUE(rss.supportsShouldUseCustomLayout());
    EXPECT_TRUE(rss.supportsComposedContent());
    EXPECT_TRUE(rss.supportsPictroveNameByChannelInfo());
    EXPECT_TRUE(rss.supportsShouldPurgeOldDataBeforeImport());
    EXPECT_EQ(rss.pictroveUUID(), QStringLiteral("06449B6E-984D-4F28-B81E-013C3FFDAD08"));
    EXPECT_EQ(rss.pictroveName(), QStringLiteral("RSS Feed"));
    EXPECT_FALSE(rss.pictroveDescription().isEmpty());
    EXPECT_NE(rss.pictroveDescription(), QStringLiteral("ModuleDescription"));
}

TEST(RSSDateReader, ReadsTheDatesFeedsWrite)
{
    // The one moment that the first eight rows write in different ways. Midnight EDT is four hours
    // behind UTC, and 21:00 PDT on 9 June is seven hours behind, so both are 04:00 UTC on 10 June.
    const QDateTime june10 = QDateTime(QDate(2003, 6, 10), QTime(4, 0), Qt::UTC);
    // Dates without a zone are expected in local time, which is what QDateTime takes when no zone
    // is given, so the rows hold on a machine in any zone. An impossible day such as 31 February
    // or an unknown zone name makes the whole date invalid; it is neither moved to a near date nor
    // read without its zone.
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"Tue, 10 Jun 2003 04:00:00 GMT", june10},
        {"Tue, 10 Jun 2003 04:00:00 +0000", june10},
        {"10 Jun 2003 06:00:00 +0200", june10},
        {"Tue, 10 Jun 03 00:00 EDT", june10},
        {"Mon, 9 Jun 2003 21:00:00 PDT", june10},
        {"  Tue, 10 jun 2003 04:00:00 UT  ", june10},
        {"2003-06-10T04:00:00Z", june10},
        {"2003-06-10T06:00:00+02:00", june10},
        {"2003-06-10T04:00:00.250Z", june10.addMSecs(250)},
        {"2003-06-10T04:00:00", QDateTime(QDate(2003, 6, 10), QTime(4, 0))},
        {"Tue, 10 Jun 2003 04:00:00", QDateTime(QDate(2003, 6, 10), QTime(4, 0))},
        {"2003-06-10", QDateTime(QDate(2003, 6, 10), QTime(0, 0))},
        {"not a date at all", QDateTime()},
        {"31 Feb 2003 04:00:00 GMT", QDateTime()},
        {"10 Jun 2003 04:00:00 XYZ", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime read = RSSDateReader::dateFromString(QString::fromUtf8(c.text));
        EXPECT_EQ(read.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            // QDateTime compares moments, so a result that kept its offset of +02:00 equals the
            // expected value in UTC.
            EXPECT_EQ(read, c.expected) << c.text << " read as " << read.toString(Qt::ISODateWithMs).toStdString();
        }
    }
}

namespace {

// The search as first written: the leftmost match of the expression, every
// copy of the matched text removed, and again from the start.
QStringList referenceSearch(QString text)
{
    // Only the tag name may be in capitals; "src" must be in small letters, and a real blank must
    // follow "img", so a tab or line break there finds nothing. The greedy [^<>]* picks the last
    // fitting src= of the tag: with data-src="x.jpg" src="y.jpg" it gives y.jpg. The greedy
    // address ends at the last quote before a blank, even beyond the tag, as the row with "hi"
    // shows.
    const GXRegexp quoted(QStringLiteral("<[iI][mM][gG] [^<>]*src=\"([^ ]+)\""));
    const GXRegexp bare(QStringLiteral("<[iI][mM][gG] [^<>]*src=([^ ]+)"));
    // The choice is made once for the whole text. As soon as one quoted address matches, unquoted
    // ones are ignored: <img src="a.jpg"> <img src=b.jpg > gives a.jpg alone.
    const GXRegexp& expression = quoted.match(text) ? quoted : bare;
    QStringList found;
    // The loop ends because each match is longer than nothing and is taken out, so the text
    // shrinks on every round.
    while (const std::optional<GXRegexpMatch> m = expression.match(text)) {
        found << m->matches.value(1);
        // The match ends at the closing quote, not at the end of the tag. Two tags that differ
        // only in an alt behind the address are thus removed together and count once, while an alt
        // in front of it makes the matched texts differ and a.jpg is listed twice.
        text.remove(m->matches.value(0));
    }
    return found;
}

} // namespace

TEST(RSSPictureSearch, FindsWhatTheExpressionSearchFindsInOrdinaryItems)
{
    // Some rows pin down odd results that must stay: an unquoted address takes the closing bracket
    // along when no blank precedes it, &amp; is not decoded, and src="" gives the text "\"\">"
    // because the quoted form needs at least one character and the bare one then takes over.
    const struct {
        const char* html;
        QStringList expected;
    } cases[] = {
        {"<img src=\"a.jpg\">", {"a.jpg"}},
        {"<p>x</p><img src=\"a.jpg\" alt=\"one\" /> text", {"a.jpg"}},
        {"<img src=\"a.jpg\"/><img src=\"b.jpg\"/>", {"a.jpg", "b.jpg"}},
        {"<img src=\"a.jpg\"><img src=\"b.jpg\">", {"a.jpg", "b.jpg"}},
        {"<img src=\"a.jpg\"> <img src=\"a.jpg\">", {"a.jpg"}},
        {"<img src=\"a.jpg\" alt=\"1\"> <img src=\"a.jpg\" alt=\"2\">", {"a.jpg"}},
        {"<img src=\"a.jpg\"> <img alt=\"2\" src=\"a.jpg\">", {"a.jpg", "a.jpg"}},
        {"<img  src=\"a.jpg\">", {"a.jpg"}},
        {"<img\nsrc=\"a.jpg\">", {}},
        {"<img\tsrc=\"a.jpg\">", {}},
        {"<IMG src=\"a.jpg\"><iMg src=\"b.png\">", {"a.jpg", "b.png"}},
        {"<img SRC=\"a.jpg\">", {}},
        {"<img src=a.jpg alt=x>", {"a.jpg"}},
        {"<img src=a.jpg>", {"a.jpg>"}},
        {"<img src=\"a.jpg\"> <img src=b.jpg >", {"a.jpg"}},
        {"<img class=\"wide\" data-src=\"x.jpg\" src=\"y.jpg\">", {"y.jpg"}},
        {"<img src=\"http://h/p.jpg?x=1&amp;y=2\" title=\"t\">", {"http://h/p.jpg?x=1&amp;y=2"}},
        {"<p><img src=\"a.jpg\"></p><p>say \"hi\" now</p>", {"a.jpg"}},
        {"<p><img src=\"a.jpg\"></p><p>\"hi\"</p>", {"a.jpg\"></p><p>\"hi"}},
        {"<img src=\"src=\"a.jpg\">", {"a.jpg"}},
        {"<img alt=\">\" src=\"a.jpg\">", {}},
        {"<img src=\"caf\xC3\xA9.jpg\"> <img src=\"\xE6\xB8\xAF.png\">", {"caf\xC3\xA9.jpg", "\xE6\xB8\xAF.png"}},
        {"no pictures here", {}},
        {"<img src=\"\">", {"\"\">"}},
        {"<img src=\"a.jpg\"", {"a.jpg"}},
    };
    for (const auto& c : cases) {
        const QString html = QString::fromUtf8(c.html);
        EXPECT_EQ(RSSPictureFinder::pictureAddresses(html), c.expected) << c.html;
        // The same expectation is put to the reference, so a wrong row in the table is told apart
        // from a wrong picture finder.
        EXPECT_EQ(referenceSearch(html), c.expected) << "reference: " << c.html;
    }
}

TEST(RSSPictureSearch, PathExtensionsKeepTheirQuery)
{
    // The extension is what follows the last dot of the last path part, with its case kept. A dot
    // in a folder name, as in dir.d/a, does not count, nor does one that begins the name, as in
    // .hidden. A query stays attached: a.jpg?w=100 gives jpg?w=100, which is no longer a plain
    // picture type.
    const struct {
        const char* address;
        const char* extension;
    } cases[] = {
        {"http://h/a.jpg", "jpg"},   {"http://h/a.JPG", "JPG"},   {"http://h/a.jpg?w=100", "jpg?w=100"},
        {"http://h/dir.d/a", ""},    {"http://h/a.tar.gz", "gz"}, {"http://h/pics/", ""},
        {"http://h/.hidden", ""},    {"a.png>", "png>"},          {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RSSPictureFinder::pathExtension(QString::fromUtf8(c.address)), QString::fromUtf8(c.extension))
            << c.address;
}
