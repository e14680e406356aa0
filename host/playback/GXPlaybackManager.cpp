/*
 * Runs the slide show as a chain of timers on one playing thread: setToPlay arms the loader, the
 * loader fills the content list, showContentAtCurrentIndex sends a slide and schedules
 * showNextContent, and running off the list leads through stepAlbum to another album or channel.
 * The play state is one GXPlayInfo under m_playInfoMutex, which other threads read by copy. Two
 * counters discard stale work: the play generation changes with a new play or album, the step
 * generation also with a user's step, switch or pause. Control calls hop to the playing thread,
 * where the timer ids are changed without a lock.
 */
#include "playback/GXPlaybackManager.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "plugins/GXPictroveManager.h"
#include "channels/GXPlaylist.h"
#include "playback/GXTerminalManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Bundle.h"
#include "platform/ClockWait.h"
#include "platform/NotificationCenter.h"
#include "platform/WorkerThread.h"

#include <condition_variable>
#include <exception>
#include <stdexcept>

namespace {

// The sender of the defaults the engine fills in (the class rather than an instance).
const void* classSender()
{
    // Only the address matters: it is unique and stays the same for the whole process, so it can
    // serve as a sender identity.
    static const char tag = 0;
    return &tag;
}

int normalizedMode(int mode)
{
    // In C++ the remainder takes the sign of the dividend, so 4 is added before the second one: -1
    // gives -1, then 3, and 3 stays. Mode 4 gives 0, which is how stepping past mode 3 wraps
    // round.
    return ((mode % 4) + 4) % 4;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and the playing thread

GXPlaybackManager& GXPlaybackManager::defaultManager()
{
    return gxProcessMember(GXHostServices::process().playback, "GXPlaybackManager");
}

GXPlaybackManager::GXPlaybackManager(const GXHostServices& services)
    : m_services(services)
    , m_settings(*services.configuration)
    , m_clock(services.clock ? services.clock : pw::Clock::system())
{
    m_settings.fillDefaults(classSender());

    m_channelStartTimestamp.set(m_clock->now());
    m_playingThread = std::make_unique<pw::RunLoopThread>(QStringLiteral("GXPlaybackManager"), m_clock);
    m_playingThread->start();
    // The cache keeps a reference to the playing thread and schedules its dispatcher there while
    // it is constructed, so the thread has to exist first.
    m_contentCache = std::make_unique<GXContentCacheManager>(*m_playingThread);
}

GXPlaybackManager::~GXPlaybackManager()
{
    // The thread stops first because its tasks use the cache. The thread object itself must
    // outlive the cache, whose destructor still cancels a timer on it.
    stopPlayingThread();
    m_contentCache.reset();
}

void GXPlaybackManager::stopPlayingThread()
{
    // Does nothing on the playing thread itself, which cannot wait for its own end.
    if (m_playingThread && !m_playingThread->isCurrent())
        m_playingThread->stop();
}

void GXPlaybackManager::applicationWillTerminate()
{
    stopPlayingThread();
}

GXChannelManager& GXPlaybackManager::channelManager() const
{
    // The channels, terminals, notification center and configuration are dereferenced without a
    // test, so the services must hold them before the engine is used; plug-ins, clock and
    // keep-awake may be missing.
    return *m_services.channels;
}

GXTerminalManager& GXPlaybackManager::terminals() const
{
    return *m_services.terminals;
}

pw::NotificationCenter& GXPlaybackManager::notificationCenter() const
{
    return *m_services.notificationCenter;
}

std::shared_ptr<GXPictrove> GXPlaybackManager::findPictrove(const QString& uuid) const
{
    return m_services.plugins ? m_services.plugins->findPictroveByUUID(uuid) : nullptr;
}

void GXPlaybackManager::hop(std::function<void()> op)
{
    // On the playing thread the operation runs in place, so a step that calls another control
    // method sees its effect on return. From any other thread it is queued, and the caller goes on
    // before it has run.
    if (m_playingThread->isCurrent())
        op();
    else
        m_playingThread->perform(std::move(op));
}

void GXPlaybackManager::hopAndWait(std::function<void()> op)
{
    // Also reached from the playing thread itself, for example through setState inside a hop, so
    // this relies on performAndWait running the operation in place there.
    m_playingThread->performAndWait(std::move(op));
}

// ---------------------------------------------------------------------------
// Play state

GXPlayInfo GXPlaybackManager::currentPlayInfo() const
{
    std::lock_guard lock(m_playInfoMutex);
    return m_currentPlayInfo;
}

void GXPlaybackManager::replacePlayInfo(const GXPlayInfo& info)
{
    GXPlayInfo old; // released outside the lock
    std::lock_guard lock(m_playInfoMutex);
    old = std::exchange(m_currentPlayInfo, info);
}

uint64_t GXPlaybackManager::bumpPlayGeneration()
{
    // Raising the step generation too drops the steps that scheduleUnheld has pending for the old
    // play. fetch_add returns the old number, hence the 1 added to give the caller the new one.
    bumpStepGeneration();
    return m_playGeneration.fetch_add(1) + 1;
}

bool GXPlaybackManager::updatePlayInfo(uint64_t generation, const std::function<void(GXPlayInfo&)>& change)
{
    // A hand-over from another thread moves the generation on before it
    // replaces the play state, so under the lock either the change comes first
    // or it sees the new generation.
    std::lock_guard lock(m_playInfoMutex);
    if (m_playGeneration.load() != generation)
        return false;
    // The change runs with m_playInfoMutex held, so it must not call currentPlayInfo or another
    // getter that takes the same lock.
    change(m_currentPlayInfo);
    return true;
}

std::shared_ptr<GXPlaylist> GXPlaybackManager::currentPlaylist() const
{
    std::lock_guard lock(m_playInfoMutex);
    return m_currentPlayInfo.playlist;
}

std::shared_ptr<GXChannel> GXPlaybackManager::currentChannel() const
{
    std::lock_guard lock(m_playInfoMutex);
    return m_currentPlayInfo.channel;
}

GXAlbum::Ptr GXPlaybackManager::currentAlbum() const
{
    std::lock_guard lock(m_playInfoMutex);
    return m_currentPlayInfo.album;
}

pw::Value GXPlaybackManager::currentContentParameter() const
{
    std::lock_guard lock(m_playInfoMutex);
    const auto& list = m_currentPlayInfo.contentParameterList;
    const int index = m_currentPlayInfo.playIndex;
    // The sign is tested before the cast, which would turn -1 into a huge number. An index outside
    // the list gives an empty value.
    if (!list || index < 0 || size_t(index) >= list->size())
        return {};
    return (*list)[size_t(index)]->contentParameter();
}

GXTerminalContent::Ptr GXPlaybackManager::currentContent() const
{
    return m_currentContent.get();
}

void GXPlaybackManager::setCurrentContent(GXTerminalContent::Ptr content)
{
    m_currentContent.set(std::move(content));
}

pw::Clock::TimePoint GXPlaybackManager::channelStartTimestamp() const
{
    return m_channelStartTimestamp.get();
}

void GXPlaybackManager::setChannelStartTimestamp(pw::Clock::TimePoint when)
{
    m_channelStartTimestamp.set(when);
}

QString GXPlaybackManager::contentIDFor(const std::shared_ptr<GXChannel>& channel, const GXAlbum::Ptr& album, int index)
{
    return m_contentIDs.contentID(channel, album, index);
}

// ---------------------------------------------------------------------------
// Starting a play

std::optional<GXPlayInfo> GXPlaybackManager::prepareContent(const std::shared_ptr<GXPlaylist>& playlist,
                                                            std::shared_ptr<GXChannel> channel, GXAlbum::Ptr album,
                                                            unsigned offset) const
{
    int type = GXPlayInfo::PlayTypeNone;
    if (playlist)
        type = GXPlayInfo::PlayTypePlaylist;
    if (channel)
        type = GXPlayInfo::PlayTypeChannel;
    if (album)
        type = GXPlayInfo::PlayTypeAlbum;
    if (offset != 0)
        type = GXPlayInfo::PlayTypeAlbumFromIndex;

    if (!playlist)
        return std::nullopt;
    const auto channels = playlist->channels();
    if (channels.empty())
        return std::nullopt;

    auto firstAlbum = [](const GXChannel& c) -> GXAlbum::Ptr {
        const auto albums = c.albums();
        return albums.empty() ? nullptr : albums.front();
    };
    // A missing channel, or one outside the playlist, is replaced by the first channel, and the
    // album given with it is discarded.
    if (!channel || !playlist->containsChannel(channel)) {
        channel = channels.front();
        album = firstAlbum(*channel);
    } else if (!album || !channel->containsAlbum(album)) {
        // After a refresh the caller may still hold an old album object; locateAlbum finds the
        // present object with the same ID. If there is none, the channel's first album plays.
        const auto place = locateAlbum(channel, album);
        album = place ? place->albums[place->index] : firstAlbum(*channel);
    }

    GXPlayInfo info;
    info.playlist = playlist;
    info.channel = std::move(channel);
    info.album = std::move(album);
    // The offset is not checked against the list, which is not loaded yet;
    // showContentAtCurrentIndex treats an index past the end as the end of the album.
    info.playIndex = int(offset);
    info.playType = type;
    return info;
}

void GXPlaybackManager::playContent(std::shared_ptr<GXPlaylist> playlist, std::shared_ptr<GXChannel> channel,
                                    GXAlbum::Ptr album, unsigned offset)
{
    if (!playlist || playlist->count() == 0) {
        stop();
        return;
    }
    // The channels are read again in prepareContent, so the playlist may have become empty since
    // the count above; that also stops the show.
    auto info = prepareContent(playlist, std::move(channel), std::move(album), offset);
    if (!info) {
        stop();
        return;
    }
    // The counter is raised before the playlists are saved, so that the save can include the new
    // count.
    info->channel->increaseCounter();
    channelManager().updatePlaylistsAndSaveToDisk(true);
    const QString text = channelText(info->playlist, info->channel);
    setToPlay(*info);
    sendOSD(GXTerminal::OPChannelStarted, text);
}

void GXPlaybackManager::setToPlay(GXPlayInfo info)
{
    // What is pending or waited for belongs to the play that is being
    // replaced, also before the hand-over reaches the playing thread.
    const uint64_t generation = bumpPlayGeneration();
    // The posted call runs this method again and takes a generation of its own; the one taken
    // above makes the old play's timers drop out in the meantime. If a show is already playing,
    // the play state is left for the posted call to replace.
    if (!m_playingThread->isCurrent()) {
        m_playingThread->perform([this, info] { setToPlay(info); });
        // Getters, displays and observers see the new play at once.
        if (state() != Playing) {
            replacePlayInfo(info);
            setState(Playing);
        }
        return;
    }
    invalidateSlideShowTimer();
    replacePlayInfo(info);
    setChannelStartTimestamp(clock().now());
    // Stopped even when no new time is set, or the old play's timer would switch the channel in
    // the middle of the new one.
    stopChannelTimer();
    const double channelSeconds = channelTimer();
    if (channelSeconds > 0)
        startChannelTimer(channelSeconds);
    if (m_delayedLoaderTimer)
        m_playingThread->cancelTimer(m_delayedLoaderTimer);
    // Each start cancels the loader of the one before, so of several starts within kLoaderDelay
    // only the last loads anything. The id is cleared before the loader runs, so that a later
    // start does not cancel a timer that has already fired.
    m_delayedLoaderTimer = m_playingThread->scheduleTimer(pw::seconds(kLoaderDelay), false, [this, generation] {
        m_delayedLoaderTimer = 0;
        if (m_playGeneration.load() == generation) // else the hand-over that replaced it follows
            delayedLoader(generation);
    });
}

// ---------------------------------------------------------------------------
// State, keep-awake and control

void GXPlaybackManager::setState(State newState)
{
    // The exchange lets just one caller announce a change, even when two threads set the same
    // state at once. Setting the present state again posts nothing, which is why changeToAlbum
    // announces the new album itself.
    if (m_state.exchange(newState) == newState)
        return;
    terminals().setPlayerState(newState == Playing);
    playingInfoChanged();
    resetActivityTimer();
}

void GXPlaybackManager::playingInfoChanged()
{
    notificationCenter().post(QString::fromUtf8(kNotificationPlayingChannelChanged), this);
}

void GXPlaybackManager::resetActivityTimer()
{
    // From another thread this waits until the playing thread is free, so setState must not be
    // called with m_playInfoMutex held: a task ahead in the queue may need that lock. The state is
    // read inside the task, so the timer follows the latest one.
    hopAndWait([this] {
        if (m_updateSystemActivityTimer)
            m_playingThread->cancelTimer(m_updateSystemActivityTimer);
        m_updateSystemActivityTimer = 0;
        if (state() == Playing)
            m_updateSystemActivityTimer = m_playingThread->scheduleTimer(pw::seconds(kKeepAwakeInterval), true,
                                                                         [this] { updateActivity(); });
    });
}

void GXPlaybackManager::updateActivity()
{
    if (m_services.keepAwake)
        m_services.keepAwake();
}

void GXPlaybackManager::play()
{
    hop([this] {
        bumpStepGeneration();
        invalidateSlideShowTimer();
        const GXPlayInfo info = currentPlayInfo();
        sendOSD(GXTerminal::OPPlay, channelText(info.playlist, info.channel));
        // Read before setState overwrites it: only a paused show waits kResumeDelay, any other
        // goes on at once. Either way showNextContent moves on first, so a show paused at 3/12
        // resumes with 4/12.
        const State before = state();
        setState(Playing);
        scheduleSlideShowTimer(before == Paused ? kResumeDelay : 0.0, [this] { showNextContent(); });
        const double channelSeconds = channelTimer();
        if (channelSeconds > 0)
            startChannelTimer(channelSeconds);
    });
}

void GXPlaybackManager::pause()
{
    hop([this] {
        // Cancelling the slide timer does not reach the steps of scheduleUnheld, whose ids are not
        // kept; the raised step generation makes those do nothing.
        bumpStepGeneration();
        stopChannelTimer();
        invalidateSlideShowTimer();
        setState(Paused);
        sendOSD(GXTerminal::OPPause);
    });
}

void GXPlaybackManager::stop()
{
    // The channel timer keeps running: when it fires, the next channel plays.
    hop([this] {
        invalidateSlideShowTimer();
        setState(Stopped);
    });
}

void GXPlaybackManager::toggleSlideShow()
{
    switch (state()) {
    case Stopped:
        // Without a channel or album this is a playlist play: it starts at the first channel and
        // does not return to where the show stopped.
        playContent(channelManager().currentPlaylist(), nullptr, nullptr);
        break;
    case Playing:
        pause();
        break;
    default:
        play();
        break;
    }
}

// ---------------------------------------------------------------------------
// Timers

void GXPlaybackManager::invalidateSlideShowTimer()
{
    if (m_slideShowTimer)
        m_playingThread->cancelTimer(m_slideShowTimer);
    m_slideShowTimer = 0;
}

void GXPlaybackManager::scheduleSlideShowTimer(double seconds, std::function<void()> op)
{
    invalidateSlideShowTimer();
    const uint64_t generation = m_playGeneration.load();
    m_slideShowTimer = m_playingThread->scheduleTimer(pw::seconds(seconds), false, [this, generation, op = std::move(op)] {
        // Cleared before the operation, which often schedules the next slide. Clearing it
        // afterwards would lose the new timer's id, and invalidateSlideShowTimer could no longer
        // cancel it.
        m_slideShowTimer = 0;
        if (m_playGeneration.load() != generation)
            return; // a play started from another thread replaced it; its hand-over follows
        op();
    });
}

void GXPlaybackManager::scheduleUnheld(double seconds, std::function<void()> step)
{
    // The timer's id is not kept, so invalidateSlideShowTimer leaves the step pending, for
    // instance when reload restarts the slide timer. It is the step generation, compared when the
    // timer fires, that drops it.
    const uint64_t generation = m_stepGeneration.load();
    m_playingThread->scheduleTimer(pw::seconds(seconds), false, [this, generation, step = std::move(step)] {
        if (m_stepGeneration.load() != generation)
            return; // a play start, step, switch or pause came first
        step();
    });
}

void GXPlaybackManager::startChannelTimer(double seconds)
{
    hopAndWait([this, seconds] {
        // Callers need not look at the repeat mode: a channel timer starts only while all channels
        // repeat.
        if (repeatMode() != RepeatAllChannels)
            return;
        GXLOG("start autoSwitchChannelTimer");
        if (m_autoSwitchChannelTimer)
            m_playingThread->cancelTimer(m_autoSwitchChannelTimer);
        // The time is rounded to float precision: 600 stays 600, while 0.1 becomes about
        // 0.100000001. The id is cleared before the switch because the new play may start a
        // channel timer of its own.
        m_autoSwitchChannelTimer = m_playingThread->scheduleTimer(pw::seconds(double(float(seconds))), false, [this] {
            m_autoSwitchChannelTimer = 0;
            switchToNextChannel();
        });
        GXLOG("autoSwitchChannelTimer started");
    });
}

void GXPlaybackManager::stopChannelTimer()
{
    // Waiting for the playing thread means the timer is already cancelled when a caller on another
    // thread gets control back.
    hopAndWait([this] {
        GXLOG("stop autoSwitchChannelTimer");
        if (m_autoSwitchChannelTimer)
            m_playingThread->cancelTimer(m_autoSwitchChannelTimer);
        m_autoSwitchChannelTimer = 0;
        GXLOG("autoSwitchChannelTimer stopped");
    });
}

// ---------------------------------------------------------------------------
// Loading

void GXPlaybackManager::delayedLoader(uint64_t generation)
{
    const GXPlayInfo info = currentPlayInfo();
    // A playlist or channel play fetches the albums again and starts with the first of them; an
    // album play keeps the album it was given.
    if (info.playType == GXPlayInfo::PlayTypePlaylist || info.playType == GXPlayInfo::PlayTypeChannel) {
        sendOSD(GXTerminal::OPLoadingStarted);
        if (info.channel) {
            info.channel->loadAlbumsAndWaitUntilDone(true);
            // The wait above may have ended because the engine is shutting down, so nothing more
            // may be scheduled or sent.
            if (m_playingThread->stopRequested())
                return;
            const auto albums = info.channel->albums();
            // The fetch can take long, and another thread may have started a play meanwhile; the
            // generation check keeps this channel's album out of that play.
            if (!updatePlayInfo(generation, [&](GXPlayInfo& current) {
                    current.album = albums.empty() ? nullptr : albums.front();
                })) {
                GXLOG("albums of %@ dropped: another play started meanwhile", info.channel->title());
                return;
            }
        }
    }
    if (!loadContentList(generation))
        return;
    // Must come before the slide is shown: showContentAtCurrentIndex schedules the following slide
    // only while the state is Playing.
    setState(Playing);
    showContentAtCurrentIndex();
}

bool GXPlaybackManager::loadContentList(uint64_t generation, bool atLastSlide)
{
    sendOSD(GXTerminal::OPLoadingStarted);
    std::shared_ptr<GXChannel> channel;
    GXAlbum::Ptr album;
    {
        std::lock_guard lock(m_playInfoMutex);
        channel = m_currentPlayInfo.channel;
        album = m_currentPlayInfo.album;
    }
    // Fetched without the lock, since the source may take up to its time-out and other threads
    // read the play state meanwhile. A false result from this method tells the caller to show
    // nothing and schedule nothing.
    GXContentListPtr list = fetchContentList(channel, album);
    if (m_playingThread->stopRequested())
        return false;
    const bool stored = updatePlayInfo(generation, [&](GXPlayInfo& current) {
        // Counted before the list is moved away. With `atLastSlide` a list of 12 gives index 11,
        // and an empty list gives -1, which showContentAtCurrentIndex handles as an album without
        // content.
        const int count = int(list->size());
        current.contentParameterList = std::move(list);
        if (atLastSlide)
            current.playIndex = count - 1;
    });
    if (!stored) {
        // The list belongs to an album that no longer plays: a slide of it
        // would reach the displays labelled with the new play.
        GXLOG("content list of %@ dropped: another play started meanwhile", album ? album->title() : QString());
        return false;
    }
    sendOSD(GXTerminal::OPLoadingFinished);
    return true;
}

GXContentListPtr GXPlaybackManager::fetchContentList(const std::shared_ptr<GXChannel>& channel,
                                                     const GXAlbum::Ptr& album) const
{
    // With no channel, album or source the answer is this empty list and not null, so
    // loadContentList can read its size without a test.
    auto list = std::make_shared<GXContentList>();
    const auto source = channel ? findPictrove(channel->pictroveUUID()) : nullptr;
    if (!channel || !album || !source)
        return list;
    struct Job {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        pw::Array list;
    };
    // Shared with the worker, because the wait below can end first: the worker then still writes
    // into a living job. The channel info is taken here, on the calling thread, so the worker does
    // not hold the channel.
    auto job = std::make_shared<Job>();
    pw::WorkerThread::start(QStringLiteral("content list"), m_clock, [job, source, info = channel->channelInfo(), album] {
        pw::Array answer;
        try {
            answer = source->retrieveContentParameterList(info, album, kContentListTimeOut);
        } catch (const std::exception& e) {
            GXLOG("%@\n", e);
        } catch (...) {
            GXLOG("%@\n", "unknown exception from a source's content list");
        }
        {
            std::lock_guard lock(job->lock);
            // Result and flag are set under one lock, so a waiter that sees `done` also sees the
            // whole list. After an exception the answer is empty and the album counts as having no
            // content.
            job->list = std::move(answer);
            job->done = true;
        }
        job->finished.notify_all();
    });
    {
        // The playing thread runs nothing else meanwhile; the source's time-out
        // bounds the wait, and stopping the thread ends it (the worker, which
        // holds only the source and the job, ends on its own).
        std::unique_lock lock(job->lock);
        pw::waitOnClock(*m_clock, job->finished, lock, [&] { return job->done || m_playingThread->stopRequested(); });
        // Only a stop request ends the wait without a result.
        if (!job->done)
            return list;
    }
    // Read without the lock: once `done` is set the worker does not touch the list again.
    list->reserve(job->list.size());
    for (const auto& parameter : job->list)
        list->push_back(GXContentListItem::contentListItemWithSource(source, parameter));
    return list;
}

// ---------------------------------------------------------------------------
// Dispatching slides

void GXPlaybackManager::showContentAtCurrentIndex(std::optional<pw::Clock::TimePoint> firstAttempt)
{
    // `firstAttempt` is the time of the first miss for this slide and is passed on from retry to
    // retry; a call without it begins a new slide.
    if (!m_playingThread->isCurrent()) {
        m_playingThread->performAndWait([this, firstAttempt] { showContentAtCurrentIndex(firstAttempt); });
        return;
    }
    invalidateSlideShowTimer();

    GXContentListPtr list;
    int index;
    std::shared_ptr<GXChannel> channel;
    GXAlbum::Ptr album;
    {
        std::lock_guard lock(m_playInfoMutex);
        list = m_currentPlayInfo.contentParameterList;
        index = m_currentPlayInfo.playIndex;
        channel = m_currentPlayInfo.channel;
        album = m_currentPlayInfo.album;
    }
    const int count = list ? int(list->size()) : 0;
    // An index outside the list ends the album. An empty album waits kWarningDelay before the
    // step; without it, a channel of empty albums would be stepped through with no pause at all.
    if (index < 0 || index >= count) {
        if (count == 0) {
            sendOSD(GXTerminal::OPWarning, pw::Bundle::mainBundle().localizedString(QStringLiteral("NoContentAvailable")));
            scheduleUnheld(kWarningDelay, [this] { stepAlbum(AlbumStep::AtEnd); });
        } else {
            scheduleUnheld(0.0, [this] { stepAlbum(AlbumStep::AtEnd); });
        }
        return;
    }

    // Answers at once. A null result means that the item is now queued, and a later retry has to
    // pick up the content.
    GXContent::Ptr content = m_contentCache->loadContent((*list)[size_t(index)]);
    if (content) {
        auto slide = GXTerminalContent::terminalContentWithContent(content, m_services.configuration);
        if (slide) {
            // Positions are shown from one: index 0 of 12 reads "1/12".
            slide->setSerial(QStringLiteral("%1/%2").arg(index + 1).arg(count));
            slide->setChannel(channel);
            slide->setAlbum(album);
            slide->setContentID(contentIDFor(channel, album, index));
            // The copy of the play state is what the content ID requests put back later, so that
            // they can go on from this very slide.
            slide->setPlayInfo(currentPlayInfo());
            slide->setShouldUseCustomLayout(channel && usesCustomLayout(channel));
            sendOSD(GXTerminal::OPLoadingFinished);
            showContent(slide);
            // Posted after showContent, so observers that ask for the current content already get
            // the new slide.
            playingInfoChanged();
        }
        // A slide stepped to while paused is shown and then stays. Content that gives no slide is
        // passed over at once.
        if (state() == Playing)
            scheduleSlideShowTimer(slide ? slideShowTimeInterval() : 0.0, [this] { showNextContent(); });
    } else {
        sendOSD(GXTerminal::OPLoadingStarted);
        const auto now = clock().now();
        const auto first = firstAttempt.value_or(now);
        // The retry carries `first` along; without it each attempt would start the time anew and
        // the slide would never be given up. The retry uses the slide timer, so a step or pause
        // cancels it.
        if (now - first < pw::seconds(kGiveUpAfter)) {
            scheduleSlideShowTimer(kRetryInterval, [this, first] { showContentAtCurrentIndex(first); });
        } else if (++m_missCount >= kMissesBeforeChannelSwitch) {
            GXLOG("Slide given up, %d skipped: next channel", m_missCount);
            m_missCount = 0;
            switchToNextChannel();
        } else {
            GXLOG("Slide given up, %d skipped", m_missCount);
            scheduleSlideShowTimer(0.0, [this] { showNextContent(); });
        }
    }

    // The next five slides of the album, never beyond its end.
    {
        // Read again because the play may have been replaced meanwhile. The prefetch must follow
        // loadContent, whose miss empties the queue and would throw these requests away. At index
        // 7 of 10 it asks for 8 and 9 only.
        std::lock_guard lock(m_playInfoMutex);
        list = m_currentPlayInfo.contentParameterList;
        index = m_currentPlayInfo.playIndex;
    }
    for (int k = 1; k <= kPrefetchCount && list && index + k >= 0 && size_t(index + k) < list->size(); ++k)
        m_contentCache->prefetchContent((*list)[size_t(index + k)]);
}

void GXPlaybackManager::showContent(const GXTerminalContent::Ptr& item)
{
    terminals().showContent(item);
    setCurrentContent(item);
    std::lock_guard lock(m_recentMutex);
    const QString id = item->contentID();
    // A slide shown again leaves its old place and goes to the back, so an ID occurs once and the
    // slides shown last are kept longest. findRecent can answer only for slides still in this
    // list.
    for (auto it = m_cachedContent.begin(); it != m_cachedContent.end(); ++it) {
        if ((*it)->contentID() == id) {
            m_cachedContent.erase(it);
            break;
        }
    }
    m_cachedContent.push_back(item);
    while (m_cachedContent.size() > kRecentSlides)
        m_cachedContent.pop_front();
}

void GXPlaybackManager::showNextContent()
{
    {
        std::lock_guard lock(m_playInfoMutex);
        // Raised without a limit: from index 11 of 12 it becomes 12, which
        // showContentAtCurrentIndex takes as the end of the album.
        ++m_currentPlayInfo.playIndex;
    }
    showContentAtCurrentIndex();
}

// ---------------------------------------------------------------------------
// Slide steps

void GXPlaybackManager::next()
{
    hop([this] {
        bumpStepGeneration();
        invalidateSlideShowTimer();
        int index;
        int count;
        {
            std::lock_guard lock(m_playInfoMutex);
            index = m_currentPlayInfo.playIndex;
            count = m_currentPlayInfo.contentParameterList ? int(m_currentPlayInfo.contentParameterList->size()) : 0;
        }
        QString text;
        if (index < count - 1) {
            // The index is raised later, in showNextContent, so the text runs ahead of it: at
            // index 2 of 12 the slide to come is index 3, shown as "4/12". A step into another
            // album has no position yet and sends an empty text.
            text = QStringLiteral("%1/%2").arg(index + 2).arg(count);
            scheduleSlideShowTimer(0.0, [this] { showNextContent(); });
        } else {
            scheduleUnheld(0.0, [this] { stepAlbum(AlbumStep::Next); });
        }
        sendOSD(GXTerminal::OPNext, text);
    });
}

void GXPlaybackManager::previous()
{
    hop([this] {
        bumpStepGeneration();
        invalidateSlideShowTimer();
        int index;
        int count;
        {
            std::lock_guard lock(m_playInfoMutex);
            // Unlike in next(), the index is stored here and the slide is then shown as it stands:
            // from index 3 of 12 it becomes 2, shown as "3/12". From index 0 the state is left
            // alone and the album step picks the last slide of the album before.
            index = m_currentPlayInfo.playIndex - 1;
            count = m_currentPlayInfo.contentParameterList ? int(m_currentPlayInfo.contentParameterList->size()) : 0;
            if (index >= 0)
                m_currentPlayInfo.playIndex = index;
        }
        QString text;
        if (index >= 0) {
            text = QStringLiteral("%1/%2").arg(index + 1).arg(count);
            scheduleSlideShowTimer(0.0, [this] { showContentAtCurrentIndex(); });
        } else {
            scheduleUnheld(0.0, [this] { stepAlbum(AlbumStep::Previous); });
        }
        sendOSD(GXTerminal::OPPrevious, text);
    });
}

std::optional<GXPlaybackManager::AlbumPlace> GXPlaybackManager::locateAlbum(const std::shared_ptr<GXChannel>& channel,
                                                                            const GXAlbum::Ptr& album) const
{
    if (!channel || !album)
        return std::nullopt;
    AlbumPlace place{channel->albums(), 0};
    // The object itself is looked for first, so albums that share an ID are still told apart.
    for (size_t i = 0; i < place.albums.size(); ++i) {
        if (place.albums[i] == album) {
            place.index = i;
            return place;
        }
    }
    // A refresh replaces every album object: the playing album is the one with its ID.
    const QString id = album->albumID();
    // An album without an ID, or with the placeholder's ID, cannot be matched, since that ID does
    // not tell which album was playing.
    if (id.isNull() || id == QLatin1String(GXChannel::kLoadingAlbumID))
        return std::nullopt;
    for (size_t i = 0; i < place.albums.size(); ++i) {
        if (place.albums[i] && place.albums[i]->albumID() == id) {
            place.index = i;
            return place;
        }
    }
    return std::nullopt;
}

bool GXPlaybackManager::changeToAlbum(const GXPlayInfo& from, const GXAlbum::Ptr& album, bool atLastSlide)
{
    // False is returned only when nothing can be prepared. When another play has taken over, the
    // result is true, so that stepAlbum does not go on to look for a further album or channel.
    auto info = prepareContent(from.playlist, from.channel, album);
    if (!info)
        return false;
    const uint64_t generation = bumpPlayGeneration();
    // A hand-over from another thread may have come first: then it plays.
    if (!updatePlayInfo(generation, [&](GXPlayInfo& current) { current = *info; }))
        return true;
    if (!loadContentList(generation, atLastSlide))
        return true;
    playingInfoChanged();
    // Not tied to the Playing state, so an album step made while paused still shows its slide.
    scheduleSlideShowTimer(0.0, [this] { showContentAtCurrentIndex(); });
    return true;
}

void GXPlaybackManager::stepAlbum(AlbumStep step)
{
    invalidateSlideShowTimer();
    // Taken before the wait for the albums, so that a play started meanwhile shows up as a
    // different number.
    const uint64_t generation = m_playGeneration.load();
    const GXPlayInfo info = currentPlayInfo();
    // While the channel's albums are fetched again, albums() holds only the
    // "Loading" placeholder and the playing album cannot be found in it: wait
    // for that fetch (the playing thread waits for album fetches anyway)
    // rather than leave the channel.
    if (info.channel && info.channel->isUpdating()) {
        info.channel->loadAlbumsAndWaitUntilDone(true);
        if (m_playingThread->stopRequested())
            return;
        if (m_playGeneration.load() != generation) {
            GXLOG("album step of %@ dropped: another play started meanwhile", info.channel->title());
            return;
        }
    }
    const auto place = locateAlbum(info.channel, info.album);
    if (!place) {
        // The album left its channel: the next channel follows, at the show's
        // own step only while playing.
        if (step == AlbumStep::AtEnd) {
            if (state() != Playing)
                return;
            // When only the current channel repeats, the step is tried once more as Next; if the
            // album is still not found, that run goes on to the next channel.
            if (repeatMode() != RepeatAllChannels) {
                scheduleUnheld(0.0, [this] { stepAlbum(AlbumStep::Next); });
                return;
            }
        }
        scheduleUnheld(0.0, [this] { nextChannel(); });
        return;
    }
    const size_t count = place->albums.size();
    switch (step) {
    case AlbumStep::Next:
        // Wraps round: from the third of three albums, (2 + 1) % 3 gives the first, and a single
        // album follows itself. The count cannot be zero, since the place was found in the list.
        changeToAlbum(info, place->albums[(place->index + 1) % count], false);
        return;
    case AlbumStep::Previous:
        // The first album is handled apart because subtracting 1 from an unsigned 0 would wrap to
        // a huge index. Going back enters the album at its last slide.
        changeToAlbum(info, place->albums[place->index == 0 ? count - 1 : place->index - 1], true);
        return;
    case AlbumStep::AtEnd:
        // No wrapping here: after the last album the code below decides between another channel
        // and a new round.
        if (place->index + 1 < count && changeToAlbum(info, place->albums[place->index + 1], false))
            return;
        break;
    }

    // The end of the channel.
    GXLOG("%@", "end of the channel's albums");
    if (state() != Playing)
        return;
    // Without a channel time, one round of the albums is enough. With 600 s set, a round ending
    // after 400 s starts the channel over, and one ending after 700 s moves to the next channel.
    bool nextChannelDue = true;
    if (repeatMode() == RepeatAllChannels) {
        const double channelSeconds = channelTimer();
        if (channelSeconds > 0)
            nextChannelDue = clock().now() - channelStartTimestamp() > pw::seconds(channelSeconds);
    } else {
        nextChannelDue = false; // the channel plays on in a loop
    }
    if (nextChannelDue)
        scheduleUnheld(0.0, [this] { nextChannel(); });
    else
        scheduleUnheld(0.0, [this] { stepAlbum(AlbumStep::Next); });
}

void GXPlaybackManager::nextChannel()
{
    invalidateSlideShowTimer();
    const GXPlayInfo info = currentPlayInfo();
    // A channel that is no longer in the playlist has no successor; the show is left as it is.
    if (!info.playlist || !info.channel || !info.playlist->containsChannel(info.channel))
        return;
    try {
        const auto channels = info.playlist->channels();
        const int index = info.playlist->indexOfChannel(info.channel);
        // The playlist can change between the test above and these reads, so the index is checked
        // again before it is used.
        if (channels.empty() || index < 0)
            throw std::runtime_error("the channel left its playlist");
        // After the last channel comes the first, and a single channel follows itself.
        const auto& next = channels[(size_t(index) + 1) % channels.size()];
        playContent(info.playlist, next, nullptr);
    } catch (const std::exception& e) {
        GXLOG("%@", e);
        stop();
    }
}

// ---------------------------------------------------------------------------
// Channel switching, refresh, reload and rotation

void GXPlaybackManager::switchToNextChannel()
{
    hop([this] {
        bumpStepGeneration();
        stopChannelTimer();
        invalidateSlideShowTimer();
        const GXPlayInfo info = currentPlayInfo();
        const auto channels = info.playlist ? info.playlist->channels() : GXPlaylist::Channels{};
        if (channels.empty()) {
            stop();
            return;
        }
        const int index = info.playlist->indexOfChannel(info.channel); // -1 stands before the first
        // With five channels, index 4 gives 5 and so wraps to 0; a channel not found gives -1 + 1
        // and also starts at 0.
        const auto next = channels[size_t(index + 1) >= channels.size() ? 0 : size_t(index + 1)];
        playContent(info.playlist, next, nullptr);
        // Sent after playContent, whose own message that the channel started therefore goes out
        // first.
        sendOSD(GXTerminal::OPNextChannel, channelText(info.playlist, next));
    });
}

void GXPlaybackManager::switchToPreviousChannel()
{
    hop([this] {
        bumpStepGeneration();
        invalidateSlideShowTimer();
        const GXPlayInfo info = currentPlayInfo();
        const auto channels = info.playlist ? info.playlist->channels() : GXPlaylist::Channels{};
        if (channels.empty()) {
            stop();
            return;
        }
        const int index = info.playlist->indexOfChannel(info.channel);
        // Index 0 wraps to the last channel, and so does -1 for a channel not found. The test is
        // made on the signed value, before the cast.
        const auto previous = channels[index - 1 < 0 ? channels.size() - 1 : size_t(index - 1)];
        playContent(info.playlist, previous, nullptr);
        sendOSD(GXTerminal::OPPreviousChannel, channelText(info.playlist, previous));
    });
}

void GXPlaybackManager::refresh(const void* sender)
{
    hop([this, sender] {
        const GXPlayInfo info = currentPlayInfo();
        if (!info.channel)
            return;
        // Fetched before the play starts, since playContent without an album chooses the first of
        // the channel's albums as they are then.
        info.channel->loadAlbumsAndWaitUntilDone(true);
        if (m_playingThread->stopRequested())
            return;
        playContent(info.playlist, info.channel, nullptr);
        if (sender != this)
            sendOSD(GXTerminal::OPRefresh, channelText(info.playlist, info.channel));
    });
}

void GXPlaybackManager::reload()
{
    hop([this] {
        invalidateSlideShowTimer();
        const auto slide = currentContent();
        if (!slide)
            return;
        // Sends the same slide object again, without asking the cache, so that a changed mode or
        // rotation takes effect on it. While playing, its interval then starts anew.
        showContent(slide);
        if (state() == Playing)
            scheduleSlideShowTimer(slideShowTimeInterval(), [this] { showNextContent(); });
    });
}

void GXPlaybackManager::rotate(int degrees)
{
    hop([this, degrees] {
        if (const auto slide = currentContent()) {
            GXLOG("rotate from %d", slide->rotateDegree());
            // The angle is kept in the slide object, so a later reload of that object shows it
            // turned too. The remainder keeps its sign: 270 + 90 gives 0, while 0 - 90 stays -90.
            slide->setRotateDegree((slide->rotateDegree() + degrees) % 360);
        }
        sendOSD(degrees < 0 ? GXTerminal::OPRotateClockwise : GXTerminal::OPRotateCounterClockwise);
        reload();
    });
}

// ---------------------------------------------------------------------------
// Requests by content ID

GXTerminalContent::Ptr GXPlaybackManager::findRecent(const QString& contentID) const
{
    std::lock_guard lock(m_recentMutex);
    for (const auto& slide : m_cachedContent) {
        if (slide->contentID() == contentID)
            return slide;
    }
    return nullptr;
}

void GXPlaybackManager::requestWithContentID(const QString& contentID, bool waitUntilScheduled,
                                              std::function<void(const GXTerminalContent::Ptr&)> act)
{
    // Returns before the timer is touched, so the running show goes on undisturbed.
    if (contentID == QLatin1String("#"))
        return;
    // Uses the slide show's own timer, so a request also holds back the next automatic slide. The
    // slide is looked up when the timer fires, not when the request comes in.
    auto schedule = [this, contentID, act = std::move(act)] {
        // Of several requests within 0.5 s only the last is carried out.
        scheduleSlideShowTimer(kContentIDDelay, [this, contentID, act] {
            if (const auto slide = findRecent(contentID))
                act(slide);
        });
    };
    // Waits only until the timer is set; the action itself still runs later.
    if (waitUntilScheduled)
        hopAndWait(std::move(schedule));
    else
        hop(std::move(schedule));
}

void GXPlaybackManager::nextWithContentID(const QString& contentID)
{
    requestWithContentID(contentID, false, [this](const GXTerminalContent::Ptr& slide) {
        // Puts back the state in which that slide was shown, so the step starts from what the
        // frame displays: if it still shows 3/12 while the engine is at 5/12, the next slide is
        // 4/12.
        replacePlayInfo(slide->playInfo());
        next();
    });
}

void GXPlaybackManager::previousWithContentID(const QString& contentID)
{
    requestWithContentID(contentID, false, [this](const GXTerminalContent::Ptr& slide) {
        replacePlayInfo(slide->playInfo());
        previous();
    });
}

void GXPlaybackManager::reloadWithContentID(const QString& contentID)
{
    requestWithContentID(contentID, false, [this, contentID](const GXTerminalContent::Ptr& slide) {
        GXLOG("reloadWithContentID: %@\n", contentID);
        // Both are needed: reload sends the current content, while the slide after it is counted
        // from the play state.
        replacePlayInfo(slide->playInfo());
        setCurrentContent(slide);
        reload();
    });
}

void GXPlaybackManager::changeModeWithContentID(const QString& contentID)
{
    requestWithContentID(contentID, true, [this](const GXTerminalContent::Ptr& slide) {
        // The composer ignores the mode for a source that draws its own slides,
        // so there is no custom-layout test here.
        m_settings.setComposerMode(normalizedMode(renderMode() + 1), this);
        // The mode is already changed here, so showContentAtCurrentIndex builds a new slide with
        // it; reload would only send the old object again.
        replacePlayInfo(slide->playInfo());
        showContentAtCurrentIndex();
    });
}

void GXPlaybackManager::rotate(int degrees, const QString& withContentID)
{
    rotateWithParameters({{QStringLiteral("angle"), degrees}, {QStringLiteral("contentID"), withContentID}});
}

void GXPlaybackManager::rotateWithParameters(const pw::Dictionary& parameters)
{
    // Read through pw::Value so that missing entries have defaults: no angle counts as 0 degrees,
    // and without a content ID the request is ignored.
    const pw::Value record(parameters);
    const QString contentID = record.stringForKey(QStringLiteral("contentID")).value_or(QString());
    const int degrees = int(record.integerForKey(QStringLiteral("angle")).value_or(0));
    if (contentID.isNull())
        return;
    requestWithContentID(contentID, false, [this, degrees](const GXTerminalContent::Ptr& slide) {
        replacePlayInfo(slide->playInfo());
        // Set before the call, because rotate(int) turns whatever the current content is.
        setCurrentContent(slide);
        rotate(degrees);
    });
}

QUrl GXPlaybackManager::urlOfContentWithContentID(const QString& contentID) const
{
    const auto slide = findRecent(contentID);
    // A slide that has dropped out of the recent list gives an empty URL.
    return slide ? slide->url() : QUrl();
}

// ---------------------------------------------------------------------------
// Playback settings

bool GXPlaybackManager::usesCustomLayout(const std::shared_ptr<GXChannel>& channel) const
{
    if (!channel)
        return false;
    const auto source = findPictrove(channel->pictroveUUID());
    // The source is asked for its choice only when it supports the question; a channel whose
    // source is not found counts as having no custom layout.
    return source && source->supportsShouldUseCustomLayout() && source->shouldUseCustomLayout(channel->channelInfo());
}

void GXPlaybackManager::changeMode()
{
    if (usesCustomLayout(currentChannel()))
        return;
    m_settings.setComposerMode(normalizedMode(renderMode() + 1), this);
    reload();
    sendOSD(GXTerminal::OPLayoutMode);
}

void GXPlaybackManager::setRenderMode(int mode)
{
    // Modes outside 0 to 3 are refused here, not wrapped as in changeMode.
    if (usesCustomLayout(currentChannel()) || mode < 0 || mode > 3)
        return;
    m_settings.setComposerMode(mode, this);
    reload();
    sendOSD(GXTerminal::OPLayoutMode);
}

void GXPlaybackManager::setRenderModeWithoutReload(int mode, const void* sender)
{
    if (usesCustomLayout(currentChannel()) || mode < 0 || mode > 3)
        return;
    m_settings.setComposerMode(mode, sender);
}

int GXPlaybackManager::renderMode() const
{
    return m_settings.composerMode();
}

void GXPlaybackManager::setRepeatMode(RepeatMode mode, const void* sender)
{
    if (mode == repeatMode())
        return;
    // Stored before the timer is started, since startChannelTimer reads the repeat mode and would
    // do nothing under the old one.
    m_settings.setRepeatMode(mode, sender);
    if (mode == RepeatAllChannels) {
        sendOSD(GXTerminal::OPRepeatAll);
        const double channelSeconds = channelTimer();
        if (channelSeconds > 0)
            startChannelTimer(channelSeconds);
    } else if (mode == RepeatCurrentChannel) {
        sendOSD(GXTerminal::OPRepeatOne);
        stopChannelTimer();
    }
}

void GXPlaybackManager::repeatAllChannels()
{
    setRepeatMode(RepeatAllChannels, this);
}

void GXPlaybackManager::repeatCurrentChannel()
{
    setRepeatMode(RepeatCurrentChannel, this);
}

void GXPlaybackManager::changeRepeatMode()
{
    setRepeatMode(repeatMode() == RepeatAllChannels ? RepeatCurrentChannel : RepeatAllChannels, this);
}

GXPlaybackManager::RepeatMode GXPlaybackManager::repeatMode() const
{
    return m_settings.repeatMode();
}

void GXPlaybackManager::changeRotateMode()
{
    m_settings.setRotateMode(rotateMode() == 0 ? 1 : 0, this);
}

int GXPlaybackManager::rotateMode() const
{
    return m_settings.rotateMode();
}

// A value that a float holds exactly, such as 5.5, is recognized as unchanged; 0.1 comes back as
// about 0.100000001 and is therefore stored again even when it is the same.
void GXPlaybackManager::setSlideShowInterval(double seconds, const void* sender)
{
    // The interval is kept as a float; the stored value widened is compared.
    if (slideShowTimeInterval() == seconds)
        return;
    m_settings.setSlideShowInterval(seconds, sender);
    resyncSlideShowInterval();
}

void GXPlaybackManager::resyncSlideShowInterval()
{
    // play() on a running show moves on with no delay, so a new interval brings the next slide at
    // once and counts from there.
    if (state() == Playing)
        play();
}

double GXPlaybackManager::slideShowTimeInterval() const
{
    return m_settings.slideShowInterval();
}

void GXPlaybackManager::setChannelTimer(double seconds)
{
    // The old timer goes first, so that setting 0 turns the switching off. When the show is not
    // playing, the new time is only stored, and play() starts the timer later.
    stopChannelTimer();
    m_settings.setChannelTimer(seconds, this);
    if (seconds > 0 && repeatMode() == RepeatAllChannels && state() == Playing)
        startChannelTimer(seconds);
}

double GXPlaybackManager::channelTimer() const
{
    return m_settings.channelTimer();
}

// ---------------------------------------------------------------------------
// Announcements

void GXPlaybackManager::sendOSD(GXTerminal::OPType opType, const QString& message)
{
    terminals().operationNotifier(GXTerminalManager::operationRecord(opType, message));
}

QString GXPlaybackManager::channelText(const std::shared_ptr<GXPlaylist>& playlist,
                                       const std::shared_ptr<GXChannel>& channel) const
{
    if (!playlist || !channel)
        return QString();
    const auto channels = playlist->channels();
    for (size_t i = 0; i < channels.size(); ++i) {
        // The second of five channels titled Sea gives "2/5 Sea". The title is filled in last, so
        // a "%1" inside it is not taken for a place to fill. A channel outside the playlist gives
        // a null string.
        if (channels[i] == channel)
            return QStringLiteral("%1/%2 %3").arg(i + 1).arg(channels.size()).arg(channel->title());
    }
    return QString();
}
