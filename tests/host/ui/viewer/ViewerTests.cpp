// The slide viewer's controller: opening and re-opening, the shape from
// "Direction" and its toggle, user resizing, the button panels and the control
// panel, full screen in and out, the menus' marks, the display operations and
// the web page of a slide.

#include "ViewerFixture.h"

#include "ui/slideview/GXContentView.h"
#include "ui/viewer/GXConsolePlayerWindow.h"
#include "ui/viewer/GXControlPanel.h"
#include "ui/viewer/GXCPButton.h"
#include "ui/viewer/GXFSConsolePlayerWindow.h"
#include "ui/viewer/GXPlayerOSD.h"
#include "ui/menus/GXValueMenu.h"

#include "playback/GXTerminalContent.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QVariantAnimation>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <set>
#include <thread>

namespace {

using namespace GXSettingsKeys;
using Level = GXConsolePlayer::WindowLevel;

// Puts one viewer through its windows, panels, menus and display operations and reads the outcome
// from widget sizes and parents, stored settings and the engine. Each test of the fixture makes
// its own viewer, and those that need a window call show first, since there is none before that.
// Slides arrive from the engine after play, or are handed to display() directly when a test needs
// a particular one. Work passed to the main thread is let through with settle, processEvents or
// qWaitFor before it is checked. The last test stands apart and runs the screenshot program as a
// separate process.
class Viewer : public ViewerFixture {};

TEST_F(Viewer, RegistersAsADisplayAndWritesTheTransitionDefault)
{
    // Nothing is stored until the viewer is made, so the 0 found afterwards was written by making
    // it.
    EXPECT_TRUE(setting(kTransitionIndex).isNull());
    GXConsolePlayer& player = makeViewer();
    EXPECT_EQ(setting(kTransitionIndex), pw::Value(0));
    // The state is given to the registry and not to the viewer, so the button can change only if
    // the viewer has been registered as a display.
    terminals->setPlayerState(true);
    settle(0.1);
    EXPECT_EQ(player.ui.bsPlayPause->imageName(), QStringLiteral("cp_pause")) << "the registry's displays include the viewer";
    EXPECT_FALSE(player.isOpened());
    EXPECT_FALSE(player.playerWindow());
    // The slide view exists and has its shape before any window does.
    EXPECT_EQ(player.contentView()->size(), QSize(800, 480));
    EXPECT_FLOAT_EQ(player.widthHeightRatio(), GXConsolePlayer::kLandscapeRatio);
}

TEST_F(Viewer, OpensCentredAndReopensAtTheSameTopLeftCorner)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    GXConsolePlayerWindow* first = player.playerWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(player.isOpened());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Pellwick Photo Viewer"));
    EXPECT_EQ(first->size(), QSize(800, 480));
    EXPECT_EQ(player.contentView()->parentWidget(), first);
    EXPECT_TRUE(player.isControlPanelCollapsed());

    // A place away from the centre, so that reopening there cannot be mistaken for centring again.
    first->move(37, 52);
    const QPoint corner = first->frameGeometry().topLeft();
    // The panel is put out on purpose: the next show must drop it along with the old window.
    player.expand();
    EXPECT_FALSE(player.isControlPanelCollapsed());
    // Calling show on an open viewer replaces its window, so a pointer from playerWindow() must be
    // fetched again afterwards.
    player.show();
    GXConsolePlayerWindow* second = player.playerWindow();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->frameGeometry().topLeft(), corner);
    EXPECT_TRUE(player.isControlPanelCollapsed()) << "the new window holds the slide view alone";
    EXPECT_EQ(second->size(), QSize(800, 480));

    // The viewer is open at this point, so the first toggle closes it and the second opens it.
    player.toggleOpen();
    EXPECT_FALSE(player.isOpened());
    player.toggleOpen();
    EXPECT_TRUE(player.isOpened());
}

