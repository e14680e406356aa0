/*
 * Fetches one list of albums or photos on a worker thread and hands it back under a lock. A
 * request posts itself to that thread, copies the session, makes the call with the time still
 * left, stores the records and then wakes the waiter. The session has to be set before the request
 * runs, because it is read at that point.
 */
#include "FBthread.h"

#include "PTSettingValues.h"

#include "gxaddon/GXLog.h"
#include "platform/ClockWait.h"

FBthread::FBthread(const PTServiceSettings& serviceSettings, std::shared_ptr<pw::Clock> clock)
    : m_clock(clock ? std::move(clock) : pw::Clock::system()),
      fbConnection(serviceSettings, m_clock),
      showContentThread(QStringLiteral("FBthread"), m_clock),
      m_start(m_clock->now())
{
    showContentThread.start();
    showContentThread.scheduleTimer(pw::seconds(kLifetime), false, [this] { terminateThread = true; });
}

FBthread::~FBthread()
{
    close();
}

void FBthread::setSession(pw::Dictionary session)
{
    std::lock_guard lock(m_mutex);
    m_session = std::move(session);
}

void FBthread::getAlbum(const pw::Dictionary& settings)
{
    request(List::Albums, settings);
}

void FBthread::getPhoto(const pw::Dictionary& settings)
{
    request(List::Photos, settings);
}

void FBthread::request(List list, const pw::Dictionary& settings)
{
    // On a caller's thread this only queues a copy of the arguments; the second pass, on the
    // worker, goes on and uses fbConnection.
    if (!showContentThread.isCurrent()) {
        showContentThread.perform([this, list, settings] { request(list, settings); });
        return;
    }
    if (terminateThread)
        return;
    pw::Dictionary session;
    {
        // Held for the copy only, so the blocking call below never keeps the getters waiting.
        std::lock_guard lock(m_mutex);
        session = m_session;
    }
    fbConnection.restoreSession(session);
    if (!fbConnection.isSignedIn()) {
        GXLOG("LoginFail");
        terminateThread = true;
        setChecked();
        return;
    }
    // A request that starts 4 s after construction gets 15 - 4 = 11 s for its call.
    const double remaining = kLifetime - pw::toSeconds(m_clock->now() - m_start);
    if (remaining <= 0)
        return;
    const FBReply reply = list == List::Albums
        ? fbConnection.callMethod(QStringLiteral("facebook.photos.getAlbums"),
                                  {{QStringLiteral("uid"), PTSettingValues::string(settings, "uid")}}, remaining)
        : fbConnection.callMethod(QStringLiteral("facebook.photos.get"),
                                  {{QStringLiteral("aid"), PTSettingValues::string(settings, "albumID")}}, remaining);
    // close() may have set the flag from the caller's thread during the call.
    if (terminateThread)
        return;
    if (reply.timedOut) {
        // Past the worker's life: the reply would never have been delivered.
        terminateThread = true;
        return;
    }
    if (!reply.ok())
        GXLOG("demo: error! code=%d, errinfo=%@", reply.errorCode, reply.errorMessage);
    gotList(list, reply);
}

void FBthread::gotList(List list, const FBReply& reply)
{
    {
        std::lock_guard lock(m_mutex);
        pw::Array& target = list == List::Albums ? albumlistArray : photolistArray;
        target = reply.records();
    }
    setChecked();
}

void FBthread::setChecked()
{
    {
        // The flag is atomic, yet set under the mutex: otherwise a waiter between its test and its
        // sleep could miss the notification.
        std::lock_guard lock(m_mutex);
        checkthread.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

bool FBthread::waitForAnswer(double seconds)
{
    std::unique_lock lock(m_mutex);
    return pw::waitOnClock(*m_clock, m_changed, lock, [this] { return checkThread(); }, pw::seconds(seconds));
}

pw::Array FBthread::getAlbumlist() const
{
    std::lock_guard lock(m_mutex);
    return albumlistArray;
}

pw::Array FBthread::getPhotolist() const
{
    std::lock_guard lock(m_mutex);
    return photolistArray;
}

void FBthread::close()
{
    terminateThread = true;
    showContentThread.stop();
}
