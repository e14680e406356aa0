// The data fetcher and the image loaders against a loopback HTTP server that
// the tests run on 127.0.0.1.

#include "EncodedImage.h"
#include "gxaddon/GXAddon.h"
#include "gxaddon/GXDataFetcher.h"
#include "gxaddon/GXImageExtend.h"

#include "platform/HttpClient.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QFile>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

QByteArray pngBytes(int w, int h)
{
    return encodedImage(filledImage(w, h, qRgb(10, 200, 30)), "png");
}

// Time that passes only while the fetcher waits: each 0.1-s poll moves it on
// at once, so a 30-s time-out takes a few milliseconds.
class SteppingClock : public pw::Clock {
public:
    TimePoint now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void sleepFor(Duration d) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(m_mutex);
        m_now += d;
    }

private:
    mutable std::mutex m_mutex;
    TimePoint m_now{};
};

class FetcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_picture = pngBytes(40, 30);
        m_server.Get("/image.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_picture.toStdString(), "image/png");
        });
        m_server.Get("/echo-referer", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_sawReferer = req.has_header("Referer");
            m_referer = req.get_header_value("Referer");
            res.set_content("ok", "text/plain");
        });
        m_server.Get("/echo-agent", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_agents.push_back(req.get_header_value("User-Agent"));
            res.set_content(m_picture.toStdString(), "image/png");
        });
        m_server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/image.png");
            res.set_content("<html>moved</html>", "text/html");
        });
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html><body>Not Found</body></html>", "text/html");
        });
        // An image host that answers a gone photo with a placeholder picture.
        m_server.Get("/gone", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 410;
            res.set_content(pngBytes(5, 5).toStdString(), "image/png");
        });
        m_server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "file:///etc/hostname");
        });
        m_server.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "ftp://127.0.0.1/x");
        });
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_slowStarted = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_release; });
            res.set_content(m_picture.toStdString(), "image/png");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() reaches only a loop that runs: a test that makes no request
        // would otherwise leave TearDown waiting in accept() for ever.
        for (int i = 0; i < 5000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void TearDown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    QUrl url(const char* path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    QByteArray m_picture;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_release = false;
    bool m_slowStarted = false;
    bool m_sawReferer = false;
    std::string m_referer;
    std::vector<std::string> m_agents;
};

} // namespace

TEST_F(FetcherTest, ReturnsTheBodyAndStatusOfAnAnswer)
{
    auto fetcher = GXDataFetcher::dataFetcher();
    const auto data = fetcher->fetchDataSynchronously(url("/image.png"), QUrl(), 10);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, m_picture);
    EXPECT_EQ(fetcher->statusCode(), 200);
    EXPECT_TRUE(fetcher->error().isEmpty());
    EXPECT_TRUE(fetcher->isFinished());

    auto image = GXImageExtend::imageFromURL(url("/image.png"), 10);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(40, 30));
    auto simple = GXAddon::downloadImageFromUrl(url("/image.png"), 10);
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->pixelSize(), QSize(40, 30));
}

TEST_F(FetcherTest, GivesUpAtTheTimeOutAndCancelsTheFetch)
{
    auto clock = std::make_shared<SteppingClock>();
    auto fetcher = GXDataFetcher::dataFetcher(clock);
    const auto start = clock->now();
    const auto realStart = std::chrono::steady_clock::now();
    const auto data = fetcher->fetchDataSynchronously(url("/slow"), QUrl(), 30);
    EXPECT_FALSE(data);
    EXPECT_TRUE(fetcher->isFinished());
    const double waited = std::chrono::duration<double>(clock->now() - start).count();
    EXPECT_GE(waited, 30.0);
    EXPECT_LT(waited, 30.3);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));
    std::lock_guard lock(m_mutex);
    EXPECT_TRUE(m_slowStarted);
}

