// The main window as a display: slides of a folder channel played by the real
// engine reach the preview and the status line; the transition and layout
// settings, the play/pause controls and the on-screen messages.

#include "AppFixture.h"

#include "ui/common/GXLocalized.h"
#include "ui/mainwindow/GXMainDisplayController.h"
#include "ui/mainwindow/GXMainFrameController.h"
#include "ui/mainwindow/GXMainWindow.h"

#include "channels/GXChannel.h"
#include "config/GXConfigurationManager.h"
#include "config/GXSettingsKeys.h"
#include "playback/GXPlaybackManager.h"

#include <QTest>

#include <set>
#include <thread>

namespace {

// Takes one pixel, the middle one, so the image must not be null; the engine test waits for a
// non-null snapshot before it calls this.
QColor centreOf(const QImage& image)
{
    return QColor(image.pixel(image.width() / 2, image.height() / 2));
}

class DisplayPath : public AppFixture {
protected:
    // The options are filled in after the base set-up and before the test body runs, so makeMain()
    // is called with the plugin folder and the manual clock already in place.
    void SetUp() override
    {
        AppFixture::SetUp();
        options().pluginFolders = {buildPluginFolder()};
        options().clock = clock;
    }
    // Stored under the console player's category. The transition test calls this after the window
    // exists, so a changed value has to take effect with the next slide.
    void setTransitionIndex(int index)
    {
        host().configuration().setValue(index, QString::fromLatin1(GXSettingsKeys::kTransitionIndex),
                                        QString::fromLatin1(GXSettingsKeys::kConsolePlayer));
    }
    // The slide carries a title and nothing else, so a status line made from it has empty channel
    // and album parts.
    GXTerminalContent::Ptr slideTitled(const QString& title)
    {
        auto content = std::make_shared<GXTerminalContent>(&host().configuration());
        content->setTitle(title);
        return content;
    }
    // Built together with the fixture object, so it exists when SetUp() hands it to the options.
    // The tests keep this pointer to move time forward with advance().
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
};

TEST_F(DisplayPath, AFolderChannelPlayedByTheEngineReachesThePreviewAndTheStatusLine)
{
    // The three components differ widely, so red and blue changing places would miss the tolerance
    // below. One colour serves all three pictures, so the check doesn't depend on which slide
    // comes first.
    const QColor colour(30, 160, 220);
    addFolderChannel(QStringLiteral("Lakes"), writePictures(QStringLiteral("lakes"), 3, colour));
    GexlanMain& app = makeMain();
    app.frameController().setAnimationDuration(0);
    Ui::GXMainWindow& ui = app.mainWindow()->ui;

    QTest::mouseClick(ui.playPause, Qt::LeftButton);
    // At most 300 steps of 0.1, which is 30 on the manual clock, and the loop ends as soon as a
    // slide is current. Events are processed after each step because a slide handed over from
    // another thread arrives through the main thread's queue.
    for (int i = 0; i < 300 && !app.displayController().currentContent(); ++i) {
        clock->advance(0.1);
        QCoreApplication::processEvents();
    }
    const GXTerminalContent::Ptr shown = app.displayController().currentContent();
    ASSERT_TRUE(shown) << "a slide reached the main window";
    const GXAlbum::Ptr album = host().playback().currentAlbum();
    ASSERT_TRUE(album);
    // The expected text is built from the album and slide actually playing, so it holds whichever
    // picture the engine starts with.
    EXPECT_EQ(ui.statusField->text(), QStringLiteral("Lakes / %1 / %2").arg(album->title(), shown->title()));

    // A current slide doesn't yet mean a drawn one. This wait runs the event loop in real time and
    // leaves the manual clock where it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.preview->snapshot().isNull(); }, 3000));
    const QColor centre = centreOf(ui.preview->snapshot());
    // The tolerance leaves room for small colour changes on the way to the screen: red 30 passes
    // from 18 to 42.
    EXPECT_NEAR(centre.red(), colour.red(), 12);
    EXPECT_NEAR(centre.green(), colour.green(), 12);
    EXPECT_NEAR(centre.blue(), colour.blue(), 12);

    // Playing: the pause button, its caption and the indicator; the pane opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.playPause->imageName() == QStringLiteral("button_pause"); }, 2000));
    EXPECT_EQ(ui.playPause->pressedImageName(), QStringLiteral("button_pause_click"));
    EXPECT_EQ(ui.playLabel->stringValue(), GXLocalized::text("Pause"));
    EXPECT_TRUE(app.previewIsOpened());

    // The same button pauses; the pane stays open.
    QTest::mouseClick(ui.playPause, Qt::LeftButton);
    // Pausing gets up to 20 steps, 2 on the manual clock, and the loop stops once the button's
    // picture has changed. If it never does, the checks below fail.
    for (int i = 0; i < 20 && ui.playPause->imageName() != QLatin1String("button_play"); ++i) {
        clock->advance(0.1);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(host().playback().state(), GXPlaybackManager::Paused);
    EXPECT_EQ(ui.playPause->imageName(), QStringLiteral("button_play"));
    EXPECT_EQ(ui.playLabel->stringValue(), GXLocalized::text("Play"));
    EXPECT_TRUE(app.previewIsOpened());
}

TEST_F(DisplayPath, TheStatusLineNamesChannelAlbumAndSlide)
{
    using C = GXMainDisplayController;
    // With nothing to name there is no text at all, and an empty string counts the same as a null
    // one.
    EXPECT_FALSE(C::statusText({}, {}, {}));
    EXPECT_FALSE(C::statusText(QStringLiteral(""), {}, {}));
    // One title is enough for a text. The separators stay when parts are missing, hence the two
    // adjacent spaces between the slashes.
    EXPECT_EQ(C::statusText({}, {}, QStringLiteral("Dune")), QStringLiteral(" /  / Dune"));
    EXPECT_EQ(C::statusText(QStringLiteral("Lakes"), QStringLiteral("North"), QStringLiteral("Dune")),
              QStringLiteral("Lakes / North / Dune"));

    GexlanMain& app = makeMain();
    Ui::GXMainWindow& ui = app.mainWindow()->ui;
    ui.statusField->setText(QStringLiteral("Earlier"));
    // Called directly on the main thread, so the label can be read straight afterwards without
    // processing events.
    app.displayController().showContentOnMainThread(slideTitled(QString()));
    EXPECT_EQ(ui.statusField->text(), QStringLiteral("Earlier")) << "no titles: the line keeps its text";
    app.displayController().showContentOnMainThread(slideTitled(QStringLiteral("Dune")));
    EXPECT_EQ(ui.statusField->text(), QStringLiteral(" /  / Dune"));
}

TEST_F(DisplayPath, SlidesHandedOverFromTheRegistryArriveInOrderWithoutWaiting)
{
    GexlanMain& app = makeMain();
    // Everything is captured by reference, so the thread has to be joined before this test's
    // locals go away.
    std::thread registry([&] {
        app.display()->showContent(slideTitled(QStringLiteral("first")));
        app.display()->showContent(slideTitled(QStringLiteral("second")));
        app.display()->showContent(nullptr);
    });
    registry.join(); // returned without the main thread turning
    // Nothing has arrived yet: the slides wait in the main thread's queue until processEvents()
    // delivers them.
    EXPECT_FALSE(app.displayController().currentContent());
    QCoreApplication::processEvents();
    ASSERT_TRUE(app.displayController().currentContent());
    // This proves two things: the slides came in the order sent, or "first" would be left, and the
    // null sent last did not clear the slide.
    EXPECT_EQ(app.displayController().currentContent()->title(), QStringLiteral("second"));
    EXPECT_EQ(app.mainWindow()->ui.statusField->text(), QStringLiteral(" /  / second"));
}

TEST_F(DisplayPath, TheTransitionSettingChoosesOrDrawsTheTransition)
{
    GexlanMain& app = makeMain();
    GXContentView* preview = app.mainWindow()->ui.preview;
    setTransitionIndex(3);
    // Repeated because a single slide could also land on 3 by a random draw.
    for (int i = 0; i < 5; ++i) {
        app.displayController().showContentOnMainThread(slideTitled(QStringLiteral("s")));
        EXPECT_EQ(preview->renderMethod(), 3);
    }
    // A setting of -1 makes the controller draw a transition for each slide instead of using a
    // fixed one.
    setTransitionIndex(-1);
    long next = 0;
    // The source yields 0, 5, 10, 15 and so on. Taken modulo 8 these run 0, 5, 2, 7, 4, 1, 6, 3,
    // so eight draws in a row meet all the remainders and sixteen meet them twice.
    app.displayController().setRandomSource([&] { return next++ * 5; });
    std::set<int> used;
    for (int i = 0; i < 16; ++i) {
        app.displayController().showContentOnMainThread(slideTitled(QStringLiteral("s")));
        used.insert(preview->renderMethod());
    }
    EXPECT_EQ(used, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8})) << "each of the eight, from the one generator";
}

TEST_F(DisplayPath, OnScreenMessagesChangeNothingInTheMainWindow)
{
    GexlanMain& app = makeMain();
    Ui::GXMainWindow& ui = app.mainWindow()->ui;
    ui.statusField->setText(QStringLiteral("As it was"));
    for (int code = 1; code <= 17; ++code)
        app.display()->setOSDWithOPType(GXTerminal::OPType(code), QStringLiteral("message"));
    // Gives anything the messages may have queued a chance to run; without this the checks could
    // pass merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.statusField->text(), QStringLiteral("As it was"));
    EXPECT_FALSE(app.previewIsOpened());
    EXPECT_FALSE(app.displayController().currentContent());
}

} // namespace
