/*
 * Keeps a channel's info and play bookkeeping, and fetches its albums from the source, normally on
 * a worker thread. loadAlbumsAndWaitUntilDone() decides under the fetch lock whether to join, skip
 * or start a fetch; fetchAlbums() then stores the result, announces it and wakes the callers
 * blocked in waitForFetch(). Fetches are numbered, so each waiter knows which one it waits for.
 * Source lookups and notifications first ask the host's jobs for a pass, which keeps a late fetch
 * away from services that may be gone. The info is also what export and archiving write out.
 */
#include "channels/GXChannel.h"

#include "channels/GXLocalizableAlbum.h"
#include "plugins/GXPictroveManager.h"
#include "gxaddon/GXLog.h"
#include "pictrove/GXUUID.h"
#include "platform/ClockWait.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopThread.h"
#include "platform/WorkerThread.h"
#include "services/GXBackgroundJobs.h"

#include <algorithm>

GXAlbum::Ptr GXChannel::loadingAlbum()
{
    // Made once, on first use; the language guarantees that threads arriving together get the same
    // object.
    static const GXAlbum::Ptr album =
        GXLocalizableAlbum::localizableAlbum(QStringLiteral("Loading"), QString::fromLatin1(kLoadingAlbumID));
    return album;
}

GXChannel::Ptr GXChannel::channelWithChannelInfo(GXChannelInfo::Ptr info, const GXHostServices& services)
{
    return std::make_shared<GXChannel>(std::move(info), &services);
}

GXChannel::Ptr GXChannel::channel(const GXHostServices& services)
{
    return channelWithChannelInfo(nullptr, services);
}

GXChannel::Ptr GXChannel::channelFromDictionary(const pw::Value& dictionary, const GXHostServices& services,
                                                bool startAlbumLoading)
{
    // Exported channel lists come from outside: only a dictionary under
    // "channelInfo" is taken; anything else yields no channel.
    const pw::Value& infoValue = dictionary["channelInfo"];
    if (!infoValue.dictionary())
        return nullptr;
    GXChannelInfo::Ptr info = GXChannelInfo::channelInfoFromDictionary(infoValue);
    if (!info)
        return nullptr;
    // A new identity, so that importing the same list twice gives separate channels instead of two
    // sharing a UUID.
    info->setUuid(stringWithNewUUID());
    Ptr channel = channelWithChannelInfo(std::move(info), services);
    if (startAlbumLoading)
        channel->loadAlbumsAndWaitUntilDone(false);
    return channel;
}

// Services may be null, as in initWithCoder(); the channel then runs on the system clock and has
// no jobs to ask.
GXChannel::GXChannel(GXChannelInfo::Ptr info, const GXHostServices* services)
    : m_clock(services && services->clock ? services->clock : pw::Clock::system())
    , m_services(services)
    , m_jobs(services ? services->jobs : nullptr)
{
    m_channelInfo.set(std::move(info));
}

GXChannel::~GXChannel() = default;

GXChannel::Albums GXChannel::albums() const
{
    {
        std::lock_guard lock(m_fetchLock);
        if (m_isUpdating)
            return {loadingAlbum()};
    }
    return m_albums.get();
}

void GXChannel::setAlbums(Albums albums)
{
    m_albums.set(std::move(albums));
}

bool GXChannel::isUpdating() const
{
    std::lock_guard lock(m_fetchLock);
    return m_isUpdating;
}

// findSource() and notifier() read m_services without this lock, so holding it here does not
// protect them. That is why the call has to come before other threads know the channel.
void GXChannel::setServices(const GXHostServices& services)
{
    std::lock_guard lock(m_fetchLock);
    m_services = &services;
    m_clock = services.clock ? services.clock : pw::Clock::system();
    m_jobs = services.jobs;
}

