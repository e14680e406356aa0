#pragma once
// FakePicasaService: the photo service's data feeds, its sign-in and its
// picture server on loopback, for the tests of picasa-source. It holds
// accounts (user name, password) with public and private albums of photos,
// and a public keyword search; it answers with Atom feeds in the service's
// published format (written for these tests), in pages joined by next links
// when a page size is set, and checks what it receives: the sign-in form, the
// token of signed requests, the protocol version header, the user-agent
// text, the paging arguments of a search. A failed check is answered as the
// service does (401, 403 or 400) and recorded as a refusal.
//
// Transport failures are scripted on server() (4xx/5xx, slow, held,
// malformed, dropped). Owned by the test; handlers run on the server's
// threads, every member may be called from any thread (one lock guards the
// fake's state).

#include "support/LoopbackWebServer.h"

#include "platform/Value.h"
#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <vector>

namespace pw::test {

class FakePicasaService {
public:
    using Request = LoopbackWebServer::Request;
    using Response = LoopbackWebServer::Response;

    static constexpr const char* kSignInPath = "/accounts/ClientLogin";
    static constexpr const char* kFeedPath = "/data/feed/api/";
    static constexpr const char* kSearchPath = "/data/feed/api/all";
    static constexpr const char* kUserAgent = "FakeAgent/1.0";

    struct Photo {
        QString id;
        QString title;
        QString description;
        qint64 timestamp = 0; // milliseconds since 1970, UTC
        QByteArray picture;   // empty: the picture server answers 404
    };
    struct Album {
        QString id;
        QString title;
        QString access = QStringLiteral("public"); // "public" or "private"
        std::vector<QString> photoIDs;
    };
    struct Account {
        QString username; // with "@" and domain, as the plug-in sends it
        QString password;
        std::vector<Album> albums;
    };

    FakePicasaService();
    ~FakePicasaService();
    FakePicasaService(const FakePicasaService&) = delete;
    FakePicasaService& operator=(const FakePicasaService&) = delete;

    LoopbackWebServer& server() { return m_server; }
    const LoopbackWebServer& server() const { return m_server; }

    // The plug-in settings that point picasa-source here.
    pw::Dictionary serviceSettings() const;
    QString base() const; // "http://127.0.0.1:<port>"

    void addPhoto(Photo photo);
    void addAccount(Account account);
    void setSearchResult(const QString& keyword, std::vector<QString> photoIDs);
    // Feeds in pages of this many entries, joined by next links (0: one page).
    void setPageSize(int entries);

    // Addresses as the feeds give them.
    QString albumFeed(const QString& username, const QString& albumID) const;
    QString albumPage(const QString& username, const QString& albumTitle) const;
    QString galleryPage(const QString& username) const;
    QString pictureURL(const QString& photoID) const;
    QString photoPage(const QString& photoID) const;

    // Every refused request: "<path>: why".
    QStringList refusals() const;
    void clearRefusals();
    // The sign-ins that arrived: user names, in order.
    QStringList signIns() const;

    // The head of a feed page.
    struct FeedHead {
        QString title;
        QString self;
        QString alternate;
        QString next;
        int total = 0;
        int startIndex = 1;
    };
    // One page of a feed as the service writes it; for tests that serve their own.
    static QByteArray feedDocument(const FeedHead& head, std::vector<std::unique_ptr<pw::XmlElement>> entries);

private:
    Response signIn(const Request& request);
    Response feed(const Request& request);
    Response picture(const Request& request);
    Response refuse(const Request& request, int status, const QString& why);
    // The account that a request's token signs in; empty for none, "!" for a bad token.
    QString viewerOf(const Request& request) const;
    std::unique_ptr<pw::XmlElement> albumEntry(const Account& account, const Album& album) const;
    std::unique_ptr<pw::XmlElement> photoEntry(const Photo& photo, const QString& username, const Album* album) const;
    Response pagedFeed(const Request& request, FeedHead head, std::vector<std::unique_ptr<pw::XmlElement>> entries,
                       int pageSize);

    LoopbackWebServer m_server;
    mutable std::mutex m_mutex;
    std::map<QString, Photo> m_photos;
    std::vector<Account> m_accounts;
    std::map<QString, std::vector<QString>> m_search;
    std::map<QString, QString> m_tokens; // token -> user name
    int m_pageSize = 0;
    int m_nextToken = 1;
    QStringList m_refusals;
    QStringList m_signIns;
};

} // namespace pw::test
