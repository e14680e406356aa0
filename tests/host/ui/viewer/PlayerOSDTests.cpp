// The on-screen display on the hand-driven clock: display times, the warning
// and its redraw, the loading indicator, the off-screen layout of small views,
// and what each on-screen message code of the engine shows in the viewer.

#include "ViewerFixture.h"

#include "ui/common/GXImages.h"
#include "ui/viewer/GXControlPanel.h"
#include "ui/viewer/GXCPButtonPanel.h"
#include "ui/viewer/GXOSDController.h"
#include "ui/viewer/GXPlayerOSD.h"

#include "playback/GXTerminalContent.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTest>

#include <thread>

namespace {

// Holds one display on a clock that stands still until a test moves it, so display times can be
// checked to fractions of a second without waiting for them.
class PlayerOSD : public ::testing::Test {
protected:
    void SetUp() override
    {
        osd.setClock(clock);
        osd.resize(800, 480);
        osd.setVisible(true);
    }
    // The event loop runs after the clock has moved, so whatever the step posted to the
    // application is handled before the next expectation.
    void advance(double seconds)
    {
        clock->advance(seconds);
        QCoreApplication::processEvents();
    }
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    GXPlayerOSD osd;
    const QImage icon = GXImages::imageNamed(QStringLiteral("04-next"));
};

// The checks fall at 0.6, 0.75 and 1.55 s after the show. The icon is on at 0.6 and gone at 0.75;
// the text is on at 0.75 and gone at 1.55.
TEST_F(PlayerOSD, TheIconGoesAfterAFractionOfASecondAndTheTextAfterOneAndAHalf)
{
    osd.showThumb(icon, QStringLiteral("3 / 12"));
    EXPECT_TRUE(osd.shouldShowThumb());
    EXPECT_TRUE(osd.shouldShowMessage());
    advance(0.6);
    EXPECT_TRUE(osd.shouldShowThumb());
    advance(0.15);
    EXPECT_FALSE(osd.shouldShowThumb());
    EXPECT_TRUE(osd.shouldShowMessage());
    advance(0.8);
    EXPECT_FALSE(osd.shouldShowMessage());
    // Running out of time changes only the shouldShow answers. The stored image and text stay, so
    // buttonThumbnail() and message() tell what was set last, not what is visible now.
    EXPECT_EQ(osd.buttonThumbnail(), icon) << "held, no longer drawn";
    EXPECT_EQ(osd.message(), QStringLiteral("3 / 12"));
}

TEST_F(PlayerOSD, ShowingAgainRestartsBothTimesAndAnIconAloneRemovesTheText)
{
    osd.showThumb(icon, QStringLiteral("first"));
    advance(0.5);
    osd.showThumb(icon, QStringLiteral("second"));
    // This is one second after the first show but only half a second after the second. On the
    // first show's time the icon would already be gone, as it does not last 0.75 s.
    advance(0.5);
    EXPECT_TRUE(osd.shouldShowThumb()) << "a second show restarts the icon's time";
    // The null string passed here has to replace "second", which is still within its time. The
    // check is for null, so an empty but non-null string would fail it.
    osd.showThumb(GXImages::imageNamed(QStringLiteral("07-mode")), QString());
    EXPECT_TRUE(osd.message().isNull()) << "an icon without text leaves no text on screen";
}

TEST_F(PlayerOSD, AWarningIsDrawnAtOnceForSixSecondsUntilAnIconComes)
{
    // The counter is compared with its earlier value, because showing and resizing the display in
    // the set-up may already have asked for redraws.
    const int before = osd.redrawRequests();
    osd.showWarningMessage(QStringLiteral("NoContentAvailable"));
    EXPECT_GT(osd.redrawRequests(), before) << "showing a warning asks for a redraw";
    EXPECT_TRUE(osd.shouldShowWarningMessage());
    advance(5.9);
    EXPECT_TRUE(osd.shouldShowWarningMessage());
    // The clock now stands at 6.1 s after the warning, just past the six seconds; the check before
    // it was at 5.9 s.
    advance(0.2);
    EXPECT_FALSE(osd.shouldShowWarningMessage());

    osd.showWarningMessage(QStringLiteral("again"));
    osd.showThumb(icon, QStringLiteral("next"));
    EXPECT_TRUE(osd.warningMessage().isNull()) << "an icon or text clears the warning";
}

// Views below the large layout are laid out at 800 x 480, or 480 x 800 when upright, and then
// scaled. A view of exactly that size already counts as large and is drawn directly, as is 1024 x
// 768.
TEST_F(PlayerOSD, SmallViewsDrawTheLargeLayoutScaledDown)
{
    struct Case {
        QSizeF visible;
        QSizeF layout;
        bool offScreen;
    };
    for (const Case& c : {Case{{600, 360}, {800, 480}, true}, Case{{1024, 768}, {1024, 768}, false},
                          Case{{800, 480}, {800, 480}, false}, Case{{300, 500}, {480, 800}, true},
                          Case{{480, 800}, {480, 800}, false}}) {
        // Reset for each case, so that a true left by the case before cannot pass for this one's
        // answer.
        bool offScreen = false;
        EXPECT_EQ(GXPlayerOSD::layoutSize(c.visible, &offScreen), c.layout) << c.visible.width();
        EXPECT_EQ(offScreen, c.offScreen) << c.visible.width();
    }

    // The icon of 96 points fills 72 of a 600 x 360 view.
    osd.resize(600, 360);
    // The null text leaves the icon as the only thing that can colour the pixels tested below.
    osd.showThumb(icon, QString());
    const QImage drawn = osd.grab().toImage();
    const auto opaque = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; };
    // The scale is 600 / 800 = 0.75, so the icon ends at 96 x 0.75 = 72. The point at 60 lies
    // inside and the one at 80 outside; unscaled, 80 would still be within the icon's 96 points.
    EXPECT_TRUE(opaque(drawn, 60, 60));
    EXPECT_FALSE(opaque(drawn, 80, 80));
}