TEST_F(FetcherTest, ImageLoaderGivesNothingAfterTheTimeOut)
{
    // The loaders wait on the system clock; a short time-out keeps this quick.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GXImageExtend::imageFromURL(url("/slow"), 0.3), nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST_F(FetcherTest, SendsTheRefererWithoutCredentialsOrFragment)
{
    struct Case {
        const char* referer;
        bool sent;
        const char* header;
    };
    const Case cases[] = {
        {"", false, ""},
        {"http://feeds.example.com/photos/rss.xml", true, "http://feeds.example.com/photos/rss.xml"},
        {"http://feeds.example.com/rss?x=1&y=2", true, "http://feeds.example.com/rss?x=1&y=2"},
        {"https://alice:s3cret@feeds.example.com/rss#top", true, "https://feeds.example.com/rss"},
        {"http://bob@feeds.example.com:8080/rss", true, "http://feeds.example.com:8080/rss"},
    };
    for (const Case& c : cases) {
        auto fetcher = GXDataFetcher::dataFetcher();
        const QUrl referer = *c.referer ? QUrl(QString::fromUtf8(c.referer)) : QUrl();
        ASSERT_TRUE(fetcher->fetchDataSynchronously(url("/echo-referer"), referer, 10)) << c.referer;
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_sawReferer, c.sent) << c.referer;
        EXPECT_EQ(m_referer, c.header) << c.referer;
    }
}

TEST_F(FetcherTest, EveryRequestNamesTheProgramAsItsUserAgent)
{
    const std::string builtIn = "Pellwick/" PW_PROJECT_VERSION;
    EXPECT_EQ(pw::defaultUserAgent().toStdString(), builtIn);
    auto agentOfNextRequest = [this](auto&& send) {
        {
            std::lock_guard lock(m_mutex);
            m_agents.clear();
        }
        send();
        std::lock_guard lock(m_mutex);
        return m_agents.size() == 1 ? m_agents[0] : std::string("(") + std::to_string(m_agents.size()) + " requests)";
    };
    auto plainGet = [this](QByteArray agent) {
        return [this, agent] {
            pw::HttpRequest request;
            request.url = url("/echo-agent");
            request.timeout = 10;
            request.userAgent = agent;
            EXPECT_TRUE(pw::httpGet(request).isSuccess());
        };
    };
    // Every loader goes through the client.
    EXPECT_EQ(agentOfNextRequest([&] { EXPECT_TRUE(GXImageExtend::imageFromURL(url("/echo-agent"), 10)); }), builtIn);
    EXPECT_EQ(agentOfNextRequest([&] { EXPECT_TRUE(GXAddon::downloadImageFromUrl(url("/echo-agent"), 10)); }), builtIn);
    EXPECT_EQ(agentOfNextRequest([&] { EXPECT_TRUE(GXImageExtend::imageWithContentsOfURL(url("/echo-agent"))); }), builtIn);
    EXPECT_EQ(agentOfNextRequest(plainGet({})), builtIn);

    // One request may name another; one that would split the request is not sent.
    EXPECT_EQ(agentOfNextRequest(plainGet("PhotoFrame/2.0 (test)")), "PhotoFrame/2.0 (test)");
    EXPECT_EQ(agentOfNextRequest(plainGet("Evil/1\r\nX-Injected: 1")), builtIn);

    // The process-wide one replaces the built-in one until it is put back.
    pw::setDefaultUserAgent("Pellwick-Test/9");
    EXPECT_EQ(agentOfNextRequest([&] { EXPECT_TRUE(GXImageExtend::imageFromURL(url("/echo-agent"), 10)); }),
              "Pellwick-Test/9");
    EXPECT_EQ(agentOfNextRequest(plainGet("PerRequest/1")), "PerRequest/1");
    pw::setDefaultUserAgent("Broken\nAgent");
    EXPECT_EQ(pw::defaultUserAgent().toStdString(), builtIn);
    pw::setDefaultUserAgent("Pellwick-Test/9");
    pw::setDefaultUserAgent({});
    EXPECT_EQ(agentOfNextRequest(plainGet({})), builtIn);
}

TEST_F(FetcherTest, FollowsRedirectsKeepingOnlyTheFinalBody)
{
    auto fetcher = GXDataFetcher::dataFetcher();
    const auto data = fetcher->fetchDataSynchronously(url("/redirect"), QUrl(), 10);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, m_picture);
    EXPECT_EQ(fetcher->statusCode(), 200);
    EXPECT_EQ(fetcher->finalUrl(), url("/image.png"));
    EXPECT_TRUE(GXImageExtend::imageFromURL(url("/redirect"), 10));
}

