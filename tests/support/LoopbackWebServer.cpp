#include "support/LoopbackWebServer.h"

#include <httplib.h>

#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace pw::test {

namespace {

struct Route {
    QByteArray method;
    QString path;
    LoopbackWebServer::Handler handler;
};

struct ScriptedFailure {
    QByteArray method;
    QString path;
    LoopbackWebServer::Failure failure;
    // Stays true for later requests too, until fail() replaces the entry.
    bool released = false;
};

bool pathMatches(const QString& pattern, const QString& path)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return path.startsWith(QStringView(pattern).chopped(1));
    return pattern == path;
}

QByteArray toBytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString toText(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string toStd(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Announces a body of at least 16 bytes, sends the first half of `body` and
// drops the connection.
void dropConnection(httplib::Response& out, const std::string& body, const std::string& contentType)
{
    // A body of 100 bytes is announced as 100 and sent as 50; an empty or one-byte body is
    // announced as 16 with nothing sent. The reply always falls short, so the client sees a broken
    // transfer.
    const size_t announced = std::max<size_t>(body.size(), 16);
    out.set_content_provider(announced, contentType, [body](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0 && body.size() > 1)
            sink.write(body.data(), body.size() / 2);
        return false;
    });
}

} // namespace

struct LoopbackWebServer::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex m; // guards everything below
    std::condition_variable changed;
    std::vector<Route> routes;
    std::vector<ScriptedFailure> failures;
    std::vector<Request> requests;
    std::shared_ptr<pw::Clock> clock = pw::Clock::system();
    bool stopping = false;

    void dispatch(const httplib::Request& in, httplib::Response& out);
    // Waits for a hold or a delay; false when the server stops meanwhile.
    bool waitHold(size_t failureIndex, std::unique_lock<std::mutex>& lock);
    bool waitDelay(double delay, std::unique_lock<std::mutex>& lock);
};

// The first value wins. dispatch() appends form fields after the query, so `?x=1` with a form body
// of `x=2` reads 1.
QString LoopbackWebServer::Request::queryValue(const QString& name) const
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return QString();
}

