/*
 * Reads Atom feeds into plain values and fetches them over HTTP, page by page and signed in where
 * allowed. Both public fetch methods end in fetch, which fixes one deadline, calls signIn when the
 * account may be used at the address, and appends what parseFeed makes of each page to a single
 * feed. The PicasaEntry readers look up the same dictionary keys that entryOf and linkOf write, so
 * a key has to change on both sides. The token stays in the object between fetches, so credentials
 * must be set before the first fetch that needs them.
 */
#include "PicasaClient.h"

#include "PTServiceCall.h"

#include "gxaddon/GXLog.h"
#include "platform/HttpClient.h"
#include "platform/XmlDocument.h"

#include <algorithm>
#include <chrono>
#include <set>

namespace {

// Compared as plain text to pick out the category that tells an entry's kind; it is not fetched.
constexpr const char* kKindScheme = "http://schemas.google.com/g/2005#kind";

// Element names as the service writes them: Atom's without a prefix, the
// photo and media elements with "gphoto:" and "media:".
bool isAtom(const pw::XmlElement& element, QLatin1String name)
{
    const QString& full = element.name();
    // mid(5) skips the five characters of "atom:", so "atom:entry" and "entry" both match "entry".
    // The prefix is matched as text, so Atom elements under some other prefix are not recognised.
    return full == name || (full.startsWith(QLatin1String("atom:")) && QStringView(full).mid(5) == name);
}

QString text(const pw::XmlElement& element)
{
    return element.stringValue().trimmed();
}

pw::Value linkOf(const pw::XmlElement& element)
{
    pw::Dictionary link;
    // An attribute the element lacks leaves its key out of the dictionary; stringFor then reads it
    // as an empty string.
    for (const char* name : {"rel", "href", "type"})
        if (const QString* value = element.attribute(QString::fromLatin1(name)))
            link[QString::fromLatin1(name)] = value->trimmed();
    return pw::Value(std::move(link));
}

// Unknown children are skipped. Links and media addresses accumulate in document order, while a
// repeated single element such as the title keeps its last value.
pw::Value entryOf(const pw::XmlElement& element)
{
    pw::Dictionary entry;
    pw::Array links;
    pw::Array media;
    QString summary;
    QString mediaDescription;
    for (const pw::XmlElement* child : element.childElements()) {
        const QString& name = child->name();
        if (isAtom(*child, QLatin1String("title"))) {
            entry[QStringLiteral("title")] = text(*child);
        } else if (isAtom(*child, QLatin1String("summary"))) {
            summary = text(*child);
        } else if (isAtom(*child, QLatin1String("link"))) {
            links.push_back(linkOf(*child));
        } else if (isAtom(*child, QLatin1String("category"))) {
            const QString* scheme = child->attribute(u"scheme");
            const QString* term = child->attribute(u"term");
            // Categories with another scheme are ignored. The kind is what follows the last '#' of
            // the term, so a term ending in "#photo" gives "photo", which isPhoto compares; a term
            // without '#' is taken whole.
            if (scheme && term && *scheme == QLatin1String(kKindScheme))
                entry[QStringLiteral("kind")] = term->section(QLatin1Char('#'), -1);
        } else if (name == QLatin1String("gphoto:access")) {
            entry[QStringLiteral("access")] = text(*child);
        } else if (name == QLatin1String("gphoto:id")) {
            entry[QStringLiteral("photoID")] = text(*child);
        } else if (name == QLatin1String("gphoto:timestamp")) {
            entry[QStringLiteral("timestamp")] = text(*child);
        } else if (name == QLatin1String("media:group")) {
            for (const pw::XmlElement* item : child->childElements()) {
                if (item->name() == QLatin1String("media:content")) {
                    if (const QString* url = item->attribute(u"url"))
                        media.push_back(url->trimmed());
                } else if (item->name() == QLatin1String("media:description")) {
                    mediaDescription = text(*item);
                }
            }
        }
    }
    // The summary wins; the media description, kept aside until now because either may come first,
    // fills in only when the summary is missing or empty.
    entry[QStringLiteral("description")] = summary.isEmpty() ? mediaDescription : summary;
    entry[QStringLiteral("links")] = std::move(links);
    entry[QStringLiteral("media")] = std::move(media);
    return pw::Value(std::move(entry));
}

// A missing key and a value that is not a string both give a null QString, so callers need only
// one test for emptiness.
QString stringFor(const pw::Value& entry, const char* key)
{
    const QString* value = entry[QString::fromLatin1(key)].string();
    return value ? *value : QString();
}

// Judges the host by its text alone, without a name lookup, so another name that happens to
// resolve to this computer does not count as loopback.
bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8, written as four decimal numbers.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127"))
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
        bool numeric = false;
        const int value = part.toInt(&numeric);
        // toInt reads "+1" as 1, hence the separate test for the sign. An empty part is not
        // numeric, and 300 is out of range.
        return numeric && value >= 0 && value <= 255 && !part.startsWith(QLatin1Char('+'));
    });
}

