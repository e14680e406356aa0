/*
 * Runs one blocking HTTP transfer at a time on a private pair of curl handles. get() checks the
 * request, sets the options, then drives the multi handle in a loop until curl reports the end or
 * cancel() is called from another thread. onBody() and onHeader() collect the answer in a Sink on
 * get()'s stack. cancel() and get() share the atomic m_cancelled and, under m_mutex, the m_multi
 * pointer, which is set only while the loop can be woken.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace pw {

namespace {

// curl's global set-up must happen once and before any handle is made; call_once also holds back
// other threads until it is done.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    QByteArray body;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    // `data` is not NUL-terminated, so its length is passed along. Returning any other count than
    // the one received would make curl abort the transfer.
    static_cast<Sink*>(user)->body.append(data, qsizetype(size * count));
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    // Each answer of a redirect chain starts with its status line; only the
    // final answer's body is kept.
    if (size * count >= 5 && qstrncmp(data, "HTTP/", 5) == 0)
        static_cast<Sink*>(user)->body.clear();
    return size * count;
}

// Seconds as curl's milliseconds; 0 (none) for values that are not a usable span.
long milliseconds(double seconds)
{
    // Written as !(seconds > 0) so that NaN is refused together with zero and negatives.
    if (!(seconds > 0) || seconds > 1.0e6)
        return 0;
    // 2.5 gives 2500. At least 1 is returned, because 0.0004 would round down to 0, which means no
    // limit.
    return std::max(1L, long(seconds * 1000));
}

// NUL counts as well, since these strings reach curl as C strings and would be cut short at it.
bool hasLineBreak(const QByteArray& s) { return s.contains('\r') || s.contains('\n') || s.contains('\0'); }

QByteArray builtInUserAgent() { return QByteArrayLiteral("Pellwick/" PW_VERSION); }

std::mutex g_userAgentMutex; // guards g_userAgent
QByteArray g_userAgent = builtInUserAgent();

} // namespace

QByteArray defaultUserAgent()
{
    std::lock_guard lock(g_userAgentMutex);
    return g_userAgent;
}

void setDefaultUserAgent(const QByteArray& userAgent)
{
    std::lock_guard lock(g_userAgentMutex);
    // Empty or unusable text brings the built-in name back, so the stored agent can go into a
    // header as it is.
    g_userAgent = userAgent.isEmpty() || hasLineBreak(userAgent) ? builtInUserAgent() : userAgent;
}

bool isHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

HttpTransfer::HttpTransfer() = default;
HttpTransfer::~HttpTransfer() = default;

void HttpTransfer::cancel()
{
    // The flag is set before the lock is taken: if get() has not published its handle yet, there
    // is nothing to wake, but its loop sees the flag at the first check.
    m_cancelled.store(true);
    std::lock_guard lock(m_mutex);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

HttpResponse HttpTransfer::get(const HttpRequest& request)
{
    HttpResponse response;
    if (!isHttpUrl(request.url)) {
        response.error = QStringLiteral("not an http or https URL");
        return response;
    }
    // get() does not clear the flag, so a cancelled transfer object refuses later requests too.
    if (m_cancelled.load()) {
        response.cancelled = true;
        response.error = QStringLiteral("cancelled");
        return response;
    }
    globalInit();

    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    // Either handle may have failed alone, so whichever exists is released.
    if (!easy || !multi) {
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        response.error = QStringLiteral("cannot start a transfer");
        return response;
    }

    Sink sink;
    curl_slist* headers = nullptr;
    if (request.postBody && !hasLineBreak(request.postContentType))
        headers = curl_slist_append(headers, ("Content-Type: " + request.postContentType).constData());
    for (const auto& [name, value] : request.headers) {
        if (name.isEmpty() || hasLineBreak(name) || name.contains(':') || hasLineBreak(value))
            continue; // a header that would split the request is never sent
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    }
    // The fragment is meant for the client only and is not sent to a server.
    const QByteArray url = request.url.toString(QUrl::FullyEncoded | QUrl::RemoveFragment).toUtf8();
    const QByteArray userAgent =
        request.userAgent.isEmpty() || hasLineBreak(request.userAgent) ? defaultUserAgent() : request.userAgent;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    if (request.postBody) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size must be set before COPYPOSTFIELDS, which copies that many bytes; without it
        // curl would stop at the first NUL in a binary body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postBody->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.postBody->constData());
        // A POST is not repeated at another address: the caller receives the redirect answer
        // itself.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its time-outs, which is unsuitable in a program with many
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // every encoding curl can decode
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
    if (headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (const long total = milliseconds(request.timeout))
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, total);
    if (const long idle = milliseconds(request.idleTimeout)) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, idle);
        // Less than a byte a second for the whole idle span counts as silence.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // This option takes whole seconds: 2500 ms becomes 2, and 500 ms is raised to 1 because 0
        // would switch the check off.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, idle / 1000));
    }

    {
        // From here on cancel() can interrupt the poll below.
        std::lock_guard lock(m_mutex);
        m_multi = multi;
    }
    curl_multi_add_handle(multi, easy);

    CURLcode result = CURLE_OK;
    bool done = false;
    while (!m_cancelled.load()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            // The error buffer may be empty in this case; the text then comes from
            // curl_easy_strerror().
            result = CURLE_FAILED_INIT;
            done = true;
            break;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0)
            break;
        // Sleeps until there is network activity, a wake-up from cancel() or 100 ms have passed.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }

    {
        // Withdrawn under the lock before the handle is destroyed, so cancel() cannot wake a freed
        // one.
        std::lock_guard lock(m_mutex);
        m_multi = nullptr;
    }

    if (!done) {
        response.cancelled = true;
        response.error = QStringLiteral("cancelled");
    } else if (result != CURLE_OK) {
        response.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
    } else {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        // Completed means that an answer arrived, whatever its status: a 404 counts too.
        response.completed = true;
        response.status = status;
        // The effective URL belongs to the easy handle, so it is copied before the clean-up.
        response.finalUrl = effective ? QUrl(QString::fromUtf8(effective)) : request.url;
        response.body = std::move(sink.body);
    }

    // The easy handle leaves the multi handle before either is destroyed, and the header list is
    // freed last because the easy handle refers to it.
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    return response;
}

HttpResponse httpGet(const HttpRequest& request)
{
    HttpTransfer transfer;
    return transfer.get(request);
}

} // namespace pw