TEST_F(Viewer, DirectionShapesTheSlideAreaAndItsToggleKeepsTheCorner)
{
    // Stored before the viewer is made, because the shape is taken up while it is being made.
    setSetting(kDirection, 1);
    GXConsolePlayer& player = makeViewer();
    EXPECT_EQ(player.contentView()->size(), QSize(480, 800));
    EXPECT_FLOAT_EQ(player.widthHeightRatio(), GXConsolePlayer::kPortraitRatio);

    player.show();
    player.playerWindow()->move(20, 30);
    const QPoint corner = player.playerWindow()->frameGeometry().topLeft();
    // With the panel out, a toggle that did not collapse it would leave the window taller than the
    // 480 expected below.
    player.expand();
    // Direction goes from 1 to 0, which is landscape, and the second toggle below brings it back
    // to 1.
    player.toggleDirection();
    EXPECT_EQ(setting(kDirection), pw::Value(0));
    EXPECT_EQ(player.contentView()->size(), QSize(800, 480));
    EXPECT_EQ(player.playerWindow()->size(), QSize(800, 480)) << "the panel collapsed first";
    EXPECT_EQ(player.playerWindow()->frameGeometry().topLeft(), corner);
    player.toggleDirection();
    EXPECT_EQ(setting(kDirection), pw::Value(1));
    EXPECT_EQ(player.playerWindow()->size(), QSize(480, 800));
}

TEST_F(Viewer, TheShownSlideIsComposedAnewInTheNewShape)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    play();
    // The size of the snapshot is checked, not that of the widget: a picture merely stretched to
    // the new shape would keep its old size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.contentView()->snapshot().size() == QSize(800, 480); }, 3000));
    player.toggleDirection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.contentView()->snapshot().size() == QSize(480, 800); }, 3000));
}

TEST_F(Viewer, UserResizingKeepsTheShapeAndAMinimumWidth)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    GXConsolePlayerWindow* window = player.playerWindow();
    // A size proposed by the user, the state of the panel, and the size the viewer should answer
    // with.
    struct Case {
        QSize proposed;
        bool expanded;
        QSize wanted;
    };
    const int panel = 34; // the wide panel's height
    // Only the proposed width counts. The height is three fifths of it, so 1000 gives 600 and 700
    // gives 420, with 34 added when the panel is out. Widths below 216 are raised to it, and 216
    // times 0.6 is 129.6, rounded to 130.
    for (const Case& c : {Case{{1000, 10}, false, {1000, 600}}, Case{{100, 500}, false, {216, 130}},
                          Case{{216, 1}, false, {216, 130}}, Case{{700, 100}, true, {700, 420 + panel}}}) {
        if (c.expanded)
            player.expand();
        else
            player.collapse();
        EXPECT_EQ(player.windowWillResize(window, c.proposed), c.wanted) << c.proposed.width();
    }
    // Null stands for a window that is not the viewer's own, and its size comes back untouched.
    EXPECT_EQ(player.windowWillResize(nullptr, QSize(5, 5)), QSize(5, 5)) << "other windows keep their size";

    // The last case left the panel out, which would add its height to the 180 expected next.
    player.collapse();
    // The rule also holds for a resize made by code: the height of 40 is replaced by 300 times
    // 0.6, which is 180.
    window->resize(300, 40);
    EXPECT_EQ(window->size(), QSize(300, 180));
    EXPECT_EQ(player.contentView()->size(), QSize(300, 180));
}

