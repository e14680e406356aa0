#pragma once
// FakeFacebookService: the photo service's REST interface, its sign-in and
// permission pages and its picture server on loopback, for the tests of
// facebook-source. It holds users with friends, albums and photos, answers
// the calls the plug-in makes with replies in the service's published XML
// format (written for these tests), and checks what it receives: the
// application key, the version, a call id, the signature (by the
// application's secret for the sign-in calls, by the session's secret for
// the others), the session, the arguments each method needs. A failed check
// is answered with the service's error reply and the call is recorded as
// refused.
//
// Owned by the test; see FakeRestService for threading and scripting.

#include "support/fakes/FakeRestService.h"

#include "platform/Value.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <map>
#include <set>
#include <vector>

namespace pw::test {

class FakeFacebookService : public FakeRestService {
public:
    static constexpr const char* kAPIKey = "00112233445566778899aabbccddeeff";
    static constexpr const char* kApplicationSecret = "ffeeddccbbaa99887766554433221100";
    static constexpr const char* kEndpoint = "/restserver.php";
    static constexpr const char* kLoginPage = "/login.php";
    static constexpr const char* kPermissionPage = "/authorize.php";

    struct Photo {
        QString pid;
        QString caption;
        QByteArray picture; // empty: the picture server answers 404
    };
    struct Album {
        QString aid;
        QString name;
        std::vector<Photo> photos;
    };
    struct User {
        QString uid;
        QString name;
        std::vector<QString> friends;
        std::vector<Album> albums;
    };
    struct Session {
        QString key;
        QString secret;
    };

    FakeFacebookService();
    // Stops the server first: a request let go at the end must not reach a
    // fake that is half gone.
    ~FakeFacebookService() override;

    // The plug-in settings that point facebook-source here.
    pw::Dictionary serviceSettings() const;

    void addUser(User user);
    // A session of the user; persistent ones never expire.
    Session sessionFor(const QString& uid, bool persistent = true);
    // Ends every session of the user (a password change).
    void endSessions(const QString& uid);

    // What the user does in the browser. approve(): signs in on a sign-in page
    // address the plug-in opened, for its token. grantOfflineAccess(): grants
    // the application offline access on a permission page address. False
    // (nothing done) when the address is not one the fake would serve.
    bool approve(const QUrl& loginPage, const QString& uid);
    bool grantOfflineAccess(const QUrl& permissionPage, const QString& uid);

    QString pictureURL(const QString& pid) const;
    QString photoPage(const QString& pid) const;
    QString albumPage(const QString& aid) const;

    // The service's signature of an argument list ("sig" left out).
    static QString signatureOf(const QList<QPair<QString, QString>>& arguments, const QString& secret);
    // The service's error reply.
    static Response errorReply(int code, const QString& message);

protected:
    std::optional<Response> check(const Call& call, QString* why) override;
    Response unknownMethod(const Call& call) override;

private:
    static Response reply(Element root);
    static Element responseElement(const QString& method, bool list);
    const User* user(const QString& uid) const;
    QString uidOfSession(const QString& key) const;

    struct SessionRecord {
        QString uid;
        QString secret;
        bool persistent = true;
    };
    std::vector<User> m_users;
    std::map<QString, SessionRecord> m_sessions; // by key
    std::map<QString, QString> m_tokens;         // token -> approving uid (empty until approved)
    std::set<QString> m_offlineAccess;           // uids that granted it
    int m_next = 1;
};

} // namespace pw::test
