/*
 * Serves Atom feeds of albums and photos, a form sign-in and the pictures themselves, from
 * accounts and photos the test puts in. signIn() turns a matching name and password into a token;
 * viewerOf() reads that token back from later feed requests, and feed() uses the viewer to decide
 * which albums show. feed() builds all matching entries first, and pagedFeed() then cuts out the
 * requested page and links to the next one. m_mutex guards the tables, and refuse() and
 * pagedFeed() are called with it released.
 */
#include "support/fakes/FakePicasaService.h"

#include <QUrl>

namespace pw::test {

namespace {

const QString kKindScheme = QStringLiteral("http://schemas.google.com/g/2005#kind");
const QString kFeedRelation = QStringLiteral("http://schemas.google.com/g/2005#feed");

void textElement(pw::XmlElement& parent, const QString& name, const QString& text)
{
    pw::XmlElement& element = parent.appendElement(name);
    if (name == QLatin1String("title") || name == QLatin1String("summary"))
        element.setAttribute(QStringLiteral("type"), QStringLiteral("text"));
    element.appendText(text);
}

void link(pw::XmlElement& parent, const QString& relation, const QString& type, const QString& href)
{
    pw::XmlElement& element = parent.appendElement(QStringLiteral("link"));
    element.setAttribute(QStringLiteral("rel"), relation);
    element.setAttribute(QStringLiteral("type"), type);
    element.setAttribute(QStringLiteral("href"), href);
}

void kind(pw::XmlElement& parent, const char* term)
{
    pw::XmlElement& category = parent.appendElement(QStringLiteral("category"));
    category.setAttribute(QStringLiteral("scheme"), kKindScheme);
    category.setAttribute(QStringLiteral("term"), QStringLiteral("http://schemas.google.com/photos/2007#") + QLatin1String(term));
}

// Everything but letters, digits, the marks - . _ ~ and the @ is escaped, so a name such as a/b
// becomes a%2Fb and stays one path part, while an e-mail address keeps its @.
QString escapedPart(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "@"));
}

// Empty, non-numeric or out-of-range text gives the fallback. feed() passes -1 to notice a missing
// argument, while pagedFeed() passes a value it can use.
int numberOr(const QString& text, int fallback)
{
    bool numeric = false;
    const int value = text.toInt(&numeric);
    return numeric ? value : fallback;
}

} // namespace

FakePicasaService::FakePicasaService()
{
    m_server.route("POST", QString::fromLatin1(kSignInPath), [this](const Request& r) { return signIn(r); });
    m_server.route("GET", QString::fromLatin1(kFeedPath) + QLatin1Char('*'), [this](const Request& r) { return feed(r); });
    m_server.route("GET", QStringLiteral("/pictures/*"), [this](const Request& r) { return picture(r); });
    // Started last, so no request can come in before its route is there.
    m_server.start();
}

// Stops the server while the members still exist, because the route handlers use this object.
FakePicasaService::~FakePicasaService()
{
    m_server.stop();
}

// Without the closing slash, because the callers add parts that begin with one.
QString FakePicasaService::base() const
{
    return m_server.urlText(QStringLiteral("/")).chopped(1);
}

pw::Dictionary FakePicasaService::serviceSettings() const
{
    return {{"ServiceURL", base()},
            {"ClientLoginURL", m_server.urlText(QString::fromLatin1(kSignInPath))},
            {"RetrievalUserAgent", QString::fromLatin1(kUserAgent)},
            {"WizardUserAgent", QStringLiteral("FakeWizard/1.0")},
            {"AccountDomain", QStringLiteral("example.org")}};
}

void FakePicasaService::addPhoto(Photo photo)
{
    std::lock_guard guard(m_mutex);
    m_photos[photo.id] = std::move(photo);
}

void FakePicasaService::addAccount(Account account)
{
    std::lock_guard guard(m_mutex);
    m_accounts.push_back(std::move(account));
}

void FakePicasaService::setSearchResult(const QString& keyword, std::vector<QString> photoIDs)
{
    std::lock_guard guard(m_mutex);
    m_search[keyword] = std::move(photoIDs);
}