TEST_F(Viewer, TheWindowsWidthChoosesTheButtonPanel)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    GXConsolePlayerWindow* window = player.playerWindow();
    struct Case {
        int width;
        QWidget* panel;
    };
    // Both sides of each threshold are tried: 600 and wider takes the bs panel, 432 to 599 the ss
    // panel, and 431 and narrower the sd panel.
    for (const Case& c : {Case{800, player.ui.bsButtonPanel}, Case{600, player.ui.bsButtonPanel},
                          Case{599, player.ui.ssButtonPanel}, Case{432, player.ui.ssButtonPanel},
                          Case{431, player.ui.sdButtonPanel}, Case{216, player.ui.sdButtonPanel}}) {
        // The height of 10 is a dummy, since the window works out its own from the width.
        window->resize(c.width, 10);
        EXPECT_EQ(player.currentButtonPanel(), c.panel) << c.width;
        // The chosen panel is moved into the control panel, which also takes on its height, so
        // later size sums use the panel in force.
        EXPECT_EQ(player.currentButtonPanel()->parentWidget(), player.ui.controlPanel);
        EXPECT_EQ(player.ui.controlPanel->height(), c.panel->height());
    }
    // With the panel out, crossing a threshold changes the height by the panels' difference.
    window->resize(700, 10);
    // At a width of 700 the slide is 420 high and the bs panel comes below it; at 500 the slide is
    // 300 high and the ss panel takes over.
    player.expand();
    const int before = window->height();
    EXPECT_EQ(before, 420 + player.ui.bsButtonPanel->height());
    window->resize(500, 10);
    EXPECT_EQ(player.currentButtonPanel(), player.ui.ssButtonPanel);
    EXPECT_EQ(window->height(), 300 + player.ui.ssButtonPanel->height());
    // The control panel starts where the slide ends, at 300, and spans the whole width.
    EXPECT_EQ(player.ui.controlPanel->geometry(), QRect(0, 300, 500, player.ui.ssButtonPanel->height()));
}