TEST_F(FetcherTest, ErrorAnswersReachTheFetcherButGiveNoImage)
{
    auto fetcher = GXDataFetcher::dataFetcher();
    const auto data = fetcher->fetchDataSynchronously(url("/missing"), QUrl(), 10);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, QByteArray("<html><body>Not Found</body></html>"));
    EXPECT_EQ(fetcher->statusCode(), 404);
    EXPECT_EQ(GXImageExtend::imageFromURL(url("/missing"), 10), nullptr);
    EXPECT_EQ(GXAddon::downloadImageFromUrl(url("/missing"), 10), nullptr);

    // A placeholder picture in an error answer is not the photo.
    auto gone = GXDataFetcher::dataFetcher();
    ASSERT_TRUE(gone->fetchDataSynchronously(url("/gone"), QUrl(), 10));
    EXPECT_EQ(gone->statusCode(), 410);
    EXPECT_EQ(GXImageExtend::imageFromURL(url("/gone"), 10), nullptr);
    EXPECT_EQ(GXAddon::downloadImageFromUrl(url("/gone"), 10), nullptr);
}

TEST_F(FetcherTest, RefusesRedirectsAndAddressesOutsideHttp)
{
    for (const char* path : {"/to-file", "/to-ftp"}) {
        auto fetcher = GXDataFetcher::dataFetcher();
        EXPECT_FALSE(fetcher->fetchDataSynchronously(url(path), QUrl(), 10)) << path;
        EXPECT_FALSE(fetcher->error().isEmpty()) << path;
        EXPECT_EQ(GXImageExtend::imageFromURL(url(path), 10), nullptr) << path;
        EXPECT_EQ(GXAddon::downloadImageFromUrl(url(path), 10), nullptr) << path;
    }
    for (const char* address : {"ftp://127.0.0.1/x.png", "gopher://127.0.0.1/x", "data:image/png;base64,AAAA", "not a url"}) {
        auto fetcher = GXDataFetcher::dataFetcher();
        EXPECT_FALSE(fetcher->fetchDataSynchronously(QUrl(address), QUrl(), 10)) << address;
        EXPECT_EQ(GXImageExtend::imageFromURL(QUrl(address), 10), nullptr) << address;
    }
}

TEST_F(FetcherTest, AClosedPortFailsWithAnError)
{
    // A port that was just free: bound, never listened on, closed again.
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(sock);
    auto fetcher = GXDataFetcher::dataFetcher();
    EXPECT_FALSE(fetcher->fetchDataSynchronously(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), QUrl(), 10));
    EXPECT_FALSE(fetcher->error().isEmpty());
    EXPECT_EQ(fetcher->statusCode(), 0);
}

TEST(Fetcher, FileUrlsOfAnythingButARegularFileGiveNothingWithinTheTimeOut)
{
    // A fifo would block the read until a writer comes, past any time-out, and a
    // device such as /dev/zero would be read until memory runs out.
    pw::test::TempDir dir;
    const QString fifo = dir.file("photo.jpg");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toZero = dir.file("zero.jpg");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), toZero));
    const QString huge = dir.file("huge.jpg"); // sparse: no disk is spent
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(GXDataFetcher::kMaxFileSize + 1));
    }
    using Loader = std::function<bool(const QUrl&)>;
    const std::pair<const char*, Loader> loaders[] = {
        {"fetcher", [](const QUrl& u) { return bool(GXDataFetcher::dataFetcher()->fetchDataSynchronously(u, QUrl(), 2)); }},
        {"imageFromURL", [](const QUrl& u) { return bool(GXImageExtend::imageFromURL(u, 2)); }},
        {"downloadImageFromUrl", [](const QUrl& u) { return bool(GXAddon::downloadImageFromUrl(u, 2)); }},
        {"imageWithContentsOfURL", [](const QUrl& u) { return bool(GXImageExtend::imageWithContentsOfURL(u)); }},
    };
    const std::pair<const char*, QString> files[] = {
        {"a fifo", fifo},
        {"a device", QStringLiteral("/dev/zero")},
        {"a link to a device", toZero},
        {"a folder", dir.path()},
        {"a file past the size cap", huge},
    };
    for (const auto& [loaderName, load] : loaders) {
        for (const auto& [fileName, path] : files) {
            auto result = std::async(std::launch::async, [&, load = load, path = path] { return load(QUrl::fromLocalFile(path)); });
            if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                ADD_FAILURE() << loaderName << " of " << fileName << " outlived its time-out";
                const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer); // lets a blocked reader go
            }
            EXPECT_FALSE(result.get()) << loaderName << " of " << fileName;
        }
    }
}

