/*
 * Answers signed REST calls on the loopback server from users, albums and photos held in memory.
 * Signing in takes three steps: createToken hands out a token, the test calls approve() in the
 * user's place, and getSession trades the token for a session key and secret. check() accepts
 * other calls only with a live session key and a signature made with that session's secret. The
 * handlers run on the server's threads and share the users, tokens, sessions and offline
 * permissions with the methods the test calls, so both sides take lock() first.
 */
#include "support/fakes/FakeFacebookService.h"

#include <QUrlQuery>

#include <algorithm>

namespace pw::test {

namespace {

const QString kApiKey = QString::fromLatin1(FakeFacebookService::kAPIKey);
const QString kAppSecret = QString::fromLatin1(FakeFacebookService::kApplicationSecret);
const QString kNamespace = QStringLiteral("http://api.facebook.com/1.0/");

// These two methods come before there is a session, so check() verifies them with the
// application's secret.
bool isSignInMethod(const QString& method)
{
    return method == QLatin1String("facebook.auth.createToken") || method == QLatin1String("facebook.auth.getSession");
}

// Looked up by check() after the signature; an empty value counts as missing. A method not listed,
// such as facebook.friends.get, needs only the arguments common to its kind of call.
const std::map<QString, QStringList> kRequiredArguments = {
    {"facebook.auth.getSession", {"auth_token"}},
    {"facebook.photos.getAlbums", {"uid"}},
    {"facebook.photos.get", {"aid"}},
    {"facebook.users.getInfo", {"uids", "fields"}},
    {"facebook.users.hasAppPermission", {"ext_perm"}},
};

} // namespace

FakeFacebookService::FakeFacebookService() : FakeRestService(QString::fromLatin1(kEndpoint), QStringLiteral("method"))
{
    // A plain route, which looks at neither session nor signature. Paths are compared without host
    // and port: pid 7 is served at /pictures/7_n.jpg. A photo added without picture bytes is still
    // listed by facebook.photos.get but gets 404 here.
    server().route("GET", QStringLiteral("/pictures/*"), [this](const LoopbackWebServer::Request& request) {
        auto guard = lock();
        for (const User& u : m_users)
            for (const Album& album : u.albums)
                for (const Photo& photo : album.photos)
                    if (request.path == QUrl(pictureURL(photo.pid)).path() && !photo.picture.isEmpty())
                        return Response::text(photo.picture, "image/jpeg");
        return Response::text("no such picture", "text/plain", 404);
    });

    method("facebook.auth.createToken", [this](const Call& call) {
        auto guard = lock();
        // The number is padded to eight digits: 7 gives tok00000007.
        const QString token = QStringLiteral("tok%1").arg(m_next++, 8, 10, QLatin1Char('0'));
        // An empty uid marks a token nobody has approved yet; approve() fills it in.
        m_tokens[token] = QString();
        Element root = responseElement(call.method, false);
        root->appendText(token);
        return reply(std::move(root));
    });

    method("facebook.auth.getSession", [this](const Call& call) {
        auto guard = lock();
        auto it = m_tokens.find(call.argument("auth_token"));
        // An unknown token, one already exchanged and one not yet approved all get the same error.
        if (it == m_tokens.end() || it->second.isEmpty())
            return errorReply(100, QStringLiteral("Invalid parameter"));
        const QString uid = it->second;
        m_tokens.erase(it); // a token is exchanged once
        // Settled at the moment of exchange: a permission granted later shows in hasAppPermission
        // but leaves this session as it is.
        const bool persistent = m_offlineAccess.count(uid) > 0;
        // With m_next at 7 and uid 42 the key is 7.s1007-42 and the secret sec7. The counter moves
        // on only with the secret, so the two share a number and the key has to be built first.
        const QString key = QStringLiteral("%1.s%2-%3").arg(m_next).arg(m_next + 1000).arg(uid);
        const QString secret = QStringLiteral("sec%1").arg(m_next++);
        m_sessions[key] = {uid, secret, persistent};
        Element root = responseElement(call.method, false);
        root->appendElement(QStringLiteral("session_key")).appendText(key);
        root->appendElement(QStringLiteral("uid")).appendText(uid);
        // The value is only reported. Nothing here compares it with a clock; a session lasts until
        // endSessions() removes it.
        root->appendElement(QStringLiteral("expires")).appendText(persistent ? QStringLiteral("0") : QStringLiteral("1229000000"));
        root->appendElement(QStringLiteral("secret")).appendText(secret);
        return reply(std::move(root));
    });

    method("facebook.photos.getAlbums", [this](const Call& call) {
        auto guard = lock();
        Element root = responseElement(call.method, true);
        // An unknown uid gives an empty list, not an error.
        if (const User* owner = user(call.argument("uid"))) {
            for (const Album& album : owner->albums) {
                pw::XmlElement& element = root->appendElement(QStringLiteral("album"));
                element.appendElement(QStringLiteral("aid")).appendText(album.aid);
                // The first photo serves as the cover; the test for an empty album keeps front()
                // from being called on nothing.
                element.appendElement(QStringLiteral("cover_pid")).appendText(album.photos.empty() ? QString() : album.photos.front().pid);
                element.appendElement(QStringLiteral("owner")).appendText(owner->uid);
                element.appendElement(QStringLiteral("name")).appendText(album.name);
                element.appendElement(QStringLiteral("created")).appendText(QStringLiteral("1210600000"));
                element.appendElement(QStringLiteral("link")).appendText(albumPage(album.aid));
                element.appendElement(QStringLiteral("size")).appendText(QString::number(album.photos.size()));
            }
        }
        return reply(std::move(root));
    });

    method("facebook.photos.get", [this](const Call& call) {
        auto guard = lock();
        Element root = responseElement(call.method, true);
        // The request names only the album, so every user's albums are searched. An aid must be
        // unique across users, or the photos of both albums end up in one reply.
        for (const User& owner : m_users)
            for (const Album& album : owner.albums)
                if (album.aid == call.argument("aid"))
                    for (const Photo& photo : album.photos) {
                        pw::XmlElement& element = root->appendElement(QStringLiteral("photo"));
                        element.appendElement(QStringLiteral("pid")).appendText(photo.pid);
                        element.appendElement(QStringLiteral("aid")).appendText(album.aid);
                        element.appendElement(QStringLiteral("owner")).appendText(owner.uid);
                        // All three sizes share one address, so a single route serves them.
                        element.appendElement(QStringLiteral("src")).appendText(pictureURL(photo.pid));
                        element.appendElement(QStringLiteral("src_big")).appendText(pictureURL(photo.pid));
                        element.appendElement(QStringLiteral("src_small")).appendText(pictureURL(photo.pid));
                        element.appendElement(QStringLiteral("link")).appendText(photoPage(photo.pid));
                        // The element is present even without a caption, and then has no text.
                        pw::XmlElement& caption = element.appendElement(QStringLiteral("caption"));
                        if (!photo.caption.isEmpty())
                            caption.appendText(photo.caption);
                        element.appendElement(QStringLiteral("created")).appendText(QStringLiteral("1210600000"));
                    }
        return reply(std::move(root));
    });

    method("facebook.users.getInfo", [this](const Call& call) {
        auto guard = lock();
        Element root = responseElement(call.method, true);
        // Empty parts are skipped and unknown uids left out, so "1,,2" yields at most two users.
        // The reply holds uid and name whatever the "fields" argument asks for.
        for (const QString& uid : call.argument("uids").split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const User* u = user(uid)) {
                pw::XmlElement& element = root->appendElement(QStringLiteral("user"));
                element.appendElement(QStringLiteral("uid")).appendText(u->uid);
                element.appendElement(QStringLiteral("name")).appendText(u->name);
            }
        return reply(std::move(root));
    });

    method("facebook.friends.get", [this](const Call& call) {
        auto guard = lock();
        Element root = responseElement(call.method, true);
        // The user comes from the session key, not from an argument, so a caller sees only the
        // friends of whoever signed in.
        if (const User* u = user(uidOfSession(call.argument("session_key"))))
            for (const QString& uid : u->friends)
                root->appendElement(QStringLiteral("uid")).appendText(uid);
        return reply(std::move(root));
    });

    method("facebook.users.hasAppPermission", [this](const Call& call) {
        auto guard = lock();
        Element root = responseElement(call.method, false);
        // Any permission other than offline_access is reported as not granted.
        const bool granted = call.argument("ext_perm") == QLatin1String("offline_access")
            && m_offlineAccess.count(uidOfSession(call.argument("session_key")));
        root->appendText(granted ? QStringLiteral("1") : QStringLiteral("0"));
        return reply(std::move(root));
    });
}

FakeFacebookService::~FakeFacebookService()
{
    // The handlers capture this and use its members. Stopping here joins the server's threads
    // while those members still exist; left to the base class's destructor, it would come after
    // they are gone.
    server().stop();
}

// The login and permission page addresses contain the server's port, which is 0 until the server
// has started.
pw::Dictionary FakeFacebookService::serviceSettings() const
{
    return {{"APIKey", kApiKey},
            {"ApplicationSecret", kAppSecret},
            {"WebSiteURL", webSite()},
            {"RESTServiceURL", endpointURL()},
            {"LoginPageURL", server().urlText(QString::fromLatin1(kLoginPage))},
            {"PermissionPageURL", server().urlText(QString::fromLatin1(kPermissionPage))}};
}

void FakeFacebookService::addUser(User u)
{
    auto guard = lock();
    m_users.push_back(std::move(u));
}

// A shortcut past the token exchange, with key and secret built as in getSession. The uid is not
// checked: a session for an unknown user passes check(), but its friends list is empty.
FakeFacebookService::Session FakeFacebookService::sessionFor(const QString& uid, bool persistent)
{
    auto guard = lock();
    const QString key = QStringLiteral("%1.s%2-%3").arg(m_next).arg(m_next + 1000).arg(uid);
    const QString secret = QStringLiteral("sec%1").arg(m_next++);
    m_sessions[key] = {uid, secret, persistent};
    return {key, secret};
}

// Ends persistent sessions as well. Later calls with those keys get error 102 from check().
void FakeFacebookService::endSessions(const QString& uid)
{
    auto guard = lock();
    std::erase_if(m_sessions, [&uid](const auto& entry) { return entry.second.uid == uid; });
}

// Stands in for the user signing in on the login page. It succeeds only if the page's path,
// api_key and version are right, the token is still waiting to be exchanged and the uid belongs to
// an added user. It creates no session: it ties the uid to the token, and getSession does the
// rest. Approving again before the exchange replaces the uid.
bool FakeFacebookService::approve(const QUrl& loginPage, const QString& uid)
{
    const QUrlQuery query(loginPage);
    if (loginPage.path() != QLatin1String(kLoginPage) || query.queryItemValue("api_key") != kApiKey
        || query.queryItemValue("v") != QLatin1String("1.0"))
        return false;
    auto guard = lock();
    auto it = m_tokens.find(query.queryItemValue("auth_token", QUrl::FullyDecoded));
    if (it == m_tokens.end() || !user(uid))
        return false;
    it->second = uid;
    return true;
}

// Needs no token, only the right page and a known uid. For getSession to hand out a persistent
// session, this has to be called before the exchange.
bool FakeFacebookService::grantOfflineAccess(const QUrl& permissionPage, const QString& uid)
{
    const QUrlQuery query(permissionPage);
    if (permissionPage.path() != QLatin1String(kPermissionPage) || query.queryItemValue("api_key") != kApiKey
        || query.queryItemValue("ext_perm") != QLatin1String("offline_access"))
        return false;
    auto guard = lock();
    if (!user(uid))
        return false;
    m_offlineAccess.insert(uid);
    return true;
}

QString FakeFacebookService::pictureURL(const QString& pid) const
{
    return server().urlText(QStringLiteral("/pictures/") + pid + QStringLiteral("_n.jpg"));
}

QString FakeFacebookService::photoPage(const QString& pid) const
{
    return server().urlText(QStringLiteral("/photo.php?pid=") + pid);
}

QString FakeFacebookService::albumPage(const QString& aid) const
{
    return server().urlText(QStringLiteral("/album.php?aid=") + aid);
}

// Joins name=value pairs with nothing between them, appends the secret and takes the MD5 in hex.
// For api_key=K and v=1.0 with the secret sec7, the text hashed is "api_key=Kv=1.0sec7". The
// caller must leave out "sig" itself.
QString FakeFacebookService::signatureOf(const QList<QPair<QString, QString>>& arguments, const QString& secret)
{
    QByteArray text;
    for (const auto& [name, value] : sortedByName(arguments))
        text += name.toUtf8() + '=' + value.toUtf8();
    text += secret.toUtf8();
    return md5Hex(text);
}

FakeRestService::Response FakeFacebookService::errorReply(int code, const QString& message)
{
    Element root = std::make_unique<pw::XmlElement>(QStringLiteral("error_response"));
    root->setAttribute(QStringLiteral("xmlns"), kNamespace);
    root->appendElement(QStringLiteral("error_code")).appendText(QString::number(code));
    root->appendElement(QStringLiteral("error_msg")).appendText(message);
    root->appendElement(QStringLiteral("request_args")).setAttribute(QStringLiteral("list"), QStringLiteral("true"));
    // The service reports its errors in replies of status 200.
    return reply(std::move(root));
}

FakeRestService::Response FakeFacebookService::reply(Element root)
{
    return xmlReply(std::move(root));
}

// Names the root after the method: facebook.photos.getAlbums becomes photos_getAlbums_response.
// The 9 is the length of "facebook.".
FakeFacebookService::Element FakeFacebookService::responseElement(const QString& method, bool list)
{
    QString name = method;
    if (name.startsWith(QLatin1String("facebook.")))
        name.remove(0, 9);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    Element root = std::make_unique<pw::XmlElement>(name + QStringLiteral("_response"));
    root->setAttribute(QStringLiteral("xmlns"), kNamespace);
    if (list)
        root->setAttribute(QStringLiteral("list"), QStringLiteral("true"));
    return root;
}

// Takes no lock, so the caller must hold it, and for as long as it uses the pointer, which reaches
// into m_users.
const FakeFacebookService::User* FakeFacebookService::user(const QString& uid) const
{
    for (const User& u : m_users)
        if (u.uid == uid)
            return &u;
    return nullptr;
}

// Also relies on the caller's lock. An unknown key gives a null uid, which user() matches to
// nobody as long as no user was added with an empty uid.
QString FakeFacebookService::uidOfSession(const QString& key) const
{
    auto it = m_sessions.find(key);
    return it == m_sessions.end() ? QString() : it->second.uid;
}

// Returns nothing when the call may go ahead, otherwise the error reply, with its message also
// stored in *why. The order decides which error a call with several faults gets: a badly signed
// call that also lacks an argument gets 104, not 100.
std::optional<FakeRestService::Response> FakeFacebookService::check(const Call& call, QString* why)
{
    auto refuse = [why](int code, const QString& message) {
        *why = message;
        return std::optional<Response>(errorReply(code, message));
    };
    // Each argument counts itself once, so more than one match means a repeated name. This comes
    // before the lookups below, which expect one value per name.
    for (const auto& [name, value] : call.arguments)
        if (std::count_if(call.arguments.begin(), call.arguments.end(), [&](const auto& a) { return a.first == name; }) > 1)
            return refuse(100, QStringLiteral("Argument given twice: ") + name);
    if (call.argument("api_key") != kApiKey)
        return refuse(101, QStringLiteral("Invalid API key"));
    if (call.argument("v") != QLatin1String("1.0"))
        return refuse(100, QStringLiteral("Invalid version"));
    if (call.argument("call_id").isEmpty())
        return refuse(100, QStringLiteral("Missing call_id"));

    // Replaced by the session's secret for all but the sign-in methods. It is copied out under the
    // lock, which ends with the block, so the signature is computed without holding it.
    QString secret = kAppSecret;
    if (!isSignInMethod(call.method)) {
        auto guard = lock();
        auto it = m_sessions.find(call.argument("session_key"));
        if (it == m_sessions.end())
            return refuse(102, QStringLiteral("Session key invalid or no longer valid"));
        secret = it->second.secret;
    }
    // The signature cannot cover itself, so "sig" is dropped before the expected value is worked
    // out.
    QList<QPair<QString, QString>> unsignedArguments;
    for (const auto& argument : call.arguments)
        if (argument.first != QLatin1String("sig"))
            unsignedArguments.append(argument);
    if (call.argument("sig") != signatureOf(unsignedArguments, secret))
        return refuse(104, QStringLiteral("Incorrect signature"));

    auto required = kRequiredArguments.find(call.method);
    if (required != kRequiredArguments.end())
        for (const QString& name : required->second)
            if (call.argument(name).isEmpty())
                return refuse(100, QStringLiteral("Required argument missing: ") + name);
    return std::nullopt;
}

FakeRestService::Response FakeFacebookService::unknownMethod(const Call&)
{
    return errorReply(3, QStringLiteral("Unknown method"));
}

} // namespace pw::test
