// The viewer windows' keys, scroll wheel and mouse, and the control panel's
// buttons, reaching the real engine: each command shows up as the on-screen
// message the engine sends back to the viewer, or as the setting it changes.

#include "ViewerFixture.h"

#include "ui/slideview/GXContentView.h"
#include "ui/viewer/GXConsolePlayerWindow.h"
#include "ui/viewer/GXCPButton.h"
#include "ui/viewer/GXFSConsolePlayerWindow.h"
#include "ui/viewer/GXPlayerOSD.h"

#include <QTest>
#include <QWheelEvent>

namespace {

using namespace GXSettingsKeys;

// Drives the viewer's windows with made-up key, wheel and mouse events and reads the outcome as an
// icon, a stored setting or a notification name. SetUp needs its order: the source stops drawing
// its own slides before playback starts, and the window is open before the engine's first messages
// arrive. Most checks go through iconAfter, which empties the display, runs the input and lets the
// engine answer, so an empty string means that no message came. The observer gathers names in
// notices for the whole life of a test, including what SetUp causes.
class ViewerKeys : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        source->setCustomLayout(false); // the layout modes apply
        makeViewer().show();
        play();
        settle(2.0); // the first messages have gone
    }
    // Clears what the display holds, then lets `act` run and the engine answer.
    QString iconAfter(const std::function<void()>& act)
    {
        // Without this a command that shows nothing would return the icon of the command before
        // it.
        viewer->osd()->showThumb(QImage(), QString());
        act();
        // The second round runs work that the first round's handlers only queued.
        settle(0.1);
        settle(0.1);
        return shownIcon();
    }
    GXConsolePlayerWindow* window() const { return viewer->playerWindow(); }
    // Declared before the observer, whose callback appends to it, so the list is built first and
    // destroyed last.
    QStringList notices;
    pw::ObserverHandle observer{center, center.addObserver(QString(), nullptr, [this](const pw::Notification& n) {
                                    if (n.name.startsWith(QLatin1String("Player")) || n.name.startsWith(QLatin1String("CP")))
                                        notices << n.name;
                                })};
};

