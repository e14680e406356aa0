// Start-up and quit as the program goes through them: the display and the
// notices wired up, the gallery read, the window fading in and the preview
// opening, the quit question while downloads are queued, files handed over by
// the system, and the window brought back.

#include "AppFixture.h"

#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"
#include "ui/mainwindow/GXMainFrameController.h"
#include "ui/mainwindow/GXMainDisplayController.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/wizards/GXImportController.h"
#include "ui_Import.h"

#include "channels/GXChannelManager.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLGalleryTree.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"
#include "services/GXBackgroundJobs.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoopThread.h"

#include <QCloseEvent>
#include <QDir>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using StartUp = AppFixture;

TEST_F(StartUp, TheMainWindowIsADisplayTheGalleryIsReadAndTheNoticesAreObserved)
{
    // A gallery with one channel on disk before the window is made.
    GXPLChannel::Ptr stored = GXPLChannel::channel();
    stored->setUuid(QStringLiteral("6A1B2C3D-0000-4000-8000-0000000000AA"));
    stored->setTitle(QStringLiteral("Holidays"));
    {
        // The tree lives only in this block: it writes the channel to disk and is gone before the
        // main window is made, so what the window finds can only come from the saved file.
        GXPLGalleryTree tree(host().configuration(), [](const char*) {});
        ASSERT_TRUE(QDir().mkpath(tree.photoLibraryPath()));
        tree.addChannel(stored);
        ASSERT_TRUE(tree.saveChannels());
    }
    // The host's own gallery is still empty after the save, which shows that the channel found
    // further down was read during makeMain() and not before.
    ASSERT_TRUE(host().gallery().channels().empty());

    GexlanMain& app = makeMain();
    // Registered: a slide handed to the registry reaches the main window.
    auto slide = std::make_shared<GXTerminalContent>(&host().configuration());
    slide->setTitle(QStringLiteral("Shore"));
    host().terminals().showContent(slide);
    // The empty block serves as a barrier: once it has run on the registry's thread, the work
    // queued there before it is done. Turning the event loop afterwards lets the main thread
    // receive what that work sent.
    host().terminals().thread().performAndWait([] {});
    QCoreApplication::processEvents();
    EXPECT_EQ(app.displayController().currentContent(), slide);
    // This stops the test on a wrong size, because the next line reads element 0.
    ASSERT_EQ(host().gallery().channels().size(), 1u) << "the gallery was read at set-up";
    EXPECT_EQ(host().gallery().channels()[0]->title(), QStringLiteral("Holidays"));
    // The lists are compared element by element, so the order of registration counts as well as
    // the names. A notice added, dropped or moved in the main window needs the same change here.
    const QStringList expected = {"ChannelModified",     "PlaylistModified",    "PlaylistUpdated",
                                  "DownloadInfoModified", "PhotoLibraryModified", "DeviceDidPaired",
                                  "DeviceDidUnpaired",    "DeviceDidDisconnected", "PlayingChannelChanged",
                                  "DeviceSync",           "DeviceSyncStarted",   "DeviceSyncPaused",
                                  "DeviceSyncFinished",   "DeviceDeleteChannel", "DeviceConnecting",
                                  "DeviceConnectingFinished", "DeviceInfoChanged", "DeviceChannelInfoChanged",
                                  "DeviceSyncError",      "DeviceFirmwareNotSupported"};
    EXPECT_EQ(app.observedNotifications(), expected);
    EXPECT_EQ(app.funcList().size(), 3u);
    EXPECT_EQ(app.syncImageArray(), (QStringList{"sync_4_w.png", "sync_3_w.png", "sync_2_w.png", "sync_1_w.png"}));
}

