// What the web-service sources share: one call on a thread of its own waited
// for on a clock, escaped argument lists, reply trees, the plug-in's own
// settings, the desktop opener and the texts of Designer windows.

#include "TestPrinting.h"

#include "PTDesktopOpener.h"
#include "PTReplyTree.h"
#include "PTServiceCall.h"
#include "PTServiceSettings.h"
#include "PTLocalizedWidgets.h"

#include "gxaddon/GXLog.h"
#include "doubles/ManualClock.h"
#include "platform/XmlDocument.h"
#include "support/LoopbackWebServer.h"
#include "support/ChannelsTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <future>

using pw::test::LoopbackWebServer;

namespace {

// Gives each test a fresh web server on the local machine, so routes and recorded requests do not
// carry over. A server that fails to start stops the test before its body, because ASSERT_TRUE in
// SetUp is fatal.
class ServiceCall : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    PTServiceReply call(const QString& pathAndQuery, double timeOut = 60,
                        std::vector<std::pair<QByteArray, QByteArray>> headers = {}, QByteArray userAgent = {})
    {
        return PTServiceCall::perform({server.url(pathAndQuery), std::move(headers), std::move(userAgent)}, timeOut,
                                      *pw::Clock::system());
    }
    LoopbackWebServer server;
};

using LogCapture = channelstest::LogCapture;

} // namespace

TEST_F(ServiceCall, AnAnswerOfAnyStatusComesBackWithItsBodyAndTheHeadersGoOut)
{
    // The server writes the received headers back into the body, so one comparison shows that both
    // the extra header and the user agent reached the wire.
    server.route("GET", "/rest", [](const LoopbackWebServer::Request& r) {
        return LoopbackWebServer::Response::text("agent=" + r.header("User-Agent") + " probe=" + r.header("X-Probe"),
                                                 "text/plain");
    });
    server.route("GET", "/missing", "gone", "text/plain", 404);

    const PTServiceReply ok = call("/rest", 60, {{"X-Probe", "seen"}}, "Pellwick-Test/1.0");
    EXPECT_EQ(ok.outcome, PTServiceReply::Outcome::Answered);
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.body, QByteArray("agent=Pellwick-Test/1.0 probe=seen"));

    const PTServiceReply missing = call("/missing");
    EXPECT_EQ(missing.outcome, PTServiceReply::Outcome::Answered);
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.isSuccess());
    EXPECT_EQ(missing.body, QByteArray("gone"));
}

// A sign-in form is posted where it is addressed and nowhere else: a redirect
// is answered as it stands, so the form's password never follows it.
TEST_F(ServiceCall, AFormIsPostedWithItsBodyAndFollowsNoRedirect)
{
    // Echoes the content type too: the test sets none, so perform must add the form type for a
    // request with a post body.
    server.route("POST", "/login", [](const LoopbackWebServer::Request& r) {
        return LoopbackWebServer::Response::text("type=" + r.header("Content-Type") + " body=" + r.body, "text/plain");
    });
    LoopbackWebServer::Response moved = LoopbackWebServer::Response::text("", "text/plain", 302);
    moved.headers.push_back({"Location", server.urlText("/elsewhere").toUtf8()});
    server.route("POST", "/moved", [moved](const LoopbackWebServer::Request&) { return moved; });
    // Routed for both methods, because a client that follows a 302 may repeat the POST or turn it
    // into a GET. Either would be recorded at this path.
    server.route("POST", "/elsewhere", "reached", "text/plain");
    server.route("GET", "/elsewhere", "reached", "text/plain");

    PTServiceRequest request{server.url("/login")};
    // Setting postBody makes the request a POST, the only method routed at /login. The body is
    // already escaped and must arrive unchanged: %40 stays %40.
    request.postBody = QByteArray("Email=a%40b&Passwd=x");
    const PTServiceReply posted = PTServiceCall::perform(request, 60, *pw::Clock::system());
    EXPECT_EQ(posted.body, QByteArray("type=application/x-www-form-urlencoded body=Email=a%40b&Passwd=x"));

    request.url = server.url("/moved");
    const PTServiceReply redirected = PTServiceCall::perform(request, 60, *pw::Clock::system());
    EXPECT_EQ(redirected.status, 302);
    EXPECT_TRUE(server.requestsTo("/elsewhere").empty());
}

