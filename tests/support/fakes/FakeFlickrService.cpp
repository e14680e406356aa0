/*
 * Answers REST calls from tables the test fills in. check() vets a call's key, signature, token
 * and arguments; the handlers registered in the constructor look up accounts and photos and wrap
 * an XML element with okReply() or errorReply(). Sign-in runs in a fixed order: getFrob issues a
 * frob, approve() ties it to an account, getToken trades it for a token, and later calls carry
 * that token so that signedInAccount() can name the viewer. Setters, handlers and the token tests
 * of check() take lock() around the shared tables; the private lookups take no lock of their own.
 */
#include "support/fakes/FakeFlickrService.h"

#include <QUrlQuery>

#include <algorithm>

namespace pw::test {

namespace {

const QString kApiKey = QString::fromLatin1(FakeFlickrService::kAPIKey);

// Methods that answer only signed calls, and those that need a signed-in account.
const std::set<QString> kSignatureRequired = {"flickr.auth.getFrob", "flickr.auth.getToken"};
// check() answers these with error 99 unless a token signs in an account. They need no entry in
// kSignatureRequired as well, because a call that carries auth_token is already refused when it is
// unsigned.
const std::set<QString> kAccountRequired = {"flickr.photos.getNotInSet"};

// Read by check() after the key, signature and token tests, so a bad token is reported before a
// missing argument. An empty value counts as missing. A method without an entry, such as
// flickr.auth.getFrob, has nothing it must be given.
const std::map<QString, QStringList> kRequiredArguments = {
    {"flickr.auth.getToken", {"frob"}},
    {"flickr.people.getInfo", {"user_id"}},
    {"flickr.photosets.getList", {"user_id"}},
    {"flickr.photosets.getPhotos", {"photoset_id"}},
    {"flickr.people.getPublicPhotos", {"user_id"}},
    {"flickr.photos.getInfo", {"photo_id"}},
    {"flickr.photos.search", {"tags"}},
    {"flickr.urls.lookupUser", {"url"}},
    {"flickr.people.findByUsername", {"username"}},
};

// Text that toInt() cannot turn into an int (empty, not a number, out of range) gives the
// fallback. Zero and negative numbers come through as they are, so the callers bound the result
// themselves.
int intArgument(const FakeRestService::Call& call, const QString& name, int fallback)
{
    bool ok = false;
    const int value = call.argument(name).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// Registers the picture route and one handler per REST method. A handler keeps its guard until it
// returns, because accountOf() and photo() give out pointers into m_accounts and m_photos, which
// addAccount() or addPhoto() on another thread could change under it.
FakeFlickrService::FakeFlickrService() : FakeRestService(QString::fromLatin1(kEndpoint), QStringLiteral("method"))
{
    server().route("GET", QStringLiteral("/farm*"), [this](const LoopbackWebServer::Request& request) {
        auto guard = lock();
        // The request is matched by building each photo's own picture address and comparing paths,
        // so id, secret, server and farm must all be right. A photo with no picture data ends in
        // the 404 like an unknown one.
        for (const auto& [id, photo] : m_photos)
            if (request.path == QUrl(pictureURL(photo)).path() && !photo.picture.isEmpty())
                return Response::text(photo.picture, "image/jpeg");
        return Response::text("no such picture", "text/plain", 404);
    });

    method("flickr.auth.getFrob", [this](const Call&) {
        auto guard = lock();
        const QString frob = QStringLiteral("72157%1-frob").arg(m_nextFrob++, 6, 10, QLatin1Char('0'));
        // The empty value marks the frob as issued but not approved; approve() fills in the nsid.
        m_frobs[frob] = QString();
        Element frobElement = std::make_unique<pw::XmlElement>(QStringLiteral("frob"));
        frobElement->appendText(frob);
        return okReply(std::move(frobElement));
    });

    method("flickr.auth.getToken", [this](const Call& call) {
        auto guard = lock();
        // An unapproved frob gets the same error as an unknown one but stays in the table, so the
        // plug-in can ask again after the user has approved it.
        auto it = m_frobs.find(call.argument("frob"));
        if (it == m_frobs.end() || it->second.isEmpty())
            return errorReply(108, QStringLiteral("Invalid frob"));
        // Not null: approve() stores an nsid only after accountOf() has found it, and accounts are
        // added but not removed. The pointer leads into m_accounts, so it stays good when the frob
        // is erased below.
        const Account* account = accountOf(it->second);
        const QString token = QStringLiteral("72157%1-token-%2").arg(m_tokens.size() + 1).arg(account->nsid);
        m_tokens[token] = account->nsid;
        m_frobs.erase(it); // a frob is exchanged once
        Element auth = std::make_unique<pw::XmlElement>(QStringLiteral("auth"));
        auth->appendElement(QStringLiteral("token")).appendText(token);
        auth->appendElement(QStringLiteral("perms")).appendText(QStringLiteral("write"));
        pw::XmlElement& user = auth->appendElement(QStringLiteral("user"));
        user.setAttribute(QStringLiteral("nsid"), account->nsid);
        user.setAttribute(QStringLiteral("username"), account->username);
        user.setAttribute(QStringLiteral("fullname"), account->username);
        return okReply(std::move(auth));
    });

    method("flickr.people.getInfo", [this](const Call& call) {
        auto guard = lock();
        const Account* account = accountOf(call.argument("user_id"));
        if (!account)
            return errorReply(1, QStringLiteral("User not found"));
        Element person = std::make_unique<pw::XmlElement>(QStringLiteral("person"));
        person->setAttribute(QStringLiteral("id"), account->nsid);
        person->setAttribute(QStringLiteral("nsid"), account->nsid);
        person->appendElement(QStringLiteral("username")).appendText(account->username);
        person->appendElement(QStringLiteral("photosurl")).appendText(webSite() + "/photos/" + account->nsid + "/");
        return okReply(std::move(person));
    });

    method("flickr.photosets.getList", [this](const Call& call) {
        auto guard = lock();
        const Account* account = accountOf(call.argument("user_id"));
        if (!account)
            return errorReply(1, QStringLiteral("User not found"));
        Element sets = std::make_unique<pw::XmlElement>(QStringLiteral("photosets"));
        for (const PhotoSet& set : account->sets) {
            pw::XmlElement& element = sets->appendElement(QStringLiteral("photoset"));
            element.setAttribute(QStringLiteral("id"), set.id);
            element.setAttribute(QStringLiteral("photos"), QString::number(set.photoIDs.size()));
            element.appendElement(QStringLiteral("title")).appendText(set.title);
            element.appendElement(QStringLiteral("description"));
        }
        return okReply(std::move(sets));
    });

    method("flickr.photosets.getPhotos", [this](const Call& call) {
        auto guard = lock();
        const QString viewer = signedInAccount(call);
        for (const Account& account : m_accounts)
            for (const PhotoSet& set : account.sets)
                if (set.id == call.argument("photoset_id")) {
                    // Photos the viewer may not read, and ids with no photo added, are dropped
                    // without an error, and the total counts just what is left.
                    std::vector<QString> visible;
                    for (const QString& id : set.photoIDs)
                        if (const Photo* p = photo(id); p && mayRead(*p, viewer))
                            visible.push_back(id);
                    Element list = photoListElement(QStringLiteral("photoset"), visible, 1, 500, int(visible.size()));
                    list->setAttribute(QStringLiteral("id"), set.id);
                    list->setAttribute(QStringLiteral("owner"), account.nsid);
                    return okReply(std::move(list));
                }
        return errorReply(1, QStringLiteral("Photoset not found"));
    });

    method("flickr.people.getPublicPhotos", [this](const Call& call) {
        auto guard = lock();
        const Account* account = accountOf(call.argument("user_id"));
        if (!account)
            return errorReply(1, QStringLiteral("User not found"));
        std::vector<QString> visible;
        for (const QString& id : account->photoIDs)
            if (const Photo* p = photo(id); p && p->isPublic)
                visible.push_back(id);
        return okReply(photoListElement(QStringLiteral("photos"), visible, 1, 100, int(visible.size())));
    });

    method("flickr.photos.getNotInSet", [this](const Call& call) {
        auto guard = lock();
        // The account comes from the token, not from an argument. check() refuses the call if the
        // token signs nobody in, because this method is in kAccountRequired.
        const Account* account = accountOf(signedInAccount(call));
        std::vector<QString> loose;
        for (const QString& id : account->photoIDs) {
            const bool inSet = std::any_of(account->sets.begin(), account->sets.end(), [&](const PhotoSet& set) {
                return std::find(set.photoIDs.begin(), set.photoIDs.end(), id) != set.photoIDs.end();
            });
            if (!inSet)
                loose.push_back(id);
        }
        return okReply(photoListElement(QStringLiteral("photos"), loose, 1, 100, int(loose.size())));
    });

    method("flickr.interestingness.getList", [this](const Call& call) {
        auto guard = lock();
        const int perPage = std::clamp(intArgument(call, "per_page", 100), 1, 500);
        // Gives the first page whatever page the call asks for, while the total stays that of the
        // whole list: five photos with per_page=2 give two photos, total 5 and pages 3. The min()
        // keeps the end iterator inside a shorter list.
        std::vector<QString> page(m_interesting.begin(), m_interesting.begin() + std::min<size_t>(perPage, m_interesting.size()));
        return okReply(photoListElement(QStringLiteral("photos"), page, 1, perPage, int(m_interesting.size())));
    });

    method("flickr.photos.search", [this](const Call& call) {
        auto guard = lock();
        const QString sort = call.argument("sort");
        // The sort order is checked but does not reorder anything; results come in the order given
        // to setTagged(). A null sort passes, while an empty one that is not null is refused.
        if (!sort.isNull() && sort != "relevance" && sort != "date-posted-desc" && sort != "interestingness-desc")
            return errorReply(3, QStringLiteral("Unknown sort order"));
        const int perPage = std::clamp(intArgument(call, "per_page", 100), 1, 500);
        const int page = std::max(1, intArgument(call, "page", 1));
        std::vector<QString> found;
        auto it = m_tagged.find(call.argument("tags"));
        if (it != m_tagged.end())
            found = it->second;
        std::vector<QString> slice;
        // With five photos found, per_page=2 and page=3, the loop starts at index 4 and takes one
        // photo. A page past the end gives an empty list, not an error. The product is formed in
        // size_t because a large page number could overflow an int.
        for (size_t i = size_t(page - 1) * size_t(perPage); i < found.size() && slice.size() < size_t(perPage); ++i)
            slice.push_back(found[i]);
        return okReply(photoListElement(QStringLiteral("photos"), slice, page, perPage, int(found.size())));
    });

    method("flickr.photos.getInfo", [this](const Call& call) {
        auto guard = lock();
        const Photo* p = photo(call.argument("photo_id"));
        // A private photo the viewer may not read gets the same answer as one that does not exist.
        if (!p || !mayRead(*p, signedInAccount(call)))
            return errorReply(1, QStringLiteral("Photo not found"));
        Element element = std::make_unique<pw::XmlElement>(QStringLiteral("photo"));
        element->setAttribute(QStringLiteral("id"), p->id);
        element->setAttribute(QStringLiteral("secret"), p->secret);
        element->setAttribute(QStringLiteral("server"), p->server);
        element->setAttribute(QStringLiteral("farm"), p->farm);
        pw::XmlElement& owner = element->appendElement(QStringLiteral("owner"));
        owner.setAttribute(QStringLiteral("nsid"), ownerOf(p->id));
        element->appendElement(QStringLiteral("title")).appendText(p->title);
        element->appendElement(QStringLiteral("description")).appendText(p->description);
        pw::XmlElement& visibility = element->appendElement(QStringLiteral("visibility"));
        visibility.setAttribute(QStringLiteral("ispublic"), p->isPublic ? "1" : "0");
        visibility.setAttribute(QStringLiteral("isfriend"), QStringLiteral("0"));
        visibility.setAttribute(QStringLiteral("isfamily"), QStringLiteral("0"));
        pw::XmlElement& dates = element->appendElement(QStringLiteral("dates"));
        dates.setAttribute(QStringLiteral("posted"), QStringLiteral("1210600000"));
        if (!p->taken.isEmpty())
            dates.setAttribute(QStringLiteral("taken"), p->taken);
        pw::XmlElement& url = element->appendElement(QStringLiteral("urls")).appendElement(QStringLiteral("url"));
        url.setAttribute(QStringLiteral("type"), QStringLiteral("photopage"));
        url.appendText(photoPage(p->id));
        return okReply(std::move(element));
    });

    method("flickr.urls.lookupUser", [this](const Call& call) {
        auto guard = lock();
        const QString prefix = webSite() + "/photos/";
        QString address = call.argument("url");
        if (address.startsWith(QLatin1String("https://")))
            address.replace(0, 8, QStringLiteral("http://"));
        if (address.startsWith(prefix)) {
            // Takes the path part after the prefix up to the next slash, so an address ending in
            // /photos/alice/123/ gives alice. That part may be an nsid or a username.
            const QString name = address.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
            for (const Account& account : m_accounts)
                if (account.nsid == name || account.username == name) {
                    Element user = std::make_unique<pw::XmlElement>(QStringLiteral("user"));
                    user->setAttribute(QStringLiteral("id"), account.nsid);
                    user->appendElement(QStringLiteral("username")).appendText(account.username);
                    return okReply(std::move(user));
                }
        }
        return errorReply(1, QStringLiteral("User not found"));
    });

    method("flickr.people.findByUsername", [this](const Call& call) {
        auto guard = lock();
        for (const Account& account : m_accounts)
            if (account.username == call.argument("username")) {
                Element user = std::make_unique<pw::XmlElement>(QStringLiteral("user"));
                user->setAttribute(QStringLiteral("id"), account.nsid);
                user->setAttribute(QStringLiteral("nsid"), account.nsid);
                user->appendElement(QStringLiteral("username")).appendText(account.username);
                return okReply(std::move(user));
            }
        return errorReply(1, QStringLiteral("User not found"));
    });
}

// PhotoSourceURL keeps its braces for the plug-in to fill in. Its shape must match pictureURL()
// and the /farm* route, or the plug-in's picture requests end in 404.
pw::Dictionary FakeFlickrService::serviceSettings() const
{
    return {{"APIKey", kApiKey},
            {"SharedSecret", QString::fromLatin1(kSharedSecret)},
            {"WebSiteURL", webSite()},
            {"RESTServiceURL", endpointURL()},
            {"AuthPageURL", server().urlText(QString::fromLatin1(kAuthPage))},
            {"PhotoSourceURL",
             server().urlText("/farm{farm}/{server}/{id}_{secret}.jpg")}};
}

// A photo with an id already held replaces the earlier one. The photo does not say whose it is; an
// account claims it by listing the id in its photoIDs.
void FakeFlickrService::addPhoto(Photo photo)
{
    auto guard = lock();
    m_photos[photo.id] = std::move(photo);
}

void FakeFlickrService::addAccount(Account account)
{
    auto guard = lock();
    m_accounts.push_back(std::move(account));
}

void FakeFlickrService::setInteresting(std::vector<QString> photoIDs)
{
    auto guard = lock();
    m_interesting = std::move(photoIDs);
}

void FakeFlickrService::setTagged(const QString& tag, std::vector<QString> photoIDs)
{
    auto guard = lock();
    m_tagged[tag] = std::move(photoIDs);
}

// Gives a token without the frob exchange, in the form getToken uses and numbered from the same
// table, so tokens made both ways can be mixed. Each call makes a new one and earlier ones stay
// valid.
QString FakeFlickrService::tokenFor(const QString& nsid)
{
    auto guard = lock();
    const QString token = QStringLiteral("72157%1-token-%2").arg(m_tokens.size() + 1).arg(nsid);
    m_tokens[token] = nsid;
    return token;
}

// Needs the lock only for the frob and account lookup, after the address itself has passed.
// Approving a frob again before it is exchanged overwrites the account; after the exchange the
// frob is gone and the result is false.
bool FakeFlickrService::approve(const QUrl& authorisationPage, const QString& nsid)
{
    if (authorisationPage.path() != QLatin1String(kAuthPage))
        return false;
    const QUrlQuery query(authorisationPage);
    QList<QPair<QString, QString>> arguments;
    QString signature;
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name == QLatin1String("api_sig"))
            signature = value;
        else
            arguments.append({name, value});
    }
    if (query.queryItemValue("api_key") != kApiKey || query.queryItemValue("perms") != QLatin1String("write")
        || signature != signatureOf(arguments, QString::fromLatin1(kSharedSecret)))
        return false;
    auto guard = lock();
    auto it = m_frobs.find(query.queryItemValue("frob", QUrl::FullyDecoded));
    if (it == m_frobs.end() || !accountOf(nsid))
        return false;
    it->second = nsid;
    return true;
}

QString FakeFlickrService::photoPage(const QString& photoID) const
{
    return webSite() + "/photos/" + ownerOf(photoID) + "/" + photoID + "/";
}

// A photo with id 77 and the default secret, server and farm gives the path
// /farm5/4321/77_a1b2c3.jpg. The single arg() call fills all four places at once, so a percent
// sign in one value is not taken for a placeholder.
QString FakeFlickrService::pictureURL(const Photo& photo) const
{
    return server().urlText(
        QStringLiteral("/farm%1/%2/%3_%4.jpg").arg(photo.farm, photo.server, photo.id, photo.secret));
}

// Hashes the secret followed by each name and value with nothing between them: secret S with a=1
// and b=2 hashes Sa1b2. The order in which differently named arguments arrive does not matter. The
// callers take api_sig out first, since a signature cannot cover itself.
QString FakeFlickrService::signatureOf(const QList<QPair<QString, QString>>& arguments, const QString& secret)
{
    QByteArray text = secret.toUtf8();
    for (const auto& [name, value] : sortedByName(arguments))
        text += name.toUtf8() + value.toUtf8();
    return md5Hex(text);
}

FakeRestService::Response FakeFlickrService::errorReply(int code, const QString& message)
{
    Element rsp = std::make_unique<pw::XmlElement>(QStringLiteral("rsp"));
    rsp->setAttribute(QStringLiteral("stat"), QStringLiteral("fail"));
    pw::XmlElement& err = rsp->appendElement(QStringLiteral("err"));
    err.setAttribute(QStringLiteral("code"), QString::number(code));
    err.setAttribute(QStringLiteral("msg"), message);
    // The service says it has failed in a reply of status 200.
    return xmlReply(std::move(rsp));
}

FakeRestService::Response FakeFlickrService::okReply(Element content)
{
    Element rsp = std::make_unique<pw::XmlElement>(QStringLiteral("rsp"));
    rsp->setAttribute(QStringLiteral("stat"), QStringLiteral("ok"));
    rsp->appendChild(std::unique_ptr<pw::XmlNode>(content.release()));
    return xmlReply(std::move(rsp));
}

// Writes one page of photos. The ids are those of that page only, while total is the size of the
// full result, from which the number of pages is worked out. perPage must be above zero, since it
// is the divisor.
FakeFlickrService::Element FakeFlickrService::photoListElement(const QString& name, const std::vector<QString>& ids,
                                                               int page, int perPage, int total) const
{
    Element list = std::make_unique<pw::XmlElement>(name);
    list->setAttribute(QStringLiteral("page"), QString::number(page));
    // Rounds up: a total of 5 at 2 a page is (5 + 1) / 2 = 3 pages. An empty result still reports
    // one page.
    list->setAttribute(QStringLiteral("pages"), QString::number(std::max(1, (total + perPage - 1) / perPage)));
    list->setAttribute(QStringLiteral("perpage"), QString::number(perPage));
    list->setAttribute(QStringLiteral("total"), QString::number(total));
    for (const QString& id : ids) {
        const Photo* p = photo(id);
        if (!p)
            continue;
        pw::XmlElement& element = list->appendElement(QStringLiteral("photo"));
        element.setAttribute(QStringLiteral("id"), p->id);
        element.setAttribute(QStringLiteral("owner"), ownerOf(p->id));
        element.setAttribute(QStringLiteral("secret"), p->secret);
        element.setAttribute(QStringLiteral("server"), p->server);
        element.setAttribute(QStringLiteral("farm"), p->farm);
        element.setAttribute(QStringLiteral("title"), p->title);
        element.setAttribute(QStringLiteral("ispublic"), p->isPublic ? "1" : "0");
    }
    return list;
}

const FakeFlickrService::Account* FakeFlickrService::accountOf(const QString& nsid) const
{
    for (const Account& account : m_accounts)
        if (account.nsid == nsid)
            return &account;
    return nullptr;
}

const FakeFlickrService::Photo* FakeFlickrService::photo(const QString& id) const
{
    auto it = m_photos.find(id);
    return it == m_photos.end() ? nullptr : &it->second;
}

// Scans the photoIDs of the accounts, as a photo does not record its owner. Photo lists and page
// addresses need an owner part, so a photo that no account lists gets a fixed nsid.
QString FakeFlickrService::ownerOf(const QString& photoID) const
{
    for (const Account& account : m_accounts)
        if (std::find(account.photoIDs.begin(), account.photoIDs.end(), photoID) != account.photoIDs.end())
            return account.nsid;
    return QStringLiteral("00000000@N00");
}

QString FakeFlickrService::signedInAccount(const Call& call) const
{
    auto it = m_tokens.find(call.argument("auth_token"));
    return it == m_tokens.end() ? QString() : it->second;
}

// The test for an empty viewer keeps a call without a token from counting as the owner.
bool FakeFlickrService::mayRead(const Photo& photo, const QString& viewer) const
{
    return photo.isPublic || (!viewer.isEmpty() && ownerOf(photo.id) == viewer);
}

// The first failed test decides the reply, in the order key, signature, repeated arguments, token,
// account, missing arguments. A refusal writes its message to *why, so why must not be null;
// nullopt means the call passed.
std::optional<FakeRestService::Response> FakeFlickrService::check(const Call& call, QString* why)
{
    auto refuse = [why](int code, const QString& message) {
        *why = message;
        return std::optional<Response>(errorReply(code, message));
    };
    if (call.argument("api_key") != kApiKey)
        return refuse(100, QStringLiteral("Invalid API Key (Key not found)"));
    QList<QPair<QString, QString>> unsignedArguments;
    for (const auto& argument : call.arguments)
        if (argument.first != QLatin1String("api_sig"))
            unsignedArguments.append(argument);
    const bool isSigned = call.has("api_sig");
    if (isSigned && call.argument("api_sig") != signatureOf(unsignedArguments, QString::fromLatin1(kSharedSecret)))
        return refuse(96, QStringLiteral("Invalid signature"));
    // A token makes a signature compulsory whatever the method, so a method that is open to all
    // may be called unsigned only without auth_token.
    if (!isSigned && (kSignatureRequired.count(call.method) || call.has("auth_token")))
        return refuse(97, QStringLiteral("Missing signature"));
    for (const auto& [name, value] : call.arguments)
        if (std::count_if(call.arguments.begin(), call.arguments.end(), [&](const auto& a) { return a.first == name; }) > 1)
            return refuse(2, QStringLiteral("Argument given twice: ") + name);
    {
        auto guard = lock();
        if (call.has("auth_token") && !m_tokens.count(call.argument("auth_token")))
            return refuse(98, QStringLiteral("Invalid auth token"));
        if (kAccountRequired.count(call.method) && signedInAccount(call).isEmpty())
            return refuse(99, QStringLiteral("Insufficient permissions. Method requires read privileges; none granted."));
    }
    auto required = kRequiredArguments.find(call.method);
    if (required != kRequiredArguments.end())
        for (const QString& name : required->second)
            if (call.argument(name).isEmpty())
                return refuse(2, QStringLiteral("Required argument missing: ") + name);
    return std::nullopt;
}

FakeRestService::Response FakeFlickrService::unknownMethod(const Call& call)
{
    return errorReply(112, QStringLiteral("Method \"%1\" not found").arg(call.method));
}

} // namespace pw::test
