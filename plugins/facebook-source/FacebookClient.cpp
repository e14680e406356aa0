/*
 * Talks to a photo service's REST interface for one account: it signs argument lists, sends them
 * as addresses and turns the XML replies into an FBReply. Calls reach the network through
 * callMethod, and the sign-in pair, beginSignIn and then completeSignIn, uses it too. Those two
 * pass the token between them in m_authToken, while the session members decide whether an ordinary
 * call is sent at all and which secret signs it. Failures are not thrown here but come back in the
 * error fields, so a caller checks ok() or root() before it uses a reply.
 */
#include "FacebookClient.h"

#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <atomic>

namespace {

// The calls that are signed with the application's secret: there is no session yet.
bool isSignInMethod(const QString& method)
{
    return method == QLatin1String("facebook.auth.createToken") || method == QLatin1String("facebook.auth.getSession");
}

bool isDecimal(const QString& text)
{
    // The empty test is needed because all_of is true for an empty range. Comparing with '0' to
    // '9' rejects the other Unicode digits that QChar::isDigit accepts.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString childText(const pw::XmlElement& element, QStringView name)
{
    const pw::XmlElement* child = element.firstChildElement(name);
    return child ? child->stringValue().trimmed() : QString();
}

} // namespace

pw::Array FBReply::records() const
{
    pw::Array out;
    const pw::XmlElement* element = root();
    if (!element)
        return out;
    for (const pw::XmlElement* child : element->childElements()) {
        // A field name that occurs twice in one child keeps its last text. A child without
        // elements of its own still yields an empty record, so the list has one entry per child.
        pw::Dictionary record;
        for (const pw::XmlElement* field : child->childElements()) {
            record[field->name()] = field->stringValue();
        }
        out.emplace_back(std::move(record));
    }
    return out;
}

QString FBReply::text() const
{
    const pw::XmlElement* element = root();
    return element ? element->stringValue().trimmed() : QString();
}

FBConnection::FBConnection(const PTServiceSettings& settings, std::shared_ptr<pw::Clock> clock)
    : m_apiKey(settings.string(QString::fromLatin1(kAPIKeySetting))),
      m_applicationSecret(settings.string(QString::fromLatin1(kApplicationSecretSetting))),
      m_restService(settings.webURL(QString::fromLatin1(kRESTServiceSetting))),
      m_loginPage(settings.webURL(QString::fromLatin1(kLoginPageSetting))),
      m_permissionPage(settings.webURL(QString::fromLatin1(kPermissionPageSetting))),
      m_webSite(settings.webURL(QString::fromLatin1(kWebSiteSetting))),
      m_clock(clock ? std::move(clock) : pw::Clock::system())
{
}

void FBConnection::restoreSession(const pw::Dictionary& session)
{
    auto text = [&session](const char* key) {
        auto it = session.find(QString::fromLatin1(key));
        return it != session.end() && it->second.string() ? *it->second.string() : QString();
    };
    m_sessionKey = text(kSessionKey);
    m_sessionSecret = text(kSessionSecret);
    m_uid = text(kSessionUID);
    m_expires = 0;
    // A missing or non-integer entry leaves 0, which hasPersistentSession takes as a session
    // without an end.
    auto expires = session.find(QString::fromLatin1(kSessionExpires));
    if (expires != session.end())
        m_expires = expires->second.toInteger().value_or(0);
    // Half a pair is dropped, because a key without its secret could not sign a call. The uid and
    // the expiry stay as read, and the token of a sign-in under way is untouched.
    if (!isSignedIn()) {
        m_sessionKey.clear();
        m_sessionSecret.clear();
    }
}

pw::Dictionary FBConnection::exportSession() const
{
    return {{kSessionKey, m_sessionKey},
            {kSessionSecret, m_sessionSecret},
            {kSessionUID, m_uid},
            {kSessionExpires, m_expires}};
}

void FBConnection::resetConnection()
{
    m_sessionKey.clear();
    m_sessionSecret.clear();
    m_uid.clear();
    m_expires = 0;
    m_authToken.clear();
}

// Sorts a copy by name, joins the pairs as name=value with nothing between them, appends the
// secret and gives the MD5 in hex. With v=1.0, method=x and the secret S the hashed text is
// "method=xv=1.0S". Equal names keep the order they came in.
QString FBConnection::signature(const PTServiceCall::Arguments& arguments, const QString& secret)
{
    PTServiceCall::Arguments sorted = arguments;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray text;
    for (const auto& [name, value] : sorted)
        text += name.toUtf8() + '=' + value.toUtf8();
    text += secret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

FBReply FBConnection::parseReply(const QByteArray& body)
{
    FBReply reply;
    QString error;
    std::unique_ptr<pw::XmlDocument> document = pw::XmlDocument::parse(body, pw::XmlDocument::Mode::Strict, &error);
    const pw::XmlElement* root = document ? document->rootElement() : nullptr;
    if (!root) {
        reply.errorCode = -1;
        reply.errorMessage = QStringLiteral("malformed reply: ") + error;
        return reply;
    }
    if (root->name() == QLatin1String("error_response")) {
        bool numeric = false;
        const int code = childText(*root, u"error_code").toInt(&numeric);
        // The code must not be 0 on this path, because 0 means no error: "102" gives 102, while
        // "0", an empty text and "abc" give -1.
        reply.errorCode = numeric && code != 0 ? code : -1;
        reply.errorMessage = childText(*root, u"error_msg");
        if (reply.errorMessage.isEmpty())
            reply.errorMessage = QStringLiteral("the service refused the call");
        return reply;
    }
    reply.document = std::move(document);
    return reply;
}

FBReply FBConnection::callMethod(const QString& method, const PTServiceCall::Arguments& arguments, double timeOut)
{
    FBReply failed;
    failed.errorCode = -1;
    if (m_restService.isEmpty()) {
        failed.errorMessage = QStringLiteral("the plug-in setting RESTServiceURL is no web address");
        return failed;
    }
    static std::atomic<bool> toldOfMissingKey{false};
    // The exchange lets one call in the whole process log this, across all connections and
    // threads; the call itself then goes on without a key.
    if (m_apiKey.isEmpty() && !toldOfMissingKey.exchange(true))
        GXLOG("facebook-source has no application key; set APIKey and ApplicationSecret in its plug-in settings");

    const bool signIn = isSignInMethod(method);
    if (!signIn && !isSignedIn()) {
        failed.errorMessage = QStringLiteral("no session");
        return failed;
    }
    // Call ids only grow, also for calls made within one millisecond.
    m_callID = std::max<int64_t>(m_callID + 1, QDateTime::currentMSecsSinceEpoch());
    // With 1000 used last, a clock still at 1000 gives the id 1001 and a clock at 5000 gives 5000;
    // a clock that was set back also gives 1001.
    PTServiceCall::Arguments all{{QStringLiteral("method"), method},
                                 {QStringLiteral("api_key"), m_apiKey},
                                 {QStringLiteral("v"), QStringLiteral("1.0")},
                                 {QStringLiteral("call_id"), QString::number(m_callID)}};
    if (!signIn)
        all.emplace_back(QStringLiteral("session_key"), m_sessionKey);
    // The connection's own session key is already in the list, so a second one from the caller is
    // left out; the sign-in calls keep theirs.
    for (const auto& argument : arguments)
        if (argument.first != QLatin1String("session_key") || signIn)
            all.push_back(argument);
    // The signature comes last because it covers each argument gathered before it; one added after
    // this line would go out unsigned.
    all.emplace_back(QStringLiteral("sig"), signature(all, signIn ? m_applicationSecret : m_sessionSecret));

    PTServiceRequest request;
    request.url = PTServiceCall::addressWithArguments(m_restService, all);
    const PTServiceReply reply = PTServiceCall::perform(request, timeOut, *m_clock);
    if (reply.outcome != PTServiceReply::Outcome::Answered) {
        failed.errorMessage = reply.error;
        failed.timedOut = reply.outcome == PTServiceReply::Outcome::TimedOut;
        return failed;
    }
    if (!reply.isSuccess()) {
        failed.errorCode = int(reply.status);
        failed.errorMessage = QStringLiteral("HTTP status %1").arg(reply.status);
        return failed;
    }
    return parseReply(reply.body);
}

// Any earlier session and token are dropped before the first check, so the connection is signed
// out even when this returns an empty address.
QUrl FBConnection::beginSignIn(double timeOut)
{
    resetConnection();
    if (m_loginPage.isEmpty()) {
        GXLOG("The plug-in setting LoginPageURL is no web address; nobody can sign in");
        return {};
    }
    const FBReply reply = callMethod(QStringLiteral("facebook.auth.createToken"), {}, timeOut);
    const QString token = reply.text();
    if (!reply.ok() || token.isEmpty()) {
        GXLOG("The service gave no sign-in token: %@", reply.errorMessage);
        return {};
    }
    m_authToken = token;
    return PTServiceCall::addressWithArguments(
        m_loginPage, {{QStringLiteral("api_key"), m_apiKey}, {QStringLiteral("v"), QStringLiteral("1.0")},
                      {QStringLiteral("auth_token"), m_authToken}});
}

bool FBConnection::completeSignIn(double timeOut)
{
    const QString token = m_authToken;
    if (token.isEmpty())
        return false;
    const FBReply reply =
        callMethod(QStringLiteral("facebook.auth.getSession"), {{QStringLiteral("auth_token"), token}}, timeOut);
    const pw::XmlElement* root = reply.root();
    // The root points into reply, which the reset does not touch. Resetting before the checks
    // means that each failure below leaves the connection signed out.
    resetConnection();
    if (!root || root->name() != QLatin1String("auth_getSession_response")) {
        GXLOG("The sign-in was not confirmed: %@", reply.ok() ? QStringLiteral("no session in the reply") : reply.errorMessage);
        // The token stays usable: the user may finish in the browser and try again.
        m_authToken = token;
        return false;
    }
    const QString key = childText(*root, u"session_key");
    const QString secret = childText(*root, u"secret");
    const QString uid = childText(*root, u"uid");
    bool numeric = false;
    const QString expiresText = childText(*root, u"expires");
    // An absent expiry and "0" both give 0, a persistent session; "soon" leaves numeric false and
    // is refused below.
    const int64_t expires = expiresText.isEmpty() ? 0 : expiresText.toLongLong(&numeric);
    // A session is taken whole or not at all: an id that is no number could
    // not be put into an address as it stands, and half a session signs nothing.
    if (key.isEmpty() || secret.isEmpty() || !isDecimal(uid) || (!expiresText.isEmpty() && !numeric)) {
        // Unlike the failure above, the token is not put back here, so another try needs
        // beginSignIn first.
        GXLOG("The service's session reply is incomplete; nobody is signed in");
        return false;
    }
    m_sessionKey = key;
    m_sessionSecret = secret;
    m_uid = uid;
    m_expires = expires;
    return true;
}

QUrl FBConnection::permissionPageURL(const QString& permission) const
{
    if (m_permissionPage.isEmpty())
        return {};
    return PTServiceCall::addressWithArguments(
        m_permissionPage, {{QStringLiteral("api_key"), m_apiKey}, {QStringLiteral("v"), QStringLiteral("1.0")},
                           {QStringLiteral("ext_perm"), permission}});
}

QUrl FBConnection::webPage(const QString& pathAndFragment) const
{
    if (m_webSite.isEmpty())
        return {};
    QString base = m_webSite.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Joining the text before parsing lets a "#" in the argument begin the fragment; QUrl::setPath
    // would encode it. The slashes were cut so that a site address ending in "/" does not give
    // "//".
    const QUrl url(base + pathAndFragment, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}
