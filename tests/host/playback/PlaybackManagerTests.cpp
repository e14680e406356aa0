// The slide-show engine played in virtual time against scripted sources and
// recording displays: whole shows, skips, warnings, repeat modes, channel
// timers, requests by content ID and the faults the engine must not have.

#include "PlaybackFakes.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "playback/GXPlaybackManager.h"
#include "channels/GXPlaylist.h"
#include "playback/GXTerminalManager.h"
#include "plugins/GXPictroveManager.h"
#include "gxaddon/GXLog.h"
#include "platform/Bundle.h"
#include "doubles/ManualClock.h"
#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace GXSettingsKeys;
using Albums = std::vector<std::pair<QString, int>>;

// Builds a playback host around the manual clock: plug-ins, configuration, channels, terminals and
// one recording display. A test writes settings, adds channels, starts the engine with playFrom()
// or makeEngine(), moves the clock on and reads what the display recorded. Virtual time stands
// still unless the test advances it, so delays and intervals can be checked to a fraction of a
// second.
class PlaybackEngine : public ScriptedSourcesTest {
protected:
    void SetUp() override
    {
        // Comes first because it makes the clock that the services and the terminal manager take
        // below.
        ScriptedSourcesTest::SetUp();
        plugins = std::make_unique<GXPictroveManager>(QStringList{}, ScriptedSource::asBuiltInSources());
        services.clock = clock;
        services.notificationCenter = &center;
        services.plugins = plugins.get();
        services.keepAwake = [this] { ++keepAwakeCalls; };
        config = std::make_unique<GXConfigurationManager>(services, home.dataFolder(), seeds.path());
        // Each manager's pointer is entered as soon as the manager exists, so the ones made later
        // are handed services that already name the earlier ones.
        services.configuration = config.get();
        channels = std::make_unique<GXChannelManager>(services, home.dataFolder());
        services.channels = channels.get();
        terminals = std::make_unique<GXTerminalManager>(clock);
        services.terminals = terminals.get();
        display = std::make_shared<RecordingDisplay>();
        terminals->registerTerminal(display);
        // Counts the posts and wakes waitForPlayingChannelChanged(). The token is kept so that
        // TearDown() can take the observer off.
        changedToken = center.addObserver(QString::fromLatin1(GXPlaybackManager::kNotificationPlayingChannelChanged),
                                          nullptr, [this](const pw::Notification&) {
                                              {
                                                  // Taking the lock closes the gap between a waiter's
                                                  // test of its condition and its sleep; without it a
                                                  // post could fall in between and its wake-up would
                                                  // be lost.
                                                  std::lock_guard lock(changedLock);
                                                  ++changedPosts;
                                              }
                                              changed.notify_all();
                                          });
    }

    void TearDown() override
    {
        // The engine goes first, while the managers, the observer and the clock it was given still
        // exist. The observer captures this fixture, so it has to be removed before the fixture
        // ends.
        engine.reset();
        terminals.reset();
        center.removeObserver(changedToken);
        ScriptedSourcesTest::TearDown();
    }

    // Settings are read at each use, so a test may set them before or after making the engine.
    void setSetting(const char* key, const pw::Value& value, const char* category = kPlaybackManager)
    {
        config->setValue(value, QString::fromLatin1(key), QString::fromLatin1(category));
    }

    GXPlaybackManager& makeEngine()
    {
        engine = std::make_unique<GXPlaybackManager>(services);
        // Entered after the constructor has returned, so the engine is built before the services
        // name it.
        services.playback = engine.get();
        return *engine;
    }

    // Makes the engine and plays every channel, from `channel` on.
    GXPlaybackManager& playFrom(const GXChannel::Ptr& channel)
    {
        GXPlaybackManager& e = makeEngine();
        // A null album leaves the choice to the engine, which begins with the channel's first
        // album.
        e.playContent(allChannels(), channel, nullptr);
        return e;
    }

    GXChannel::Ptr addChannel(size_t sourceIndex, const QString& title, Albums albums)
    {
        const auto& source = ScriptedSource::all().at(sourceIndex);
        // Replaces the albums the source had. Two channels on one source would both show the later
        // list, so the tests give each channel a source of its own.
        source->setAlbums(std::move(albums));
        auto info = GXChannelInfo::channelInfo();
        info->setTitle(title);
        info->setPictroveUUID(source->pictroveUUID());
        return channels->addChannelByChannelInfo(info);
    }

    GXPlaylist::Ptr allChannels() { return channels->firstPlaylist(); }

    // Moves virtual time on in small steps until `done` holds; false after `limit` seconds.
    bool advanceUntil(const std::function<bool()>& done, double limit, double step = 0.1)
    {
        // The condition is tested before each step and once more after the last one. An event is
        // therefore noticed up to one step late: with a step of 0.1, a slide due after 7.03 s is
        // seen at about 7.1 s, which is why the timing checks leave some slack.
        for (double t = 0; t <= limit; t += step) {
            if (done())
                return true;
            clock->advance(step);
        }
        return done();
    }

    // Waits, woken by each "PlayingChannelChanged", until `done` holds (for a
    // state that another thread reaches without the clock); false after 10 s.
    bool waitForPlayingChannelChanged(const std::function<bool()>& done)
    {
        // The 10 s are real time, as the manual clock does not move here. The condition runs with
        // changedLock held, and after a time-out its last result is returned.
        std::unique_lock lock(changedLock);
        return changed.wait_for(lock, std::chrono::seconds(10), done);
    }

    double now() const
    {
        return std::chrono::duration<double>(clock->now().time_since_epoch()).count();
    }

    // The title is copied into the function because that runs later, inside advanceUntil(). Titles
    // are source name and parameter, so slide 0 of album A1 from source 0 is "Source A:A1/0".
    std::function<bool()> shown(const QString& title)
    {
        return [this, title] { return display->slideTitles().contains(title); };
    }
    // Asks for at least n, because one clock step may bring more than one slide. A slide handed
    // out again counts again.
    std::function<bool()> slideCount(int n)
    {
        return [this, n] { return display->slideTitles().size() >= n; };
    }