TEST_F(StartUp, AWaitingNoticeReturnsOnlyOnceTheMainThreadDidItsWork)
{
    makeMain();
    pw::NotificationCenter& center = *host().services().notificationCenter;
    // The flag is written by the poster and read by the main thread while both run, so it has to
    // be atomic.
    std::atomic<bool> returned{false};
    std::thread poster([&] {
        center.post(QStringLiteral("PlaylistModified"), &host().channels());
        returned = true;
    });
    // Sleeping does not turn the event loop, so the main thread cannot do the notice's work during
    // these 150 ms and the poster has to stay inside post().
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(returned) << "\"PlaylistModified\" waits for the main thread";
    // Each round lets the main thread work for 5 ms, up to about one second in all, and the loop
    // ends as soon as the poster is through. Joining comes after it, because a join before the
    // work is done would have both threads wait for each other.
    for (int i = 0; i < 200 && !returned; ++i)
        processEventsFor(5);
    poster.join();
    EXPECT_TRUE(returned);

    std::atomic<bool> quick{false};
    std::thread other([&] {
        center.post(QStringLiteral("ChannelModified"), &host().channels());
        quick = true;
    });
    // The main thread turns no events between starting this thread and joining it. A notice that
    // waited for the main thread would therefore hang here, so the join coming back is already the
    // proof.
    other.join();
    EXPECT_TRUE(quick) << "\"ChannelModified\" does not wait";
}

TEST_F(StartUp, GoingAwayReleasesAPosterWaitingForTheMainThread)
{
    makeMain();
    pw::NotificationCenter& center = *host().services().notificationCenter;
    std::atomic<bool> returned{false};
    std::thread poster([&] {
        center.post(QStringLiteral("PhotoLibraryModified"), &host().gallery());
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(returned);
    // The order matters: the poster is still inside post(), and a join placed before this call
    // would wait for a main thread that is itself blocked in the join.
    destroyMain(); // would wait for ever for the poster's handler
    poster.join();
    EXPECT_TRUE(returned);
}

TEST_F(StartUp, TheWindowFadesInAndThePreviewOpensASecondLater)
{
    GexlanMain& app = makeMain();
    GXMainWindow* window = app.mainWindow();
    EXPECT_TRUE(window->isVisible());
    // The value is read before the test turns any events, so the fade has not yet taken its first
    // step.
    EXPECT_EQ(window->alphaValue(), 0.0) << "it starts fully transparent";
    EXPECT_TRUE(window->isFading());
    EXPECT_FALSE(app.previewIsOpened());
    // 600 ms lies between the two times under test: the fade of 0.4 s is over, and the preview,
    // due after 1 s, still has about 0.4 s to go. The wait of up to two seconds below leaves room
    // for a slow machine.
    processEventsFor(600);
    EXPECT_FALSE(app.previewIsOpened()) << "not before a second";
    EXPECT_EQ(window->alphaValue(), 1.0) << "faded in after 0.4 s";
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.previewIsOpened(); }, 2000));
    // The preview counts as opened while its box may still be growing, so the animation is brought
    // to its end before the height is measured.
    app.frameController().finishAnimations();
    EXPECT_GT(window->ui.previewBox->height(), 38);
    EXPECT_TRUE(window->ui.preview->isVisible());

    EXPECT_EQ(window->ui.subscribeLabel->stringValue(), GXLocalized::text("Add"));
    EXPECT_EQ(window->ui.channelLabel->stringValue(), GXLocalized::text("Channel"));
    EXPECT_EQ(window->ui.playLabel->stringValue(), GXLocalized::text("Play"));
    EXPECT_EQ(window->ui.playPause->imageName(), QStringLiteral("button_play"));
    EXPECT_FALSE(window->ui.playPauseIndicator->pixmap().isNull());
    EXPECT_EQ(window->ui.preview->defaultBackgroundImage(), QStringLiteral("tavro_logo"));
}

