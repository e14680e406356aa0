#pragma once
// FakeRestService: the frame of the fakes of REST web services on a
// LoopbackWebServer. Calls arrive at one endpoint path with the method's name
// in an argument; the frame records each call with its arguments, runs the
// fake's checks (key, signature, token) before the method's handler, and
// answers. Tests script per method what the service answers instead (an error
// reply in the service's format), and per route, through server(), failures
// of the transport (4xx/5xx, slow, malformed, dropped). A fake subclass adds
// its methods and writes its replies in the service's published format.
//
// Owned by the test. Threading: handlers run on the server's threads; every
// member may be called from any thread (one lock guards the fake's state; the
// subclass uses lock() for its own).

#include "support/LoopbackWebServer.h"

#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace pw::test {

class FakeRestService {
public:
    using Response = LoopbackWebServer::Response;

    // One call as the fake received it.
    struct Call {
        QString method;
        QList<QPair<QString, QString>> arguments; // decoded, in order
        // Why the fake refused it (a failed check or a scripted error); empty
        // when the method's handler answered.
        QString refusal;

        QString argument(const QString& name) const; // null when absent
        bool has(const QString& name) const;
        QStringList names() const;
    };

    // `endpoint` is the path the calls go to; `methodArgument` names the
    // argument holding the method.
    FakeRestService(QString endpoint, QString methodArgument);
    virtual ~FakeRestService();
    FakeRestService(const FakeRestService&) = delete;
    FakeRestService& operator=(const FakeRestService&) = delete;

    LoopbackWebServer& server() { return m_server; }
    const LoopbackWebServer& server() const { return m_server; }
    QString endpointURL() const { return m_server.urlText(m_endpoint); }
    // The fake's web site: the server's root address.
    QString webSite() const { return m_server.urlText(QString()); }

    std::vector<Call> calls() const;
    std::vector<Call> callsOf(const QString& method) const;
    std::vector<Call> refusedCalls() const;
    void clearCalls();

    // The next `times` calls of the method (-1: all) are answered with this
    // reply instead of the handler's, and recorded as refused with `why`.
    void scriptReply(const QString& method, Response reply, const QString& why, int times = -1);
    void clearScript(const QString& method);

    // An XML reply document of the root element (UTF-8, with declaration).
    static Response xmlReply(std::unique_ptr<pw::XmlElement> root, int status = 200);

protected:
    using Element = std::unique_ptr<pw::XmlElement>;
    // What the services sign: the arguments ordered by name (a name given
    // twice keeps its order), and the signature as an MD5 digest in hex.
    static QList<QPair<QString, QString>> sortedByName(QList<QPair<QString, QString>> arguments);
    static QString md5Hex(const QByteArray& text);

    using MethodHandler = std::function<Response(const Call&)>;
    // Registers a method; calls of unknown methods go to unknownMethod().
    void method(const QString& name, MethodHandler handler);
    // The checks every call passes first; a reply refuses the call with it,
    // and `why` says what failed.
    virtual std::optional<Response> check(const Call& call, QString* why) = 0;
    virtual Response unknownMethod(const Call& call) = 0;

    std::unique_lock<std::mutex> lock() const { return std::unique_lock(m_mutex); }

private:
    Response dispatch(const LoopbackWebServer::Request& request);

    struct Scripted {
        Response reply;
        QString why;
        int times = -1;
    };

    LoopbackWebServer m_server;
    QString m_endpoint;
    QString m_methodArgument;
    mutable std::mutex m_mutex; // guards the calls, the script and the subclass's state
    std::map<QString, MethodHandler> m_methods;
    std::map<QString, Scripted> m_script;
    std::vector<Call> m_calls;
};

} // namespace pw::test
