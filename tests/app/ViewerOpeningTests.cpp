// The slide viewer in the running application: a click on the preview opens
// it, and the slide show that plays reaches it as well as the preview.

#include "AppFixture.h"

#include "ui/mainwindow/GXMainFrameController.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/slideview/GXContentView.h"
#include "ui/menus/GXSettingsMenuController.h"
#include "ui/menus/GXValueMenu.h"
#include "ui/viewer/GXConsolePlayer.h"

#include "playback/GXPlaybackManager.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

class ViewerOpening : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        options().pluginFolders = {buildPluginFolder()};
        // With the manual clock the slide show moves on only when a test advances the time.
        options().clock = clock;
    }
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
};

TEST_F(ViewerOpening, AClickOnThePreviewOpensTheViewerAndTheShowPlaysInIt)
{
    addFolderChannel(QStringLiteral("Lakes"), writePictures(QStringLiteral("lakes"), 3, QColor(30, 160, 220)));
    GexlanMain& app = makeMain();
    // Without an animation the preview has its full size as soon as openPreview() returns, so the
    // click at (10, 10) lands inside it.
    app.frameController().setAnimationDuration(0);
    Ui::GXMainWindow& ui = app.mainWindow()->ui;
    GXConsolePlayer& viewer = app.consolePlayer();
    EXPECT_FALSE(viewer.isOpened());

    app.openPreview();
    QTest::mouseClick(ui.preview, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(viewer.isOpened());

    QTest::mouseClick(ui.playPause, Qt::LeftButton);
    // Up to 300 steps of 0.1 s give the show 30 s of the clock to bring its first slide. Each step
    // also turns the event loop, because the slide reaches the viewer on the main thread.
    for (int i = 0; i < 300 && !viewer.currentContentComposer(); ++i) {
        clock->advance(0.1);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(viewer.currentContentComposer()) << "the viewer is one of the displays";
    // Both sides must be the same slide object, which shows that the viewer follows the running
    // show and has not loaded a slide of its own.
    EXPECT_EQ(viewer.currentContentComposer()->content(), host().playback().currentContent());
    // Drawing depends on real events and not on the manual clock, so this wait is in real time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.contentView()->snapshot().isNull(); }, 3000));
}

} // namespace

namespace {

TEST_F(ViewerOpening, TheSettingsMenuIsInTheMenuBarAndStoresWhatIsChosen)
{
    GexlanMain& app = makeMain();
    Ui::GXMainWindow& ui = app.mainWindow()->ui;
    QMenu* settings = app.settingsMenus().settingMenu();
    EXPECT_TRUE(ui.menuBar->actions().contains(settings->menuAction()));
    // The entry is found by its tag, the interval in seconds, so the test does not depend on the
    // language of the menu.
    QAction* fifteen = GXValueMenu::itemWithTag(*app.settingsMenus().slideShowIntervalMenu(), 15);
    ASSERT_TRUE(fifteen);
    fifteen->trigger();
    EXPECT_DOUBLE_EQ(host().playback().slideShowTimeInterval(), 15.0);
    // The test does not open the menu, so it sends the signal that QMenu emits before showing. The
    // check mark is read only after that, when the menu has had the chance to match it to the
    // stored interval.
    emit app.settingsMenus().slideShowIntervalMenu()->aboutToShow();
    EXPECT_TRUE(fifteen->isChecked());
}

} // namespace