void GXChannel::loadAlbumsAndWaitUntilDone(bool wait)
{
    std::unique_lock lock(m_fetchLock);
    if (m_isUpdating) {
        // Join the running fetch rather than starting a second one beside it.
        if (wait)
            waitForFetch(lock, m_fetchesStarted);
        return;
    }
    // The window runs from the end of the last fetch: if that was at 100 s, a call at 130 s still
    // returns here (30 <= 30) and one at 131 s fetches. Before the first fetch m_lastUpdate is
    // empty and nothing holds the call back.
    if (m_lastUpdate && m_clock->now() - *m_lastUpdate <= pw::seconds(kRefreshInterval))
        return;
    // Counted from here, so a host shutting down waits for it (for a while).
    auto job = std::make_shared<GXBackgroundJobs::Ticket>(m_jobs ? m_jobs->begin() : GXBackgroundJobs::Ticket());
    if (m_jobs && !*job)
        return; // the host is shutting down: no new fetch
    // Raised under the same lock as the checks above, so of two callers arriving together one
    // starts the fetch and the other joins it.
    m_isUpdating = true;
    const uint64_t target = ++m_fetchesStarted;
    const std::shared_ptr<pw::Clock> clock = m_clock;
    lock.unlock();

    // The lock has to be free here: an observer that calls albums() or isUpdating() takes the same
    // non-recursive mutex. It will see the placeholder, as the flag is already up.
    notifier(QString::fromLatin1(kChannelModified));

    // The worker's strong pointer keeps the channel alive until the fetch ends, even if its owners
    // drop it. For a channel without a shared owner, weak_from_this() gives null where
    // shared_from_this() would throw.
    Ptr self = weak_from_this().lock();
    pw::WorkerThread::Ptr worker;
    if (self) {
        try {
            worker = pw::WorkerThread::start(QStringLiteral("album fetch"), clock, [self, target, job] {
                self->fetchAlbums(target);
            });
        } catch (const std::exception& e) {
            GXLOG("cannot start the album fetch of %@: %@", title(), e);
        }
    }
    // The flag is up and the start announced, so the fetch must run somewhere, or the channel
    // would stay on the placeholder. In this case the call blocks even without wait.
    if (!worker) {
        // Not owned by a shared pointer, or no thread to be had: fetch here.
        fetchAlbums(target);
        return;
    }
    job.reset(); // the worker's copy counts now
    if (wait) {
        // The worker may have finished before the lock is taken again. That does no harm, because
        // the wait compares fetch numbers and does not depend on catching the wake-up.
        lock.lock();
        waitForFetch(lock, target);
    }
}

// Call with m_fetchLock held. Numbers only grow, so "at least target" is enough: a caller waiting
// for fetch 3 is also released if it first looks after fetch 4 has ended.
void GXChannel::waitForFetch(std::unique_lock<std::mutex>& lock, uint64_t target)
{
    // On a test clock the wait moves with that clock; the system clock is
    // woken at once by the fetch, and looks at the shut-down every 0.1 s.
    const std::shared_ptr<pw::Clock> clock = m_clock;
    pw::waitOnClock(*clock, m_fetchEnded, lock, [&] { return m_fetchesEnded >= target || waitingEnds(); });
}

// Part of the condition in waitForFetch(). Ending a wait this way does not stop the fetch, so the
// caller may still find the placeholder in albums().
bool GXChannel::waitingEnds() const
{
    if (m_jobs && m_jobs->isClosed())
        return true;
    const pw::RunLoopThread* loop = pw::RunLoopThread::current();
    return loop && loop->stopRequested();
}