TEST_F(Viewer, AClickOnTheSlideTogglesTheControlPanel)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    GXConsolePlayerWindow* window = player.playerWindow();
    // The sizes are read right after the click, so this test relies on the window changing at
    // once; the animated case has a test of its own.
    QTest::mouseClick(player.contentView(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(player.isControlPanelCollapsed());
    EXPECT_EQ(player.ui.controlPanel->parentWidget(), window);
    EXPECT_EQ(window->size(), QSize(800, 480 + player.ui.controlPanel->height()));
    // The window grows downwards: the slide keeps rows 0 to 479 and the panel begins at 480.
    EXPECT_EQ(player.ui.controlPanel->geometry().top(), 480);
    EXPECT_EQ(player.contentView()->geometry(), QRect(0, 0, 800, 480)) << "the slide stays pinned to the top";
    QTest::mouseClick(player.contentView(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_FALSE(player.isControlPanelCollapsed()) << "a right click is no click on the slide";
    QTest::mouseClick(player.contentView(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(player.isControlPanelCollapsed());
    EXPECT_EQ(window->size(), QSize(800, 480));
}

TEST_F(Viewer, TheWindowGrowsAndShrinksForThePanelOverTheResizeTime)
{
    GXConsolePlayer& player = makeViewer();
    // A duration has to be set for clicks to animate; 700 ms is what the check below expects.
    player.setAnimationDuration(GXConsolePlayerWindow::kAnimationResizeTime);
    player.show();
    GXConsolePlayerWindow* window = player.playerWindow();
    // Read before the panel joins the window, as the amount by which the window must grow.
    const int panel = player.ui.controlPanel->height();
    QTest::mouseClick(player.contentView(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(player.resizeAnimation());
    EXPECT_EQ(player.resizeAnimation()->duration(), 700);
    // The flag changes when the animation starts and not when it ends, so it tells where the
    // window is heading.
    EXPECT_FALSE(player.isControlPanelCollapsed());
    // The animation is moved on by hand to half of its 700 ms, so the height between the two ends
    // can be checked without waiting.
    player.resizeAnimation()->setCurrentTime(350);
    EXPECT_GT(window->height(), 480);
    EXPECT_LT(window->height(), 480 + panel);
    EXPECT_EQ(player.contentView()->geometry(), QRect(0, 0, 800, 480)) << "the slide stays pinned to the top";
    player.resizeAnimation()->setCurrentTime(700);
    // The finished animation is removed by a deferred delete, which needs an event loop; sending
    // those events here makes resizeAnimation() null at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(player.resizeAnimation());
    EXPECT_EQ(window->size(), QSize(800, 480 + panel));

    QTest::mouseClick(player.contentView(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(player.resizeAnimation());
    EXPECT_TRUE(player.isControlPanelCollapsed());
    // Collapsing differs from expanding: the panel counts as collapsed at once but stays a child
    // of the window until the animation ends, or it would vanish while its space was still
    // visible.
    EXPECT_EQ(player.ui.controlPanel->parentWidget(), window) << "it leaves once the window has shrunk past it";
    player.resizeAnimation()->setCurrentTime(700);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(player.ui.controlPanel->parentWidget(), window);
    EXPECT_EQ(window->size(), QSize(800, 480));

    // The duration is still set, yet a direct call takes the full height at once.
    player.expand();
    EXPECT_FALSE(player.resizeAnimation()) << "expand: and collapse: do not animate";
    EXPECT_EQ(window->size(), QSize(800, 480 + panel));
}

TEST_F(Viewer, FullScreenMovesTheSlideViewAndBack)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    player.expand();
    GXConsolePlayerWindow* window = player.playerWindow();
    // Kept to compare with the placeholder's frame and with the slide view's frame after the
    // return.
    const QRect slideFrame = player.contentView()->geometry();

    // In the window F needs a modifier to enter full screen, so the plain key is tried first.
    QTest::keyClick(window, Qt::Key_F);
    EXPECT_FALSE(player.fullScreenWindow()) << "F alone does not enter full screen";
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    GXFSConsolePlayerWindow* fullScreen = player.fullScreenWindow();
    ASSERT_TRUE(fullScreen);
    EXPECT_EQ(player.contentView()->parentWidget(), fullScreen);
    EXPECT_FALSE(player.contentView()->drawBorder());
    EXPECT_EQ(player.contentView()->size(), fullScreen->size());
    // The slide view changes parents, and the placeholder holds its exact place in the window
    // until it comes back.
    ASSERT_TRUE(player.placeHolder());
    EXPECT_EQ(player.placeHolder()->parentWidget(), window);
    EXPECT_EQ(player.placeHolder()->geometry(), slideFrame);
    // The window is made fully transparent instead of being hidden, so it still counts as visible
    // and open.
    EXPECT_EQ(window->windowOpacity(), 0.0);
    EXPECT_TRUE(window->isVisible()) << "the viewer's window stays open";
    EXPECT_EQ(player.ui.fsControlPanel->parentWidget(), fullScreen);
    // QRect::bottom() is the last row inside the rectangle, so a panel flush with the lower edge
    // ends at height minus one.
    EXPECT_EQ(player.ui.fsControlPanel->geometry().bottom(), fullScreen->height() - 1);
    EXPECT_EQ(player.fullScreenWindowLevel(), Level::PopUpMenu);

    // A click moves the full-screen panel off the screen and back.
    QTest::mouseClick(player.contentView(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_TRUE(player.isFSControlPanelCollapsed());
    // A top edge equal to the window's height puts the panel just below the last visible row; it
    // is moved away, not hidden.
    EXPECT_EQ(player.ui.fsControlPanel->geometry().top(), fullScreen->height());
    QTest::mouseClick(player.contentView(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(player.isFSControlPanelCollapsed());

    // F4 does nothing here; Escape returns.
    QTest::keyClick(fullScreen, Qt::Key_F4);
    // Nothing has stored a direction in this test, so a null value shows that F4 wrote none.
    EXPECT_TRUE(setting(kDirection).isNull());
    QTest::keyClick(fullScreen, Qt::Key_Escape);
    EXPECT_FALSE(player.fullScreenWindow());
    EXPECT_EQ(player.contentView()->parentWidget(), window);
    EXPECT_EQ(player.contentView()->geometry(), slideFrame);
    EXPECT_TRUE(player.contentView()->drawBorder());
    EXPECT_FALSE(player.placeHolder());
    EXPECT_EQ(window->windowOpacity(), 1.0);
    EXPECT_FALSE(player.isControlPanelCollapsed()) << "the windowed panel is as it was";

    // F with any modifier leaves too; the menu's switch waits for the menu to close.
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(player.fullScreenWindow(), Qt::Key_F, Qt::ShiftModifier);
    EXPECT_FALSE(player.fullScreenWindow());
    player.menuGoFullScreen();
    // The menu's command only schedules the switch, hence no full-screen window yet and the wait
    // that follows; toggleFullScreen acts at once.
    EXPECT_FALSE(player.fullScreenWindow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.fullScreenWindow(); }, 5000));
    player.toggleFullScreen();
    EXPECT_FALSE(player.fullScreenWindow());

    // Closing the full-screen window brings the viewer's window back.
    player.goFullScreen(nullptr);
    // Closing the window directly skips goWindowMode, and still the slide view must return and the
    // opacity be restored, or the viewer would stay invisible.
    player.fullScreenWindow()->close();
    EXPECT_FALSE(player.fullScreenWindow());
    EXPECT_EQ(window->windowOpacity(), 1.0);
    EXPECT_EQ(player.contentView()->parentWidget(), window);
}

TEST_F(Viewer, DoubleClicksAndTheZoomButtonSwitchFullScreen)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    QTest::mouseDClick(player.contentView(), Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_TRUE(player.fullScreenWindow());
    // The same slide view is clicked again, now as a child of the full-screen window.
    QTest::mouseDClick(player.contentView(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(player.fullScreenWindow());
    // Maximizing is taken as a request for full screen, and the maximized state must be cleared
    // again, as the last check shows.
    player.playerWindow()->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(player.fullScreenWindow()) << "the zoom button enters full screen";
    EXPECT_FALSE(player.playerWindow()->windowState() & Qt::WindowMaximized);
}

TEST_F(Viewer, TheFullScreenLevelFollowsTheKeyWindow)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    player.goFullScreen(nullptr);
    // The handlers are called directly, so the test does not depend on the platform giving windows
    // the focus.
    player.windowDidResignKey(player.fullScreenWindow());
    EXPECT_EQ(player.fullScreenWindowLevel(), Level::Normal);
    // The level is Normal at this point, so a handler that ignored which window it was told of
    // would raise it to PopUpMenu here.
    player.windowDidResignKey(player.playerWindow());
    player.windowDidBecomeKey(player.playerWindow());
    EXPECT_EQ(player.fullScreenWindowLevel(), Level::Normal) << "notices of other windows change nothing";
    player.windowDidBecomeKey(player.fullScreenWindow());
    EXPECT_EQ(player.fullScreenWindowLevel(), Level::PopUpMenu);
}

TEST_F(Viewer, ThePlayMenuFollowsTheStoredValuesAndTheWindow)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    // An interval that matches no item: 7.9 is looked up as 7, which the menu lacks, so no
    // interval may be checked.
    engine->setSlideShowInterval(7.9, nullptr);
    setSetting(kTransitionIndex, 8);
    engine->repeatCurrentChannel();
    config->setSmartZoomInMode(1, nullptr);
    config->disableDateTimeDisplay(nullptr);
    const GXConsolePlayer::PlayMenuItems& items = player.items();

    // The marks are worked out when a menu is about to open, so each change below needs this call
    // again before its marks are read.
    player.menuWillOpen(player.playMenu());
    EXPECT_FALSE(GXValueMenu::itemWithTag(*player.timeIntervalMenu(), 7)) << "no item of 7 s";
    for (QAction* item : player.timeIntervalMenu()->actions())
        EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(GXValueMenu::itemWithTag(*player.transitionMenu(), 8)->isChecked());
    // Playback was never started here, so Play is offered and Pause is hidden.
    EXPECT_TRUE(items.itemPlay->isVisible());
    EXPECT_FALSE(items.itemPause->isVisible());
    EXPECT_TRUE(items.itemAutoRotate->isChecked());
    EXPECT_FALSE(items.itemNoSmartZoomIn->isChecked());
    // Mode 1 marks the middle of the three zoom items, and the other two must lose their marks.
    EXPECT_TRUE(items.itemSmartZoomIn->isChecked());
    EXPECT_FALSE(items.itemSmartZoomInAndFitIn->isChecked());
    EXPECT_FALSE(items.itemDateTimeDisplay->isChecked());
    EXPECT_FALSE(items.itemRepeatAll->isChecked());
    EXPECT_TRUE(items.itemRepeatOne->isChecked());
    EXPECT_TRUE(items.itemFullScreen->isVisible());
    EXPECT_TRUE(items.itemAlwaysOnTop->isVisible());
    EXPECT_FALSE(items.itemWindowMode->isVisible());
    EXPECT_FALSE(items.itemAlwaysOnTop->isChecked());

    engine->setSlideShowInterval(10.0, nullptr);
    player.toggleWindowLevel();
    // The toggle raises the level to Status and also sets the window flag that keeps it on top.
    EXPECT_EQ(player.playerWindowLevel(), Level::Status);
    EXPECT_TRUE(player.playerWindow()->windowFlags() & Qt::WindowStaysOnTopHint);
    player.menuWillOpen(player.playMenu());
    EXPECT_TRUE(GXValueMenu::itemWithTag(*player.timeIntervalMenu(), 10)->isChecked());
    EXPECT_TRUE(items.itemAlwaysOnTop->isChecked()) << "the mark follows the window's real level";

    player.goFullScreen(nullptr);
    player.menuWillOpen(player.playMenu());
    // The items that make sense only in a window give way to the one that leaves full screen.
    EXPECT_FALSE(items.itemFullScreen->isVisible());
    EXPECT_FALSE(items.itemAlwaysOnTop->isVisible());
    EXPECT_TRUE(items.itemWindowMode->isVisible());

    engine->setChannelTimer(300.0);
    // The submenus are passed in themselves, and each gets its own mark from the engine's value.
    player.menuWillOpen(player.channelTimerMenu());
    EXPECT_TRUE(GXValueMenu::itemWithTag(*player.channelTimerMenu(), 300)->isChecked());
    player.menuWillOpen(player.renderModeMenu());
    EXPECT_TRUE(GXValueMenu::itemWithTag(*player.renderModeMenu(), 0)->isChecked());
}

TEST_F(Viewer, ARightClickOpensThePlayMenuWithItsMarksSet)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    engine->repeatCurrentChannel();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(50, 50), player.playerWindow()->mapToGlobal(QPoint(50, 50)));
    // The event is handled before sendEvent returns, so the menu must open without blocking or the
    // checks below would never run.
    QCoreApplication::sendEvent(player.playerWindow(), &click);
    EXPECT_TRUE(player.playMenu()->isVisible());
    EXPECT_TRUE(player.items().itemRepeatOne->isChecked()) << "set as the menu opened";
    // An open popup takes the input, so it is closed before the fixture is torn down.
    player.playMenu()->hide();
}

TEST_F(Viewer, MenuItemsWriteTheirSettings)
{
    GXConsolePlayer& player = makeViewer();
    // Declared before the observer, whose callback writes to both by reference, so they outlive
    // it.
    int notices = 0;
    const void* sender = nullptr;
    pw::ObserverHandle observer(center, center.addObserver(QStringLiteral("ConfigurationModified"), nullptr,
                                                           [&](const pw::Notification& n) {
                                                               ++notices;
                                                               sender = n.object;
                                                           }));
    // The tag is the value that gets stored; -1 is the setting that picks a different transition
    // for each slide.
    GXValueMenu::itemWithTag(*player.transitionMenu(), -1)->trigger();
    EXPECT_EQ(setting(kTransitionIndex), pw::Value(-1));
    // The viewer names itself as the sender of the change, which lets observers tell its writes
    // from those of others.
    EXPECT_EQ(sender, &player);
    GXValueMenu::itemWithTag(*player.timeIntervalMenu(), 30)->trigger();
    EXPECT_DOUBLE_EQ(engine->slideShowTimeInterval(), 30.0);
    EXPECT_EQ(sender, &player);
    GXValueMenu::itemWithTag(*player.channelTimerMenu(), 600)->trigger();
    EXPECT_DOUBLE_EQ(engine->channelTimer(), 600.0);
    GXValueMenu::itemWithTag(*player.renderModeMenu(), 2)->trigger();
    EXPECT_EQ(engine->renderMode(), 2);
    player.items().itemSmartZoomInAndFitIn->trigger();
    EXPECT_EQ(config->smartZoomInMode(), 2);
    player.items().itemNoSmartZoomIn->trigger();
    EXPECT_EQ(config->smartZoomInMode(), 0);
    // The mode is chosen by comparing the sender with the three zoom items, so a null sender
    // matches none and the 0 stays.
    player.changeSmartZoomInMode(nullptr);
    EXPECT_EQ(config->smartZoomInMode(), 0) << "another sender sets nothing";
    // The item flips whatever is stored, so the value before is kept and only a difference is
    // asked for, as with the rotation below.
    const bool date = config->isDateTimeDisplayEnabled();
    player.items().itemDateTimeDisplay->trigger();
    EXPECT_NE(config->isDateTimeDisplayEnabled(), date);
    const int rotate = engine->rotateMode();
    player.items().itemAutoRotate->trigger();
    EXPECT_NE(engine->rotateMode(), rotate);
    player.items().itemRepeatOne->trigger();
    EXPECT_EQ(engine->repeatMode(), GXPlaybackManager::RepeatCurrentChannel);
    player.items().itemRepeatAll->trigger();
    EXPECT_EQ(engine->repeatMode(), GXPlaybackManager::RepeatAllChannels);
    // Ten items are triggered above. The bound is loose because a trigger need not post exactly
    // one notice.
    EXPECT_GT(notices, 6);
}

TEST_F(Viewer, SlidesReachTheSlideViewAndTheTitleNamesTheChannel)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.contentView()->snapshot().isNull(); }, 3000));
    ASSERT_TRUE(player.currentContentComposer());
    EXPECT_EQ(player.currentContentComposer()->content(), engine->currentContent());

    // The same item keeps its composer; a new one gets a new composer.
    const GXContentComposer::Ptr composer = player.currentContentComposer();
    // The very same content object is shown again, so the composer must be kept; the check
    // compares pointers.
    player.display()->showContent(engine->currentContent());
    EXPECT_EQ(player.currentContentComposer(), composer);
    // An empty item is enough here, since a different object alone calls for a new composer.
    auto other = std::make_shared<GXTerminalContent>(config.get());
    player.display()->showContent(other);
    EXPECT_NE(player.currentContentComposer(), composer);
    EXPECT_EQ(player.currentContentComposer()->content(), other);
}

TEST_F(Viewer, ANegativeTransitionDrawsOneOfTheEightForEverySlide)
{
    GXConsolePlayer& player = makeViewer();
    // Stored after the viewer was made, so the value must be read as each slide is shown.
    setSetting(kTransitionIndex, 5);
    player.display()->showContent(std::make_shared<GXTerminalContent>(config.get()));
    EXPECT_EQ(player.contentView()->renderMethod(), 5);
    setSetting(kTransitionIndex, -1);
    long next = 0;
    // The draws are 0, 3, 6, 9 and so on. Their remainders by eight run 0, 3, 6, 1, 4, 7, 2, 5, so
    // eight draws reach all eight and the sixteen slides go round twice.
    player.setRandomSource([&] { return next++ * 3; });
    std::set<int> used;
    for (int i = 0; i < 16; ++i) {
        player.display()->showContent(std::make_shared<GXTerminalContent>(config.get()));
        used.insert(player.contentView()->renderMethod());
    }
    EXPECT_EQ(used, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Viewer, ThePlayingStateSwitchesTheFourPlayPauseButtons)
{
    GXConsolePlayer& player = makeViewer();
    // The state is set from another thread, as a registry may do, while widgets may be touched
    // only on the main one.
    std::thread registry([&] { player.display()->setPlayingState(true); });
    registry.join();
    // The change waits in the main thread's queue. The join comes first, so it is certainly there
    // when the events are run.
    QCoreApplication::processEvents();
    EXPECT_EQ(player.ui.bsPlayPause->imageName(), QStringLiteral("cp_pause"));
    EXPECT_EQ(player.ui.bsPlayPause->alternateImageName(), QStringLiteral("cp_pause_click"));
    EXPECT_EQ(player.ui.fsPlayPause->imageName(), QStringLiteral("cp_pause"));
    // The ss and sd panels use the small pictures, whose names end in "_s", while bs and fs share
    // the large ones.
    EXPECT_EQ(player.ui.ssPlayPause->imageName(), QStringLiteral("cp_pause_s"));
    EXPECT_EQ(player.ui.sdPlayPause->alternateImageName(), QStringLiteral("cp_pause_click_s"));
    player.display()->setPlayingState(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(player.ui.bsPlayPause->imageName(), QStringLiteral("cp_play"));
    EXPECT_EQ(player.ui.ssPlayPause->alternateImageName(), QStringLiteral("cp_play_click_s"));
}

TEST_F(Viewer, TheWebPageOpensOnlyForWebAddressesAndLeavesFullScreen)
{
    UrlCatcher catcher;
    GXConsolePlayer& player = makeViewer();
    player.show();
    // With no slide shown, neither the opener nor the on-screen display may be touched.
    player.gotoURL();
    EXPECT_TRUE(catcher.opened.isEmpty()) << "no slide, nothing to open";
    EXPECT_EQ(shownIcon(), QString());

    play();
    player.goFullScreen(nullptr);
    // Full screen is left first, since the page would otherwise open behind a window that covers
    // the screen.
    player.gotoURL();
    EXPECT_FALSE(player.fullScreenWindow());
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), engine->currentContent()->url());
    EXPECT_EQ(shownIcon(), QStringLiteral("10-goto"));

    // None of these is an http or https address: a local file, another protocol, two bare paths
    // and a script.
    for (const char* address : {"file:///etc/passwd", "ftp://photos.example.org/a", "/home/someone/x.jpg",
                                "~/Pictures", "javascript:alert(1)"}) {
        auto slide = std::make_shared<GXTerminalContent>(config.get());
        slide->setUrl(QUrl(QString::fromLatin1(address)));
        // The engine still has its own slide with a web address, so a count that stays at one also
        // shows that gotoURL goes by the slide on display.
        player.display()->showContent(slide);
        player.gotoURL();
    }
    EXPECT_EQ(catcher.opened.size(), 1) << "nothing but web pages goes to the opener, and no file stands in";
}

TEST_F(Viewer, ClosingTheWindowKeepsTheViewerADisplay)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    player.playerWindow()->close();
    EXPECT_FALSE(player.isOpened());
    // Started with no window open: a composer can appear only if the viewer still receives slides
    // as a display.
    play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.currentContentComposer() != nullptr; }, 3000));
    // The same viewer opens again, so closing its window has not used it up.
    player.show();
    EXPECT_TRUE(player.isOpened());
}

} // namespace