// A missing port is replaced by the scheme's default, so an https address without a port equals
// the same host with port 443, but not with port 8443.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Secrets may only travel encrypted, or stay on this computer.
bool mayCarrySecrets(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

} // namespace

QString PicasaEntry::kind(const pw::Value& entry)
{
    return stringFor(entry, "kind");
}

QString PicasaEntry::title(const pw::Value& entry)
{
    return stringFor(entry, "title");
}

QString PicasaEntry::access(const pw::Value& entry)
{
    return stringFor(entry, "access");
}

QString PicasaEntry::description(const pw::Value& entry)
{
    return stringFor(entry, "description");
}

QString PicasaEntry::photoID(const pw::Value& entry)
{
    return stringFor(entry, "photoID");
}

QStringList PicasaEntry::mediaContents(const pw::Value& entry)
{
    QStringList out;
    if (const pw::Array* media = entry[QStringLiteral("media")].array())
        for (const pw::Value& url : *media)
            if (url.string())
                out << *url.string();
    return out;
}

QDateTime PicasaEntry::timestamp(const pw::Value& entry)
{
    bool numeric = false;
    // Counts milliseconds from the start of 1970 in UTC: "1000" is one second past midnight.
    // Missing or non-numeric text gives a null date.
    const qint64 milliseconds = stringFor(entry, "timestamp").toLongLong(&numeric);
    return numeric ? QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC) : QDateTime();
}

const pw::Array& PicasaEntry::links(const pw::Value& entry)
{
    // Returning a reference needs an array that outlives the call, so this one stands in when the
    // entry has no list. Otherwise the result points into the entry and must not be used after it
    // is gone.
    static const pw::Array none;
    const pw::Array* list = entry[QStringLiteral("links")].array();
    return list ? *list : none;
}

// The settings are read once, here, so a later change to them reaches only newly made objects. A
// null clock means the system clock; the same clock measures all deadlines.
PicasaWebService::PicasaWebService(const PTServiceSettings& settings, const QString& userAgentSetting,
                                   std::shared_ptr<pw::Clock> clock)
    : m_service(settings.webURL(QString::fromLatin1(kServiceSetting))),
      m_signIn(settings.webURL(QString::fromLatin1(kSignInSetting))),
      m_userAgent(settings.string(userAgentSetting).toUtf8()),
      m_clock(clock ? std::move(clock) : pw::Clock::system())
{
}

void PicasaWebService::setUserCredentials(const QString& username, const QString& password)
{
    // A name without a password, or the reverse, clears both, which is why hasCredentials can look
    // at the name alone.
    const bool both = !username.isEmpty() && !password.isEmpty();
    const QString newUser = both ? username : QString();
    const QString newPassword = both ? password : QString();
    // The token belongs to one name and password. Setting the same pair again keeps it and spares
    // a sign-in; keeping it for a different pair would send requests under the former account.
    if (newUser != m_username || newPassword != m_password)
        m_authToken.clear();
    m_username = newUser;
    m_password = newPassword;
}

