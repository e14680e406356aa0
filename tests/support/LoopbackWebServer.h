#pragma once
// LoopbackWebServer: a small HTTP server on 127.0.0.1 for tests that talk to a
// web service or fetch feeds and pictures: a route table (method and path to a
// handler or a fixed body), a record of every request received, and failures
// scripted per route (a status, a delay, a malformed body, a dropped
// connection, a request held until the test lets it go). The port is chosen by
// the system, so tests may run side by side. Fakes of web services build on it
// by adding routes whose handlers read the recorded request.
//
// Owned by the test. Threading: every member may be called from any thread;
// handlers run on the server's own threads (several at once), outside the
// server's lock, so a handler may call back into the server. The destructor
// stops the server, cutting every delay and hold short.

#include "platform/Clock.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pw::test {

class LoopbackWebServer {
public:
    // One request as it arrived.
    struct Request {
        QByteArray method;                          // "GET", "POST", ...
        QString path;                               // decoded, without the query
        QList<QPair<QString, QString>> query;       // decoded, in order (form fields of a POST too)
        QList<QPair<QByteArray, QByteArray>> headers; // as sent
        QByteArray body;

        // The first value of a query field or header; null when absent.
        QString queryValue(const QString& name) const;
        bool hasHeader(const QByteArray& name) const; // name without regard to case
        QByteArray header(const QByteArray& name) const;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        QList<QPair<QByteArray, QByteArray>> headers; // extra header lines

        static Response text(QByteArray body, QByteArray contentType = "text/plain", int status = 200);
    };

    using Handler = std::function<Response(const Request&)>;

    // What a route does instead of, or on top of, its answer. Applied in this
    // order: hold, delay, then the way the answer goes out.
    struct Failure {
        // Answer with this status instead of the route's (0: the route's own).
        int status = 0;
        // Wait this long before answering, on the server's clock (see setClock()).
        double delay = 0;
        // Wait until release() for this route (or until the server stops).
        bool hold = false;
        // Send the first half of the body followed by bytes that belong to no
        // format (a cut-off feed or reply).
        bool malformedBody = false;
        // Send the status line and headers, announcing the whole body, then
        // close the connection before the body is complete.
        bool closeConnection = false;
        // How many of the following requests it applies to; -1: all of them.
        int times = -1;
    };

    LoopbackWebServer();
    ~LoopbackWebServer();
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    // Binds a free port on 127.0.0.1 and starts answering; false when no port
    // could be bound. Routes may be added before or after.
    bool start();
    // Stops answering and joins the server's threads; start() may not be called again.
    void stop();
    // The bound port, 0 before start().
    int port() const;
    // "http://127.0.0.1:<port>" followed by `pathAndQuery` (which starts with "/").
    QUrl url(const QString& pathAndQuery) const;
    QString urlText(const QString& pathAndQuery) const;

    // Routes. `path` matches the request's path exactly; a path ending in "*"
    // matches every path that starts with what comes before it. The newest
    // route that matches wins, so a test may replace an answer. A request that
    // matches nothing gets 404 (and is recorded).
    void route(const QByteArray& method, const QString& path, Handler handler);
    void route(const QByteArray& method, const QString& path, QByteArray body, QByteArray contentType,
               int status = 200);
    // Shorthand for a fixed GET answer.
    void serve(const QString& path, QByteArray body, QByteArray contentType) { route("GET", path, std::move(body), std::move(contentType)); }
    // Removes every route of that method and path.
    void removeRoute(const QByteArray& method, const QString& path);

    // Scripted failures for the requests of one route (method and path as the
    // route was added, or any path the pattern would match). A new failure for
    // the same method and path replaces the old one.
    void fail(const QByteArray& method, const QString& path, Failure failure);
    void clearFailure(const QByteArray& method, const QString& path);
    // Lets go of the requests held on that route now, and of those that come
    // later (until fail() holds it again).
    void release(const QByteArray& method, const QString& path);

    // The clock delays run on (default: the system clock, a real short sleep).
    // On any other clock, such as a test's ManualClock, a delay ends once that
    // clock has moved on by it; the server's threads are not known to the
    // clock, so advancing it never waits for them.
    void setClock(std::shared_ptr<pw::Clock> clock);

    // Every request received so far, in order of arrival.
    std::vector<Request> requests() const;
    // Those whose path is `path` exactly.
    std::vector<Request> requestsTo(const QString& path) const;
    void clearRequests();
    // Waits (real time) until `count` requests to `path` (every path when empty)
    // have arrived, the holds included; false after `seconds`.
    bool waitForRequests(size_t count, const QString& path = QString(), double seconds = 10) const;

    struct State;

private:
    std::shared_ptr<State> d;
};

} // namespace pw::test
