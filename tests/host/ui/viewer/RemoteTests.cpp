// The remote control: the multi-click layer and the hold time on the
// hand-driven clock, the key events and input devices it listens to, and the
// button map reaching the real engine and the slide viewer.

#include "ViewerFixture.h"

#include "ui/viewer/GXPlayerOSD.h"
#include "ui/viewer/GXRemoteControl.h"

#include "platform/RemoteInput.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <linux/input.h>
#include <unistd.h>

namespace {

using pw::RemoteSource;

// One delivered press or release. The count is the number of clicks taken together, and the
// defaulted comparison lets whole lists of presses be compared at once.
struct Press {
    int button;
    bool down;
    unsigned count;
    bool operator==(const Press&) const = default;
};

// Runs keys through the source and the click layer without an engine or viewer; what the layer
// delivers is collected in presses, in order.
class RemoteLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only Menu waits for further clicks. A button left out of this mask is delivered at once
        // with a count of 1.
        layer.setClickCountEnabledButtons(pw::RemoteButtonMenu);
        source.startListening();
    }
    void advance(double seconds)
    {
        clock->advance(seconds);
        QCoreApplication::processEvents();
    }
    // Each click takes 0.05 s of clock time, so several in a row stay well inside the half second
    // in which Menu clicks are joined.
    void click(int qtKey)
    {
        source.handleKey(qtKey, true, false);
        source.handleKey(qtKey, false, false);
        advance(0.05);
    }
    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse: the layer uses the clock, the context and presses, and the source holds on to the
    // layer.
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    QObject context;
    std::vector<Press> presses;
    pw::RemoteClickLayer layer{clock, &context, [this](int b, bool d, unsigned c) { presses.push_back({b, d, c}); }};
    RemoteSource source{layer};
};

TEST_F(RemoteLayer, MenuClicksWithinHalfASecondAreCountedAsOne)
{
    struct Case {
        int clicks;
        unsigned count;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
        presses.clear();
        for (int i = 0; i < c.clicks; ++i)
            click(Qt::Key_Menu);
        // Even three clicks take only 0.15 s, so the layer cannot know yet whether another follows
        // and holds everything back.
        EXPECT_TRUE(presses.empty()) << "delivered once the interval has passed";
        advance(0.5);
        // A series gives one press and one release, both with the final count: three clicks become
        // two entries with count 3, not six.
        EXPECT_EQ(presses, (std::vector<Press>{{pw::RemoteButtonMenu, true, c.count}, {pw::RemoteButtonMenu, false, c.count}}))
            << c.clicks;
    }
    presses.clear();
    click(Qt::Key_Menu);
    advance(0.6);
    click(Qt::Key_Menu);
    advance(0.6);
    // The clicks start 0.65 s apart, so each is delivered by itself as a press and a release.
    // Entry 2 is the press of the second click.
    EXPECT_EQ(presses.size(), 4u) << "clicks further apart are single clicks";
    EXPECT_EQ(presses[2].count, 1u);
}

TEST_F(RemoteLayer, OtherButtonsPassAtOnceAndHeldButtonsGiveTheirHeldCode)
{
    click(Qt::Key_MediaNext);
    click(Qt::Key_MediaNext);
    // The two clicks are only 0.05 s apart, yet each keeps a count of 1, because this button is
    // not in the mask for counting.
    EXPECT_EQ(presses, (std::vector<Press>{{pw::RemoteButtonRight, true, 1}, {pw::RemoteButtonRight, false, 1},
                                           {pw::RemoteButtonRight, true, 1}, {pw::RemoteButtonRight, false, 1}}));
    presses.clear();
    source.handleKey(Qt::Key_Menu, true, false);
    advance(0.3);
    // The repeat at 0.3 s must not pass for a new press. At 0.7 s there is a single press with the
    // held code, sent while the key is still down.
    source.handleKey(Qt::Key_Menu, true, true); // the key repeats
    advance(0.4);
    EXPECT_EQ(presses, (std::vector<Press>{{pw::RemoteButtonMenuHold, true, 1}}));
    source.handleKey(Qt::Key_Menu, false, false);
    // Waits past the click interval, so that a click wrongly counted from this press would have
    // been delivered by now.
    advance(0.6);
    EXPECT_EQ(presses, (std::vector<Press>{{pw::RemoteButtonMenuHold, true, 1}, {pw::RemoteButtonMenuHold, false, 1}}))
        << "a held press is no click";
}

