/*
 * Runs one blocking HTTP exchange by handing it to a helper thread and waiting on the caller's
 * clock for a flag that thread sets. Both sides hold the same CallState: the helper writes the
 * response and `done` under its mutex, then wakes the waiter. perform() fixes the outcome from the
 * wait's result, cancels a transfer that ran out of time, joins the thread and only then reads the
 * response. The address helpers build escaped queries for requests and a query-free form for logs.
 */
#include "PTServiceCall.h"

#include "platform/ClockWait.h"
#include "platform/HttpClient.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct CallState {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false; // guarded by mutex
    pw::HttpResponse response;
    pw::HttpTransfer transfer;
};

void runTransfer(const std::shared_ptr<CallState>& state, const pw::HttpRequest& request)
{
    // The transfer runs without the lock; holding it here would keep perform() from returning at
    // its time-out, since the wait must reacquire the mutex first.
    pw::HttpResponse response = state->transfer.get(request);
    {
        std::lock_guard lock(state->mutex);
        state->response = std::move(response);
        state->done = true;
    }
    state->finished.notify_all();
}

} // namespace

PTServiceReply PTServiceCall::perform(const PTServiceRequest& request, double timeOut, pw::Clock& clock)
{
    pw::HttpRequest http;
    http.url = request.url;
    http.headers = request.headers;
    http.userAgent = request.userAgent;
    http.postBody = request.postBody;
    // The transfer's own limit backs the clock's up in real time.
    http.timeout = timeOut;

    auto state = std::make_shared<CallState>();
    std::thread thread;
    try {
        // The lambda copies the shared pointer and the request, so the thread refers to no local
        // of perform().
        thread = std::thread([state, http] { runTransfer(state, http); });
    } catch (const std::system_error&) {
        // No thread to be had: the call runs here, bounded by the transfer's limit.
        runTransfer(state, http);
    }

    bool done = false;
    {
        std::unique_lock lock(state->mutex);
        done = pw::waitOnClock(clock, state->finished, lock, [&state] { return state->done; }, pw::seconds(timeOut));
    }
    if (!done)
        state->transfer.cancel();
    // Not joinable when the transfer already ran on the calling thread. The mutex must be free
    // during the join, as the helper takes it to store its response.
    if (thread.joinable())
        thread.join();

    PTServiceReply reply;
    std::lock_guard lock(state->mutex);
    const pw::HttpResponse& response = state->response;
    // `done` is the wait's verdict, not state->done: an answer that lands between the time-out and
    // the join still counts as timed out.
    if (!done) {
        reply.outcome = PTServiceReply::Outcome::TimedOut;
        reply.error = QStringLiteral("no answer within %1 s").arg(timeOut);
    } else if (response.completed) {
        reply.outcome = PTServiceReply::Outcome::Answered;
        reply.status = response.status;
        reply.body = response.body;
    } else {
        reply.outcome = PTServiceReply::Outcome::Failed;
        reply.error = response.error;
    }
    return reply;
}

QString PTServiceCall::escaped(const QString& text, const QByteArray& keep)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

QUrl PTServiceCall::addressWithArguments(const QUrl& base, const Arguments& arguments)
{
    // The encoded form keeps the escapes already in the base: query `a=1` with the argument (`q`,
    // `x&y`) becomes `a=1&q=x%26y`.
    QString query = base.query(QUrl::FullyEncoded);
    for (const auto& [name, value] : arguments) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += escaped(name) + QLatin1Char('=') + escaped(value);
    }
    QUrl url = base;
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QString PTServiceCall::describe(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}