TEST_F(ViewerKeys, TheKeyMapSteersTheSlideShow)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* icon;
    };
    // The rows share one running show, so their order counts: the first F3 repeats one channel and
    // the second all of them, and Space pauses before it plays again. An empty icon marks a key
    // that must bring no message.
    const Case cases[] = {
        {Qt::Key_Right, {}, "04-next"},
        {Qt::Key_Left, {}, "03-previous"},
        {Qt::Key_Down, {}, "icon-ch+"},
        {Qt::Key_Up, {}, "icon-ch-"},
        {Qt::Key_Tab, {}, "07-mode"},
        {Qt::Key_F5, {}, "08-refresh"},
        {Qt::Key_F3, {}, "12-repeat-one"},
        {Qt::Key_F3, {}, "11-repeat-all"},
        {Qt::Key_R, Qt::ControlModifier, "icon-rotate-clockwise"},
        {Qt::Key_R, Qt::ControlModifier | Qt::AltModifier, "icon-rotate-counterclockwise"},
        {Qt::Key_Space, {}, "02-pause"},
        {Qt::Key_Space, {}, "01-play"},
        {Qt::Key_R, {}, ""},
        {Qt::Key_F1, {}, ""},
        {Qt::Key_F6, {}, ""},
        {Qt::Key_F7, {}, ""},
        {Qt::Key_Escape, {}, ""},
        {Qt::Key_A, {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iconAfter([&] { QTest::keyClick(window(), c.key, c.modifiers); }), QString::fromLatin1(c.icon))
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    EXPECT_FALSE(viewer->fullScreenWindow()) << "Escape does nothing while windowed";
    // The list is compared whole and never cleared, so only the two F3 presses and the two
    // rotations may have posted a Player or CP name, in this order.
    EXPECT_EQ(notices, (QStringList{QStringLiteral("PlayerChangeRepeatMode"), QStringLiteral("PlayerChangeRepeatMode"),
                                    QStringLiteral("PlayerRightRotation"), QStringLiteral("PlayerLeftRotation")}));
}

TEST_F(ViewerKeys, F4TurnsTheWindowAndF2OpensThePage)
{
    UrlCatcher catcher;
    QTest::keyClick(window(), Qt::Key_F4);
    EXPECT_EQ(setting(kDirection), pw::Value(1));
    // A quarter turn of the 800 by 480 slide area.
    EXPECT_EQ(viewer->contentView()->size(), QSize(480, 800));
    EXPECT_EQ(iconAfter([&] { QTest::keyClick(window(), Qt::Key_F2); }), QStringLiteral("10-goto"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first().host(), QStringLiteral("photos.example.org"));
    EXPECT_TRUE(notices.contains(QStringLiteral("PlayerToggleDirection")));
    EXPECT_TRUE(notices.contains(QStringLiteral("PlayerGotoURL")));
}

TEST_F(ViewerKeys, TheFullScreenWindowSharesTheKeyMap)
{
    viewer->goFullScreen(nullptr);
    GXFSConsolePlayerWindow* fullScreen = viewer->fullScreenWindow();
    ASSERT_TRUE(fullScreen);
    // The key goes to the full-screen window itself, so its own handling is tested and not that of
    // the window behind it.
    EXPECT_EQ(iconAfter([&] { QTest::keyClick(fullScreen, Qt::Key_Right); }), QStringLiteral("04-next"));
    EXPECT_EQ(iconAfter([&] { QTest::keyClick(fullScreen, Qt::Key_Down); }), QStringLiteral("icon-ch+"));
}

TEST_F(ViewerKeys, HorizontalScrollsLargerThanFourStepOneSlide)
{
    const auto scroll = [&](int pixels) {
        // Both deltas are filled in: scroll(5) carries 5 pixels and an angle of 40, with no
        // vertical part.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(pixels, 0), QPoint(pixels * 8, 0), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(), &event);
    };
    EXPECT_EQ(iconAfter([&] { scroll(5); }), QStringLiteral("03-previous"));
    EXPECT_EQ(iconAfter([&] { scroll(-5); }), QStringLiteral("04-next"));
    // Four is the limit itself and must not step in either direction; five is the smallest whole
    // amount that does.
    EXPECT_EQ(iconAfter([&] { scroll(4); }), QString());
    EXPECT_EQ(iconAfter([&] { scroll(-4); }), QString());
    EXPECT_EQ(iconAfter([&] { scroll(0); }), QString());
}

TEST_F(ViewerKeys, ControlPanelButtonsSendTheirActionsAndTellOfThePress)
{
    viewer->expand();
    struct Case {
        GXCPButton* button;
        const char* icon;
    };
    // Repeat and play/pause each appear once, so their icons are those of the first switch away
    // from repeating all and from playing.
    const Case cases[] = {
        {viewer->ui.bsNextPhoto, "04-next"},       {viewer->ui.bsPreviousPhoto, "03-previous"},
        {viewer->ui.bsNextChannel, "icon-ch+"},    {viewer->ui.bsPreviousChannel, "icon-ch-"},
        {viewer->ui.bsChangeMode, "07-mode"},      {viewer->ui.bsRefresh, "08-refresh"},
        {viewer->ui.bsLeftRotate, "icon-rotate-counterclockwise"},
        {viewer->ui.bsRightRotate, "icon-rotate-clockwise"},
        {viewer->ui.bsRepeatMode, "12-repeat-one"}, {viewer->ui.bsPlayPause, "02-pause"},
    };
    for (const Case& c : cases) {
        notices.clear();
        EXPECT_EQ(iconAfter([&] { QTest::mouseClick(c.button, Qt::LeftButton); }), QString::fromLatin1(c.icon))
            << c.button->objectName().toStdString();
        // Exactly one notice per click: unlike the keys, the rotate and repeat buttons post no
        // Player name of their own.
        EXPECT_EQ(notices, QStringList{QStringLiteral("CPButtonMouseActivity")});
    }
    QTest::mouseClick(viewer->ui.bsFullScreen, Qt::LeftButton);
    // The switch may come after the click has returned, so the test waits for it, for up to five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->fullScreenWindow(); }, 5000));
    QTest::mouseClick(viewer->ui.fsWindowMode, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->fullScreenWindow(); }, 5000));
    QTest::mouseClick(viewer->ui.bsDirection, Qt::LeftButton);
    EXPECT_EQ(setting(kDirection), pw::Value(1));
}

TEST_F(ViewerKeys, MouseMovesInsideTheWindowAreTold)
{
    notices.clear();
    QTest::mouseMove(viewer->contentView(), QPoint(40, 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), QPointF(40, 40), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the window, so the check does not hang on how the platform delivers the
    // simulated pointer move above.
    QCoreApplication::sendEvent(window(), &move);
    EXPECT_TRUE(notices.contains(QStringLiteral("PlayerMouseActivity")));
}

} // namespace
