/*
 * Builds signed and unsigned addresses for a photo service's REST interface, performs the calls
 * and sorts the answers into a request object. FlickrContext holds the settings and the account's
 * token and does no network work; FlickrCall sends what callURL builds. Control runs from
 * execFlickrMethod through callMethod to parseReply, and an Outcome comes back with either a reply
 * tree or an error code and text. execFlickrMethod then picks the field to fill by the method's
 * name.
 */
#include "FlickrClient.h"

#include "PTReplyTree.h"
#include "PTServiceCall.h"

#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"
#include "platform/XmlDocument.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

namespace {

// Values from the service go into the picture's address one component each.
bool isDecimal(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// The photo source is read as plain text and not as a web address, since it may hold placeholders
// such as {farm} that photoSourceURL fills in later.
FlickrContext::FlickrContext(const PTServiceSettings& settings)
    : m_apiKey(settings.string(QString::fromLatin1(kAPIKeySetting))),
      m_sharedSecret(settings.string(QString::fromLatin1(kSharedSecretSetting))),
      m_restService(settings.webURL(QString::fromLatin1(kRESTServiceSetting))),
      m_authPage(settings.webURL(QString::fromLatin1(kAuthPageSetting))),
      m_photoSource(settings.string(QString::fromLatin1(kPhotoSourceSetting))),
      m_webSite(settings.webURL(QString::fromLatin1(kWebSiteSetting)))
{
}

// The secret comes first, then the pairs in name order, with no separator at all. With the secret
// S, perms=read, frob=F and api_key=K the hashed text is "Sapi_keyKfrobFpermsread". Stable sorting
// keeps equal names in the order given.
QString FlickrContext::signature(const std::vector<std::pair<QString, QString>>& arguments) const
{
    std::vector<std::pair<QString, QString>> sorted = arguments;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray text = m_sharedSecret.toUtf8();
    for (const auto& [name, value] : sorted)
        text += name.toUtf8() + value.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QUrl FlickrContext::callURL(const QString& method, const FlickrArguments& arguments) const
{
    if (m_restService.isEmpty())
        return {};
    std::vector<std::pair<QString, QString>> plain;
    plain.emplace_back(QStringLiteral("method"), method);
    bool signedCall = false;
    bool hasKey = false;
    for (const auto& [name, value] : arguments) {
        // An argument without a value is not sent. Under the name "auth" it asks for a signed
        // call; an "auth" that has a value is sent like the others and asks for nothing.
        if (!value) {
            signedCall = signedCall || name == QLatin1String("auth");
            continue;
        }
        hasKey = hasKey || name == QLatin1String("api_key");
        plain.emplace_back(name, *value);
    }
    // A key given by the caller takes the place of the context's, so this does not add a second
    // one.
    if (!hasKey)
        plain.emplace_back(QStringLiteral("api_key"), m_apiKey);
    if (signedCall) {
        if (!m_authToken.isEmpty())
            plain.emplace_back(QStringLiteral("auth_token"), m_authToken);
        // Computed from the list as it stands, so it has to be the last argument added.
        plain.emplace_back(QStringLiteral("api_sig"), signature(plain));
    }
    return PTServiceCall::addressWithArguments(m_restService, plain);
}

QUrl FlickrContext::authorisationPageURL(const QString& frob, const QString& permission) const
{
    if (m_authPage.isEmpty())
        return {};
    std::vector<std::pair<QString, QString>> arguments{
        {QStringLiteral("api_key"), m_apiKey}, {QStringLiteral("perms"), permission}, {QStringLiteral("frob"), frob}};
    arguments.emplace_back(QStringLiteral("api_sig"), signature(arguments));
    return PTServiceCall::addressWithArguments(m_authPage, arguments);
}

QUrl FlickrContext::photoSourceURL(const pw::Value& record) const
{
    if (m_photoSource.isEmpty())
        return {};
    QString address = m_photoSource;
    for (const char* name : {"farm", "server", "id", "secret"}) {
        const QString placeholder = QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}');
        // A setting that leaves out a placeholder does not need that value in the record; one that
        // uses it gives no address when the value is missing or empty.
        if (!address.contains(placeholder))
            continue;
        const std::optional<QString> value = record.stringForKey(QLatin1Char('_') + QLatin1String(name));
        if (!value || value->isEmpty())
            return {};
        // The farm number names a host: digits only. The rest are path parts.
        if (qstrcmp(name, "farm") == 0 && !isDecimal(*value))
            return {};
        address.replace(placeholder, PTServiceCall::escaped(*value));
    }
    const QUrl url(address, QUrl::StrictMode);
    // The setting was not tested as a web address when it was read, so the filled-in result is
    // tested here.
    return pw::isHttpUrl(url) ? url : QUrl();
}

QUrl FlickrContext::webPage(const QString& path) const
{
    if (m_webSite.isEmpty())
        return {};
    QString base = m_webSite.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

FlickrCall::FlickrCall(FlickrContext& context, std::shared_ptr<pw::Clock> clock)
    : m_context(context), m_clock(clock ? std::move(clock) : pw::Clock::system())
{
}

FlickrCall::Outcome FlickrCall::parseReply(const QByteArray& body)
{
    Outcome outcome;
    QString error;
    std::unique_ptr<pw::XmlDocument> document = pw::XmlDocument::parse(body, pw::XmlDocument::Mode::Strict, &error);
    const pw::XmlElement* root = document ? document->rootElement() : nullptr;
    if (!root || root->name() != QLatin1String("rsp")) {
        outcome.errorCode = -1;
        outcome.errorInfo = root ? QStringLiteral("the reply is no service answer") : QStringLiteral("malformed reply: ") + error;
        return outcome;
    }
    const QString* stat = root->attribute(u"stat");
    // A reply without the attribute counts as refused, the same as any value other than "ok".
    if (stat && *stat == QLatin1String("ok")) {
        outcome.reply = PTReplyTree::fromElement(*root);
        return outcome;
    }
    const pw::Value tree = PTReplyTree::fromElement(*root);
    bool numeric = false;
    const int code = PTReplyTree::stringAtKeyPath(tree, u"err._code").toInt(&numeric);
    // A code such as "98" is kept as 98 and text that is no number becomes -1. A "0" stays 0 here,
    // so success is told by outcome.reply and not by the code.
    outcome.errorCode = numeric ? code : -1;
    outcome.errorInfo = PTReplyTree::stringAtKeyPath(tree, u"err._msg");
    if (outcome.errorInfo.isEmpty())
        outcome.errorInfo = QStringLiteral("the service refused the call");
    return outcome;
}

FlickrCall::Outcome FlickrCall::callMethod(const QString& method, const FlickrArguments& arguments)
{
    Outcome outcome;
    PTServiceRequest request;
    request.url = m_context.callURL(method, arguments);
    if (request.url.isEmpty()) {
        outcome.errorCode = -1;
        outcome.errorInfo = QStringLiteral("the plug-in setting RESTServiceURL is no web address");
        return outcome;
    }
    static std::atomic<bool> toldOfMissingKey{false};
    if (m_context.apiKey().isEmpty() && !toldOfMissingKey.exchange(true))
        GXLOG("flickr-source has no API key; set APIKey and SharedSecret in its plug-in settings");
    const PTServiceReply reply = PTServiceCall::perform(request, kCallTimeOut, *m_clock);
    if (reply.outcome != PTServiceReply::Outcome::Answered) {
        outcome.errorCode = -1;
        outcome.errorInfo = reply.error;
        return outcome;
    }
    if (!reply.isSuccess()) {
        outcome.errorCode = int(reply.status);
        outcome.errorInfo = QStringLiteral("HTTP status %1").arg(reply.status);
        return outcome;
    }
    return parseReply(reply.body);
}

// On failure the request is left as it was and the error is only logged, so a caller notices it by
// the fields that stayed unset.
void FlickrCall::execFlickrMethod(FlickrCallRequest& request)
{
    const Outcome outcome = callMethod(request.method, request.parameters);
    if (!outcome.reply) {
        GXLOG("demo: error! code=%d, errinfo=%@, state=%@", outcome.errorCode, outcome.errorInfo, request.method);
        return;
    }
    const pw::Value& tree = *outcome.reply;
    const QString& method = request.method;
    // Appends to the list without clearing it, so a request used again keeps its older records in
    // front.
    auto appendRecords = [&request, &tree](QStringView path) {
        for (pw::Value& record : PTReplyTree::dictionariesAtKeyPath(tree, path))
            request.list.push_back(std::move(record));
    };
    if (method == QLatin1String("flickr.interestingness.getList") || method == QLatin1String("flickr.photos.search")
        || method == QLatin1String("flickr.people.getPublicPhotos")
        || method == QLatin1String("flickr.photos.getNotInSet")) {
        appendRecords(u"photos.photo");
    } else if (method == QLatin1String("flickr.photosets.getPhotos")) {
        appendRecords(u"photoset.photo");
    } else if (method == QLatin1String("flickr.photos.getInfo")) {
        request.photoInfo = tree;
    } else if (method == QLatin1String("flickr.photosets.getList")) {
        // In these paths "_" before a name stands for an attribute and "$" for an element's text:
        // a set's id is an attribute, its title an element.
        for (const pw::Value& set : PTReplyTree::dictionariesAtKeyPath(tree, u"photosets.photoset"))
            request.photoSets.push_back({PTReplyTree::stringAtKeyPath(set, u"_id"),
                                         PTReplyTree::stringAtKeyPath(set, u"title.$")});
    } else if (method == QLatin1String("flickr.auth.getFrob")) {
        request.frob = PTReplyTree::stringAtKeyPath(tree, u"frob.$");
    } else if (method == QLatin1String("flickr.auth.getToken")) {
        request.auth = tree[QStringLiteral("auth")];
    } else if (method == QLatin1String("flickr.people.getInfo")) {
        request.person = tree[QStringLiteral("person")];
    } else if (method == QLatin1String("flickr.urls.lookupUser")
               || method == QLatin1String("flickr.people.findByUsername")) {
        // An answer without an id leaves request.user as it was, so the field is filled just for a
        // user that was found.
        if (!PTReplyTree::stringAtKeyPath(tree, u"user._id").isEmpty())
            request.user = tree[QStringLiteral("user")];
    } else {
        // A method not named above has no field to fill and its answer is merely logged; a new one
        // needs its own branch.
        GXLOG("payload: %@\n", tree);
    }
}