// Sets the most entries a feed page holds, whatever max-results asks for. Zero or less means no
// such limit.
void FakePicasaService::setPageSize(int entries)
{
    std::lock_guard guard(m_mutex);
    m_pageSize = entries;
}

// Must stay in step with feed(), which splits what follows kFeedPath at the slashes and expects
// four parts here: user, the name, albumid and the id.
QString FakePicasaService::albumFeed(const QString& username, const QString& albumID) const
{
    return base() + QLatin1String(kFeedPath) + QStringLiteral("user/") + escapedPart(username) + QStringLiteral("/albumid/")
        + escapedPart(albumID);
}

QString FakePicasaService::albumPage(const QString& username, const QString& albumTitle) const
{
    return galleryPage(username) + QLatin1Char('/') + escapedPart(albumTitle);
}

QString FakePicasaService::galleryPage(const QString& username) const
{
    return base() + QLatin1Char('/') + escapedPart(username);
}

// picture() takes the id back out by removing the /pictures/ prefix and the .jpg ending, so the
// two must change together.
QString FakePicasaService::pictureURL(const QString& photoID) const
{
    return base() + QStringLiteral("/pictures/") + escapedPart(photoID) + QStringLiteral(".jpg");
}

QString FakePicasaService::photoPage(const QString& photoID) const
{
    return base() + QStringLiteral("/photo/") + escapedPart(photoID);
}

QStringList FakePicasaService::refusals() const
{
    std::lock_guard guard(m_mutex);
    return m_refusals;
}

void FakePicasaService::clearRefusals()
{
    std::lock_guard guard(m_mutex);
    m_refusals.clear();
}

QStringList FakePicasaService::signIns() const
{
    std::lock_guard guard(m_mutex);
    return m_signIns;
}

// Takes m_mutex itself, so a caller that holds it must unlock first, as feed() does. The reason
// goes both into the refusals, after the request's path, and into the body of the reply.
FakePicasaService::Response FakePicasaService::refuse(const Request& request, int status, const QString& why)
{
    {
        std::lock_guard guard(m_mutex);
        m_refusals << request.path + QStringLiteral(": ") + why;
    }
    return Response::text(why.toUtf8(), "text/plain", status);
}

// Form errors are refused before the lock is taken. A well-formed sign-in is noted in m_signIns
// whether or not the password turns out right, and a match hands out a token that viewerOf() can
// look up.
FakePicasaService::Response FakePicasaService::signIn(const Request& request)
{
    if (request.header("Content-Type") != "application/x-www-form-urlencoded")
        return refuse(request, 400, QStringLiteral("the sign-in is no form"));
    const QString email = request.queryValue(QStringLiteral("Email"));
    const QString password = request.queryValue(QStringLiteral("Passwd"));
    if (request.queryValue(QStringLiteral("service")) != QLatin1String("lh2")
        || request.queryValue(QStringLiteral("accountType")).isEmpty()
        || request.queryValue(QStringLiteral("source")).isEmpty())
        return refuse(request, 400, QStringLiteral("Error=BadRequest"));
    // The password travels in the form's body, never in the address.
    if (!request.body.contains("Passwd="))
        return refuse(request, 400, QStringLiteral("Error=BadRequest"));
    std::lock_guard guard(m_mutex);
    m_signIns << email;
    for (const Account& account : m_accounts) {
        // An empty password is refused even for an account whose own password was left empty.
        if (account.username == email && !password.isEmpty() && account.password == password) {
            const QString token = QStringLiteral("token-%1-%2").arg(m_nextToken++).arg(email);
            m_tokens[token] = email;
            return Response::text(("SID=sid\nLSID=lsid\nAuth=" + token + "\n").toUtf8(), "text/plain");
        }
    }
    // Written to the list directly because m_mutex is already held here and refuse() would lock it
    // again.
    m_refusals << request.path + QStringLiteral(": Error=BadAuthentication");
    return Response::text("Error=BadAuthentication\n", "text/plain", 403);
}