// Both tables map to the same button values, and several keys may share one, such as play and
// play/pause on 16. Zero means that the key does not belong to the remote.
TEST_F(RemoteLayer, TheKeysOfTheRemoteAndNothingElse)
{
    struct Case {
        int key;
        int button;
    };
    for (const Case& c : {Case{Qt::Key_VolumeUp, 2}, Case{Qt::Key_VolumeDown, 4}, Case{Qt::Key_Menu, 8},
                          Case{Qt::Key_MediaTogglePlayPause, 16}, Case{Qt::Key_MediaPlay, 16}, Case{Qt::Key_MediaNext, 32},
                          Case{Qt::Key_MediaPrevious, 64}, Case{Qt::Key_Space, 0}, Case{Qt::Key_Right, 0}})
        EXPECT_EQ(RemoteSource::buttonForQtKey(c.key), c.button) << c.key;
    for (const auto& [code, button] : std::vector<std::pair<int, int>>{
             {KEY_VOLUMEUP, 2}, {KEY_VOLUMEDOWN, 4}, {KEY_MENU, 8}, {KEY_PLAYPAUSE, 16}, {KEY_FORWARD, 32},
             {KEY_NEXTSONG, 32}, {KEY_BACK, 64}, {KEY_PREVIOUSSONG, 64}, {KEY_A, 0}, {KEY_ENTER, 0}})
        EXPECT_EQ(RemoteSource::buttonForKernelKey(code), button) << code;

    // Through the application's key events: taken, not passed on.
    QWidget widget;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_MediaPrevious, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_MediaPrevious, Qt::NoModifier);
    // The widget knows nothing of the source. The presses still arrive, which shows that the
    // source sees key events sent to other objects while it is listening.
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
    advance(0.05);
    EXPECT_EQ(presses, (std::vector<Press>{{pw::RemoteButtonLeft, true, 1}, {pw::RemoteButtonLeft, false, 1}}));
    // False tells the caller that the key was not taken, so ordinary keys stay available to the
    // application.
    EXPECT_FALSE(source.handleKey(Qt::Key_A, true, false));
}

TEST_F(RemoteLayer, NothingIsHeardWhileNotListening)
{
    // Leaves a Menu press without its release. The full second below is longer than both the hold
    // time and the click interval, so either a held press or a click would have shown up.
    source.handleKey(Qt::Key_Menu, true, false);
    source.stopListening();
    EXPECT_FALSE(source.handleKey(Qt::Key_MediaNext, true, false));
    EXPECT_FALSE(source.handleKey(Qt::Key_MediaNext, false, false));
    advance(1.0);
    EXPECT_TRUE(presses.empty()) << "a press under way when listening stopped is forgotten too";
    source.startListening();
    click(Qt::Key_MediaNext);
    EXPECT_EQ(presses.size(), 2u);
}

TEST_F(RemoteLayer, AnInputDeviceIsReadAndThenTheKeyEventsAreLeftAlone)
{
    int fds[2];
    // A pipe takes the place of a device: the source reads one end, and the test writes kernel
    // event records into the other.
    ASSERT_EQ(::pipe(fds), 0);
    source.addInputDevice(fds[0]);
    EXPECT_TRUE(source.readsInputDevices());
    EXPECT_FALSE(source.handleKey(Qt::Key_MediaNext, true, false)) << "no press is seen twice";
    // The lambda returns nothing, as ASSERT_EQ needs inside a function. It checks that the whole
    // record was written, since a partial one could not be read as an event.
    const auto send = [&](int type, int code, int value) {
        input_event event{};
        event.type = type;
        event.code = code;
        event.value = value;
        ASSERT_EQ(::write(fds[1], &event, sizeof event), ssize_t(sizeof event));
    };
    // The values 1, 2 and 0 are press, repeat and release. Of the five records only the first and
    // the fourth give an entry: the sync record, the repeat and the unmapped key A are dropped.
    send(EV_KEY, KEY_PLAYPAUSE, 1);
    send(EV_SYN, 0, 0);
    send(EV_KEY, KEY_PLAYPAUSE, 2);
    send(EV_KEY, KEY_PLAYPAUSE, 0);
    send(EV_KEY, KEY_A, 1);
    // Several short rounds give the event loop time to notice and read the pipe. Together they
    // make 0.1 s, too short for the press to become a held one.
    for (int i = 0; i < 5; ++i)
        advance(0.02);
    EXPECT_EQ(presses, (std::vector<Press>{{pw::RemoteButtonPlay, true, 1}, {pw::RemoteButtonPlay, false, 1}}));
    source.stopListening();
    EXPECT_FALSE(source.readsInputDevices());
    ::close(fds[1]);
}