// A missing info, a missing source, an empty answer and an exception from retrieveAlbums() all run
// on to the common end below. That end must be reached: it lowers the flag and records the number
// the waiters look for.
void GXChannel::fetchAlbums(uint64_t fetch)
{
    const GXChannelInfo::Ptr info = channelInfo();
    Albums fetched;
    if (info) {
        if (std::shared_ptr<GXPictrove> source = findSource(info->pictroveUUID())) {
            try {
                fetched = source->retrieveAlbums(info, kAlbumTimeOut);
            } catch (const std::exception& e) {
                GXLOG("album fetch of %@ failed: %@", info->title(), e);
                fetched.clear();
            } catch (...) {
                GXLOG("album fetch of %@ failed", info->title());
                fetched.clear();
            }
        }
    }
    // findAlbumByAlbumID() dereferences each album without a check, so null entries must go: A,
    // null, B becomes A, B. A list of nothing but nulls becomes empty and gets the untitled album
    // below.
    fetched.erase(std::remove(fetched.begin(), fetched.end(), nullptr), fetched.end());
    if (fetched.empty()) {
        GXAlbum::Ptr untitled = GXAlbum::album();
        untitled->setTitle(QStringLiteral("Untitled"));
        untitled->setAlbumID(QString::fromLatin1(kUntitledAlbumID));
        fetched.push_back(std::move(untitled));
    }
    // Stored before the flag is lowered. albums() looks at the flag first, so a reader that finds
    // it down gets this list and not the previous one.
    m_albums.set(std::move(fetched));
    {
        std::lock_guard lock(m_fetchLock);
        m_isUpdating = false;
        // Set after a failed fetch as well, so a failing source is also left alone for the refresh
        // interval.
        m_lastUpdate = m_clock->now();
    }
    notifier(QString::fromLatin1(kChannelModified));
    // Waiters return only now, so they have seen the end of the fetch announced.
    {
        std::lock_guard lock(m_fetchLock);
        // The flag went down a little earlier, so a later fetch could already have recorded its
        // number; max keeps the value from going back.
        m_fetchesEnded = std::max(m_fetchesEnded, fetch);
    }
    // Any number of callers may have joined this fetch, so all are woken.
    m_fetchEnded.notify_all();
}

// During a fetch albums() holds just the placeholder, so a real album ID finds nothing until the
// fetch has ended.
GXAlbum::Ptr GXChannel::findAlbumByAlbumID(const QString& albumID) const
{
    for (const GXAlbum::Ptr& album : albums())
        if (album->albumID() == albumID)
            return album;
    return nullptr;
}

bool GXChannel::containsAlbum(const GXAlbum::Ptr& album) const
{
    if (!album)
        return false;
    // Reads the stored list and not albums(), so the albums of the last fetch still count while a
    // new one runs. The comparison is by pointer: another object with the same album ID does not
    // match.
    const Albums fetched = m_albums.get();
    return std::find(fetched.begin(), fetched.end(), album) != fetched.end();
}

QString GXChannel::pictroveUUID() const
{
    // One read serves both the null test and the use, so a setChannelInfo() on another thread
    // cannot come between them. The other getters built on the info do the same.
    const GXChannelInfo::Ptr info = channelInfo();
    return info ? info->pictroveUUID() : QString();
}

std::shared_ptr<GXPictrove> GXChannel::pictrove() const
{
    return findSource(pictroveUUID());
}

std::shared_ptr<GXPictrove> GXChannel::findSource(const QString& pictroveUUID) const
{
    // Once the host is shutting down its plug-in host may be gone.
    const GXBackgroundJobs::Ticket pass = m_jobs ? m_jobs->pass() : GXBackgroundJobs::Ticket();
    // A channel without jobs has nobody to ask and goes on to the lookup. The pass is held until
    // the function returns, so it covers the call into the plug-in host.
    if (m_jobs && !pass)
        return nullptr;
    if (!m_services || !m_services->plugins)
        return nullptr;
    return m_services->plugins->findPictroveByUUID(pictroveUUID);
}

QString GXChannel::uuid() const
{
    const GXChannelInfo::Ptr info = channelInfo();
    return info ? info->uuid() : QString();
}

QString GXChannel::title() const
{
    const GXChannelInfo::Ptr info = channelInfo();
    return info ? info->title() : QString();
}

void GXChannel::setTitle(const QString& title)
{
    // Changes the info object in place, so everyone holding that object sees the new title.
    // Nothing is posted; a caller that wants observers told uses notifier().
    if (const GXChannelInfo::Ptr info = channelInfo())
        info->setTitle(title);
}

QString GXChannel::channelDescription() const
{
    const GXChannelInfo::Ptr info = channelInfo();
    return info ? info->description() : QString();
}