// A source whose album listing waits until the test lets it go, so that a
// gallery download stays queued.
class HeldSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "4E1D0000-0000-4000-8000-0000000000B1";
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    // Blocks the calling thread until release(). The wait tests m_free and not just the wake-up,
    // so a spurious wake-up does not end it, and a call made after release() returns at once. The
    // empty list then gives the download nothing to fetch.
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override
    {
        std::unique_lock lock(m_lock);
        m_released.wait(lock, [&] { return m_free; });
        return {};
    }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Held"); }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }
    // The flag is changed under the lock so that a thread between testing it and falling asleep
    // cannot miss the notification. It is never set back: a released source stays released, and
    // each test gets a new one with its fixture.
    void release()
    {
        std::lock_guard lock(m_lock);
        m_free = true;
        m_released.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_released;
    bool m_free = false;
};

// The window's close button, as the window system delivers it.
void userCloses(QWidget* window)
{
    // The event is marked as spontaneous, as one from the window system is. It goes through
    // notify() because QCoreApplication::sendEvent() would clear that mark before delivery.
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QCoreApplication::instance()->notify(window, &close);
}

class Quit : public AppFixture {
protected:
    void SetUp() override
    {
        // The base class comes first, and the source is put into the options here so that it is in
        // place when a test calls makeMain().
        AppFixture::SetUp();
        options().builtInSources = {source};
    }
    void TearDown() override
    {
        // Let the download end before the store goes: a downloader thread that
        // still holds the store when the host drops it would end it on itself.
        source->release();
        // Up to 500 rounds of 10 ms give the released download about five seconds to leave the
        // queue. The main thread has to turn events meanwhile, since the download's threads may be
        // waiting for it. A test that queued nothing passes straight through.
        for (int i = 0; i < 500 && !host().gallery().isDownloadQueueEmpty(); ++i)
            processEventsFor(10);
        // An empty queue does not yet mean that the downloader thread has let go of the store, so
        // it gets another 200 ms before the base class takes the host down.
        processEventsFor(200);
        AppFixture::TearDown();
    }
    // Queues a gallery download of a channel of the held source.
    void queueDownload()
    {
        GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
        info->setTitle(QStringLiteral("Held"));
        // This is the same identifier that HeldSource reports from pictroveUUID(), and it ties the
        // channel to the source that blocks.
        info->setPictroveUUID(QString::fromLatin1(HeldSource::kUUID));
        const auto channel = host().channels().addChannelByChannelInfo(info);
        ASSERT_TRUE(channel);
        host().gallery().downloadItems({{channel->uuid(), {}}});
        // The store's threads wait for the main thread with their notices: it turns meanwhile.
        for (int i = 0; i < 300 && host().gallery().isDownloadQueueEmpty(); ++i)
            processEventsFor(10);
        ASSERT_FALSE(host().gallery().isDownloadQueueEmpty());
    }
    std::shared_ptr<HeldSource> source = std::make_shared<HeldSource>();
};

TEST_F(Quit, WithAnEmptyDownloadQueueNothingIsAsked)
{
    GexlanMain& app = makeMain();
    // No answer is prepared, since with an empty queue the method has to return true without
    // showing an alert.
    EXPECT_TRUE(app.applicationShouldTerminate());
    EXPECT_TRUE(alerts->shown().empty());
}

TEST_F(Quit, WhileDownloadsAreQueuedCancelKeepsRunningAndOkQuits)
{
    GexlanMain& app = makeMain();
    queueDownload();
    // The answer is set before the call because the question is asked and answered inside
    // applicationShouldTerminate().
    alerts->answer(GXAlertButton::Default);
    EXPECT_FALSE(app.applicationShouldTerminate()) << "\"Cancel\", the default button, keeps the application";
    alerts->answer(GXAlertButton::Alternate);
    EXPECT_TRUE(app.applicationShouldTerminate()) << "\"Ok\" quits";
    ASSERT_EQ(alerts->shown().size(), 2u);
    const GXAlert asked = alerts->shown()[0];
    EXPECT_EQ(asked.message, GXLocalized::text("PellwickIsImporting"));
    // Comparing with GXLocalized::text() alone would also pass if the lookup gave back the key
    // itself for a missing entry, so the text is checked against the key too.
    EXPECT_NE(asked.message, QStringLiteral("PellwickIsImporting")) << "the string table has the text";
    EXPECT_EQ(asked.defaultButton, GXLocalized::text("Cancel"));
    EXPECT_EQ(asked.alternateButton, GXLocalized::text("Ok"));
    EXPECT_FALSE(host().gallery().isDownloadQueueEmpty()) << "the queue is left as it is";
}

