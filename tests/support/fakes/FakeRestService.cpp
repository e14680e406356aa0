/*
 * Answers REST calls that arrive at one path, picking for each call the first that applies: a
 * scripted reply, a refusal by the subclass's check(), the registered handler, or unknownMethod().
 * GET and POST both end in dispatch(), which records the call first and fills in its refusal
 * afterwards, so calls() also shows a call that is still being answered. One mutex guards the
 * records, scripts and handlers, and it is released while the subclass's code runs.
 */
#include "support/fakes/FakeRestService.h"

#include <QCryptographicHash>

#include <algorithm>

namespace pw::test {

// The first match wins when a name came twice; has() tells an absent argument from one sent empty.
QString FakeRestService::Call::argument(const QString& name) const
{
    for (const auto& [key, value] : arguments)
        if (key == name)
            return value;
    return QString();
}

bool FakeRestService::Call::has(const QString& name) const
{
    for (const auto& [key, value] : arguments)
        if (key == name)
            return true;
    return false;
}

QStringList FakeRestService::Call::names() const
{
    QStringList out;
    for (const auto& [key, value] : arguments)
        out << key;
    return out;
}

FakeRestService::FakeRestService(QString endpoint, QString methodArgument)
    : m_endpoint(std::move(endpoint)), m_methodArgument(std::move(methodArgument))
{
    m_server.route("GET", m_endpoint, [this](const LoopbackWebServer::Request& request) { return dispatch(request); });
    m_server.route("POST", m_endpoint, [this](const LoopbackWebServer::Request& request) { return dispatch(request); });
    m_server.start();
}

FakeRestService::~FakeRestService()
{
    // No handler may run once the subclass is gone.
    m_server.stop();
}

std::vector<FakeRestService::Call> FakeRestService::calls() const
{
    std::lock_guard guard(m_mutex);
    return m_calls;
}

std::vector<FakeRestService::Call> FakeRestService::callsOf(const QString& name) const
{
    std::vector<Call> out;
    for (const Call& call : calls())
        if (call.method == name)
            out.push_back(call);
    return out;
}

std::vector<FakeRestService::Call> FakeRestService::refusedCalls() const
{
    std::vector<Call> out;
    for (const Call& call : calls())
        if (!call.refusal.isEmpty())
            out.push_back(call);
    return out;
}

void FakeRestService::clearCalls()
{
    std::lock_guard guard(m_mutex);
    m_calls.clear();
}

void FakeRestService::scriptReply(const QString& name, Response reply, const QString& why, int times)
{
    std::lock_guard guard(m_mutex);
    // Replaces an earlier script of the same method, whatever count it had left.
    m_script[name] = {std::move(reply), why, times};
}

void FakeRestService::clearScript(const QString& name)
{
    std::lock_guard guard(m_mutex);
    m_script.erase(name);
}

FakeRestService::Response FakeRestService::xmlReply(std::unique_ptr<pw::XmlElement> root, int status)
{
    pw::XmlDocument document(std::move(root));
    return Response::text(document.toXml(), "text/xml; charset=utf-8", status);
}

void FakeRestService::method(const QString& name, MethodHandler handler)
{
    std::lock_guard guard(m_mutex);
    m_methods[name] = std::move(handler);
}

FakeRestService::Response FakeRestService::dispatch(const LoopbackWebServer::Request& request)
{
    Call call;
    call.arguments = request.query;
    call.method = call.argument(m_methodArgument);

    MethodHandler handler;
    std::optional<Scripted> scripted;
    size_t index = 0;
    {
        // Handler and script are copied out under the lock and used after it, so a handler can
        // take lock() for the subclass's state without deadlock.
        std::lock_guard guard(m_mutex);
        index = m_calls.size();
        m_calls.push_back(call);
        auto it = m_script.find(call.method);
        // With times = 2, two calls count it down to 1 and 0 and the third goes on to the checks;
        // -1 is not counted down and holds until clearScript().
        if (it != m_script.end() && it->second.times != 0) {
            if (it->second.times > 0)
                --it->second.times;
            scripted = it->second;
        }
        auto found = m_methods.find(call.method);
        if (found != m_methods.end())
            handler = found->second;
    }

    QString why;
    std::optional<Response> response;
    if (scripted) {
        // A scripted reply skips check() and the handler. If its reason is empty, refusedCalls()
        // does not list the call.
        why = scripted->why;
        response = scripted->reply;
    } else if ((response = check(call, &why))) {
        // refused by the checks
    } else if (handler) {
        response = handler(call);
    } else {
        why = QStringLiteral("unknown method");
        response = unknownMethod(call);
    }
    if (!why.isEmpty()) {
        std::lock_guard guard(m_mutex);
        m_calls[index].refusal = why;
    }
    return *response;
}

QList<QPair<QString, QString>> FakeRestService::sortedByName(QList<QPair<QString, QString>> arguments)
{
    // QString's < compares code units, not by locale, so the order is the same on every machine.
    std::stable_sort(arguments.begin(), arguments.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return arguments;
}

QString FakeRestService::md5Hex(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

} // namespace pw::test
