#pragma once
// flickr-source's client of the photo service's REST interface. A
// FlickrContext holds what every call carries: the application's key and
// shared secret, the account's authorisation token once one is set, and the
// service's addresses (all from the plug-in's settings). A FlickrCall makes one
// call after another on a context, each a GET on a thread of its own that the
// caller waits for at most kCallTimeOut on the call's clock; a call whose
// arguments hold the "auth" marker is signed, with the context's token when it
// has one. execFlickrMethod() fills a FlickrCallRequest's result slot from the
// reply by the request's method.
//
// Threading: a context and its call belong to one thread at a time (one
// retrieval, or the wizard on the main thread); separate retrievals make their
// own. Tokens, keys and signatures are never logged.

#include "PTServiceSettings.h"

#include "platform/Clock.h"
#include "platform/Value.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A call's argument list in order; a value of nullopt is the "auth" marker
// (only under the name "auth"), which asks for a signed call.
using FlickrArguments = std::vector<std::pair<QString, std::optional<QString>>>;

inline std::pair<QString, std::optional<QString>> flickrAuthMarker()
{
    return {QStringLiteral("auth"), std::nullopt};
}

class FlickrContext {
public:
    // Names of the plug-in's own settings.
    static constexpr const char* kAPIKeySetting = "APIKey";
    static constexpr const char* kSharedSecretSetting = "SharedSecret";
    static constexpr const char* kRESTServiceSetting = "RESTServiceURL";
    static constexpr const char* kAuthPageSetting = "AuthPageURL";
    static constexpr const char* kPhotoSourceSetting = "PhotoSourceURL";
    static constexpr const char* kWebSiteSetting = "WebSiteURL";

    explicit FlickrContext(const PTServiceSettings& settings);

    QString apiKey() const { return m_apiKey; }
    void setAuthToken(const QString& token) { m_authToken = token; }
    QString authToken() const { return m_authToken; }

    // The signature of an argument list (names and values, the marker left
    // out): the service's MD5 over the shared secret and every name followed
    // by its value, sorted by name.
    QString signature(const std::vector<std::pair<QString, QString>>& arguments) const;

    // The address of one call: the REST service with "method", the API key
    // and the arguments; signed when they hold the marker. Empty when the
    // service address setting is unusable.
    QUrl callURL(const QString& method, const FlickrArguments& arguments) const;

    // The desktop authorisation page for a frob with a permission ("write").
    QUrl authorisationPageURL(const QString& frob, const QString& permission) const;

    // The picture of a photo record at the service's default size, from the
    // record's "_farm", "_server", "_id" and "_secret"; empty when one is
    // missing or unusable.
    QUrl photoSourceURL(const pw::Value& record) const;

    QUrl webSiteURL() const { return m_webSite; }
    // The web site address followed by `path` (which starts with "/").
    QUrl webPage(const QString& path) const;

private:
    QString m_apiKey;
    QString m_sharedSecret;
    QString m_authToken;
    QUrl m_restService;
    QUrl m_authPage;
    QString m_photoSource;
    QUrl m_webSite;
};

struct FlickrPhotoSet {
    QString id;
    QString title;
    bool operator==(const FlickrPhotoSet&) const = default;
};

// One call as the calling code describes it; the reply handling fills the
// slot that matches the method.
struct FlickrCallRequest {
    QString method;
    FlickrArguments parameters;

    pw::Array list;                      // photo records
    std::vector<FlickrPhotoSet> photoSets;
    pw::Value photoInfo;                 // the whole reply tree of "flickr.photos.getInfo"
    QString frob;                        // "flickr.auth.getFrob"
    pw::Value auth;                      // "flickr.auth.getToken": the reply's "auth"
    pw::Value person;                    // "flickr.people.getInfo": the reply's "person"
    pw::Value user;                      // "flickr.urls.lookupUser", "flickr.people.findByUsername"
};

class FlickrCall {
public:
    // Every call waits at most this long, whatever the host's time-out.
    static constexpr double kCallTimeOut = 60.0;

    FlickrCall(FlickrContext& context, std::shared_ptr<pw::Clock> clock);

    // The outcome of one call: the reply tree (the children of the reply's
    // "rsp" element) or the error the service or the transfer gave.
    struct Outcome {
        std::optional<pw::Value> reply;
        int errorCode = 0;
        QString errorInfo;
    };
    Outcome callMethod(const QString& method, const FlickrArguments& arguments);

    // Makes the call and fills the request's slot; an error is logged and
    // leaves the slot as it was.
    void execFlickrMethod(FlickrCallRequest& request);

    // Reads a reply document; exposed for the tests.
    static Outcome parseReply(const QByteArray& body);

private:
    FlickrContext& m_context;
    std::shared_ptr<pw::Clock> m_clock;
};