TEST_F(Quit, TheWindowsCloseAndTheQuitActionBothAsk)
{
    GexlanMain& app = makeMain();
    queueDownload();
    GXMainWindow* window = app.mainWindow();
    // Counts confirmed quits only. The two cancelled requests leave it at 0, then the close button
    // confirmed with "Ok" makes it 1 and the menu action 2.
    QSignalSpy quits(&app, &GexlanMain::quitConfirmed);
    alerts->answer(GXAlertButton::Default);
    userCloses(window);
    EXPECT_TRUE(window->isVisible()) << "cancelled: the window stays";
    alerts->answer(GXAlertButton::Default);
    window->ui.actionQuit->trigger();
    EXPECT_EQ(alerts->shown().size(), 2u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(quits.count(), 0);

    alerts->answer(GXAlertButton::Alternate);
    userCloses(window);
    EXPECT_EQ(quits.count(), 1) << "\"Ok\": the application quits";
    // The first confirmation leaves the download queued, so the action has to ask again and needs
    // an answer of its own.
    alerts->answer(GXAlertButton::Alternate);
    window->ui.actionQuit->trigger();
    EXPECT_EQ(quits.count(), 2);
}

// A source that takes long (of the test's clock) over every album listing.
class SlowSource : public GXPictrove {
public:
    static constexpr const char* kUUID = "4E1D0000-0000-4000-8000-0000000000B2";
    static constexpr double kDelay = 30.0;
    explicit SlowSource(std::shared_ptr<pw::Clock> clock) : m_clock(std::move(clock)) {}
    void showSettings(GXChannelInfo::Ptr, GXSettingsDelegate*, GXSettingsDelegate::DidEndSelector) override {}
    std::vector<GXAlbum::Ptr> retrieveAlbums(GXChannelInfo::Ptr, double) override
    {
        // One counter goes up before the wait and the other after it, so asked minus answered is
        // the number of calls still waiting. Both are atomic because the calls come from several
        // threads at once.
        ++asked;
        m_clock->sleepFor(pw::seconds(kDelay));
        ++answered;
        return {};
    }
    pw::Array retrieveContentParameterList(GXChannelInfo::Ptr, GXAlbum::Ptr, double) override { return {}; }
    GXContent::Ptr retrieveContent(const pw::Value&, double) override { return nullptr; }
    QString pictroveName() const override { return QStringLiteral("Slow"); }
    QString pictroveDescription() const override { return {}; }
    QString pictroveUUID() const override { return QString::fromLatin1(kUUID); }

    std::atomic<int> asked{0};
    std::atomic<int> answered{0};

private:
    std::shared_ptr<pw::Clock> m_clock;
};

class QuitDuringFetches : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The application and the source share one manual clock, so a single advance() moves the
        // source's delay and the application's time limits together, and the test need not wait
        // for real seconds.
        options().clock = clock;
        options().builtInSources = {source};
    }
    static GXChannelInfo::Ptr slowChannelInfo(const QString& title)
    {
        GXChannelInfo::Ptr info = GXChannelInfo::channelInfo();
        info->setTitle(title);
        info->setPictroveUUID(QString::fromLatin1(SlowSource::kUUID));
        return info;
    }
    // The clock has to be declared before the source: members are initialised in this order, and
    // the source takes the clock in its constructor.
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    std::shared_ptr<SlowSource> source = std::make_shared<SlowSource>(clock);
};