namespace {

// The viewer with an on-screen message, as the display server shows it, kept
// among the test artefacts (viewer.png).
TEST(ViewerScreenshot, TheViewerWithAnOnScreenMessageUnderXvfb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (scripts/deps installs it)";
    const QString artefacts = QStringLiteral(PW_TEST_ARTEFACT_DIR);
    QDir().mkpath(artefacts);
    const QString file = artefacts + QStringLiteral("/viewer.png");
    // A picture left from an earlier run would otherwise pass the checks when this run wrote none.
    QFile::remove(file);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Overrides any platform set for the tests themselves, so the program draws on the X server
    // that xvfb-run starts.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(environment);
    // With -a a free server number is chosen, so runs side by side do not collide; the screen of
    // 1280 by 800 has room for the window of 800 by 514.
    run.start(QStringLiteral("xvfb-run"), {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                                           QStringLiteral(PW_VIEWER_SCREENSHOT), file});
    ASSERT_TRUE(run.waitForFinished(60000));
    // The program returns 1 when a check of its own fails and 2 on wrong usage, and its error text
    // is passed on as the message.
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 800);
    // A height of 514; 480 alone would mean that the picture was taken without the panel.
    EXPECT_EQ(shot.height(), 480 + 34) << "the slide and the control panel";
    // The icon's dark square in the top-left corner, the slide's sky beside it.
    const QColor icon = shot.pixelColor(20, 20);
    const QColor sky = shot.pixelColor(400, 150);
    EXPECT_LT(icon.value(), sky.value());
    // The painted sky goes from a blue of 130 at the top to 90 at six tenths of the height, so
    // bare sky stays well above 60, while an empty black window would fail.
    EXPECT_GT(sky.blue(), 60);
}

} // namespace