// Gives one of three answers: a null string for an anonymous request, the username for a token
// signIn() handed out, or an exclamation mark for any other Authorization header, which feed()
// turns into a 401. It reads m_tokens, so the caller must hold m_mutex.
QString FakePicasaService::viewerOf(const Request& request) const
{
    if (!request.hasHeader("Authorization"))
        return QString();
    const QByteArray value = request.header("Authorization");
    if (!value.startsWith("GoogleLogin auth="))
        return QStringLiteral("!");
    auto it = m_tokens.find(QString::fromLatin1(value.mid(17)));
    return it == m_tokens.end() ? QStringLiteral("!") : it->second;
}

std::unique_ptr<pw::XmlElement> FakePicasaService::albumEntry(const Account& account, const Album& album) const
{
    auto entry = std::make_unique<pw::XmlElement>(QStringLiteral("entry"));
    textElement(*entry, QStringLiteral("id"),
                base() + QStringLiteral("/data/entry/api/user/") + escapedPart(account.username) + "/albumid/" + album.id);
    kind(*entry, "album");
    textElement(*entry, QStringLiteral("title"), album.title);
    textElement(*entry, QStringLiteral("summary"), QString());
    link(*entry, kFeedRelation, QStringLiteral("application/atom+xml"), albumFeed(account.username, album.id));
    link(*entry, QStringLiteral("alternate"), QStringLiteral("text/html"), albumPage(account.username, album.title));
    textElement(*entry, QStringLiteral("gphoto:id"), album.id);
    textElement(*entry, QStringLiteral("gphoto:access"), album.access);
    textElement(*entry, QStringLiteral("gphoto:numphotos"), QString::number(album.photoIDs.size()));
    return entry;
}

// The album is null for search results; the entry then has no feed link and the username is not
// used. Otherwise the link is the album's feed address with /photoid/ and the id added.
std::unique_ptr<pw::XmlElement> FakePicasaService::photoEntry(const Photo& photo, const QString& username,
                                                              const Album* album) const
{
    auto entry = std::make_unique<pw::XmlElement>(QStringLiteral("entry"));
    textElement(*entry, QStringLiteral("id"), base() + QStringLiteral("/data/entry/api/photoid/") + photo.id);
    kind(*entry, "photo");
    textElement(*entry, QStringLiteral("title"), photo.title);
    textElement(*entry, QStringLiteral("summary"), photo.description);
    if (album)
        link(*entry, kFeedRelation, QStringLiteral("application/atom+xml"),
             albumFeed(username, album->id) + QStringLiteral("/photoid/") + photo.id);
    link(*entry, QStringLiteral("alternate"), QStringLiteral("text/html"), photoPage(photo.id));
    textElement(*entry, QStringLiteral("gphoto:id"), photo.id);
    textElement(*entry, QStringLiteral("gphoto:timestamp"), QString::number(photo.timestamp));
    pw::XmlElement& group = entry->appendElement(QStringLiteral("media:group"));
    pw::XmlElement& content = group.appendElement(QStringLiteral("media:content"));
    content.setAttribute(QStringLiteral("url"), pictureURL(photo.id));
    content.setAttribute(QStringLiteral("type"), QStringLiteral("image/jpeg"));
    content.setAttribute(QStringLiteral("medium"), QStringLiteral("image"));
    pw::XmlElement& title = group.appendElement(QStringLiteral("media:title"));
    title.setAttribute(QStringLiteral("type"), QStringLiteral("plain"));
    title.appendText(photo.title);
    pw::XmlElement& description = group.appendElement(QStringLiteral("media:description"));
    description.setAttribute(QStringLiteral("type"), QStringLiteral("plain"));
    description.appendText(photo.description);
    return entry;
}