    // Members are destroyed from last to first, so the data folder and the notification center
    // outlive the managers declared after them.
    pw::test::ScopedHome home;
    pw::test::TempDir seeds;
    pw::NotificationCenter center;
    GXHostServices services;
    std::unique_ptr<GXPictroveManager> plugins;
    std::unique_ptr<GXConfigurationManager> config;
    std::unique_ptr<GXChannelManager> channels;
    std::unique_ptr<GXTerminalManager> terminals;
    std::shared_ptr<RecordingDisplay> display;
    pw::NotificationCenter::Token changedToken = 0;
    // Guards no engine state: it orders the posts and the thread that sleeps on the condition
    // variable below.
    std::mutex changedLock;
    std::condition_variable changed;
    std::atomic<int> changedPosts{0};
    std::atomic<int> keepAwakeCalls{0};
    std::unique_ptr<GXPlaybackManager> engine;
};

// A key, not the text: the tests look it up in the main bundle, so they hold for whatever wording
// the strings have.
const QString kNoContent = QStringLiteral("NoContentAvailable");

// Stores one setting and leaves the others out. The engine must keep the 9.0, report defaults for
// the rest and write those defaults into the configuration.
TEST_F(PlaybackEngine, FillsMissingSettingsWithDefaults)
{
    setSetting(kSlideShowInterval, 9.0);
    auto& e = makeEngine();
    EXPECT_DOUBLE_EQ(e.slideShowTimeInterval(), 9.0);
    EXPECT_EQ(e.repeatMode(), 1);
    EXPECT_DOUBLE_EQ(e.channelTimer(), 0.0);
    EXPECT_EQ(e.rotateMode(), 1);
    EXPECT_EQ(e.renderMode(), 0);
    EXPECT_EQ(e.state(), GXPlaybackManager::Stopped);
    // The file's own spelling, which other versions read.
    const QString category = QStringLiteral("PlaybackManager");
    // Literal names instead of the constants: a changed constant would still agree with itself but
    // would no longer find these entries.
    EXPECT_EQ(config->getValueForKey(QStringLiteral("SlideShowInterval"), category), pw::Value(9.0));
    EXPECT_EQ(config->getValueForKey(QStringLiteral("RepeatMode"), category), pw::Value(1));
    EXPECT_EQ(config->getValueForKey(QStringLiteral("ChannelTimer"), category), pw::Value(0.0));
    EXPECT_EQ(config->getValueForKey(QStringLiteral("RotateMode"), category), pw::Value(1));
    // The render mode is kept apart from the other settings, under its own category and key.
    e.setRenderMode(2);
    EXPECT_EQ(config->getValueForKey(QStringLiteral("ComposerMode"), QStringLiteral("ConsolePlayer")), pw::Value(2));
}

TEST_F(PlaybackEngine, PlaysAnAlbumSlideBySlideToEveryDisplay)
{
    // Both displays must get the same first three slides in the same order.
    auto second = std::make_shared<RecordingDisplay>();
    terminals->registerTerminal(second);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 3}});
    auto& e = playFrom(alpha);
    // A start from another thread while stopped is visible before the call returns.
    EXPECT_EQ(e.state(), GXPlaybackManager::Playing);
    // At least one post, because the start may announce the channel more than once.
    EXPECT_GE(changedPosts.load(), 1);
    EXPECT_EQ(alpha->counter(), 1);

    ASSERT_TRUE(advanceUntil(slideCount(3), 60));
    const QStringList expected{QStringLiteral("Source A:A1/0"), QStringLiteral("Source A:A1/1"),
                               QStringLiteral("Source A:A1/2")};
    // slideCount(3) means three or more, so the comparison is cut to the first three.
    EXPECT_EQ(display->slideTitles().mid(0, 3), expected);
    EXPECT_EQ(second->slideTitles().mid(0, 3), expected);

    QStringList ids;
    // Counts slides, not events: messages and state changes stand between them in the same list
    // and are passed over.
    int index = 0;
    for (const auto& ev : display->events()) {
        if (ev.kind != RecordingDisplay::Event::Slide || index >= 3)
            continue;
        const auto& slide = ev.slide;
        // The serial counts from 1 and the play index from 0, so the first slide carries "1/3" and
        // playIndex 0.
        EXPECT_EQ(slide->serial(), QStringLiteral("%1/3").arg(index + 1));
        EXPECT_EQ(slide->channel(), alpha);
        ASSERT_TRUE(slide->album());
        EXPECT_EQ(slide->album()->albumID(), QStringLiteral("A1"));
        EXPECT_EQ(slide->playInfo().playIndex, index);
        EXPECT_EQ(slide->playInfo().channel, alpha);
        EXPECT_FALSE(slide->shouldUseCustomLayout());
        ids << slide->contentID();
        ++index;
    }
    // The three slides share channel and album, so the IDs differ only if the slide's index is
    // part of them.
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 3);

    const QStringList osd = display->osdLog();
    ASSERT_FALSE(osd.isEmpty());
    // Code 16 comes with the text "position/count title", here channel 1 of 1. The entries 14 and
    // 15 below have no colon because they were sent with a null text.
    EXPECT_EQ(osd.first(), QStringLiteral("16:1/1 Alpha"));
    EXPECT_TRUE(osd.contains(QStringLiteral("14")));
    EXPECT_TRUE(osd.contains(QStringLiteral("15")));
    const auto events = display->events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& ev) {
        return ev.kind == RecordingDisplay::Event::State && ev.playing;
    }));
}

TEST_F(PlaybackEngine, SlidesFollowTheSlideInterval)
{
    setSetting(kSlideShowInterval, 7.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 3}});
    playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(2), 60));
    // Timed from the second slide to the third, because the time to the first also holds the
    // album, list and content fetches. The slack of 0.25 s covers the 0.1 s steps of
    // advanceUntil().
    const double second = now();
    ASSERT_TRUE(advanceUntil(slideCount(3), 60));
    EXPECT_NEAR(now() - second, 7.0, 0.25);
}

// One row of the table below. Alpha's two one-slide albums open the show in each row; the third
// title tells whether it went on to Beta or began Alpha again.
struct EndOfChannelCase {
    int repeatMode;
    double channelTimer;
    QStringList expected;
};

class EndOfChannel : public PlaybackEngine, public ::testing::WithParamInterface<EndOfChannelCase> {};

