#pragma once
// GXPlaybackManager: the slide-show engine. Owns the play state, runs the playing
// thread on which every slide-show timer lives, turns requests from the windows,
// the remote, the gallery and the frames into steps of the show, keeps the
// playback settings in the configuration store and announces every change: to the
// displays through GXTerminalManager and to everyone else with
// "PlayingChannelChanged". GXHost makes the process's engine; tests make their
// own on a set of services with fakes and a ManualClock.
//
// Threading: every member may be called from any thread. Operations marked "hop"
// run on the playing thread (the caller does not wait unless said so); timer
// fields are touched only there. `m_playInfoMutex` guards the play state,
// `m_recentMutex` the last three slides; `m_state`, the generations and the
// current slide are atomic. The playing thread blocks while it waits for a
// channel's albums or an album's content list; a play started from another
// thread meanwhile moves the play generation on, and what the wait brings is
// then dropped, as is every held timer set for the play it replaced.

#include "playback/GXContentCacheManager.h"
#include "playback/GXContentIDRegistry.h"
#include "playback/GXPlayInfo.h"
#include "playback/GXPlaybackSettings.h"
#include "playback/GXTerminal.h"
#include "playback/GXTerminalContent.h"
#include "platform/Clock.h"
#include "platform/RunLoopThread.h"
#include "platform/Value.h"
#include "services/GXHostServices.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class GXChannel;
class GXChannelManager;
class GXConfigurationManager;
class GXPictrove;
class GXPlaylist;
class GXTerminalManager;
namespace pw {
class NotificationCenter;
}

class GXPlaybackManager {
public:
    // The numbers are those the frames and the settings file know.
    enum State : int { Stopped = 0, Playing = 1, Paused = 2 };
    using RepeatMode = GXPlaybackSettings::RepeatMode;
    static constexpr RepeatMode RepeatAllChannels = GXPlaybackSettings::RepeatAllChannels;
    static constexpr RepeatMode RepeatCurrentChannel = GXPlaybackSettings::RepeatCurrentChannel;

    static constexpr const char* kNotificationPlayingChannelChanged = "PlayingChannelChanged";
    static constexpr double kLoaderDelay = 0.5;
    static constexpr double kRetryInterval = 0.5;
    static constexpr double kGiveUpAfter = 180.0;
    static constexpr double kWarningDelay = 6.0;
    static constexpr double kResumeDelay = 2.0;
    static constexpr double kContentIDDelay = 0.5;
    static constexpr double kKeepAwakeInterval = 45.0;
    static constexpr double kContentListTimeOut = 180.0;
    static constexpr int kPrefetchCount = 5;
    static constexpr int kMissesBeforeChannelSwitch = 5;
    static constexpr size_t kRecentSlides = 3;

    // The process's engine (GXHostServices::process()).
    static GXPlaybackManager& defaultManager();

    // An engine on the services' clock, configuration store, channel manager,
    // display registry, plug-in host, notification centre and keep-awake call;
    // each must be set. Its playing thread starts at once.
    explicit GXPlaybackManager(const GXHostServices& services);
    ~GXPlaybackManager(); // stops the playing thread
    GXPlaybackManager(const GXPlaybackManager&) = delete;
    GXPlaybackManager& operator=(const GXPlaybackManager&) = delete;

    // Starting a play (caller's thread).
    void playContent(std::shared_ptr<GXPlaylist> playlist, std::shared_ptr<GXChannel> channel, GXAlbum::Ptr album,
                     unsigned offset = 0);
    std::optional<GXPlayInfo> prepareContent(const std::shared_ptr<GXPlaylist>& playlist,
                                             std::shared_ptr<GXChannel> channel, GXAlbum::Ptr album,
                                             unsigned offset = 0) const;

    // Control (hop).
    void play();
    void pause();
    void stop();
    void toggleSlideShow(); // caller's thread
    void next();
    void previous();
    void switchToNextChannel();
    void switchToPreviousChannel();
    void refresh(const void* sender);
    void reload();
    void rotate(int degrees);

    // Settings (caller's thread).
    void changeMode();
    void setRenderMode(int mode);
    void setRenderModeWithoutReload(int mode, const void* sender);
    int renderMode() const;
    void setRepeatMode(RepeatMode mode, const void* sender);
    void repeatAllChannels();
    void repeatCurrentChannel();
    void changeRepeatMode();
    RepeatMode repeatMode() const;
    void changeRotateMode();
    int rotateMode() const;
    void setSlideShowInterval(double seconds, const void* sender);
    double slideShowTimeInterval() const;
    void setChannelTimer(double seconds);
    double channelTimer() const;

    // State (caller's thread).
    State state() const { return m_state.load(); }
    GXPlayInfo currentPlayInfo() const;
    std::shared_ptr<GXPlaylist> currentPlaylist() const;
    std::shared_ptr<GXChannel> currentChannel() const;
    GXAlbum::Ptr currentAlbum() const;
    pw::Value currentContentParameter() const; // Null outside the list
    GXTerminalContent::Ptr currentContent() const;
    void setCurrentContent(GXTerminalContent::Ptr content);
    pw::Clock::TimePoint channelStartTimestamp() const;
    void setChannelStartTimestamp(pw::Clock::TimePoint when);

    // Requests naming a slide by its content ID (a frame's remote); "#" names none.
    void nextWithContentID(const QString& contentID);
    void previousWithContentID(const QString& contentID);
    void reloadWithContentID(const QString& contentID);
    void changeModeWithContentID(const QString& contentID); // hop, waits until scheduled
    void rotate(int degrees, const QString& withContentID);
    void rotateWithParameters(const pw::Dictionary& parameters); // {"angle", "contentID"}
    QUrl urlOfContentWithContentID(const QString& contentID) const;

