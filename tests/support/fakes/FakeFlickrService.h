#pragma once
// FakeFlickrService: the photo service's REST interface, its desktop
// authorisation and its picture server on loopback, for the tests of
// flickr-source. It holds accounts with photo sets and photos, the
// interesting photos and tagged photos, answers the calls the plug-in makes
// with replies in the service's published format (written for these tests),
// and checks what it receives: the API key, the signature of signed calls,
// the tokens, the arguments each method needs. A failed check is answered as
// the service does (an error reply) and the call is recorded as refused.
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

class FakeFlickrService : public FakeRestService {
public:
    static constexpr const char* kAPIKey = "0123456789abcdef0123456789abcdef";
    static constexpr const char* kSharedSecret = "fedcba9876543210";
    static constexpr const char* kEndpoint = "/services/rest/";
    static constexpr const char* kAuthPage = "/services/auth/";

    struct Photo {
        QString id;
        QString title;
        QString description;
        QString taken; // "YYYY-MM-DD HH:MM:SS"
        bool isPublic = true;
        QString secret = QStringLiteral("a1b2c3");
        QString server = QStringLiteral("4321");
        QString farm = QStringLiteral("5");
        QByteArray picture; // empty: the picture server answers 404
    };
    struct PhotoSet {
        QString id;
        QString title;
        std::vector<QString> photoIDs;
    };
    struct Account {
        QString nsid;
        QString username;
        std::vector<PhotoSet> sets;
        std::vector<QString> photoIDs; // every photo of the account, sets or not
    };

    FakeFlickrService();

    // The plug-in settings that point flickr-source here.
    pw::Dictionary serviceSettings() const;

    void addPhoto(Photo photo);
    void addAccount(Account account);
    void setInteresting(std::vector<QString> photoIDs);
    void setTagged(const QString& tag, std::vector<QString> photoIDs);

    // A valid token for the account.
    QString tokenFor(const QString& nsid);
    // What the user does in the browser: approves the frob of an
    // authorisation page address for the account. False (nothing approved)
    // when the address is not a correctly signed page of a frob the fake issued.
    bool approve(const QUrl& authorisationPage, const QString& nsid);

    // The photo's page address (the reply's "photopage") and picture address.
    QString photoPage(const QString& photoID) const;
    QString pictureURL(const Photo& photo) const;

    // The service's MD5 signature of an argument list (api_sig left out).
    static QString signatureOf(const QList<QPair<QString, QString>>& arguments, const QString& secret);
    // The service's error reply.
    static Response errorReply(int code, const QString& message);

protected:
    std::optional<Response> check(const Call& call, QString* why) override;
    Response unknownMethod(const Call& call) override;

private:
    static Response okReply(Element content);
    Element photoListElement(const QString& name, const std::vector<QString>& ids, int page, int perPage,
                             int total) const;
    const Account* accountOf(const QString& nsid) const;
    const Photo* photo(const QString& id) const;
    // The account a call's token signs in, or null.
    QString signedInAccount(const Call& call) const;
    bool mayRead(const Photo& photo, const QString& viewer) const;
    QString ownerOf(const QString& photoID) const;

    std::map<QString, Photo> m_photos;
    std::vector<Account> m_accounts;
    std::vector<QString> m_interesting;
    std::map<QString, std::vector<QString>> m_tagged;
    std::map<QString, QString> m_tokens; // token -> nsid
    std::map<QString, QString> m_frobs;  // frob -> approving nsid (empty until approved)
    int m_nextFrob = 1;
};

} // namespace pw::test