TEST_P(EndOfChannel, RepeatModeDecidesWhatFollowsTheLastAlbum)
{
    setSetting(kSlideShowInterval, 2.0);
    setSetting(kRepeatMode, GetParam().repeatMode);
    setSetting(kChannelTimer, GetParam().channelTimer);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 1}, {QStringLiteral("A2"), 1}});
    addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}});
    playFrom(alpha);
    // At 2 s a slide Alpha is through after about 4 s, far short of the 500 s in the second row.
    // With a timer of 0 there is no time to fill, so repeat mode 1 goes on to Beta.
    ASSERT_TRUE(advanceUntil(slideCount(3), 120));
    EXPECT_EQ(display->slideTitles().mid(0, 3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    PlaybackEngine, EndOfChannel,
    ::testing::Values(EndOfChannelCase{1, 0, {QStringLiteral("Source A:A1/0"), QStringLiteral("Source A:A2/0"),
                                              QStringLiteral("Source B:B1/0")}},
                      // The channel's time is not up yet: its albums start over.
                      EndOfChannelCase{1, 500, {QStringLiteral("Source A:A1/0"), QStringLiteral("Source A:A2/0"),
                                                QStringLiteral("Source A:A1/0")}},
                      EndOfChannelCase{2, 0, {QStringLiteral("Source A:A1/0"), QStringLiteral("Source A:A2/0"),
                                              QStringLiteral("Source A:A1/0")}}),
    [](const auto& info) {
        // The timer is cast to int because std::to_string of a double would put a decimal point
        // into the test name, which Googletest does not accept. 500.0 gives
        // "RepeatMode1ChannelTimer500".
        return "RepeatMode" + std::to_string(info.param.repeatMode) + "ChannelTimer" +
               std::to_string(int(info.param.channelTimer));
    });

TEST_F(PlaybackEngine, SlideThatNeverArrivesIsSkippedAfter180SecondsAndLateOneIsShown)
{
    setSetting(kSlideShowInterval, 1.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 3}});
    // -1 answers nil for good; 12 on the next line makes the thirteenth answer the first with a
    // content.
    source(0).setContentScript(slideParameter(QStringLiteral("A1"), 1), {-1, false, 0});
    source(0).setContentScript(slideParameter(QStringLiteral("A1"), 2), {12, false, 0});
    playFrom(alpha);
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:A1/0")), 30));
    const double firstShown = now();

    // The missing slide is asked for again and again while the show waits for it.
    clock->advance(170.0);
    // 10 s before the limit the show must still stand on slide 0. Over 100 fetches and over 300
    // messages in 170 s mean that the slide is asked for about once a second while the loading
    // message is repeated faster than that.
    EXPECT_EQ(display->slideTitles().size(), 1);
    EXPECT_GT(source(0).fetchLog().count(slideParameter(QStringLiteral("A1"), 1)), 100);
    EXPECT_GT(display->osd(GXTerminal::OPLoadingStarted).size(), 300u);

    // Given up after 180 s; the next one is late too (12 nil answers, one fetch a
    // second) but shown once it comes.
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:A1/2")), 40));
    // 180 s until A1/1 is given up, then 12 nil answers at one a second; the upper bound leaves 6
    // s for the steps in between. The lower bound also demands that A1/2 uses up none of its nil
    // answers while A1/1 is waited for.
    EXPECT_GE(now() - firstShown, 180.0 + 12.0);
    EXPECT_LE(now() - firstShown, 180.0 + 18.0);
    // 12 nil answers and the one that brought the slide.
    EXPECT_EQ(source(0).fetchLog().count(slideParameter(QStringLiteral("A1"), 2)), 13);
    EXPECT_FALSE(display->slideTitles().contains(QStringLiteral("Source A:A1/1")));
}

TEST_F(PlaybackEngine, FifthSkippedSlideSwitchesToTheNextChannel)
{
    setSetting(kSlideShowInterval, 1.0);
    // Six slides, all without content: the fifth skip comes before the album is over, so the
    // switch cannot be taken for the album's ordinary end.
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 6}});
    addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}});
    for (int i = 0; i < 6; ++i)
        source(0).setContentScript(slideParameter(QStringLiteral("A1"), i), {-1, false, 0});
    auto& e = playFrom(alpha);

    clock->advance(4 * 180.0 + 60.0); // four skips: still the same channel
    // After 780 s four waits of 180 s are over, at about 720 s, and the fifth still runs until
    // about 900 s.
    EXPECT_EQ(e.currentChannel(), alpha);
    EXPECT_TRUE(display->osd(GXTerminal::OPNextChannel).empty());

    // The fifth wait ends about 120 s from here, inside the limit of 200 s.
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source B:B1/0")), 200, 0.5));
    const auto switched = display->osd(GXTerminal::OPNextChannel);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched.front().text, QStringLiteral("2/2 Beta"));
    EXPECT_GE(now(), 5 * 180.0);
    const QStringList osd = display->osdLog();
    // The new channel's start message (16) has to come before the message about the switch (6).
    EXPECT_LT(osd.indexOf(QStringLiteral("16:2/2 Beta")), osd.indexOf(QStringLiteral("6:2/2 Beta")));
}

TEST_F(PlaybackEngine, EmptyAlbumWarnsAndTheNextAlbumFollowsSixSecondsLater)
{
    // Album E has 0 slides, so its content list comes back empty.
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("E"), 0}, {QStringLiteral("A2"), 1}});
    playFrom(alpha);
    ASSERT_TRUE(advanceUntil([this] { return !display->osd(GXTerminal::OPWarning).empty(); }, 10));
    const double warned = now();
    EXPECT_EQ(display->osd(GXTerminal::OPWarning).front().text, pw::Bundle::mainBundle().localizedString(kNoContent));

    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:A2/0")), 20));
    // 6 s from the warning to the step, then up to 3 s for the content list and the slide of A2.
    EXPECT_GE(now() - warned, 6.0 - 0.05);
    EXPECT_LE(now() - warned, 9.0);
}

