#pragma once
// facebook-source's client of the photo service's REST interface: one
// FBConnection per retrieval worker and per wizard. It holds the application
// key and secret and the service's addresses (the plug-in's settings), and
// the account's session once one is signed in or restored. Every call is a
// GET carrying "method", the key, "v", a "call_id" and, for a signed-in
// connection, the session key, signed by the service's MD5 rule with the
// session secret (the application secret for the sign-in calls). A reply is
// an XML document; its root element gives a list of records (one dictionary
// per child element, child names to texts) or a text.
//
// Signing in goes through the web browser: the client asks the service for a
// sign-in token, opens the service's sign-in page for it, and, once the user
// says the browser is done, exchanges that same token (never one that comes
// from outside) for a session, which is taken only when it is complete.
//
// Threading: a connection belongs to one thread at a time (a worker's run
// loop, or the wizard on the main thread). Calls block that thread on the
// connection's clock, at most the time-out given. Session keys, secrets and
// signatures are never logged.

#include "PTServiceCall.h"
#include "PTServiceSettings.h"

#include "platform/Clock.h"
#include "platform/Value.h"
#include "platform/XmlDocument.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The outcome of one call.
struct FBReply {
    std::unique_ptr<pw::XmlDocument> document;
    int errorCode = 0;  // the service's error code; -1 for a failed transfer or reply
    QString errorMessage;
    bool timedOut = false; // nothing came within the time-out

    bool ok() const { return document && document->rootElement() && errorCode == 0; }
    const pw::XmlElement* root() const { return ok() ? document->rootElement() : nullptr; }
    // The root element's children as records ("aid" -> "1234", ...), in order.
    pw::Array records() const;
    // The root element's text, trimmed.
    QString text() const;
};

class FBConnection {
public:
    // Names of the plug-in's own settings.
    static constexpr const char* kAPIKeySetting = "APIKey";
    static constexpr const char* kApplicationSecretSetting = "ApplicationSecret";
    static constexpr const char* kRESTServiceSetting = "RESTServiceURL";
    static constexpr const char* kLoginPageSetting = "LoginPageURL";
    static constexpr const char* kPermissionPageSetting = "PermissionPageURL";
    static constexpr const char* kWebSiteSetting = "WebSiteURL";

    // Keys of an exported session.
    static constexpr const char* kSessionKey = "sessionKey";
    static constexpr const char* kSessionSecret = "sessionSecret";
    static constexpr const char* kSessionUID = "uid";
    static constexpr const char* kSessionExpires = "expires";

    FBConnection(const PTServiceSettings& settings, std::shared_ptr<pw::Clock> clock);

    // Session. A restored session counts as signed in when it has a key and a
    // secret; without "expires" it counts as persistent (only sessions with
    // offline access are ever stored).
    void restoreSession(const pw::Dictionary& session);
    pw::Dictionary exportSession() const;
    bool isSignedIn() const { return !m_sessionKey.isEmpty() && !m_sessionSecret.isEmpty(); }
    bool hasPersistentSession() const { return isSignedIn() && m_expires == 0; }
    QString uid() const { return m_uid; }
    QString sessionKey() const { return m_sessionKey; }
    QString sessionSecret() const { return m_sessionSecret; }
    void resetConnection();

    // One REST call; waits at most `timeOut` seconds of the clock.
    FBReply callMethod(const QString& method, const PTServiceCall::Arguments& arguments, double timeOut);

    // Sign-in: a new token and the service's sign-in page for it (an empty
    // address when the service gave no token); then the session for that
    // token. False, with the connection signed out, when the service gives
    // no complete session for it.
    QUrl beginSignIn(double timeOut);
    bool completeSignIn(double timeOut);
    bool isSigningIn() const { return !m_authToken.isEmpty(); }
    // The page on which the user grants the application offline access.
    QUrl permissionPageURL(const QString& permission) const;

    QUrl webSiteURL() const { return m_webSite; }
    // The web site's address followed by `pathAndFragment` (which starts with "/").
    QUrl webPage(const QString& pathAndFragment) const;
    QString apiKey() const { return m_apiKey; }

    // The service's signature of an argument list.
    static QString signature(const PTServiceCall::Arguments& arguments, const QString& secret);
    // Reads a reply document; exposed for the tests.
    static FBReply parseReply(const QByteArray& body);

private:
    QString m_apiKey;
    QString m_applicationSecret;
    QUrl m_restService;
    QUrl m_loginPage;
    QUrl m_permissionPage;
    QUrl m_webSite;
    std::shared_ptr<pw::Clock> m_clock;

    QString m_sessionKey;
    QString m_sessionSecret;
    QString m_uid;
    int64_t m_expires = 0;
    QString m_authToken; // the token of the sign-in under way
    int64_t m_callID = 0;
};