// Puts a real remote control on a running show, so a key goes through the source and the click
// layer to the engine or viewer, and the test reads the result from the display.
class RemoteMap : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        source->setCustomLayout(false);
        makeViewer();
        remote = std::make_unique<GXRemoteControl>(services, *viewer);
        // Needed before any key is sent, since presses do nothing while the application is
        // inactive.
        remote->applicationWillBecomeActive();
        play();
        settle(2.0);
    }
    void TearDown() override
    {
        // The remote control was built on the services and the viewer, so it goes before the base
        // class takes those down.
        remote.reset();
        ViewerFixture::TearDown();
    }
    // Clicks 0.1 s apart count as one series. The 0.6 s that follow let the interval run out so
    // the series is delivered, and the last step handles what the action set off.
    void clicks(int qtKey, int count)
    {
        for (int i = 0; i < count; ++i) {
            remote->remoteSource().handleKey(qtKey, true, false);
            remote->remoteSource().handleKey(qtKey, false, false);
            settle(0.1);
        }
        settle(0.6);
        settle(0.1);
    }
    // 0.7 s is long enough for a held press, which comes before the release.
    void hold(int qtKey)
    {
        remote->remoteSource().handleKey(qtKey, true, false);
        settle(0.7);
        remote->remoteSource().handleKey(qtKey, false, false);
        settle(0.1);
        settle(0.1);
    }
    // Clears the icon first, so an empty result means that the action showed none rather than that
    // an old one was still there.
    QString iconAfter(const std::function<void()>& act)
    {
        viewer->osd()->showThumb(QImage(), QString());
        act();
        return shownIcon();
    }
    std::unique_ptr<GXRemoteControl> remote;
};

TEST_F(RemoteMap, EachButtonSteersTheShow)
{
    struct Case {
        int key;
        int count;
        const char* icon;
    };
    // The cases share one running show and depend on their order: the first play/pause click
    // pauses it, so the second one finds it paused and shows the play icon.
    for (const Case& c : {Case{Qt::Key_VolumeUp, 1, "icon-ch+"}, Case{Qt::Key_VolumeDown, 1, "icon-ch-"},
                          Case{Qt::Key_MediaNext, 1, "04-next"}, Case{Qt::Key_MediaPrevious, 1, "03-previous"},
                          Case{Qt::Key_Menu, 1, "07-mode"}, Case{Qt::Key_Menu, 3, "07-mode"},
                          Case{Qt::Key_MediaTogglePlayPause, 1, "02-pause"},
                          Case{Qt::Key_MediaTogglePlayPause, 1, "01-play"}})
        EXPECT_EQ(iconAfter([&] { clicks(c.key, c.count); }), QString::fromLatin1(c.icon)) << c.key << " x" << c.count;
}

TEST_F(RemoteMap, ADoubleClickOfMenuSwitchesFullScreenAndHoldingItOpensTheViewer)
{
    EXPECT_FALSE(viewer->isOpened());
    hold(Qt::Key_Menu);
    EXPECT_TRUE(viewer->isOpened());
    // One or three clicks of Menu show the mode icon; two must not, which proves that the count
    // and not just the button picks the action.
    EXPECT_EQ(iconAfter([&] { clicks(Qt::Key_Menu, 2); }), QString()) << "no layout change";
    EXPECT_TRUE(viewer->fullScreenWindow());
    clicks(Qt::Key_Menu, 2);
    EXPECT_FALSE(viewer->fullScreenWindow());
    for (int key : {Qt::Key_MediaNext, Qt::Key_MediaPrevious, Qt::Key_VolumeUp, Qt::Key_VolumeDown})
        EXPECT_EQ(iconAfter([&] { hold(key); }), QString()) << "holding " << key << " does nothing";
}

TEST_F(RemoteMap, PressesWhileTheApplicationIsInactiveDoNothing)
{
    remote->applicationWillResignActive();
    // Kept for comparison, because a play/pause click that got through would change it even if no
    // icon appeared.
    const auto state = engine->state();
    EXPECT_EQ(iconAfter([&] {
                  clicks(Qt::Key_MediaTogglePlayPause, 1);
                  clicks(Qt::Key_MediaNext, 1);
                  hold(Qt::Key_Menu);
              }),
              QString());
    EXPECT_EQ(engine->state(), state);
    EXPECT_FALSE(viewer->isOpened());
    remote->applicationWillBecomeActive();
    // The same object works again after becoming active, and none of the earlier presses is made
    // up for.
    EXPECT_EQ(iconAfter([&] { clicks(Qt::Key_MediaNext, 1); }), QStringLiteral("04-next"));
}

} // namespace