// Takes over the entries and hands each to the root element. Total and start index come from the
// head, while items per page is the number of entries really on this page. The alternate and next
// links are left out when the head has none.
QByteArray FakePicasaService::feedDocument(const FeedHead& head, std::vector<std::unique_ptr<pw::XmlElement>> entries)
{
    auto root = std::make_unique<pw::XmlElement>(QStringLiteral("feed"));
    root->setAttribute(QStringLiteral("xmlns"), QStringLiteral("http://www.w3.org/2005/Atom"));
    root->setAttribute(QStringLiteral("xmlns:openSearch"), QStringLiteral("http://a9.com/-/spec/opensearch/1.1/"));
    root->setAttribute(QStringLiteral("xmlns:gphoto"), QStringLiteral("http://schemas.google.com/photos/2007"));
    root->setAttribute(QStringLiteral("xmlns:media"), QStringLiteral("http://search.yahoo.com/mrss/"));
    textElement(*root, QStringLiteral("id"), head.self);
    textElement(*root, QStringLiteral("title"), head.title);
    link(*root, kFeedRelation, QStringLiteral("application/atom+xml"), head.self);
    if (!head.alternate.isEmpty())
        link(*root, QStringLiteral("alternate"), QStringLiteral("text/html"), head.alternate);
    if (!head.next.isEmpty())
        link(*root, QStringLiteral("next"), QStringLiteral("application/atom+xml"), head.next);
    textElement(*root, QStringLiteral("openSearch:totalResults"), QString::number(head.total));
    textElement(*root, QStringLiteral("openSearch:startIndex"), QString::number(head.startIndex));
    textElement(*root, QStringLiteral("openSearch:itemsPerPage"), QString::number(entries.size()));
    for (auto& entry : entries)
        root->appendChild(std::unique_ptr<pw::XmlNode>(entry.release()));
    return pw::XmlDocument(std::move(root)).toXml();
}

// Cuts one page out of the full list of entries. Five entries with a page size of 2 and no paging
// arguments give entries 1 and 2 and a next link with start-index=3; the page that starts at 5
// holds one entry and has no next link. The page size is passed in because m_mutex is not held
// here.
FakePicasaService::Response FakePicasaService::pagedFeed(const Request& request, FeedHead head,
                                                         std::vector<std::unique_ptr<pw::XmlElement>> entries,
                                                         int pageSize)
{
    const int total = int(entries.size());
    const int start = std::max(1, numberOr(request.queryValue(QStringLiteral("start-index")), 1));
    int count = numberOr(request.queryValue(QStringLiteral("max-results")), pageSize > 0 ? pageSize : total);
    if (pageSize > 0)
        count = std::min(count, pageSize);
    // A start beyond the end makes the difference negative, and a negative max-results does the
    // same to count; the outer max() turns both into an empty page.
    count = std::max(0, std::min(count, total - (start - 1)));
    std::vector<std::unique_ptr<pw::XmlElement>> page;
    for (int i = start - 1; i < start - 1 + count; ++i)
        page.push_back(std::move(entries[size_t(i)]));
    head.total = total;
    head.startIndex = start;
    // Testing count keeps an empty page, as from max-results=0, from linking to itself: its next
    // start would equal its own.
    if (start - 1 + count < total && count > 0) {
        QUrl next(m_server.urlText(request.path));
        QString query;
        // The other arguments, such as the search word, must be carried along, while the two
        // paging ones get new values below. Each part is escaped by itself, so a search for a&b
        // goes out as q=a%26b and remains one argument.
        for (const auto& [name, value] : request.query)
            if (name != QLatin1String("start-index") && name != QLatin1String("max-results"))
                query += escapedPart(name) + QLatin1Char('=') + escapedPart(value) + QLatin1Char('&');
        query += QStringLiteral("start-index=%1&max-results=%2").arg(start + count).arg(count);
        next.setQuery(query, QUrl::StrictMode);
        head.next = next.toString(QUrl::FullyEncoded);
    }
    return Response::text(feedDocument(head, std::move(page)), "application/atom+xml; charset=UTF-8");
}

