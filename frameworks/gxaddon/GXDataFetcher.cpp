/*
 * Loads the bytes behind a file or HTTP URL on a worker thread, with a blocking call built on the
 * asynchronous one. A fetch first ends the previous one, installs a new transfer and clears the
 * results under the mutex, then starts run(), which loads without the lock and publishes
 * everything in one locked step. The blocking call waits on the injected clock, then cancels and
 * joins before it reads the outcome.
 */
#include "gxaddon/GXDataFetcher.h"

#include "platform/ClockWait.h"
#include "platform/RegularFile.h"

GXDataFetcher::Ptr GXDataFetcher::dataFetcher(std::shared_ptr<pw::Clock> clock)
{
    return std::make_shared<GXDataFetcher>(std::move(clock));
}

GXDataFetcher::GXDataFetcher(std::shared_ptr<pw::Clock> clock) : m_clock(clock ? std::move(clock) : pw::Clock::system()) {}

GXDataFetcher::~GXDataFetcher() { stopThread(); }

QByteArray GXDataFetcher::refererHeaderValue(const QUrl& referer)
{
    if (!referer.isValid() || referer.isEmpty())
        return {};
    // A referer goes to whatever host serves the picture: never with credentials.
    return referer.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString(QUrl::FullyEncoded).toUtf8();
}

std::optional<QByteArray> GXDataFetcher::fetchDataSynchronously(const QUrl& url, const QUrl& referer, double timeout)
{
    const auto start = m_clock->now();
    // A time-out that is no usable span (infinite, NaN, centuries) waits as long as a year.
    constexpr double kLongest = 365.0 * 24 * 3600;
    // NaN compares false with everything, so it takes the limit just as infinity does.
    const auto limit = pw::seconds(timeout < kLongest ? timeout : kLongest);
    m_isFinished.store(false);
    fetchDataAsynchronously({url, referer});
    bool done = false;
    {
        std::unique_lock lock(m_mutex);
        // Starting the fetch may have taken time, since it joins an earlier thread, and that time
        // counts: with a limit of 10 seconds and 3 gone, the wait lasts at most 7.
        const auto waited = m_clock->now() - start;
        done = pw::waitOnClock(*m_clock, m_finished, lock, [this] { return m_isFinished.load(); },
                               limit > waited ? limit - waited : pw::Clock::Duration::zero());
    }
    // The value of done is settled before this, so bytes that arrive between the time-out and the
    // join are dropped.
    stopThread();
    if (!done) {
        m_isFinished.store(true);
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    return m_receivedData;
}

void GXDataFetcher::fetchDataAsynchronously(const Request& request)
{
    stopThread(); // one fetch at a time per fetcher
    auto transfer = std::make_shared<pw::HttpTransfer>();
    {
        std::lock_guard lock(m_mutex);
        m_transfer = transfer;
        m_receivedData.reset();
        m_error.clear();
        m_statusCode = 0;
        m_finalUrl = QUrl();
    }
    // This must come before the thread starts; otherwise a quick run() could set the flag to true
    // and have it overwritten, and a waiter would never see the end.
    m_isFinished.store(false);
    m_thread = std::thread([this, request] { run(request); });
}

void GXDataFetcher::run(Request request)
{
    std::optional<QByteArray> data;
    QString error;
    long status = 0;
    QUrl finalUrl = request.url;
    std::shared_ptr<pw::HttpTransfer> transfer;
    {
        std::lock_guard lock(m_mutex);
        transfer = m_transfer;
    }
    if (request.url.isLocalFile()) {
        // The caller's time-out cancels the transfer, which ends the read.
        data = pw::readRegularFile(request.url.toLocalFile(), kMaxFileSize, [&] { return transfer->isCancelled(); },
                                   &error);
    } else if (pw::isHttpUrl(request.url)) {
        pw::HttpRequest http;
        http.url = request.url;
        if (const QByteArray referer = refererHeaderValue(request.referer); !referer.isEmpty())
            http.headers.emplace_back("Referer", referer);
        http.idleTimeout = kRequestTimeout;
        pw::HttpResponse response = transfer->get(http);
        if (response.completed) {
            data = std::move(response.body);
            status = response.status;
            finalUrl = response.finalUrl;
        } else {
            error = response.error;
        }
    } else {
        error = QStringLiteral("unsupported URL: %1").arg(request.url.toDisplayString());
    }
    {
        std::lock_guard lock(m_mutex);
        m_receivedData = std::move(data);
        m_error = error;
        m_statusCode = status;
        m_finalUrl = finalUrl;
        // Set under the mutex, so that a waiter cannot test the flag, find it false and then miss
        // the notification before it sleeps.
        m_isFinished.store(true);
    }
    m_finished.notify_all();
}

void GXDataFetcher::stopThread()
{
    std::shared_ptr<pw::HttpTransfer> transfer;
    {
        std::lock_guard lock(m_mutex);
        // Copied out so that the lock is released before the join: run() needs the same mutex to
        // publish its results, and joining while holding it would deadlock.
        transfer = m_transfer;
    }
    if (transfer)
        transfer->cancel();
    if (m_thread.joinable())
        m_thread.join();
}

QString GXDataFetcher::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

long GXDataFetcher::statusCode() const
{
    std::lock_guard lock(m_mutex);
    return m_statusCode;
}

QUrl GXDataFetcher::finalUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_finalUrl;
}
