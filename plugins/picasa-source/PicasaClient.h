#pragma once
// picasa-source's client of the photo service's data feeds (Atom feeds with
// the service's photo and media elements). A PicasaWebService holds what its
// fetches share: the service's addresses and user-agent text (the plug-in's
// settings), the account's user name and password when set, and the sign-in
// token it got for them. A fetch is a GET of a feed, signed in when the
// service has credentials, that follows the feed's next links (when asked)
// so that a feed in several pages arrives as one; it waits at most its
// time-out on the service's clock, and a failure ends the wait at once.
//
// Feeds and entries are read into plain values: an entry is a dictionary
// ("kind", "title", "links", "access", "media", "description", "timestamp",
// "photoID"), so that entries describing the same photo compare equal.
//
// Credentials are sent only to the service's own host, over https (loopback
// excepted, for tests), and the password only in the body of the sign-in
// form; neither, nor the token, is ever logged.
//
// Threading: a service object belongs to one thread at a time (one
// retrieval, or one fetch of the wizard); copies share nothing.

#include "PTServiceSettings.h"

#include "platform/Clock.h"
#include "platform/Value.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A feed as it arrived: its entries in order and its own links.
struct PicasaFeed {
    pw::Array entries;
    pw::Array links;
};

// Why a fetch gave no feed: the HTTP status of a refusal (4xx, 5xx), or -1
// for a transfer that broke down, timed out or brought no feed.
struct PicasaError {
    int code = -1;
    QString description;
};

struct PicasaFetch {
    std::optional<PicasaFeed> feed;
    PicasaError error;
};

// Reading the values of an entry.
class PicasaEntry {
public:
    static constexpr const char* kPhotoKind = "photo";
    static constexpr const char* kAlbumKind = "album";

    static QString kind(const pw::Value& entry);
    static bool isPhoto(const pw::Value& entry) { return kind(entry) == QLatin1String(kPhotoKind); }
    static QString title(const pw::Value& entry);
    static QString access(const pw::Value& entry);
    static QString description(const pw::Value& entry);
    static QString photoID(const pw::Value& entry);
    // The address texts of the entry's media contents, in order.
    static QStringList mediaContents(const pw::Value& entry);
    // The entry's time stamp; null when it has none.
    static QDateTime timestamp(const pw::Value& entry);
    static const pw::Array& links(const pw::Value& entry);
};

class PicasaWebService {
public:
    // Names of the plug-in's own settings.
    static constexpr const char* kServiceSetting = "ServiceURL";
    static constexpr const char* kSignInSetting = "ClientLoginURL";
    static constexpr const char* kRetrievalUserAgentSetting = "RetrievalUserAgent";
    static constexpr const char* kWizardUserAgentSetting = "WizardUserAgent";
    static constexpr const char* kAccountDomainSetting = "AccountDomain";

    // A feed in more pages than this is cut off there.
    static constexpr int kMostPages = 200;

    PicasaWebService(const PTServiceSettings& settings, const QString& userAgentSetting,
                     std::shared_ptr<pw::Clock> clock);

    void setServiceShouldFollowNextLinks(bool follow) { m_followNextLinks = follow; }
    // Both non-empty: fetches sign in; otherwise they go out anonymously.
    void setUserCredentials(const QString& username, const QString& password);
    bool hasCredentials() const { return !m_username.isEmpty(); }

    QUrl serviceURL() const { return m_service; }
    // The service's address followed by `path` (which starts with "/").
    QUrl serviceAddress(const QString& path) const;
    // The address of an account's album feed.
    QUrl albumFeedURLForUser(const QString& username) const;
    // The public search feed.
    QUrl searchFeedURL() const { return serviceAddress(QStringLiteral("/data/feed/api/all")); }

    // Fetches the feed (and, when the service follows next links, its further pages).
    PicasaFetch fetchFeed(const QUrl& feedURL, double timeOut);
    // One page of a query: the custom parameters, a start index counting from
    // 1 and a largest number of results. `followNextLinks` is the ticket's own choice.
    PicasaFetch fetchQuery(const QUrl& feedURL, const std::vector<std::pair<QString, QString>>& parameters,
                           int startIndex, int maxResults, double timeOut, bool followNextLinks);

    // Reads a feed document; exposed for the tests.
    static std::optional<PicasaFeed> parseFeed(const QByteArray& body, QString* error = nullptr);

    // Whether the address may carry this service's credentials.
    bool isServiceHost(const QUrl& url) const;

private:
    PicasaFetch fetch(const QUrl& feedURL, double timeOut, bool followNextLinks);
    // Signs in once per credentials; false (and `error`) when refused or failed.
    bool signIn(pw::Clock::TimePoint deadline, PicasaError* error);
    double secondsUntil(pw::Clock::TimePoint deadline) const;

    QUrl m_service;
    QUrl m_signIn;
    QByteArray m_userAgent;
    std::shared_ptr<pw::Clock> m_clock;
    bool m_followNextLinks = true;
    QString m_username;
    QString m_password;
    QString m_authToken;
};