TEST_F(PlaybackEngine, StaleWarningTimerDoesNotSkipTheNextChannelsFirstAlbum)
{
    // The 30 s interval keeps ordinary slide steps out of the 11 s watched below, so a move from
    // B1 to B2 would have to come from the old timer.
    setSetting(kSlideShowInterval, 30.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("E"), 0}});
    addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}, {QStringLiteral("B2"), 1}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil([this] { return !display->osd(GXTerminal::OPWarning).empty(); }, 10));

    clock->advance(1.0);
    e.switchToNextChannel();
    // The warning's timer falls due about 5 s into this stretch. If it still counted, it would
    // step on to B2 and both checks below would fail.
    clock->advance(10.0); // past the warning's 6 s
    EXPECT_EQ(display->slideTitles(), QStringList{QStringLiteral("Source B:B1/0")});
    ASSERT_TRUE(e.currentAlbum());
    EXPECT_EQ(e.currentAlbum()->albumID(), QStringLiteral("B1"));
}

// What the playing thread waits for while a play from another thread replaces
// the paused one: the wait's result belongs to the old play and is dropped,
// even when the old album's slides are in the cache and could show at once.
struct ReplacedPlayCase {
    const char* name;
    bool byLoader;        // Beta starts again (its loader waits), else Beta steps from B2 to B1
    double albumDelay;    // seconds Beta's album fetch takes from then on
    bool slowList;        // B1's content list takes 100 s from then on
    bool staleAlbums;     // Beta's albums are due to be fetched again; a step finds the fetch running
};

// Takes the four waits of the table below through one scenario: pause the show, let the playing
// thread wait for source B, start Alpha from another thread, and see that nothing of the old play
// appears.
class ReplacedDuringAWait : public PlaybackEngine, public ::testing::WithParamInterface<ReplacedPlayCase> {};

TEST_P(ReplacedDuringAWait, TheOldPlaysResultIsDropped)
{
    const ReplacedPlayCase& c = GetParam();
    // The stretches of virtual time below stay well under 500 s together, so no slide step comes
    // by itself.
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 1}});
    auto beta = addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}, {QStringLiteral("B2"), 1}});
    auto& e = playFrom(beta);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    e.next(); // B2: now both of Beta's slides are cached
    ASSERT_TRUE(advanceUntil(slideCount(2), 10));
    if (c.byLoader) {
        // Beta is the last of two channels, so this wraps round to Alpha and shows A1/0 a first
        // time. The step back to Beta further down is then a new start, for which the loader
        // waits.
        e.switchToNextChannel();
        ASSERT_TRUE(advanceUntil(slideCount(3), 10));
    }
    e.pause();
    clock->advance(0.5);

    // The playing thread starts to wait for source B while the show is paused.
    source(1).setAlbumDelay(c.albumDelay);
    if (c.slowList)
        source(1).setContentListDelay(QStringLiteral("B1"), 100.0);
    if (c.staleAlbums) {
        // After 35 s the albums are due again. The loader fetches them itself; for an album step
        // the fetch is started here without waiting for it, so the step finds it under way with
        // 100 s to go.
        clock->advance(35.0);
        if (!c.byLoader)
            beta->loadAlbumsAndWaitUntilDone(false);
    }
    if (c.byLoader)
        e.switchToPreviousChannel();
    else
        e.next(); // from the channel's last album to its first
    // Lets the playing thread get into its wait, with nearly all of the 100 s still ahead.
    clock->advance(1.0);

    // Another thread starts Alpha meanwhile; its hand-over waits for the playing
    // thread, the new play state is announced before.
    std::thread other([&] { e.playContent(allChannels(), alpha, nullptr); });
    // The clock is not moved here, so the announcement has to come without the source's answer.
    const bool handedOver = waitForPlayingChannelChanged([&] { return e.currentChannel() == alpha; });
    // The thread must be joined before the assertion below can leave the test: destroying a
    // std::thread that is still joinable ends the program.
    if (!handedOver) {
        clock->advance(200.0); // lets the hand-over end, so the thread can be joined
        other.join();
    }
    ASSERT_TRUE(handedOver) << "the play of Alpha was not announced";

    // The loader cases showed A1/0 once before the pause, so there the second one proves the new
    // play.
    const int alphaSlides = c.byLoader ? 2 : 1;
    // 200 s outlast the 100 s of the slow fetch, so the hand-over has time to finish even behind
    // it.
    const bool shown = advanceUntil(
        [&] { return display->slideTitles().count(QStringLiteral("Source A:A1/0")) >= alphaSlides; }, 200, 0.5);
    other.join();
    ASSERT_TRUE(shown);
    // Gives a late result of the old play time to turn up, if it was not dropped.
    clock->advance(20.0);
    for (const auto& ev : display->events()) {
        if (ev.kind == RecordingDisplay::Event::Slide) {
            // Channel and title must agree: a slide of source B that names Alpha as its channel
            // would be the old wait's result shown under the new play.
            EXPECT_EQ(ev.slide->channel() == alpha, ev.text.startsWith(QStringLiteral("Source A"))) << qPrintable(ev.text);
        }
    }
    // Once from the start of the test; a second B1/0 would come from the wait that was to be
    // dropped.
    EXPECT_EQ(display->slideTitles().count(QStringLiteral("Source B:B1/0")), 1);
    EXPECT_EQ(display->slideTitles().count(QStringLiteral("Source A:A1/0")), alphaSlides);
    EXPECT_EQ(e.currentChannel(), alpha);
    ASSERT_TRUE(e.currentAlbum());
    EXPECT_EQ(e.currentAlbum()->albumID(), QStringLiteral("A1"));
}