QUrl GXChannel::url() const
{
    const GXChannelInfo::Ptr info = channelInfo();
    return info ? info->url() : QUrl();
}

GXChannelInfo::Ptr GXChannel::channelInfo() const
{
    return m_channelInfo.get();
}

void GXChannel::setChannelInfo(GXChannelInfo::Ptr info)
{
    m_channelInfo.set(std::move(info));
}

int GXChannel::counter() const
{
    std::lock_guard lock(m_lock);
    return m_counter;
}

QDateTime GXChannel::lastPlayDate() const
{
    std::lock_guard lock(m_lock);
    return m_lastPlayDate;
}

int GXChannel::favoriteDegree() const
{
    std::lock_guard lock(m_lock);
    return m_favoriteDegree;
}

bool GXChannel::checked() const
{
    std::lock_guard lock(m_lock);
    return m_checked;
}

void GXChannel::setChecked(bool checked)
{
    std::lock_guard lock(m_lock);
    m_checked = checked;
}

void GXChannel::increaseCounter()
{
    std::lock_guard lock(m_lock);
    ++m_counter;
    m_lastPlayDate = QDateTime::currentDateTimeUtc();
}

void GXChannel::resetCounter()
{
    // Only the count goes back to zero; the last play date stays.
    std::lock_guard lock(m_lock);
    m_counter = 0;
}

void GXChannel::touch()
{
    // Moves the last play date without counting a play.
    std::lock_guard lock(m_lock);
    m_lastPlayDate = QDateTime::currentDateTimeUtc();
}

// fetchAlbums() calls this at the end of a fetch, normally on the worker thread, so observers of
// kChannelModified must be ready to run there.
void GXChannel::notifier(const QString& name) const
{
    // A fetch that outlived the host's shut-down tells nobody: the centre may be gone.
    const GXBackgroundJobs::Ticket pass = m_jobs ? m_jobs->pass() : GXBackgroundJobs::Ticket();
    if (m_jobs && !pass)
        return;
    if (m_services && m_services->notificationCenter)
        m_services->notificationCenter->post(name, this);
}

namespace {

// A source's answer to a settings question; nothing when the source threw.
template <class Ask>
std::optional<bool> askSource(const GXChannelInfo::Ptr& info, const char* what, Ask ask)
{
    try {
        return ask();
    } catch (const std::exception& e) {
        GXLOG("%s of channel %@ failed: %@", what, info->title(), e);
    } catch (...) {
        GXLOG("%s of channel %@ failed", what, info->title());
    }
    // Kept apart from a plain false, because exportDictionary() has to tell "nothing was removed"
    // from "it is not known what is left".
    return std::nullopt;
}

} // namespace

bool GXChannel::secureChannelSettings() const
{
    const GXChannelInfo::Ptr info = channelInfo();
    if (!info)
        return false;
    const std::shared_ptr<GXPictrove> source = pictrove();
    if (!source || !source->supportsSecureChannelSettings())
        return false;
    // A source that threw counts as "not changed", so the caller is not told to save.
    return askSource(info, "securing the settings", [&] { return source->secureChannelSettings(info); })
        .value_or(false);
}

pw::Value GXChannel::exportDictionary() const
{
    GXChannelInfo::Ptr info = channelInfo();
    // The key is present even without an info, with an empty dictionary under it.
    if (!info)
        return pw::Dictionary{{QStringLiteral("channelInfo"), pw::Dictionary{}}};
    const std::shared_ptr<GXPictrove> source = pictrove();
    if (source && source->supportsSecureChannelSettings()) {
        // The live info keeps a secret the store could not take; only the copy
        // that leaves the machine goes without it.
        GXChannelInfo::Ptr copy = GXChannelInfo::channelInfoWithChannelInfo(*info);
        // Three outcomes: false means nothing was removed and the live info is exported; true
        // means the cleaned copy is exported; no value means the source threw, perhaps halfway, so
        // the copy goes out with its settings emptied.
        const std::optional<bool> removed =
            askSource(info, "removing clear secrets", [&] { return source->removeClearSecrets(copy); });
        if (!removed) {
            // The settings might still hold a secret; better none than that.
            copy->setUserInfo(QByteArray());
            GXLOG("The settings of channel %@ are left out of the export", info->title());
            info = copy;
        } else if (*removed) {
            GXLOG("A secret of channel %@ could not be stored safely and is left out of the export", info->title());
            info = copy;
        }
    }
    return pw::Dictionary{{QStringLiteral("channelInfo"), info->exportDictionary()}};
}