QUrl PicasaWebService::serviceAddress(const QString& path) const
{
    if (m_service.isEmpty())
        return {};
    // Trailing slashes go because the path brings its own: a setting with the path "/x//" becomes
    // "/x", then "/x/data/feed/api/all". A query or fragment left in place would swallow the
    // appended path.
    QString base = m_service.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

QUrl PicasaWebService::albumFeedURLForUser(const QString& username) const
{
    // The empty address returned here is refused by fetch before any request is made.
    if (username.isEmpty())
        return {};
    // The name is one path component, whatever it holds.
    return serviceAddress(QStringLiteral("/data/feed/api/user/") + PTServiceCall::escaped(username, "@"));
}

bool PicasaWebService::isServiceHost(const QUrl& url) const
{
    return !m_service.isEmpty() && sameOrigin(url, m_service) && mayCarrySecrets(url);
}

double PicasaWebService::secondsUntil(pw::Clock::TimePoint deadline) const
{
    const auto left = deadline - m_clock->now();
    // A deadline already past gives 0 rather than a negative time-out.
    return std::max(0.0, std::chrono::duration<double>(left).count());
}

bool PicasaWebService::signIn(pw::Clock::TimePoint deadline, PicasaError* error)
{
    // A token in hand means no request at all. Otherwise the name and password must be set, which
    // fetch ensures by calling this only when hasCredentials holds.
    if (!m_authToken.isEmpty())
        return true;
    // Tested before the form is built, so the password does not leave for an unencrypted address
    // elsewhere.
    if (m_signIn.isEmpty() || !mayCarrySecrets(m_signIn)) {
        error->code = -1;
        error->description = QStringLiteral("the plug-in setting ClientLoginURL is no https address; "
                                            "the password is not sent");
        GXLOG("picasa-source does not sign in: %@", error->description);
        return false;
    }
    PTServiceRequest request;
    request.url = m_signIn;
    request.userAgent = m_userAgent;
    const std::vector<std::pair<QString, QString>> form{{QStringLiteral("accountType"), QStringLiteral("HOSTED_OR_GOOGLE")},
                                                        {QStringLiteral("Email"), m_username},
                                                        {QStringLiteral("Passwd"), m_password},
                                                        {QStringLiteral("service"), QStringLiteral("lh2")},
                                                        {QStringLiteral("source"), QString::fromUtf8(m_userAgent)}};
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        // Name and value are escaped separately, before the '=' and '&' that divide the fields are
        // added, so that such characters in a password are not taken for dividers.
        body += PTServiceCall::escaped(name).toLatin1() + '=' + PTServiceCall::escaped(value).toLatin1();
    }
    request.postBody = body;
    const PTServiceReply reply = PTServiceCall::perform(request, secondsUntil(deadline), *m_clock);
    QString refusal;
    QString token;
    // The reply is read as lines of the form key=value whatever its status, since a refusal
    // explains itself in the body too. The offsets 5 and 6 are the lengths of "Auth=" and
    // "Error=".
    for (const QByteArray& line : reply.body.split('\n')) {
        if (line.startsWith("Auth="))
            token = QString::fromLatin1(line.mid(5)).trimmed();
        else if (line.startsWith("Error="))
            refusal = QString::fromLatin1(line.mid(6)).trimmed();
    }
    if (reply.isSuccess() && !token.isEmpty()) {
        m_authToken = token;
        return true;
    }
    if (reply.outcome == PTServiceReply::Outcome::Answered) {
        // A refusal with status 403 reports 403. A successful status without a token is still a
        // failure and reports -1, as 200 would look like success.
        error->code = reply.isSuccess() ? -1 : int(reply.status);
        error->description = refusal.isEmpty() ? QStringLiteral("the sign-in was refused (HTTP status %1)").arg(reply.status)
                                               : QStringLiteral("the sign-in was refused: %1").arg(refusal);
    } else {
        error->code = -1;
        error->description = reply.error;
    }
    GXLOG("picasa-source could not sign in at %@: %@", PTServiceCall::describe(m_signIn), error->description);
    return false;
}

PicasaFetch PicasaWebService::fetchFeed(const QUrl& feedURL, double timeOut)
{
    return fetch(feedURL, timeOut, m_followNextLinks);
}

PicasaFetch PicasaWebService::fetchQuery(const QUrl& feedURL, const std::vector<std::pair<QString, QString>>& parameters,
                                         int startIndex, int maxResults, double timeOut, bool followNextLinks)
{
    // The page position is appended to the caller's parameters: startIndex 501 with maxResults 500
    // asks for entries 501 to 1000.
    PTServiceCall::Arguments arguments(parameters.begin(), parameters.end());
    arguments.emplace_back(QStringLiteral("start-index"), QString::number(startIndex));
    arguments.emplace_back(QStringLiteral("max-results"), QString::number(maxResults));
    return fetch(PTServiceCall::addressWithArguments(feedURL, arguments), timeOut, followNextLinks);
}

