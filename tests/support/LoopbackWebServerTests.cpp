// The tests' loopback web server: routes, the record of requests and the
// scripted failures, seen from the platform's HTTP client.

#include "support/LoopbackWebServer.h"

#include "doubles/ManualClock.h"
#include "platform/HttpClient.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using pw::test::LoopbackWebServer;

namespace {

// Returns once the exchange has ended, well or badly, so a test that has to act while its request
// is waiting runs this through std::async.
pw::HttpResponse get(const QUrl& url, std::vector<std::pair<QByteArray, QByteArray>> headers = {}, double timeout = 10)
{
    pw::HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    request.timeout = timeout;
    return pw::httpGet(request);
}

// GoogleTest builds a new fixture for each test, so each has its own port, route table and request
// record. A fatal failure in SetUp() skips the test body.
class LoopbackServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    LoopbackWebServer server;
};

} // namespace

TEST_F(LoopbackServer, AnswersFromItsRouteTableAndRecordsEachRequest)
{
    server.serve("/feed.xml", "<rss/>", "application/rss+xml");
    // The client sends X-Probe and the handler asks for x-probe, so a right answer also shows that
    // header lookup ignores case.
    server.route("GET", "/echo", [](const LoopbackWebServer::Request& r) {
        return LoopbackWebServer::Response::text(r.queryValue("q").toUtf8() + "|" + r.header("x-probe"));
    });
    // The order of these two routes matters: the newest match wins, so the exact path has to be
    // added after the pattern. Swapped, the pattern would answer for /photos/special as well.
    server.route("GET", "/photos/*", "any photo", "image/jpeg");
    server.route("GET", "/photos/special", "special", "image/jpeg");

    const pw::HttpResponse feed = get(server.url("/feed.xml"));
    EXPECT_EQ(feed.status, 200);
    EXPECT_EQ(feed.body, QByteArray("<rss/>"));

    // %C3%A9 is the UTF-8 form of é and %20 a space, so q reaches the handler as "café bar" and
    // goes back out as UTF-8.
    const pw::HttpResponse echo = get(server.url("/echo?q=caf%C3%A9%20bar&n=2"), {{"X-Probe", "seen"}});
    EXPECT_EQ(echo.body, QByteArray("café bar|seen"));
    EXPECT_EQ(get(server.url("/photos/a/b.jpg")).body, QByteArray("any photo")) << "a path ending in * is a prefix";
    EXPECT_EQ(get(server.url("/photos/special")).body, QByteArray("special")) << "the newest route wins";
    EXPECT_EQ(get(server.url("/nothing")).status, 404);

    // The five calls above ran one after another, so the indexes are known: 0 is the feed, 1 the
    // echo, 4 the unrouted path. The size is asserted first because the lines below index into the
    // list.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[1].method, QByteArray("GET"));
    EXPECT_EQ(requests[1].path, QStringLiteral("/echo"));
    EXPECT_EQ(requests[1].queryValue("n"), QStringLiteral("2"));
    EXPECT_TRUE(requests[1].hasHeader("x-PROBE"));
    EXPECT_FALSE(requests[0].hasHeader("X-Probe"));
    EXPECT_EQ(server.requestsTo("/nothing").size(), 1u) << "unrouted requests are recorded too";
}

TEST_F(LoopbackServer, PostedFormFieldsReadLikeQueryFields)
{
    server.route("POST", "/login", [](const LoopbackWebServer::Request& r) {
        return LoopbackWebServer::Response::text("Auth=" + r.queryValue("Passwd").toUtf8());
    });
    httplib::Client client("127.0.0.1", server.port());
    // In a form body "+" means a space and %40 an "@", so p+w must be read as "p w".
    auto answer = client.Post("/login", "Email=a%40b.example&Passwd=p+w", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "Auth=p w");
    ASSERT_EQ(server.requestsTo("/login").size(), 1u);
    EXPECT_EQ(server.requestsTo("/login")[0].queryValue("Email"), QStringLiteral("a@b.example"));
}

