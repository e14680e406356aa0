#pragma once
// FBthread: the worker of one album-list or photo-list request. It owns a
// client connection and a run-loop thread of its own; the request is made
// and answered on that thread, and the caller polls for the answer on the
// worker's clock. The worker's thread answers for at most kLifetime seconds
// from its start: a reply later than that is never delivered. A request
// that fails (no session, a refused or broken call, a malformed reply)
// counts as answered at once, with an empty list, so that nobody waits out
// a time-out for it.
//
// Threading: made, asked, polled and closed by one caller thread; the call
// and its reply run on showContentThread. The record lists are guarded by
// m_mutex and published before checkthread is set.

#include "FacebookClient.h"

#include "platform/RunLoopThread.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class FBthread {
public:
    // How long the worker's thread takes replies.
    static constexpr double kLifetime = 15.0;

    FBthread(const PTServiceSettings& serviceSettings, std::shared_ptr<pw::Clock> clock);
    ~FBthread();
    FBthread(const FBthread&) = delete;
    FBthread& operator=(const FBthread&) = delete;

    // The session the requests are made in (key, secret; see FBConnection).
    void setSession(pw::Dictionary session);
    // The album list of the settings' "uid".
    void getAlbum(const pw::Dictionary& settings);
    // The photo list of the settings' "albumID".
    void getPhoto(const pw::Dictionary& settings);

    bool checkThread() const { return checkthread.load(std::memory_order_acquire); }
    // Polls every 0.1 s of the clock until the answer is in or `seconds` have
    // passed since the call; true when it is in.
    bool waitForAnswer(double seconds);
    pw::Array getAlbumlist() const;
    pw::Array getPhotolist() const;
    // Ends the worker's thread; replies still under way are dropped.
    void close();

private:
    enum class List { Albums, Photos };
    void request(List list, const pw::Dictionary& settings);
    void gotList(List list, const FBReply& reply);
    void setChecked();

    std::shared_ptr<pw::Clock> m_clock;
    FBConnection fbConnection; // the worker's thread only
    pw::RunLoopThread showContentThread;
    pw::Clock::TimePoint m_start;
    std::atomic<bool> terminateThread{false};
    std::atomic<bool> checkthread{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    pw::Dictionary m_session; // guarded by m_mutex
    pw::Array albumlistArray; // guarded by m_mutex
    pw::Array photolistArray; // guarded by m_mutex
};