PicasaFetch PicasaWebService::fetch(const QUrl& feedURL, double timeOut, bool followNextLinks)
{
    PicasaFetch result;
    // One deadline covers the sign-in and all pages together: with a time-out of 30 seconds, a
    // sign-in taking 5 leaves 25 for the feed. A negative time-out counts as 0.
    const pw::Clock::TimePoint deadline =
        m_clock->now() + std::chrono::duration_cast<pw::Clock::Duration>(std::chrono::duration<double>(std::max(0.0, timeOut)));
    // The switch to https has to come before the credentials check, which would turn a plain http
    // address away. It is made only when neither address names a port, because an explicit port
    // belongs to its scheme.
    QUrl address = feedURL;
    // Older channels keep plain addresses of the service; the service is asked over its own scheme.
    if (!m_service.isEmpty() && address.scheme() == QLatin1String("http") && m_service.scheme() == QLatin1String("https")
        && address.host().compare(m_service.host(), Qt::CaseInsensitive) == 0 && address.port() == -1 && m_service.port() == -1)
        address.setScheme(QStringLiteral("https"));
    if (!pw::isHttpUrl(address) || !address.isValid()) {
        result.error.description = QStringLiteral("no web address to fetch");
        return result;
    }

    // Decided once for all pages. That holds because next links are followed only within the same
    // scheme, host and port.
    const bool signedIn = hasCredentials() && isServiceHost(address);
    if (hasCredentials() && !signedIn)
        GXLOG("picasa-source fetches %@ without the account: it is not the service's own https address",
              PTServiceCall::describe(address));
    // A failed sign-in ends the fetch with signIn's error instead of going on anonymously.
    if (signedIn && !signIn(deadline, &result.error))
        return result;

    // Pages collect here and reach the result only at the end, so a failure on a later page
    // returns an error and no partial feed.
    PicasaFeed gathered;
    std::set<QString> seen;
    for (int page = 0; page < kMostPages; ++page) {
        // The first address is recorded too, so a feed whose next link names itself stops after
        // one page.
        seen.insert(address.toString(QUrl::FullyEncoded));
        PTServiceRequest request;
        request.url = address;
        request.userAgent = m_userAgent;
        request.headers.emplace_back("GData-Version", "2");
        if (signedIn)
            request.headers.emplace_back("Authorization", "GoogleLogin auth=" + m_authToken.toLatin1());
        // The remaining time is worked out anew for each page.
        const PTServiceReply reply = PTServiceCall::perform(request, secondsUntil(deadline), *m_clock);
        if (!reply.isSuccess()) {
            if (reply.outcome == PTServiceReply::Outcome::Answered) {
                result.error.code = int(reply.status);
                result.error.description = QStringLiteral("HTTP status %1").arg(reply.status);
            } else {
                result.error.description = reply.error;
            }
            GXLOG("picasa-source: the feed %@ did not arrive: %@", PTServiceCall::describe(address),
                  result.error.description);
            return result;
        }
        QString why;
        std::optional<PicasaFeed> part = parseFeed(reply.body, &why);
        if (!part) {
            result.error.description = QStringLiteral("the reply is no feed: ") + why;
            GXLOG("picasa-source: %@ gave no feed: %@", PTServiceCall::describe(address), why);
            return result;
        }
        // The feed's own links are those of its first page. They are copied, not moved, because
        // the search for the next link below still reads them.
        if (page == 0)
            gathered.links = part->links;
        for (pw::Value& entry : part->entries)
            gathered.entries.push_back(std::move(entry));
        if (!followNextLinks)
            break;
        // Stays empty when the page has no next link, which marks the last page.
        QUrl next;
        for (const pw::Value& link : part->links)
            if (stringFor(link, "rel") == QLatin1String("next"))
                next = QUrl(stringFor(link, "href"), QUrl::StrictMode);
        if (next.isEmpty())
            break;
        // The next pages come from where the first came from, once each.
        if (!next.isValid() || !sameOrigin(next, address) || seen.count(next.toString(QUrl::FullyEncoded))) {
            // Stopping here is no failure: the pages read so far are returned. A relative next
            // link also ends here, since it has no scheme to match.
            GXLOG("picasa-source stops reading %@ at a next link elsewhere or seen before",
                  PTServiceCall::describe(feedURL));
            break;
        }
        address = next;
    }
    result.feed = std::move(gathered);
    return result;
}

std::optional<PicasaFeed> PicasaWebService::parseFeed(const QByteArray& body, QString* error)
{
    QString why;
    std::unique_ptr<pw::XmlDocument> document = pw::XmlDocument::parse(body, pw::XmlDocument::Mode::Strict, &why);
    // The elements belong to the document, which must live until their texts have been copied into
    // the feed.
    const pw::XmlElement* root = document ? document->rootElement() : nullptr;
    if (!root || !isAtom(*root, QLatin1String("feed"))) {
        if (error)
            *error = root ? QStringLiteral("the document is no feed") : QStringLiteral("malformed: ") + why;
        return std::nullopt;
    }
    PicasaFeed feed;
    // Only direct children of the root are read. A feed without entries is still a valid result,
    // distinct from the nullopt of a document that is no feed.
    for (const pw::XmlElement* child : root->childElements()) {
        if (isAtom(*child, QLatin1String("entry")))
            feed.entries.push_back(entryOf(*child));
        else if (isAtom(*child, QLatin1String("link")))
            feed.links.push_back(linkOf(*child));
    }
    return feed;
}