TEST_F(PlayerOSD, ALargeViewDrawsTheTextLineAcrossItsWidth)
{
    osd.resize(1024, 768);
    // There is no icon, so every coloured pixel comes from the text. 200 wide letters are far more
    // than the line can hold, which forces the cut that is measured below.
    osd.showThumb(QImage(), QString(200, QLatin1Char('W')));
    const QImage drawn = osd.grab().toImage();
    // The line runs from 120 to 120 + 834 points, in the top 28 points.
    int rightmost = 0;
    // Looks through the top 30 rows of every column and keeps the largest x that has any colour,
    // which is where the visible text ends.
    for (int x = 0; x < drawn.width(); ++x)
        for (int y = 0; y < 30; ++y)
            if (qAlpha(drawn.pixel(x, y)) > 0)
                rightmost = std::max(rightmost, x);
    // The line ends at 954, so the last coloured pixel has to lie from 901 to 957. The lower bound
    // shows that the text uses the width of the view, the upper one that it is cut.
    EXPECT_GT(rightmost, 900);
    EXPECT_LE(rightmost, 120 + 834 + 3) << "cut at the end of the line (the shadow may add 2)";
}

TEST_F(PlayerOSD, TheLoadingIndicatorCyclesSixFramesWhileShown)
{
    // The frame is the whole part of elapsed x 24, modulo 6. For 0.042 s that is 1.008, so frame
    // 1; 0.21 s gives 5.04, so frame 5; 0.25 s gives 6 and wraps to 0; 0.3 s gives 7.2, so frame 1
    // again.
    for (const auto& [elapsed, frame] : std::vector<std::pair<double, int>>{
             {0.0, 0}, {0.04, 0}, {0.042, 1}, {0.2, 4}, {0.21, 5}, {0.25, 0}, {0.26, 0}, {0.3, 1}})
        EXPECT_EQ(GXPlayerOSD::loadingFrameAt(elapsed), frame) << elapsed;

    // Already true before an indicator is started, because the set-up made the display visible.
    EXPECT_TRUE(osd.isAnimating());
    osd.startLoadingIndicator();
    osd.show();
    const int before = osd.redrawRequests();
    advance(0.25);
    // A quarter of a second holds six steps of 1/24 s. Asking for five leaves room for a step that
    // falls on the edge of the interval.
    EXPECT_GE(osd.redrawRequests() - before, 5) << "a redraw every 1/24 s while loading";
    osd.stopLoadingIndicator();
    const int stopped = osd.redrawRequests();
    advance(0.25);
    EXPECT_EQ(osd.redrawRequests(), stopped);

    // The indicator is started again and not stopped before the display is hidden, so it is the
    // hiding alone that has to end the redraws.
    osd.startLoadingIndicator();
    osd.setVisible(false);
    EXPECT_FALSE(osd.isAnimating());
    const int hidden = osd.redrawRequests();
    advance(0.5);
    EXPECT_EQ(osd.redrawRequests(), hidden) << "a hidden display does not animate";
}

class ViewerOSD : public ViewerFixture {};