pw::Value GXChannel::valueForKey(const QString& key) const
{
    // A null string becomes Null while an empty one stays a string, so a channel without info can
    // be told from one with an empty title.
    auto stringValue = [](const QString& s) { return s.isNull() ? pw::Value() : pw::Value(s); };
    if (key == QLatin1String("title"))
        return stringValue(title());
    if (key == QLatin1String("uuid"))
        return stringValue(uuid());
    if (key == QLatin1String("pictroveUUID"))
        return stringValue(pictroveUUID());
    if (key == QLatin1String("channelDescription"))
        return stringValue(channelDescription());
    if (key == QLatin1String("counter"))
        return counter();
    if (key == QLatin1String("checked"))
        return checked();
    if (key == QLatin1String("favoriteDegree"))
        return favoriteDegree();
    if (key == QLatin1String("lastPlayDate")) {
        // The date is invalid until the channel is first played or touched; that gives Null.
        const QDateTime date = lastPlayDate();
        return date.isValid() ? pw::Value(date) : pw::Value();
    }
    if (key == QLatin1String("pictroveName")) {
        // The one key that needs the source itself; it gives Null when the source cannot be found.
        const std::shared_ptr<GXPictrove> source = pictrove();
        return source ? stringValue(source->pictroveName()) : pw::Value();
    }
    return {};
}

void GXChannel::encodeWithCoder(pw::KeyedArchiver& coder) const
{
    const GXChannelInfo::Ptr info = channelInfo();
    // One lock over all four fields, so a play counted meanwhile cannot leave a new counter beside
    // an old date in the record.
    std::lock_guard lock(m_lock);
    coder.encodeObject(QStringLiteral("info"), info.get());
    coder.encodeInteger(QStringLiteral("favoriteDegree"), m_favoriteDegree);
    coder.encodeInteger(QStringLiteral("counter"), m_counter);
    coder.encodeDate(QStringLiteral("lastPlayDate"), m_lastPlayDate);
    coder.encodeBool(QStringLiteral("checked"), m_checked);
}

GXChannel::Ptr GXChannel::initWithCoder(pw::KeyedUnarchiver& coder)
{
    // A channel is its info: a record without a readable one is refused.
    GXChannelInfo::Ptr info = coder.decodeObject<GXChannelInfo>(QStringLiteral("info"));
    if (!info)
        return nullptr;
    Ptr channel = std::make_shared<GXChannel>(std::move(info), nullptr);
    // The archive holds 64-bit integers and the fields are int: a stored 3000000000 becomes
    // 2147483647 instead of wrapping to a negative number, and a missing value becomes 0.
    auto clampInt = [](std::optional<int64_t> v) -> int {
        if (!v)
            return 0;
        return *v > INT32_MAX ? INT32_MAX : *v < INT32_MIN ? INT32_MIN : int(*v);
    };
    // The fields are written without the lock, since nobody else has the channel yet.
    channel->m_favoriteDegree = clampInt(coder.decodeInteger(QStringLiteral("favoriteDegree")));
    channel->m_counter = clampInt(coder.decodeInteger(QStringLiteral("counter")));
    channel->m_lastPlayDate = coder.decodeDate(QStringLiteral("lastPlayDate")).value_or(QDateTime());
    // A record without this key gives an unchecked channel, whereas a newly made one starts
    // checked.
    channel->m_checked = coder.decodeBool(QStringLiteral("checked")).value_or(false);
    return channel;
}