// Holds the lock until the entries are built, then renders them without it. The account and album
// pointers lead into m_accounts, so nothing may use them after the unlock. Refusals made under the
// lock release it first, as refuse() locks m_mutex itself.
FakePicasaService::Response FakePicasaService::feed(const Request& request)
{
    if (request.header("GData-Version") != "2")
        return refuse(request, 400, QStringLiteral("no protocol version"));
    std::unique_lock guard(m_mutex);
    const QString viewer = viewerOf(request);
    if (viewer == QLatin1String("!")) {
        guard.unlock();
        return refuse(request, 401, QStringLiteral("Token invalid"));
    }
    // The path all gives one part, user/alice two and user/alice/albumid/7 four; the branches
    // below go by that count.
    const QStringList parts = request.path.mid(int(qstrlen(kFeedPath))).split(QLatin1Char('/'));
    std::vector<std::unique_ptr<pw::XmlElement>> entries;
    FeedHead head;
    head.self = m_server.urlText(request.path);

    if (parts.size() == 1 && parts[0] == QLatin1String("all")) {
        const QString keyword = request.queryValue(QStringLiteral("q"));
        const int asked = numberOr(request.queryValue(QStringLiteral("max-results")), -1);
        const int start = numberOr(request.queryValue(QStringLiteral("start-index")), -1);
        // A search must state both paging arguments: a missing one reads as -1 and is refused,
        // unlike in the user feeds, where pagedFeed() fills in defaults.
        if (asked < 1 || asked > 500 || start < 1) {
            guard.unlock();
            return refuse(request, 400, QStringLiteral("Invalid paging"));
        }
        auto found = m_search.find(keyword);
        if (found != m_search.end())
            for (const QString& id : found->second)
                if (auto photo = m_photos.find(id); photo != m_photos.end())
                    entries.push_back(photoEntry(photo->second, QString(), nullptr));
        head.title = QStringLiteral("Search Results");
        const int pageSize = m_pageSize;
        guard.unlock();
        return pagedFeed(request, head, std::move(entries), pageSize);
    }
    if (parts.size() < 2 || parts[0] != QLatin1String("user")) {
        guard.unlock();
        return refuse(request, 404, QStringLiteral("Unknown feed"));
    }
    const Account* account = nullptr;
    for (const Account& candidate : m_accounts)
        if (candidate.username == parts[1])
            account = &candidate;
    if (!account) {
        guard.unlock();
        return refuse(request, 404, QStringLiteral("Unknown user."));
    }
    // An anonymous viewer is a null string, so it does not match an account that has a name, and
    // it sees public albums only.
    const bool owner = viewer == account->username;
    if (parts.size() == 2) {
        for (const Album& album : account->albums)
            if (owner || album.access == QLatin1String("public"))
                entries.push_back(albumEntry(*account, album));
        head.title = account->username;
        head.alternate = galleryPage(account->username);
    } else if (parts.size() == 4 && parts[2] == QLatin1String("albumid")) {
        const Album* album = nullptr;
        // An album that is not public is passed over for a viewer other than its owner, so it gets
        // the same 404 as an id that does not exist.
        for (const Album& candidate : account->albums)
            if (candidate.id == parts[3] && (owner || candidate.access == QLatin1String("public")))
                album = &candidate;
        if (!album) {
            guard.unlock();
            return refuse(request, 404, QStringLiteral("No album found."));
        }
        for (const QString& id : album->photoIDs)
            if (auto photo = m_photos.find(id); photo != m_photos.end())
                entries.push_back(photoEntry(photo->second, account->username, album));
        head.title = album->title;
        head.alternate = albumPage(account->username, album->title);
    } else {
        guard.unlock();
        return refuse(request, 404, QStringLiteral("Unknown feed"));
    }
    const int pageSize = m_pageSize;
    guard.unlock();
    return pagedFeed(request, head, std::move(entries), pageSize);
}

// A 404 from here is not added to m_refusals, unlike the refusals of feed(). A photo added without
// picture data is answered like an unknown id.
FakePicasaService::Response FakePicasaService::picture(const Request& request)
{
    QString id = request.path.mid(int(qstrlen("/pictures/")));
    if (id.endsWith(QLatin1String(".jpg")))
        id.chop(4);
    std::lock_guard guard(m_mutex);
    auto it = m_photos.find(id);
    if (it == m_photos.end() || it->second.picture.isEmpty())
        return Response::text("Not found", "text/plain", 404);
    return Response::text(it->second.picture, "image/jpeg");
}

} // namespace pw::test