// Each row slows a single fetch by 100 s. The rows with the slow content list have an album delay
// of 0, so the playing thread gets past the albums and waits for the list.
INSTANTIATE_TEST_SUITE_P(PlaybackEngine, ReplacedDuringAWait,
                         ::testing::Values(ReplacedPlayCase{"LoaderAlbumList", true, 100.0, false, true},
                                           ReplacedPlayCase{"LoaderContentList", true, 0, true, false},
                                           ReplacedPlayCase{"AlbumStepContentList", false, 0, true, false},
                                           ReplacedPlayCase{"AlbumStepAlbumList", false, 100.0, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Quitting while the playing thread waits for a source that does not answer:
// the thread ends at once, not when the source's time-out is up.
struct StopDuringAWaitCase {
    const char* name;
    double albumDelay; // seconds the channel's album fetch takes
    double listDelay;  // seconds the album's content list takes
};

class StopDuringAWait : public PlaybackEngine, public ::testing::WithParamInterface<StopDuringAWaitCase> {};

TEST_P(StopDuringAWait, TheWaitEndsWithThePlayingThread)
{
    const StopDuringAWaitCase& c = GetParam();
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 1}});
    source(0).setAlbumDelay(c.albumDelay);
    source(0).setContentListDelay(QStringLiteral("A1"), c.listDelay);
    auto& e = playFrom(alpha);
    clock->advance(1.0); // the loader has begun to wait

    // Time stands still meanwhile: only the end of the wait can let it return.
    std::future<void> quitting = std::async(std::launch::async, [&] { e.applicationWillTerminate(); });
    // The 10 s are real time and just bound a failing run; the source itself needs 500 s of a
    // clock that stands still.
    const bool ended = quitting.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // More than the scripted 500 s, so quitting comes to an end here even if it did not before,
    // and the test fails instead of hanging.
    clock->advance(1000.0); // the source answers at last; nothing is shown
    quitting.wait();
    EXPECT_TRUE(ended) << "the playing thread ended only when the source answered";
    EXPECT_TRUE(display->slideTitles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(PlaybackEngine, StopDuringAWait,
                         ::testing::Values(StopDuringAWaitCase{"AlbumList", 500.0, 0},
                                           StopDuringAWaitCase{"ContentList", 0, 500.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackEngine, PauseCancelsAPendingAlbumStep)
{
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("E"), 0}, {QStringLiteral("A2"), 1}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil([this] { return !display->osd(GXTerminal::OPWarning).empty(); }, 10));
    // Falls inside the 6 s between the warning and the step to A2.
    e.pause();
    // Goes well past those 6 s: a step that was still pending would have shown A2/0.
    clock->advance(20.0);
    EXPECT_TRUE(display->slideTitles().isEmpty());
    EXPECT_EQ(e.currentAlbum()->albumID(), QStringLiteral("E"));
}

TEST_F(PlaybackEngine, RefreshWhilePlayingKeepsThePlayingAlbum)
{
    // At 40 s a slide, X/0 still stands when the albums are fetched again 35 s later.
    setSetting(kSlideShowInterval, 40.0);
    // Repeat mode 2 stays in the channel, so Beta could appear only if the engine lost its place
    // in Alpha.
    setSetting(kRepeatMode, 2);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("X"), 2}, {QStringLiteral("Y"), 1}});
    addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:X/0")), 10));
    const auto playing = e.currentAlbum();

    // Another part of the program fetches the channel's albums again: new album objects.
    clock->advance(35.0);
    alpha->loadAlbumsAndWaitUntilDone(false);
    clock->advance(1.0);
    // The list holds new objects now, so the engine's album is no longer in it and its place has
    // to be found in another way.
    ASSERT_FALSE(alpha->containsAlbum(playing));
    // One fetch from the start of the play and one from the call above.
    EXPECT_EQ(source(0).albumFetches(), 2);

    ASSERT_TRUE(advanceUntil(slideCount(3), 120));
    // X/0 in second place would mean that the new list restarted the album; X/0 in third, that the
    // album's place in the channel was lost.
    EXPECT_EQ(display->slideTitles().mid(0, 3),
              (QStringList{QStringLiteral("Source A:X/0"), QStringLiteral("Source A:X/1"), QStringLiteral("Source A:Y/0")}));
    EXPECT_EQ(e.currentChannel(), alpha);
}

TEST_F(PlaybackEngine, AlbumEndingWhileTheAlbumsAreFetchedAgainStaysInTheChannel)
{
    setSetting(kSlideShowInterval, 40.0);
    setSetting(kRepeatMode, 2);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("X"), 1}, {QStringLiteral("Y"), 1}});
    addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:X/0")), 10));

    // Another part of the program fetches the albums again; the album ends while
    // that fetch runs and only the "Loading" placeholder stands in the list.
    clock->advance(33.0);
    // The fetch runs from about 33 s to 53 s after X/0 appeared, and X ends at 40 s, in the middle
    // of it.
    source(0).setAlbumDelay(20.0);
    alpha->loadAlbumsAndWaitUntilDone(false);
    // Checks the set-up: without a running fetch the album would end in the ordinary way and the
    // test would show nothing.
    ASSERT_TRUE(alpha->isUpdating());

    ASSERT_TRUE(advanceUntil(slideCount(2), 60));
    // The placeholder must be taken neither for the next album nor for the end of the channel.
    EXPECT_EQ(display->slideTitles().at(1), QStringLiteral("Source A:Y/0"));
    EXPECT_EQ(e.currentChannel(), alpha);
}

TEST_F(PlaybackEngine, StartIndexBeyondTheAlbumGoesOnToTheNextAlbum)
{
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 5}, {QStringLiteral("A2"), 2}});
    // Waits for the fetch, because the album objects are needed for the play below.
    alpha->loadAlbumsAndWaitUntilDone(true);
    const auto albums = alpha->albums();
    ASSERT_EQ(albums.size(), 2u);
    auto& e = makeEngine();
    // A1 has the indexes 0 to 4, so 7 names no slide in it.
    e.playContent(allChannels(), alpha, albums[0], 7);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    EXPECT_EQ(display->slideTitles().first(), QStringLiteral("Source A:A2/0"));
    EXPECT_EQ(source(0).albumFetches(), 1); // a play of an album fetches no albums
}

TEST_F(PlaybackEngine, NewIntervalWhilePlayingMovesOnAtOnce)
{
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 10}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    clock->advance(8.0); // the next slides are fetched meanwhile
    const auto before = display->slideTitles().size();
    e.setSlideShowInterval(3.0, nullptr);
    clock->advance(0.5);
    // One more slide within 0.5 s: the new interval breaks off the 500 s wait instead of applying
    // from the next slide on.
    EXPECT_EQ(display->slideTitles().size(), before + 1);
    EXPECT_EQ(display->osd(GXTerminal::OPPlay).size(), 1u);
    // Makes 3.5 s since the change: room for one step at the new interval, not for two.
    clock->advance(3.0);
    EXPECT_EQ(display->slideTitles().size(), before + 2);
}

