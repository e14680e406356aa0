#pragma once
// pw::HttpClient: one HTTP GET (or a form POST) on libcurl. Redirects are followed (http and https
// only, redirects included), only the final body is kept, the final status and
// URL are reported; TLS peers are verified. Every request names its program in
// "User-Agent" (many image hosts refuse requests without one). Used by the
// toolkit's fetcher and image loaders; nothing else in the system talks to libcurl.
//
// Threading: get() blocks the calling thread for one transfer. An HttpTransfer
// may be cancelled from any other thread while get() runs on it. The process-wide
// "User-Agent" may be read and set from any thread (a lock guards it).

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pw {

struct HttpRequest {
    QUrl url;
    // Extra header lines, e.g. {"Referer", "..."}; values must not hold line breaks.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Whole transfer, redirects included; 0 means none.
    double timeout = 0;
    // A transfer that receives nothing for this long fails; 0 means no limit.
    double idleTimeout = 60.0;
    long maxRedirects = 20;
    // The "User-Agent" of this request; empty means defaultUserAgent(). A value
    // with a line break is never sent (the default goes instead).
    QByteArray userAgent;
    // When set, the request is a POST of these bytes (a sign-in form) with
    // `postContentType`; a POST follows no redirect, so its body goes to the
    // address given and nowhere else.
    std::optional<QByteArray> postBody;
    QByteArray postContentType = "application/x-www-form-urlencoded";
};

struct HttpResponse {
    // The transfer completed and an answer arrived (of any status).
    bool completed = false;
    bool cancelled = false;
    // The status of the final answer, 0 when none arrived.
    long status = 0;
    // The address of the final answer (after redirects).
    QUrl finalUrl;
    // The body of the final answer only.
    QByteArray body;
    // Why the transfer failed; empty when it completed.
    QString error;

    bool isSuccess() const { return completed && status >= 200 && status < 300; }
};

class HttpTransfer {
public:
    HttpTransfer();
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Runs the request on the calling thread. A transfer object runs one get() at a time.
    HttpResponse get(const HttpRequest& request);
    // Ends a running get() promptly (it returns with `cancelled`); a get() started
    // after cancel() returns cancelled at once.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex; // guards m_multi for cancel()'s wake-up
    void* m_multi = nullptr;
};

// The "User-Agent" of requests that name none: "Pellwick/<version>" until
// setDefaultUserAgent() replaces it for the whole process.
QByteArray defaultUserAgent();
// An empty value, or one with a line break, puts "Pellwick/<version>" back.
void setDefaultUserAgent(const QByteArray& userAgent);

// One GET without cancellation.
HttpResponse httpGet(const HttpRequest& request);

// True for http and https URLs, the only schemes fetched remotely.
bool isHttpUrl(const QUrl& url);

} // namespace pw