TEST_F(ViewerOSD, EachMessageCodeShowsItsIconTextWarningOrIndicator)
{
    GXConsolePlayer& player = makeViewer();
    // The icon is one of the names that shownIcon() can find, or empty if the code shows none.
    // withMessage tells whether the text sent along appears or is dropped.
    struct Case {
        int code;
        const char* icon;
        bool withMessage;
    };
    const Case cases[] = {
        {1, "01-play", true},         {2, "02-pause", false},     {3, "03-previous", true},
        {4, "04-next", true},         {5, "icon-ch-", true},      {6, "icon-ch+", true},
        {7, "icon-rotate-counterclockwise", false},               {8, "icon-rotate-clockwise", false},
        {9, "07-mode", false},        {10, "08-refresh", true},   {11, "10-goto", false},
        {12, "11-repeat-all", false}, {13, "12-repeat-one", false}, {16, "", true},
    };
    GXPlayerOSD& osd = *player.osd();
    for (const Case& c : cases) {
        // Clears the icon and text of the case before, so that a code which did nothing could not
        // pass with what was left on screen.
        osd.showThumb(QImage(), QString());
        // The code is sent from a second thread and takes effect on the display once this thread
        // handles its events. Joining first keeps the captured references valid and makes sure the
        // code was sent before the events are processed.
        std::thread registry([&] { player.display()->setOSDWithOPType(GXTerminal::OPType(c.code), QStringLiteral("text")); });
        registry.join();
        QCoreApplication::processEvents();
        EXPECT_EQ(shownIcon(), QString::fromLatin1(c.icon)) << c.code;
        EXPECT_EQ(osd.message(), c.withMessage ? QStringLiteral("text") : QString()) << c.code;
    }

    player.display()->setOSDWithOPType(GXTerminal::OPLoadingStarted, QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(osd.shouldShowLoadingIndicator());
    player.display()->setOSDWithOPType(GXTerminal::OPLoadingFinished, QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(osd.shouldShowLoadingIndicator());
    // Both codes are sent before any event is handled, so they must take effect in the order sent.
    // The other way round, the indicator would end up running.
    player.display()->setOSDWithOPType(GXTerminal::OPLoadingStarted, QString());
    player.display()->setOSDWithOPType(GXTerminal::OPPause, QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(osd.shouldShowLoadingIndicator()) << "pause stops the indicator";

    player.display()->setOSDWithOPType(GXTerminal::OPWarning, QStringLiteral("NoContentAvailable"));
    QCoreApplication::processEvents();
    EXPECT_EQ(osd.warningMessage(), QStringLiteral("NoContentAvailable"));
    EXPECT_TRUE(osd.shouldShowWarningMessage());

    osd.showThumb(QImage(), QStringLiteral("kept"));
    // These values lie below, between and above the codes in use. If one were taken for a message,
    // its "x" would replace "kept".
    for (int code : {0, 18, -3, 1000})
        player.display()->setOSDWithOPType(GXTerminal::OPType(code), QStringLiteral("x"));
    QCoreApplication::processEvents();
    EXPECT_EQ(osd.message(), QStringLiteral("kept")) << "other codes are ignored";
}

TEST_F(ViewerOSD, TheStartCountsTheChannelsAndAStepTheAlbumsSlides)
{
    GXConsolePlayer& player = makeViewer();
    player.show();
    play();
    // The start names the channel's place among the playlist's two channels;
    // the slide's own place in its album of three is the slide's serial.
    EXPECT_EQ(player.osd()->message(), QStringLiteral("1/2 Lakes"));
    // Stops the test here if there is no composer, since the next line dereferences it.
    ASSERT_TRUE(player.currentContentComposer());
    EXPECT_EQ(player.currentContentComposer()->content()->serial(), QStringLiteral("1/3"));

    engine->next();
    // Gives the engine up to 30 x 0.1 = 3 s of clock time to reach the second slide. If it never
    // does, the loop just ends and the expectations below fail.
    for (int i = 0; i < 30 && engine->currentContent()->serial() != QLatin1String("2/3"); ++i)
        settle(0.1);
    EXPECT_EQ(player.osd()->message(), QStringLiteral("2/3"));
    EXPECT_EQ(player.currentContentComposer()->content()->serial(), QStringLiteral("2/3"));
}

} // namespace

namespace {

TEST(OSDPanel, DragsByThePointersMovementAndStaysWhileThePointerIsInside)
{
    QWidget window;
    window.resize(400, 300);
    GXOSDController panel(&window);
    panel.setGeometry(50, 40, 100, 60);
    // A child widget counts as visible only while its window is shown, so the isVisible() checks
    // below depend on this.
    window.show();
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    // A move event names no button of its own; the left button is passed as held, which makes this
    // a drag. The pointer goes from (10, 10) to (40, 30), so the panel moves by (30, 20) from (50,
    // 40) to (80, 60).
    QMouseEvent drag(QEvent::MouseMove, QPointF(40, 30), panel.mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &drag);
    EXPECT_EQ(panel.pos(), QPoint(80, 60));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(10, 10));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&panel, &enter);
    EXPECT_TRUE(panel.alwaysShow());
    // The same call is made twice, before and after the pointer leaves. The first is refused and
    // not remembered: the panel goes only when asked again.
    panel.setHidden(true, false, false);
    EXPECT_TRUE(panel.isVisible()) << "the pointer is inside";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&panel, &leave);
    panel.setHidden(true, false, false);
    EXPECT_FALSE(panel.isVisible());
    panel.setHidden(false, true, false);
    EXPECT_TRUE(panel.isVisible()) << "a fade in starts visible";
}

} // namespace

