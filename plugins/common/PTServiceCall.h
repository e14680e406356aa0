#pragma once
// One request to a web service: an HTTP GET (or a form POST) on a thread of its own while the
// calling thread waits on a clock, in steps, until the answer or the failure
// is in or the time-out has passed. A failure (no connection, a refused or
// broken transfer) ends the wait at once, never the time-out; a call that
// times out is cancelled. The web-service sources build their service
// clients on it; how long each waits is theirs to say.
//
// Threading: perform() blocks the calling thread (the host's worker threads,
// or a wizard on the main thread, which does not respond meanwhile). Calls
// share nothing; any number may run at once. The clock is the caller's, so a
// test's ManualClock runs a 60-second time-out in milliseconds.
//
// Addresses carry keys, tokens and signatures in their query: nothing here
// logs them, and describe() gives a form without query for the callers' logs.

#include "platform/Clock.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

struct PTServiceRequest {
    QUrl url;
    // Extra header lines (an authorisation header).
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // The "User-Agent" text of a source that has one of its own; empty: the
    // program's.
    QByteArray userAgent;
    // A form to POST instead of the GET (a sign-in); never logged.
    std::optional<QByteArray> postBody;
};

struct PTServiceReply {
    enum class Outcome {
        Answered, // an answer of any status arrived
        Failed,   // the transfer broke down or never started
        TimedOut, // nothing in time; the transfer was cancelled
    };
    Outcome outcome = Outcome::Failed;
    long status = 0; // HTTP status of an answer, 0 otherwise
    QByteArray body;
    QString error; // why it failed; never holds the address's query

    bool isSuccess() const { return outcome == Outcome::Answered && status >= 200 && status < 300; }
};

class PTServiceCall {
public:
    using Arguments = std::vector<std::pair<QString, QString>>;

    // Sends the request and waits at most `timeOut` seconds of `clock`.
    static PTServiceReply perform(const PTServiceRequest& request, double timeOut, pw::Clock& clock);

    // `base` with the arguments appended to its query in order, each name and
    // value percent-escaped as UTF-8 (so no value can add an argument or
    // change the address).
    static QUrl addressWithArguments(const QUrl& base, const Arguments& arguments);
    // Text as one escaped component of a path or query: everything but the
    // unreserved characters (and those in `keep`) is percent-escaped as UTF-8.
    static QString escaped(const QString& text, const QByteArray& keep = {});
    // scheme://host[:port]/path of the address, for logs.
    static QString describe(const QUrl& url);
};