TEST(Fetcher, ReadsFileUrlsDirectly)
{
    pw::test::TempDir dir;
    const QByteArray png = pngBytes(12, 9);
    ASSERT_TRUE(pw::test::writeFile(dir.file("photo.png"), png));
    const QUrl file = QUrl::fromLocalFile(dir.file("photo.png"));
    auto fetcher = GXDataFetcher::dataFetcher();
    const auto data = fetcher->fetchDataSynchronously(file, QUrl(), 60);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, png);
    EXPECT_EQ(fetcher->statusCode(), 0);
    auto image = GXImageExtend::imageFromURL(file, 60);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), QSize(12, 9));
    EXPECT_TRUE(GXAddon::downloadImageFromUrl(file, 60));
    EXPECT_TRUE(GXImageExtend::imageWithContentsOfURL(file));

    const QUrl missing = QUrl::fromLocalFile(dir.file("missing.png"));
    EXPECT_FALSE(GXDataFetcher::dataFetcher()->fetchDataSynchronously(missing, QUrl(), 60));
    EXPECT_EQ(GXImageExtend::imageFromURL(missing, 60), nullptr);
    EXPECT_EQ(GXAddon::downloadImageFromUrl(missing, 60), nullptr);
}

TEST_F(FetcherTest, CancellingATransferEndsItPromptly)
{
    pw::HttpTransfer transfer;
    pw::HttpResponse response;
    std::thread worker([&] {
        pw::HttpRequest request;
        request.url = url("/slow");
        response = transfer.get(request);
    });
    {
        std::unique_lock lock(m_mutex);
        ASSERT_TRUE(m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_slowStarted; }));
    }
    const auto start = std::chrono::steady_clock::now();
    transfer.cancel();
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(response.cancelled);
    EXPECT_FALSE(response.completed);
}

TEST(HttpClient, HeaderValuesThatWouldSplitTheRequestAreNotSent)
{
    EXPECT_EQ(GXDataFetcher::refererHeaderValue(QUrl("http://a.example/x\r\nX-Evil: 1")).contains('\n'), false);
    EXPECT_TRUE(GXDataFetcher::refererHeaderValue(QUrl()).isEmpty());
    EXPECT_FALSE(pw::isHttpUrl(QUrl("file:///etc/hostname")));
    EXPECT_FALSE(pw::isHttpUrl(QUrl("http://")));
    EXPECT_TRUE(pw::isHttpUrl(QUrl("HTTPS://example.com/")));
}

TEST(HttpClient, RefusesAServerWhoseCertificateIsNotTrusted)
{
    // A self-signed certificate for 127.0.0.1, made for this test only.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_TRUE(key);
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);

    httplib::SSLServer server(cert, key);
    ASSERT_TRUE(server.is_valid());
    server.Get("/image.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(pngBytes(4, 4).toStdString(), "image/png");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });

    pw::HttpRequest request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/image.png").arg(port));
    request.timeout = 10;
    const pw::HttpResponse response = pw::httpGet(request);
    EXPECT_FALSE(response.completed);
    EXPECT_FALSE(response.error.isEmpty());
    EXPECT_EQ(GXImageExtend::imageFromURL(request.url, 10), nullptr);

    server.stop();
    thread.join();
    X509_free(cert);
    EVP_PKEY_free(key);
}