TEST_F(PlaybackEngine, PrefetchesTheNextFiveSlidesOfTheAlbum)
{
    setSetting(kSlideShowInterval, 100.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 8}});
    playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    // At one fetch a second the six fetches fit into 10 s, and the 100 s interval keeps the show
    // on slide 0, so the range to fetch does not move on.
    clock->advance(10.0);
    QStringList expected;
    for (int i = 0; i <= 5; ++i)
        expected << slideParameter(QStringLiteral("A1"), i);
    // The shown slide and the five after it, in order and once each; A1/6 and A1/7 must not be
    // asked for yet.
    EXPECT_EQ(source(0).fetchLog(), expected);
}

TEST_F(PlaybackEngine, StepsTellThePositionAndCrossAlbumBoundaries)
{
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 5}, {QStringLiteral("A2"), 2}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));

    e.next();
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:A1/1")), 10));
    e.next();
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:A1/2")), 10));
    const auto nextTexts = display->osd(GXTerminal::OPNext);
    ASSERT_EQ(nextTexts.size(), 2u);
    // The text is the place the step leads to, counted from 1: from A1/0 to A1/1 it reads "2/5".
    EXPECT_EQ(nextTexts[0].text, QStringLiteral("2/5"));
    EXPECT_EQ(nextTexts[1].text, QStringLiteral("3/5"));

    // Two steps in a row from A1/2 end on A1/0; their messages read "2/5" and "1/5".
    e.previous();
    e.previous();
    clock->advance(3.0);
    e.previous(); // from the first slide of the first album to the last slide of the last
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:A2/1")), 20));
    const auto previousTexts = display->osd(GXTerminal::OPPrevious);
    ASSERT_EQ(previousTexts.size(), 3u);
    EXPECT_EQ(previousTexts[0].text, QStringLiteral("2/5"));
    EXPECT_EQ(previousTexts[1].text, QStringLiteral("1/5"));
    // A step that leaves the album is announced without a position.
    EXPECT_TRUE(previousTexts[2].text.isNull());
}

TEST_F(PlaybackEngine, ContentIDRequestsWithinHalfASecondStepOnceFromTheLaterSlide)
{
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 6}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    for (int i = 1; i <= 3; ++i) {
        e.next();
        ASSERT_TRUE(advanceUntil(slideCount(i + 1), 10));
    }
    // Recent slides now: A1/1, A1/2, A1/3.
    QStringList ids;
    for (const auto& ev : display->events()) {
        if (ev.kind == RecordingDisplay::Event::Slide)
            ids << ev.slide->contentID();
    }
    // The slides came in order, so ids[n] belongs to slide A1/n.
    ASSERT_EQ(ids.size(), 4);
    EXPECT_TRUE(e.urlOfContentWithContentID(ids[0]).isEmpty()); // left the last three
    EXPECT_EQ(e.urlOfContentWithContentID(ids[1]), QUrl(QStringLiteral("file:///slides/A1/1")));
    EXPECT_TRUE(e.urlOfContentWithContentID(QStringLiteral("#")).isEmpty());

    // The two requests are 0.2 s apart and count as one. A step from A1/3 would show A1/4, and
    // serving both would bring two slides; expected is one, A1/2.
    e.nextWithContentID(ids[3]);
    clock->advance(0.2);
    e.nextWithContentID(ids[1]); // the later request wins: step on from A1/1
    clock->advance(3.0);
    EXPECT_EQ(display->slideTitles().size(), 5);
    EXPECT_EQ(display->slideTitles().last(), QStringLiteral("Source A:A1/2"));

    // "#" names no slide; an unknown slide is dropped and the show stands still.
    e.nextWithContentID(QStringLiteral("#"));
    e.nextWithContentID(ids[0]);
    // Longer than the 500 s interval, so a slide timer that still ran would have added a sixth
    // slide.
    clock->advance(600.0);
    EXPECT_EQ(display->slideTitles().size(), 5);
}

// The flag tells whether the channel timer is expected to end Alpha in the middle of its album.
struct ChannelTimerCase {
    int repeatMode;
    bool switches;
};

class ChannelTimer : public PlaybackEngine, public ::testing::WithParamInterface<ChannelTimerCase> {};

TEST_P(ChannelTimer, LeavesTheChannelMidAlbumOnlyWhenRepeatingAll)
{
    setSetting(kSlideShowInterval, 5.0);
    setSetting(kChannelTimer, 30.0);
    setSetting(kRepeatMode, GetParam().repeatMode);
    // 100 slides at 5 s last 500 s, so a change of channel near 30 s cannot be the end of the
    // album.
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 100}});
    addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 100}});
    auto& e = playFrom(alpha);
    // 29 s in, the 30 s are not up and both modes must still be on Alpha; at 34 s repeat mode 1
    // has switched and mode 2 has not.
    clock->advance(29.0);
    EXPECT_EQ(e.currentChannel(), alpha);
    clock->advance(5.0);
    EXPECT_EQ(e.currentChannel() != alpha, GetParam().switches);
    EXPECT_EQ(display->osd(GXTerminal::OPNextChannel).size(), GetParam().switches ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(PlaybackEngine, ChannelTimer,
                         ::testing::Values(ChannelTimerCase{1, true}, ChannelTimerCase{2, false}),
                         [](const auto& info) { return "RepeatMode" + std::to_string(info.param.repeatMode); });

TEST_F(PlaybackEngine, ChannelEndPastTheChannelTimeGoesOnToTheNextChannel)
{
    setSetting(kSlideShowInterval, 4.0);
    setSetting(kChannelTimer, 10.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 3}});
    addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source A:A1/1")), 10));
    // Taken at the second of three slides, one interval of 4 s after the first.
    const double start = now();
    // Resuming starts the channel timer again from its full length, so the
    // channel's end comes first; the time since the play start sends it on.
    e.pause();
    clock->advance(0.5);
    e.play();
    // A1/2 comes about 2 s after resuming and the channel ends 4 s later, about 6.5 s from the
    // reading above. More than 10 s have passed since the play began by then, while the restarted
    // timer would fire only 10.5 s from that reading.
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source B:B1/0")), 9.0));
    EXPECT_LT(now() - start, 10.0);
    // A second A1/0 would mean that the albums had started over, as they do while the channel's
    // time is not up.
    EXPECT_EQ(display->slideTitles().count(QStringLiteral("Source A:A1/0")), 1);
}