// A failure ends the wait at once; the wait never runs out its time-out for it.
TEST_F(ServiceCall, AFailureEndsTheWaitAtOnce)
{
    server.route("GET", "/rest", "fine", "text/plain");
    server.fail("GET", "/rest", {.status = 500});
    LoopbackWebServer::Failure dropped;
    dropped.closeConnection = true;
    server.route("GET", "/dropped", "a reply that never arrives whole", "text/plain");
    server.fail("GET", "/dropped", dropped);
    // Nothing listens on port 1: the connection is refused.
    const QUrl refused("http://127.0.0.1:1/rest");

    QElapsedTimer timer;
    timer.start();
    const PTServiceReply error = call("/rest", 600);
    const PTServiceReply cut = call("/dropped", 600);
    const PTServiceReply nobody = PTServiceCall::perform({refused, {}, {}}, 600, *pw::Clock::system());
    // The limit lies well below one time-out: 600 seconds for a call against 60,000 milliseconds
    // for all three, so even a single call that waits it out is caught.
    EXPECT_LT(timer.elapsed(), 60 * 1000) << "the calls waited for their time-out";

    EXPECT_EQ(error.outcome, PTServiceReply::Outcome::Answered);
    EXPECT_EQ(error.status, 500);
    EXPECT_EQ(cut.outcome, PTServiceReply::Outcome::Failed);
    EXPECT_EQ(nobody.outcome, PTServiceReply::Outcome::Failed);
    EXPECT_FALSE(nobody.error.isEmpty());
}

TEST_F(ServiceCall, NothingInTimeIsATimeOutOnTheCallersClockAndTheTransferIsCancelled)
{
    server.route("GET", "/rest", "late", "text/plain");
    server.fail("GET", "/rest", {.hold = true});
    auto clock = std::make_shared<pw::ManualClock>();
    // The call waits on its own thread; the test moves the clock once the
    // service holds the request.
    pw::Clock::Activity waiting = clock->beginActivity();
    // The activity is begun on the test's thread and moved into the lambda, which has to be
    // mutable to adopt and end it. The clock is captured by reference; that holds because the
    // future is declared later, and the destructor of a future from std::async waits for the
    // thread.
    std::future<PTServiceReply> reply = std::async(std::launch::async, [&, activity = std::move(waiting)]() mutable {
        activity.adopt();
        PTServiceReply result = PTServiceCall::perform({server.url("/rest?token=SECRET"), {}, {}}, 60, *clock);
        activity.end(); // the lambda, and the activity in it, live as long as the future
        return result;
    });
    // The clock may move only after the request has arrived. Advanced earlier, part of the time
    // could pass before the call began to count, and 60.5 seconds in all might not reach its limit
    // of 60.
    ASSERT_TRUE(server.waitForRequests(1, "/rest"));
    clock->advance(59.5);
    // These 20 milliseconds are real time, a chance for a call that ended too early, at 59.5 of
    // its 60 seconds, to show itself.
    EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout) << "still waiting";
    clock->advance(1.0);

    const PTServiceReply late = reply.get();
    EXPECT_EQ(late.outcome, PTServiceReply::Outcome::TimedOut);
    EXPECT_FALSE(late.error.contains("SECRET"));
}

