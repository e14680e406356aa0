#pragma once
// GXDataFetcher: one HTTP GET (or file read) on a thread of its own that the
// caller can wait for with an overall time-out and cancel. Every fetch makes its
// own fetcher. The body of any answer is returned, error pages included; the
// final status is there for callers that care (the image loaders do). A file URL
// is read only when it names a regular file of at most kMaxFileSize bytes.
//
// Threading: one caller thread uses a fetcher; its fetching thread fills the
// buffer under the fetcher's lock and publishes it by setting isFinished. The
// time-out runs on the injected clock (tests pass a fake one).

#include "platform/Clock.h"
#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class GXDataFetcher {
public:
    using Ptr = std::shared_ptr<GXDataFetcher>;

    struct Request {
        QUrl url;
        QUrl referer; // empty: no "Referer" header
    };

    static Ptr dataFetcher(std::shared_ptr<pw::Clock> clock = pw::Clock::system());
    explicit GXDataFetcher(std::shared_ptr<pw::Clock> clock = pw::Clock::system());
    ~GXDataFetcher(); // cancels a running fetch and joins its thread

    // The received bytes, or nothing on failure or when `timeout` seconds have
    // passed (the fetch is then cancelled). Blocks the calling thread.
    std::optional<QByteArray> fetchDataSynchronously(const QUrl& url, const QUrl& referer, double timeout);

    // Starts a fetch on the fetcher's thread and returns; isFinished() turns true
    // when it has ended.
    void fetchDataAsynchronously(const Request& request);
    bool isFinished() const { return m_isFinished.load(); }
    // The failure of the last fetch; empty when it succeeded or never ran.
    QString error() const;
    // The final HTTP status of the last fetch; 0 for file URLs and when no answer came.
    long statusCode() const;
    QUrl finalUrl() const;
    // Cancels the running fetch and joins the fetcher's thread.
    void stopThread();

    // The "Referer" value sent for a referer URL: its absolute form without user
    // name, password and fragment.
    static QByteArray refererHeaderValue(const QUrl& referer);

    // Seconds of silence after which a remote fetch fails by itself.
    static constexpr double kRequestTimeout = 60.0;
    // The largest file a file URL may name (far beyond any photo).
    static constexpr qint64 kMaxFileSize = qint64(256) << 20;

private:
    void run(Request request);

    std::shared_ptr<pw::Clock> m_clock;
    std::thread m_thread; // touched by the caller's thread only
    std::atomic<bool> m_isFinished{true};
    mutable std::mutex m_mutex; // guards the fields below
    std::condition_variable m_finished;
    std::shared_ptr<pw::HttpTransfer> m_transfer;
    std::optional<QByteArray> m_receivedData;
    QString m_error;
    long m_statusCode = 0;
    QUrl m_finalUrl;
};