namespace {

TEST_F(PlayerOSD, FadingOutHidesTheViewAtTheEndAndStopsTheIndicator)
{
    osd.setHidden(false, true, false);
    EXPECT_TRUE(osd.findChildren<QPropertyAnimation*>().isEmpty()) << "already shown: nothing to do";
    osd.setHidden(true, true, false);
    // The fade is a child object of the display, which is how the test gets hold of it.
    const auto fades = osd.findChildren<QPropertyAnimation*>();
    ASSERT_EQ(fades.size(), 1);
    EXPECT_EQ(fades.first()->duration(), 500);
    EXPECT_TRUE(osd.isVisible()) << "visible while it fades";
    // The animation runs on Qt's own time, not on the hand-driven clock. Jumping to its end
    // finishes it at once, and the hiding that follows the fade happens within this call.
    fades.first()->setCurrentTime(500);
    EXPECT_FALSE(osd.isVisible());
    EXPECT_FALSE(osd.isAnimating());
    osd.setHidden(false, false, false);
    EXPECT_TRUE(osd.isVisible());
    EXPECT_TRUE(osd.isAnimating());
}

TEST(ControlPanel, TheLooksAndTheButtonGrid)
{
    GXControlPanel panel;
    EXPECT_EQ(panel.outerColor(), QColor(20, 20, 20));
    EXPECT_EQ(panel.innerColor(), QColor(42, 42, 42));
    panel.setIsFullScreenMode(true);
    panel.setAlphaValue(0.85);
    // An alpha of 0.85 is 0.85 x 255 = 216.75, rounded to 217. The full-screen look also changes
    // the colours themselves, not only their opacity.
    EXPECT_EQ(panel.outerColor(), QColor(0, 0, 0, 217));
    EXPECT_EQ(panel.innerColor(), QColor(28, 28, 28, 217));

    // 13 buttons of 40 x 34 one point apart: 13 columns, 1 row; 7 x 2 for the narrow panel.
    GXCPButtonPanel wide;
    wide.resize(533, 34);
    // The step of 41 is the width of 40 plus the gap of one. The last button starts at 492 and
    // ends at 532, inside the 533 points. The panel owns the buttons as their parent and deletes
    // them.
    for (int i = 0; i < 13; ++i)
        (new QPushButton(&wide))->setGeometry(i * 41, 0, 40, 34);
    EXPECT_EQ(wide.gridSize(), QSize(13, 1));
    GXCPButtonPanel narrow;
    narrow.resize(203, 49);
    // Button 12 lands in column 5 of row 1, so the second row has only six buttons. The grid still
    // has to come out as seven columns.
    for (int i = 0; i < 13; ++i)
        (new QPushButton(&narrow))->setGeometry((i % 7) * 29, (i / 7) * 25, 28, 24);
    EXPECT_EQ(narrow.gridSize(), QSize(7, 2));
    // One row: no horizontal line across the panel.
    QImage drawn(wide.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before its alpha values mean anything.
    drawn.fill(Qt::transparent);
    // Empty render flags leave out the child widgets, so the buttons do not cover or add to what
    // the panel itself draws.
    wide.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    int lineDots = 0;
    for (int x = 0; x < drawn.width(); ++x)
        lineDots += qAlpha(drawn.pixel(x, 17)) > 0 && qAlpha(drawn.pixel(x, 17)) < 255 ? 1 : 0;
    EXPECT_GT(lineDots, 0) << "the vertical lines between the columns";
}

} // namespace