TEST_F(PlaybackEngine, StopLeavesTheChannelTimerRunningAndItsSwitchPlays)
{
    setSetting(kSlideShowInterval, 5.0);
    setSetting(kChannelTimer, 30.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 100}});
    auto beta = addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 100}});
    auto& e = playFrom(alpha);
    clock->advance(10.0);
    // Stopped 10 s in, with about 20 s left on the channel timer.
    e.stop();
    clock->advance(10.0);
    EXPECT_EQ(e.state(), GXPlaybackManager::Stopped);
    // The timer runs out about 10 s into this wait, and its switch takes the engine from Stopped
    // back to Playing.
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source B:B1/0")), 20));
    EXPECT_EQ(e.currentChannel(), beta);
    EXPECT_EQ(e.state(), GXPlaybackManager::Playing);
}

TEST_F(PlaybackEngine, ChannelTimerStartsWithRepeatAllWhilePausedAndWithPlayAfterANewLength)
{
    setSetting(kSlideShowInterval, 5.0);
    // Repeat mode 2 does not use the channel timer, so the 5 s played below do not count towards
    // the 30 s.
    setSetting(kRepeatMode, 2);
    setSetting(kChannelTimer, 30.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 100}});
    auto beta = addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 100}});
    auto& e = playFrom(alpha);
    clock->advance(5.0);
    e.pause();
    clock->advance(0.5);
    e.repeatAllChannels(); // paused, yet the channel's time starts
    clock->advance(29.0);
    // 34.5 s after the start but 29 s after repeatAllChannels(): still Alpha, so the time is
    // counted from that call.
    EXPECT_EQ(e.currentChannel(), alpha);
    // The 30 s are up about 1 s into this wait, and the switch also ends the pause.
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source B:B1/0")), 5));
    EXPECT_EQ(e.state(), GXPlaybackManager::Playing);

    e.pause();
    clock->advance(0.5);
    e.setChannelTimer(20.0); // stored; the timer waits for play
    // Three times the new length passes without a switch, because the engine is paused.
    clock->advance(60.0);
    EXPECT_EQ(e.currentChannel(), beta);
    e.play();
    clock->advance(19.0);
    EXPECT_EQ(e.currentChannel(), beta);
    clock->advance(2.0);
    // 21 s after play() the 20 s are over, and the channel after the last one is the first.
    EXPECT_EQ(e.currentChannel(), alpha);
}

TEST_F(PlaybackEngine, PreviousChannelFromTheFirstPlaysTheLastAfterItsStartMessage)
{
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 1}});
    auto beta = addChannel(1, QStringLiteral("Beta"), {{QStringLiteral("B1"), 1}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    // Alpha is the first of two channels, so the step back wraps round to Beta, told as "2/2".
    e.switchToPreviousChannel();
    ASSERT_TRUE(advanceUntil(shown(QStringLiteral("Source B:B1/0")), 10));
    EXPECT_EQ(e.currentChannel(), beta);
    const QStringList osd = display->osdLog();
    ASSERT_TRUE(osd.contains(QStringLiteral("5:2/2 Beta")));
    // As with a step forward, the start message (16) goes out before the one about the switch,
    // here code 5.
    EXPECT_LT(osd.indexOf(QStringLiteral("16:2/2 Beta")), osd.indexOf(QStringLiteral("5:2/2 Beta")));
}

TEST_F(PlaybackEngine, PauseHoldsTheShowAndResumeShowsTheNextSlideAfterTwoSeconds)
{
    setSetting(kSlideShowInterval, 5.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 100}});
    auto& e = playFrom(alpha);
    // Holds the keep-awake calls at 45 s and 90 s, but not the one due at 135 s.
    clock->advance(100.0);
    // Keep-awake every 45 s while playing.
    EXPECT_EQ(keepAwakeCalls.load(), 2);

    e.pause();
    clock->advance(0.2);
    EXPECT_EQ(e.state(), GXPlaybackManager::Paused);
    EXPECT_EQ(display->osd(GXTerminal::OPPause).size(), 1u);
    const auto before = display->slideTitles().size();
    const int awakeBefore = keepAwakeCalls.load();
    // Unpaused, 100 s would bring about 20 more slides and two more keep-awake calls; both counts
    // must stay as they are.
    clock->advance(100.0);
    EXPECT_EQ(display->slideTitles().size(), before);
    EXPECT_EQ(keepAwakeCalls.load(), awakeBefore);

    e.play();
    // 1.8 s after play() the old slide still stands and at 2.3 s the next one is there, so
    // resuming uses its own 2 s and not the 5 s interval.
    clock->advance(1.8);
    EXPECT_EQ(display->slideTitles().size(), before);
    EXPECT_EQ(display->osd(GXTerminal::OPPlay).back().text, QStringLiteral("1/1 Alpha"));
    clock->advance(0.5);
    EXPECT_EQ(display->slideTitles().size(), before + 1);
    EXPECT_EQ(e.state(), GXPlaybackManager::Playing);
}

TEST_F(PlaybackEngine, ContentListFailureGivesTheWarning)
{
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 3}});
    // The source now raises an exception in place of a list. The engine has to catch it on its own
    // thread and turn it into a warning.
    source(0).setContentListThrows(true);
    playFrom(alpha);
    EXPECT_TRUE(advanceUntil([this] { return !display->osd(GXTerminal::OPWarning).empty(); }, 5));
    EXPECT_TRUE(display->slideTitles().isEmpty());
}

TEST_F(PlaybackEngine, StartWithAnEmptyPlaylistStopsSilently)
{
    // Three starts with nothing to play: a playlist without channels, no playlist, and the toggle.
    auto& e = playFrom(nullptr);
    e.playContent(nullptr, nullptr, nullptr);
    e.toggleSlideShow(); // the selected playlist has no channels
    clock->advance(2.0);
    EXPECT_EQ(e.state(), GXPlaybackManager::Stopped);
    // Silent means no message of any code, so neither a start message nor a warning.
    EXPECT_TRUE(display->osdLog().isEmpty());
}