    // Termination: ends the playing thread; nothing is announced or saved.
    void stopPlayingThread();
    void applicationWillTerminate();

    pw::RunLoopThread& playingThread() const { return *m_playingThread; }
    GXContentCacheManager& contentCache() const { return *m_contentCache; }
    // The content ID of a slide of the current play ("%x-%x-%d").
    QString contentIDFor(const std::shared_ptr<GXChannel>& channel, const GXAlbum::Ptr& album, int index);

private:
    using TimerId = pw::RunLoopThread::TimerId;

    // Runs `op` on the playing thread (inline when already there).
    void hop(std::function<void()> op);
    void hopAndWait(std::function<void()> op);

    void setToPlay(GXPlayInfo info);
    void setState(State state);
    void playingInfoChanged();
    void resetActivityTimer();
    void updateActivity();
    void startChannelTimer(double seconds);
    void stopChannelTimer();
    void invalidateSlideShowTimer();
    void resyncSlideShowInterval();
    // The one held slide-show timer: scheduling cancels the pending one, and it
    // is dropped when the play was replaced before it fires.
    void scheduleSlideShowTimer(double seconds, std::function<void()> op);
    // A timer that nothing holds: dropped when a play start, step, switch or pause
    // came in between (the step generation moved on).
    void scheduleUnheld(double seconds, std::function<void()> step);
    void bumpStepGeneration() { m_stepGeneration.fetch_add(1); }
    // Moves the play generation (and the step generation) on: the play is replaced.
    uint64_t bumpPlayGeneration();
    // Changes the play state under its lock unless the play generation moved
    // past `generation`; false (and nothing changed) when it did.
    bool updatePlayInfo(uint64_t generation, const std::function<void(GXPlayInfo&)>& change);

    void delayedLoader(uint64_t generation);
    // Fetches the current album's content list, waiting, and stores it in the
    // play state; false when the play was replaced meanwhile (nothing stored).
    // With atLastSlide the play index moves to the list's last slide.
    bool loadContentList(uint64_t generation, bool atLastSlide = false);
    GXContentListPtr fetchContentList(const std::shared_ptr<GXChannel>& channel, const GXAlbum::Ptr& album) const;
    void showContentAtCurrentIndex(std::optional<pw::Clock::TimePoint> firstAttempt = std::nullopt);
    void showContent(const GXTerminalContent::Ptr& item);
    void showNextContent();

    // The album steps.
    enum class AlbumStep {
        Next,     // the user's step on: after the channel's last album, its first
        Previous, // the user's step back: the last slide of the album before, or of the last album
        AtEnd,    // the show's own step at an album's end: after the last album, as the repeat mode says
    };
    void stepAlbum(AlbumStep step);
    void nextChannel();
    struct AlbumPlace {
        std::vector<GXAlbum::Ptr> albums;
        size_t index = 0;
    };
    // Where the album stands among the channel's albums: the object itself, or
    // after a refresh replaced the objects, the album with the same ID.
    std::optional<AlbumPlace> locateAlbum(const std::shared_ptr<GXChannel>& channel, const GXAlbum::Ptr& album) const;
    // False when no play state could be made; true when the album plays or
    // the play was replaced while its list was fetched.
    bool changeToAlbum(const GXPlayInfo& from, const GXAlbum::Ptr& album, bool atLastSlide);

    void sendOSD(GXTerminal::OPType opType, const QString& message = QString());
    QString channelText(const std::shared_ptr<GXPlaylist>& playlist, const std::shared_ptr<GXChannel>& channel) const;
    bool usesCustomLayout(const std::shared_ptr<GXChannel>& channel) const;
    std::shared_ptr<GXPictrove> findPictrove(const QString& uuid) const;

    // Hops (waiting until scheduled, or not) and carries out `act` on the recent
    // slide of that content ID after the settle time; "#" asks for nothing.
    void requestWithContentID(const QString& contentID, bool waitUntilScheduled,
                              std::function<void(const GXTerminalContent::Ptr&)> act);
    GXTerminalContent::Ptr findRecent(const QString& contentID) const;
    void replacePlayInfo(const GXPlayInfo& info);

    GXChannelManager& channelManager() const;
    GXTerminalManager& terminals() const;
    pw::NotificationCenter& notificationCenter() const;
    pw::Clock& clock() const { return *m_clock; }

    const GXHostServices& m_services;
    const GXPlaybackSettings m_settings;
    std::shared_ptr<pw::Clock> m_clock;
    std::unique_ptr<pw::RunLoopThread> m_playingThread;
    std::unique_ptr<GXContentCacheManager> m_contentCache;

    mutable std::mutex m_playInfoMutex;
    GXPlayInfo m_currentPlayInfo;

    std::atomic<State> m_state{Stopped};
    // Moves on when the play state is replaced (a hand-over, an album change).
    std::atomic<uint64_t> m_playGeneration{0};
    // Moves on with the play generation and with every play, pause, step and switch.
    std::atomic<uint64_t> m_stepGeneration{0};
    GXAtomicField<GXTerminalContent::Ptr> m_currentContent;
    GXAtomicField<pw::Clock::TimePoint> m_channelStartTimestamp;

    // Playing thread only.
    TimerId m_slideShowTimer = 0;
    TimerId m_delayedLoaderTimer = 0;
    TimerId m_autoSwitchChannelTimer = 0;
    TimerId m_updateSystemActivityTimer = 0;
    int m_missCount = 0;

    mutable std::mutex m_recentMutex;
    std::deque<GXTerminalContent::Ptr> m_cachedContent; // oldest first

    GXContentIDRegistry m_contentIDs;
};