// Quit while the playing thread and an import's album refreshes wait for a
// source that does not answer: the clean-up at quit and the host's shut-down
// end within their bound, nothing more is asked of the source, and the
// answers that come later reach nothing.
TEST_F(QuitDuringFetches, QuitEndsWithinItsBoundWhileASourceDoesNotAnswer)
{
    GexlanMain& app = makeMain();
    GXChannelManager& channels = host().channels();
    const GXChannel::Ptr playing = channels.addChannelByChannelInfo(slowChannelInfo(QStringLiteral("Playing")));
    ASSERT_TRUE(playing);
    host().playback().playContent(channels.firstPlaylist(), playing, nullptr);
    GXChannelManager::ChannelList imported;
    for (int i = 0; i < 6; ++i) {
        GXChannelInfo::Ptr info = slowChannelInfo(QStringLiteral("Imported %1").arg(i));
        // The imported list pairs each channel with its UUID, so each of the six gets its own,
        // from IMPORTED-0 to IMPORTED-5.
        info->setUuid(QStringLiteral("IMPORTED-%1").arg(i));
        imported.channels.emplace_back(info->uuid(), GXChannel::channelWithChannelInfo(info, host().services()));
    }
    channels.importChannelList(imported, false);
    // Only 1 of the 30 seconds passes, so every call that has begun is still waiting afterwards.
    clock->advance(1.0); // the loader has begun to wait, and so have the first refreshes
    // One call comes from the loader of the playing channel, and the others from the refresh
    // queue, which runs no more than kAtOnce listings at a time. Imports beyond that number have
    // not reached the source yet.
    ASSERT_EQ(source->asked.load(), 1 + GXAlbumRefreshQueue::kAtOnce);

    const pw::Clock::TimePoint quitAt = clock->now();
    // The application's clean-up comes before the host's shut-down, while the source's calls are
    // all still waiting.
    app.applicationWillTerminate();
    host().shutDown();
    EXPECT_LE(clock->now() - quitAt, pw::seconds(GXBackgroundJobs::kShutDownTimeOut + 1.0));
    // With no answer given by now, the shut-down must have ended by giving up on the waiting
    // threads, not because the source had finished.
    EXPECT_EQ(source->answered.load(), 0);

    // The calls began no later than second 1 and end no later than second 31. Advancing by the
    // full delay from there takes the clock to at least 31, so every waiting call returns.
    clock->advance(SlowSource::kDelay);
    EXPECT_EQ(source->answered.load(), 1 + GXAlbumRefreshQueue::kAtOnce);
    EXPECT_EQ(source->asked.load(), 1 + GXAlbumRefreshQueue::kAtOnce) << "nothing began after the quit";
}

// A thread that posts a notice the window waits for, having looked at the
// quitting flag just before the clean-up at quit set it: it is not left
// waiting for a main thread that now only joins threads.
TEST_F(QuitDuringFetches, APosterThatMissedTheQuittingFlagDoesNotWaitForTheMainThread)
{
    GexlanMain& app = makeMain();
    app.applicationWillTerminate();
    GXMainThread::setQuitting(false); // as the poster saw it
    // std::launch::async forces a separate thread. A deferred call would run only inside
    // posted.wait(), on the main thread, and would test nothing.
    std::future<void> posted = std::async(std::launch::async, [this] {
        host().services().notificationCenter->post(QString::fromLatin1(GXChannelManager::kPlaylistModified),
                                                   &host().channels());
    });
    // The main thread blocks here for up to ten real seconds and turns no events, so the future
    // becomes ready only if the post does not depend on it. The result is kept and checked at the
    // end, after the poster has been released in either case.
    const bool returned = posted.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The flag is put back to what the clean-up had set before the main window is taken down.
    GXMainThread::setQuitting(true);
    destroyMain(); // releases the poster if it waits
    posted.wait();
    EXPECT_TRUE(returned) << "the poster waited for the main thread after the clean-up at quit";
}

class FileHandOver : public AppFixture {};