TEST_F(PlaybackEngine, RefreshReplaysTheChannelAndTellsOnlyOthersRequests)
{
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 3}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    e.next();
    ASSERT_TRUE(advanceUntil(slideCount(2), 10));

    // The argument names who asks. The engine's own refresh sends no message, while the fixture's
    // below is announced once.
    e.refresh(&e);
    ASSERT_TRUE(advanceUntil(slideCount(3), 10));
    // The second slide was showing, so the replay goes back to the start of the album.
    EXPECT_EQ(display->slideTitles().last(), QStringLiteral("Source A:A1/0"));
    EXPECT_TRUE(display->osd(GXTerminal::OPRefresh).empty());
    e.refresh(this);
    ASSERT_TRUE(advanceUntil(slideCount(4), 10));
    const auto refreshed = display->osd(GXTerminal::OPRefresh);
    ASSERT_EQ(refreshed.size(), 1u);
    EXPECT_EQ(refreshed.front().text, QStringLiteral("1/1 Alpha"));
    // The first play and the two refreshes.
    EXPECT_EQ(alpha->counter(), 3); // every start counts a play
}

TEST_F(PlaybackEngine, ReloadKeepsTheLastThreeSlidesFreeOfDuplicates)
{
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 3}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    // The ID of A1/0, which would be the first to drop out of the last three.
    const QString oldest = e.currentContent()->contentID();
    for (int i = 2; i <= 3; ++i) {
        e.next();
        ASSERT_TRUE(advanceUntil(slideCount(i), 10));
    }
    e.reload();
    e.reload();
    clock->advance(0.5);
    // Three slides and A1/2 twice more. If each reload took a place among the last three, they
    // would all be A1/2 and the lookup of A1/0 below would come back empty.
    EXPECT_EQ(display->slideTitles().size(), 5);
    EXPECT_EQ(e.urlOfContentWithContentID(oldest), QUrl(QStringLiteral("file:///slides/A1/0")));
}

TEST_F(PlaybackEngine, LayoutRequestByContentIDChangesTheModeEvenForSourceDrawnSlides)
{
    setSetting(kSlideShowInterval, 500.0);
    // Mode 3 is the last one, so the change expected below is from 3 to 0.
    setSetting(kComposerMode, 3, kConsolePlayer);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 2}});
    source(0).setCustomLayout(true);
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    ASSERT_TRUE(e.currentContent()->shouldUseCustomLayout());
    e.changeModeWithContentID(e.currentContent()->contentID());
    clock->advance(1.0);
    EXPECT_EQ(e.renderMode(), 0);
    // The new mode comes without a message for a slide with a custom layout, yet the slide is
    // handed to the display again, which is why A1/0 is listed twice.
    EXPECT_TRUE(display->osd(GXTerminal::OPLayoutMode).empty());
    EXPECT_EQ(display->slideTitles(), (QStringList{QStringLiteral("Source A:A1/0"), QStringLiteral("Source A:A1/0")}));
}

TEST_F(PlaybackEngine, RotationAndLayoutModeChangeTheShownSlide)
{
    setSetting(kSlideShowInterval, 500.0);
    auto alpha = addChannel(0, QStringLiteral("Alpha"), {{QStringLiteral("A1"), 2}});
    auto& e = playFrom(alpha);
    ASSERT_TRUE(advanceUntil(slideCount(1), 10));
    const auto slide = e.currentContent();
    ASSERT_TRUE(slide);
    // Four quarter turns make 360, which is kept as 0. The turn back afterwards gives -90 and not
    // 270.
    for (int i = 0; i < 4; ++i)
        e.rotate(90);
    clock->advance(0.5);
    EXPECT_EQ(slide->rotateDegree(), 0);
    e.rotate(-90);
    clock->advance(0.5);
    EXPECT_EQ(slide->rotateDegree(), -90);
    // Positive degrees are announced as counter-clockwise: four turns of 90 against one of -90.
    EXPECT_EQ(display->osd(GXTerminal::OPRotateCounterClockwise).size(), 4u);
    EXPECT_EQ(display->osd(GXTerminal::OPRotateClockwise).size(), 1u);
    EXPECT_EQ(display->lastSlide(), slide); // handed out again, not fetched again

    setSetting(kComposerMode, 3, kConsolePlayer);
    e.changeMode();
    // The mode after 3 is 0.
    EXPECT_EQ(e.renderMode(), 0);
    // 4 lies outside the modes 0 to 3 and is ignored.
    e.setRenderMode(4);
    EXPECT_EQ(e.renderMode(), 0);
    source(0).setCustomLayout(true);
    // With a custom layout, changeMode() leaves the mode at 0, unlike the request by content ID in
    // the test before this one.
    e.changeMode();
    EXPECT_EQ(e.renderMode(), 0);
    clock->advance(0.5);
    // One message for the three calls: the change from 3 to 0 is the one that took effect.
    EXPECT_EQ(display->osd(GXTerminal::OPLayoutMode).size(), 1u);
}

TEST_F(PlaybackEngine, RepeatAndIntervalSettingsAnnounceOnlyChanges)
{
    auto& e = makeEngine();
    // From 0 the cycle goes to 1, and repeatCurrentChannel() then makes it 2; the call in between
    // finds 1 already set.
    setSetting(kRepeatMode, 0);
    e.changeRepeatMode();
    EXPECT_EQ(e.repeatMode(), 1);
    e.repeatAllChannels(); // unchanged: nothing sent
    e.repeatCurrentChannel();
    EXPECT_EQ(e.repeatMode(), 2);
    e.setSlideShowInterval(5.0, nullptr); // the stored value: nothing happens
    e.setSlideShowInterval(8.0, nullptr);
    EXPECT_DOUBLE_EQ(e.slideShowTimeInterval(), 8.0);
    e.changeRotateMode();
    EXPECT_EQ(e.rotateMode(), 0);
    clock->advance(0.5);
    // Two entries for the two changes of the repeat mode. The new interval and rotate mode add
    // none while the show is stopped.
    EXPECT_EQ(display->osdLog(), (QStringList{QStringLiteral("12"), QStringLiteral("13")}));
}

} // namespace