TEST_F(ServiceCall, ArgumentsAreEscapedOnceSoNoValueChangesTheAddress)
{
    server.route("GET", "/rest", "ok", "text/plain");
    // The values hold characters with a meaning in a query: & and = would split it, # would end
    // it, + could turn into a space. %41 guards against a second round: unescaped twice it would
    // arrive as A.
    const PTServiceCall::Arguments arguments{{"tags", "café & tea=1+2 #3 %41"},
                                            {"url", "http://example.org/a?b=c&d"},
                                            {"odd name&", "x"}};
    // The arguments replace the query that the address already has: fixed=1 is missing from what
    // the server receives.
    const QUrl url = PTServiceCall::addressWithArguments(server.url("/rest?fixed=1"), arguments);
    // call puts the server's address in front itself, so that prefix is cut off here; the fully
    // encoded form keeps the escapes under test.
    ASSERT_TRUE(call(url.toString(QUrl::FullyEncoded).mid(server.urlText("").size())).isSuccess());

    const auto requests = server.requestsTo("/rest");
    ASSERT_EQ(requests.size(), 1u);
    // Sorted in a copy, as the order of the arguments is not part of the promise. The server has
    // unescaped them by now, so they compare with the plain values.
    auto query = requests[0].query;
    std::sort(query.begin(), query.end());
    const QList<QPair<QString, QString>> expected{{"fixed", "1"},
                                                  {"odd name&", "x"},
                                                  {"tags", "café & tea=1+2 #3 %41"},
                                                  {"url", "http://example.org/a?b=c&d"}};
    EXPECT_EQ(query, expected) << url.toString(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(PTServiceCall::describe(url), server.urlText("/rest")) << "logs see no query";
}

TEST(ReplyTree, ElementsBecomeDictionariesWithAttributesTextAndChildren)
{
    std::unique_ptr<pw::XmlDocument> document = pw::XmlDocument::parse(
        "<rsp stat=\"ok\">\n"
        "  <photos page=\"1\">\n"
        "    <photo id=\"1\" title=\"one\"/>\n"
        "    <photo id=\"2\"><title>two &amp; more</title></photo>\n"
        "  </photos>\n"
        "  <photoset id=\"9\"><photo id=\"3\"/></photoset>\n"
        "  <frob>  12-34 </frob>\n"
        "  <empty/>\n"
        "</rsp>");
    ASSERT_TRUE(document);
    // The root's own name is not part of a path: _stat is the attribute of rsp itself.
    const pw::Value tree = PTReplyTree::fromElement(*document->rootElement());

    struct Case {
        const char16_t* path;
        pw::Value expected;
    };
    // An attribute's key starts with an underscore, and an element's text is under $. Two photo
    // elements in photos become an array, while the single one in photoset stays a dictionary. The
    // text of frob keeps its outer spaces, but the line breaks between the children of photos give
    // no text. A path that leads nowhere, or goes on below a string, gives a null value.
    const Case cases[] = {
        {u"_stat", "ok"},
        {u"photos._page", "1"},
        {u"photos.photo", pw::Array{pw::Dictionary{{"_id", "1"}, {"_title", "one"}},
                                    pw::Dictionary{{"_id", "2"}, {"title", pw::Dictionary{{"$", "two & more"}}}}}},
        {u"photoset.photo._id", "3"},
        {u"frob.$", "  12-34 "},
        {u"empty", pw::Dictionary{}},
        {u"photos.$", pw::Value()},
        {u"missing.deeper", pw::Value()},
        {u"_stat.deeper", pw::Value()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PTReplyTree::valueAtKeyPath(tree, c.path), c.expected) << QString::fromUtf16(c.path).toStdString();

    // Callers need not care whether the service sent one record or several: the array of two and
    // the lone dictionary both come back as a list.
    EXPECT_EQ(PTReplyTree::dictionariesAtKeyPath(tree, u"photos.photo").size(), 2u);
    EXPECT_EQ(PTReplyTree::dictionariesAtKeyPath(tree, u"photoset.photo").size(), 1u) << "one element is a list of one";
    EXPECT_TRUE(PTReplyTree::dictionariesAtKeyPath(tree, u"frob.$").empty()) << "text is no record";
    EXPECT_EQ(PTReplyTree::stringAtKeyPath(tree, u"photos.photo"), QString()) << "a list is no text";
}

TEST(ServiceSettings, TheManifestGivesTheDefaultsAndTheUsersFileReplacesThem)
{
    pw::test::ScopedHome home;
    pw::test::TempDir folder;
    const QString bundlePath = folder.file("example-source.gxds");
    ASSERT_TRUE(pw::test::writeFile(bundlePath + "/manifest.plist",
                                    "<plist version=\"1.0\"><dict><key>ServiceSettings</key><dict>"
                                    "<key>APIKey</key><string></string>"
                                    "<key>WebSiteURL</key><string>https://www.example.org</string>"
                                    "<key>ServiceURL</key><string>https://api.example.org/rest/</string>"
                                    "<key>Count</key><integer>3</integer>"
                                    "</dict></dict></plist>"));
    pw::Bundle::Ptr bundle = pw::Bundle::bundleAtPath(bundlePath);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(PTServiceSettings::userFilePath(*bundle), home.dataFolder() + "/PlugInSettings/example-source.plist");

    // Read before the user's file exists, so these are the manifest's values alone; the last check
    // compares with them.
    PTServiceSettings defaults = PTServiceSettings::forBundle(bundle.get());
    EXPECT_EQ(defaults.string("APIKey"), QString());
    EXPECT_EQ(defaults.webURL("WebSiteURL"), QUrl("https://www.example.org"));
    EXPECT_EQ(defaults.string("Count"), QString()) << "only texts are settings";

    // The user's file is laid over the defaults key by key. The text for APIKey replaces the
    // default, the integer for WebSiteURL is ignored and the default stays, and the file address
    // for ServiceURL is taken over but refused later, when webURL asks for a web address.
    ASSERT_TRUE(pw::test::writeFile(PTServiceSettings::userFilePath(*bundle),
                                    "<plist version=\"1.0\"><dict>"
                                    "<key>APIKey</key><string>my-own-key</string>"
                                    "<key>ServiceURL</key><string>file:///etc/passwd</string>"
                                    "<key>WebSiteURL</key><integer>7</integer>"
                                    "</dict></plist>"));
    PTServiceSettings mine = PTServiceSettings::forBundle(bundle.get());
    EXPECT_EQ(mine.string("APIKey"), QStringLiteral("my-own-key"));
    EXPECT_EQ(mine.webURL("WebSiteURL"), QUrl("https://www.example.org")) << "a value of the wrong type is left out";
    LogCapture log;
    EXPECT_TRUE(mine.webURL("ServiceURL").isEmpty()) << "only web addresses";
    EXPECT_TRUE(log.contains("ServiceURL"));
    EXPECT_FALSE(log.contains("passwd")) << "values are never logged";

    ASSERT_TRUE(pw::test::writeFile(PTServiceSettings::userFilePath(*bundle), "not a property list"));
    EXPECT_EQ(PTServiceSettings::forBundle(bundle.get()).values(), defaults.values());
}

TEST(DesktopOpener, OpensOnlyWebPagesAndLogsNoQuery)
{
    std::vector<QUrl> opened;
    // The replacement records addresses instead of starting a browser. It refers to the local
    // vector, so the previous opener must be back before the test ends.
    PTDesktopOpener::Opener previous = PTDesktopOpener::setOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    LogCapture log;
    EXPECT_TRUE(PTDesktopOpener::openURL(QUrl("https://www.example.org/auth?frob=F1")));
    EXPECT_TRUE(PTDesktopOpener::openURL(QUrl("http://www.example.org/")));
    for (const char* refused : {"file:///etc/passwd?x=F2", "javascript:alert(1)", "mailto:someone@example.org",
                                "ssh://host/x?F3", "relative/path?F4"})
        EXPECT_FALSE(PTDesktopOpener::openURL(QUrl(QString::fromLatin1(refused)))) << refused;
    // Reached even after a failed check above, because EXPECT lets the test go on where ASSERT
    // would return.
    PTDesktopOpener::setOpener(previous);

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl("https://www.example.org/auth?frob=F1"));
    for (const char* hidden : {"F2", "F3", "F4"})
        EXPECT_FALSE(log.contains(hidden));
}

TEST(WidgetTexts, EveryTextOfTheWindowIsLookedUpAndUnknownKeysStay)
{
    pw::test::TempDir folder;
    ASSERT_TRUE(pw::test::writeFile(folder.file("x.gxds/Resources/Localizable.plist"),
                                    "<plist version=\"1.0\"><dict>"
                                    "<key>Title</key><string>The Window</string>"
                                    "<key>Name</key><string>Name:</string>"
                                    "<key>Go</key><string>Go on</string>"
                                    "<key>Box</key><string>Options</string>"
                                    "<key>Hint</key><string>Type here</string>"
                                    "<key>Check</key><string>Keep it</string>"
                                    "</dict></plist>"));
    pw::Bundle::Ptr bundle = pw::Bundle::bundleAtPath(folder.file("x.gxds"));
    QWidget window;
    window.setWindowTitle("Title");
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Name");
    auto* button = new QPushButton("Go");
    auto* box = new QGroupBox("Box");
    auto* field = new QLineEdit;
    field->setPlaceholderText("Hint");
    // Sits inside the group box and not in the window's layout, so it is translated only if the
    // search goes below direct children.
    auto* check = new QCheckBox("Check", box);
    auto* unknown = new QLabel("NoSuchKey");
    // The layout belongs to the window, so adding a widget makes it the window's child. localize
    // can then find it, and it is deleted with the window.
    for (QWidget* w : std::initializer_list<QWidget*>{label, button, box, field, unknown})
        layout->addWidget(w);

    PTLocalizedWidgets::localize(&window, bundle.get());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("The Window"));
    EXPECT_EQ(label->text(), QStringLiteral("Name:"));
    EXPECT_EQ(button->text(), QStringLiteral("Go on"));
    EXPECT_EQ(box->title(), QStringLiteral("Options"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Type here"));
    EXPECT_EQ(check->text(), QStringLiteral("Keep it"));
    EXPECT_EQ(unknown->text(), QStringLiteral("NoSuchKey"));
}