TEST_F(FileHandOver, AChannelListOpenedBeforeLaunchingWaitsForItsEnd)
{
    GexlanMain& app = makeMain();
    QSignalSpy imports(&app, &GexlanMain::importPanelRequested);
    // A valid but empty channel list. Its type, 0, decides the page on which the wizard opens: the
    // restore mode view checked below.
    ASSERT_TRUE(pw::test::writeFile(home.root() + "/groups.pwgm",
                                    pw::toXMLPropertyList(pw::Dictionary{{"type", 0}, {"channels", pw::Array{}}})));
    // Before launching has ended the call accepts the file but only remembers it in fileToOpen().
    // applicationDidFinishLaunching() then asks for the import and the wizard empties the field.
    EXPECT_TRUE(app.applicationOpenFile(home.root() + "/groups.pwgm"));
    EXPECT_EQ(imports.count(), 0);
    EXPECT_EQ(app.fileToOpen(), home.root() + "/groups.pwgm");
    app.applicationDidFinishLaunching();
    EXPECT_EQ(imports.count(), 1);
    EXPECT_TRUE(alerts->shown().empty());
    EXPECT_TRUE(app.fileToOpen().isEmpty()) << "the import wizard took it";
    ASSERT_TRUE(app.importController());
    EXPECT_TRUE(app.importController()->window()->isVisible());
    EXPECT_EQ(app.importController()->currentPage(), app.importController()->ui().restoreModeView)
        << "opened on the page for the file's type";
    app.importController()->close();
}

TEST_F(FileHandOver, AfterLaunchingOnlyTheExactExtensionOpensTheImport)
{
    GexlanMain& app = makeMain();
    // With launching over, each file below is dealt with at once and not kept for later.
    app.applicationDidFinishLaunching();
    QSignalSpy imports(&app, &GexlanMain::importPanelRequested);
    const struct {
        const char* name;
        // The comparison is case-sensitive and looks at the end of the name: "list.pwgm.zip" is
        // refused although it contains the extension. The test writes none of these files, so the
        // name alone decides.
        bool imports;
    } cases[] = {{"list.pwgm", true},   {"list.PWGM", false}, {"list.Pwgm", false},
                 {"list.txt", false},   {"list.pwgm.zip", false}, {"list", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts keep growing over the cases, so each case is judged by its difference from
        // the state just before it.
        const int before = imports.count();
        const size_t alertsBefore = alerts->shown().size();
        // The call returns true for refused files too: the alert tells the user, and the return
        // value does not separate the two outcomes.
        EXPECT_TRUE(app.applicationOpenFile(home.root() + "/" + c.name));
        EXPECT_EQ(imports.count() - before, c.imports ? 1 : 0);
        if (!c.imports) {
            ASSERT_EQ(alerts->shown().size(), alertsBefore + 1);
            EXPECT_EQ(alerts->shown().back().message, GXLocalized::text("ThisFileIsForWindows"));
            EXPECT_EQ(alerts->shown().back().defaultButton, GXLocalized::text("Ok"));
            EXPECT_TRUE(app.fileToOpen().isEmpty()) << "a refused file is forgotten";
        }
    }
}

TEST_F(StartUp, ReopeningBringsTheHiddenWindowBackAsItWas)
{
    GexlanMain& app = makeMain();
    GXMainWindow* window = app.mainWindow();
    // The window has to be on the screen before it is resized, so that its first showing does not
    // change the geometry recorded below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->resize(900, 600);
    const QRect before = window->geometry();
    window->hide();
    // The argument says whether a window is visible. With false the hidden window must come back
    // at the recorded position and size, not at its defaults.
    EXPECT_TRUE(app.applicationShouldHandleReopen(false));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(window->minimumSize(), QSize(760, 520));
    EXPECT_TRUE(app.applicationShouldHandleReopen(true)) << "visible: nothing changes";
    EXPECT_EQ(window->geometry(), before);
}

} // namespace