TEST_F(LoopbackServer, ScriptedFailuresChangeHowARouteAnswers)
{
    const QByteArray body = "<rss version=\"2.0\"><channel><title>T</title></channel></rss>";
    server.serve("/feed.xml", body, "text/xml");

    // Each fail() for this route replaces the one before, so the cases below do not add up.
    server.fail("GET", "/feed.xml", {.status = 503});
    EXPECT_EQ(get(server.url("/feed.xml")).status, 503);

    server.fail("GET", "/feed.xml", {.malformedBody = true});
    const pw::HttpResponse cut = get(server.url("/feed.xml"));
    EXPECT_EQ(cut.status, 200);
    // The body is 60 bytes long, so its first 30 must arrive, ending in "<channel><t"; what
    // follows them is left open.
    EXPECT_TRUE(cut.body.startsWith(body.left(body.size() / 2)));
    EXPECT_NE(cut.body, body);

    server.fail("GET", "/feed.xml", {.closeConnection = true});
    const pw::HttpResponse dropped = get(server.url("/feed.xml"));
    EXPECT_FALSE(dropped.completed) << "the client sees the connection end before the body";
    EXPECT_FALSE(dropped.error.isEmpty());

    // The first request uses up the failure, and the second gets the route's own answer again.
    server.fail("GET", "/feed.xml", {.status = 500, .times = 1});
    EXPECT_EQ(get(server.url("/feed.xml")).status, 500);
    EXPECT_EQ(get(server.url("/feed.xml")).body, body) << "a failure for one request only";

    server.fail("GET", "/feed.xml", {.status = 404});
    server.clearFailure("GET", "/feed.xml");
    EXPECT_EQ(get(server.url("/feed.xml")).status, 200);
}

TEST_F(LoopbackServer, ADelayRunsOnTheServersClock)
{
    auto clock = std::make_shared<pw::ManualClock>();
    server.setClock(clock);
    server.serve("/slow", "late", "text/plain");
    server.fail("GET", "/slow", {.delay = 30});

    // The future of std::async waits for its task when destroyed, so the locals captured by
    // reference outlive the request even if an assertion returns early.
    auto answer = std::async(std::launch::async, [&] { return get(server.url("/slow")); });
    // The clock may move only once the request has arrived; time advanced earlier would not count
    // towards its delay.
    ASSERT_TRUE(server.waitForRequests(1, "/slow"));
    clock->advance(29.0);
    // Running out of time is the wanted result here: 29 of the 30 virtual seconds have passed. The
    // last one, added below, completes the delay.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "no answer before the clock has moved on by the delay";
    clock->advance(1.0);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get().body, QByteArray("late"));

    // On the system clock a delay is a real short sleep.
    server.setClock(nullptr);
    server.fail("GET", "/slow", {.delay = 0.2});
    // Taken before the request is sent, so the measured time includes the whole 0.2 s. Only a
    // lower bound is checked, since the exchange itself adds to it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(get(server.url("/slow")).body, QByteArray("late"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(LoopbackServer, AHeldRequestWaitsForReleaseOrForTheServerToStop)
{
    server.serve("/held", "free", "text/plain");
    server.fail("GET", "/held", {.hold = true});
    auto answer = std::async(std::launch::async, [&] { return get(server.url("/held")); });
    ASSERT_TRUE(server.waitForRequests(1, "/held"));
    // The request is known to have arrived, so the missing answer is due to the hold and not to a
    // slow start.
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    server.release("GET", "/held");
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get().body, QByteArray("free"));

    // A request still held when the test ends does not keep the server alive.
    server.fail("GET", "/held", {.hold = true});
    // release() also lets later requests through, hence the new hold above. The timeout of 20 is
    // well over the 5 seconds allowed for stop() below, so the request cannot free the server by
    // giving up first.
    auto stuck = std::async(std::launch::async, [&] { return get(server.url("/held"), {}, 20); });
    // The count is 2 because the first held request is still in the record.
    ASSERT_TRUE(server.waitForRequests(2, "/held"));
    const auto start = std::chrono::steady_clock::now();
    // stop() joins the server's threads, so it could not return in time if it left the hold in
    // place.
    server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(stuck.get().isSuccess());
}