bool LoopbackWebServer::Request::hasHeader(const QByteArray& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray LoopbackWebServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

LoopbackWebServer::Response LoopbackWebServer::Response::text(QByteArray body, QByteArray contentType, int status)
{
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

LoopbackWebServer::LoopbackWebServer() : d(std::make_shared<State>())
{
    // The lambda holds a plain pointer, as a shared one would make the State own itself through
    // its server. The pointer stays good because the destructor stops the server and joins its
    // thread first.
    auto handler = [state = d.get()](const httplib::Request& in, httplib::Response& out) { state->dispatch(in, out); };
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.Put(".*", handler);
    d->server.Delete(".*", handler);
    d->server.set_keep_alive_timeout(1);
}

LoopbackWebServer::~LoopbackWebServer()
{
    stop();
}

bool LoopbackWebServer::start()
{
    if (d->port > 0)
        return true;
    const int port = d->server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return false;
    d->port = port;
    // The socket listens already; connections wait in its queue until the loop runs.
    d->thread = std::thread([state = d.get()] { state->server.listen_after_bind(); });
    // stop() only reaches a loop that runs; wait until it does.
    for (int i = 0; i < 5000 && !d->server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void LoopbackWebServer::stop()
{
    {
        std::lock_guard lock(d->m);
        // Set before the server is stopped, or a worker in a hold would sleep on and the join
        // below would not end. Setting it under the mutex keeps a waiter from missing it between
        // its check and its sleep.
        d->stopping = true;
    }
    d->changed.notify_all();
    d->server.stop();
    if (d->thread.joinable())
        d->thread.join();
}

int LoopbackWebServer::port() const
{
    return d->port;
}

QString LoopbackWebServer::urlText(const QString& pathAndQuery) const
{
    // The path goes in last, so a `%20` in it is not taken for a place mark. Before start() the
    // port reads 0.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d->port).arg(pathAndQuery);
}

QUrl LoopbackWebServer::url(const QString& pathAndQuery) const
{
    return QUrl(urlText(pathAndQuery));
}

void LoopbackWebServer::route(const QByteArray& method, const QString& path, Handler handler)
{
    std::lock_guard lock(d->m);
    // dispatch() searches from the end, so a newer route wins over an older one that matches the
    // same path.
    d->routes.push_back({method, path, std::move(handler)});
}

void LoopbackWebServer::route(const QByteArray& method, const QString& path, QByteArray body, QByteArray contentType,
                              int status)
{
    Response fixed = Response::text(std::move(body), std::move(contentType), status);
    route(method, path, [fixed](const Request&) { return fixed; });
}

void LoopbackWebServer::removeRoute(const QByteArray& method, const QString& path)
{
    std::lock_guard lock(d->m);
    // Compares the path as registered, without matching stars, and drops duplicates too, so an
    // older route with the same path does not come back.
    std::erase_if(d->routes, [&](const Route& r) { return r.method == method && r.path == path; });
}

void LoopbackWebServer::fail(const QByteArray& method, const QString& path, Failure failure)
{
    {
        std::lock_guard lock(d->m);
        // Keeps one failure per method and path, which waitHold() relies on to find its entry
        // again. The new one begins with its full count and an unreleased hold.
        std::erase_if(d->failures, [&](const ScriptedFailure& f) { return f.method == method && f.path == path; });
        d->failures.push_back({method, path, failure, false});
    }
    d->changed.notify_all();
}

void LoopbackWebServer::clearFailure(const QByteArray& method, const QString& path)
{
    {
        std::lock_guard lock(d->m);
        // A request held by this failure goes on, but still with the copy of it that dispatch()
        // took.
        std::erase_if(d->failures, [&](const ScriptedFailure& f) { return f.method == method && f.path == path; });
    }
    d->changed.notify_all();
}

void LoopbackWebServer::release(const QByteArray& method, const QString& path)
{
    {
        std::lock_guard lock(d->m);
        for (ScriptedFailure& f : d->failures)
            if (f.method == method && f.path == path)
                f.released = true;
    }
    d->changed.notify_all();
}

void LoopbackWebServer::setClock(std::shared_ptr<pw::Clock> clock)
{
    std::lock_guard lock(d->m);
    d->clock = clock ? std::move(clock) : pw::Clock::system();
}

std::vector<LoopbackWebServer::Request> LoopbackWebServer::requests() const
{
    std::lock_guard lock(d->m);
    return d->requests;
}

std::vector<LoopbackWebServer::Request> LoopbackWebServer::requestsTo(const QString& path) const
{
    std::lock_guard lock(d->m);
    std::vector<Request> matching;
    for (const Request& r : d->requests)
        if (r.path == path)
            matching.push_back(r);
    return matching;
}

void LoopbackWebServer::clearRequests()
{
    std::lock_guard lock(d->m);
    d->requests.clear();
}

bool LoopbackWebServer::waitForRequests(size_t count, const QString& path, double seconds) const
{
    std::unique_lock lock(d->m);
    // The condition is checked before waiting, so requests recorded earlier count. An empty path
    // counts them all; otherwise the path must be equal, and a star has no meaning.
    return d->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
        if (path.isEmpty())
            return d->requests.size() >= count;
        return size_t(std::count_if(d->requests.begin(), d->requests.end(),
                                    [&](const Request& r) { return r.path == path; })) >= count;
    });
}

bool LoopbackWebServer::State::waitHold(size_t failureIndex, std::unique_lock<std::mutex>& lock)
{
    // The failure list may change while we wait; find ours again by position
    // and identity of method and path.
    const QByteArray method = failures[failureIndex].method;
    const QString path = failures[failureIndex].path;
    changed.wait(lock, [&] {
        if (stopping)
            return true;
        // A replacement from fail() with a hold of its own keeps the request waiting; one without
        // a hold lets it through.
        for (const ScriptedFailure& f : failures)
            if (f.method == method && f.path == path)
                return f.released || !f.failure.hold;
        return true; // cleared
    });
    return !stopping;
}

bool LoopbackWebServer::State::waitDelay(double delay, std::unique_lock<std::mutex>& lock)
{
    if (delay <= 0)
        return !stopping;
    // Kept for the whole wait, so that a setClock() meanwhile does not mix the times of two
    // clocks.
    std::shared_ptr<pw::Clock> waitClock = clock;
    const pw::Clock::TimePoint end = waitClock->now() + pw::seconds(delay);
    const bool realTime = waitClock == pw::Clock::system();
    while (!stopping && waitClock->now() < end) {
        // A test's clock moves when the test says; look at it often.
        const auto step = realTime ? std::chrono::duration_cast<std::chrono::milliseconds>(end - waitClock->now())
                                   : std::chrono::milliseconds(1);
        // A rest under a millisecond rounds down to 0; raising it to 1 avoids a busy loop. Other
        // notifications can end this wait early, hence the loop on the clock.
        changed.wait_for(lock, std::max(step, std::chrono::milliseconds(1)));
    }
    return !stopping;
}

void LoopbackWebServer::State::dispatch(const httplib::Request& in, httplib::Response& out)
{
    Request request;
    request.method = toBytes(in.method);
    request.path = QUrl::fromPercentEncoding(toBytes(in.path));
    for (const auto& [key, value] : in.params)
        request.query.append({toText(key), toText(value)});
    for (const auto& [key, value] : in.headers)
        request.headers.append({toBytes(key), toBytes(value)});
    request.body = toBytes(in.body);
    // A form post's fields read like query fields (httplib leaves them in the body).
    if (in.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        // `+` becomes a space before percent-decoding, so `a+b%2Bc` reads `a b+c`.
        const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
        for (const auto& [key, value] : form.queryItems(QUrl::FullyDecoded))
            request.query.append({key, value});
    }

    std::unique_lock lock(m);
    // Recorded before any hold, delay or handler, so waitForRequests() can see a request that is
    // still held.
    requests.push_back(request);
    changed.notify_all();

    Handler handler;
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        if (it->method == request.method && pathMatches(it->path, request.path)) {
            handler = it->handler;
            break;
        }
    }

    std::optional<Failure> failure;
    for (size_t i = failures.size(); i-- > 0;) {
        ScriptedFailure& f = failures[i];
        if (f.method != request.method || !pathMatches(f.path, request.path) || f.failure.times == 0)
            continue;
        // A positive count drops by one per request, 0 is used up, and a negative one does not run
        // out. It drops before the hold, so requests arriving meanwhile see the lower number.
        if (f.failure.times > 0)
            --f.failure.times;
        // A copy, since the list can change while a wait gives up the mutex; `f` must not be used
        // after that.
        failure = f.failure;
        if (f.failure.hold && !f.released && !waitHold(i, lock)) {
            dropConnection(out, std::string(), "text/plain");
            return;
        }
        break;
    }
    if (failure && !waitDelay(failure->delay, lock)) {
        dropConnection(out, std::string(), "text/plain");
        return;
    }
    // The handler runs without the mutex, so it may call the server's own methods, and a slow one
    // does not hold up other requests.
    lock.unlock();

    Response response = handler ? handler(request) : Response::text("Not Found", "text/plain", 404);
    if (failure && failure->status > 0)
        response.status = failure->status;
    if (failure && failure->malformedBody) {
        // 100 bytes become the first 50 and 8 stray ones, 58 in all; with closeConnection as well,
        // 58 are announced and 29 sent.
        response.body.truncate(response.body.size() / 2);
        response.body.append("\x01\xff<<\"&#;", 8);
    }

    out.status = response.status;
    for (const auto& [key, value] : response.headers)
        out.set_header(toStd(key), toStd(value));
    if (failure && failure->closeConnection) {
        dropConnection(out, toStd(response.body), toStd(response.contentType));
        return;
    }
    out.set_content(toStd(response.body), toStd(response.contentType));
}

} // namespace pw::test
