// The slide view as a display uses it: slides handed over from another
// thread, composed at the view's size, animated on the view's clock.

#include "SlideFixture.h"

#include "ui/slideview/GXContentView.h"
#include "ui/slideview/GXTransitionEffect.h"
#include "ui/slideview/GXTransitionFilter.h"

#include "doubles/ManualClock.h"
#include "platform/RunLoopThread.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <thread>

namespace {

// One frame at 30 frames a second, the smallest step these tests take to get a new frame.
constexpr double kTick = 1.0 / 30.0;

// The red of a red slide dissolving in from black, `t` seconds into the 1.5 s.
double dissolvedRed(double t)
{
    // A quarter of a sine wave, from 0 at the start to 255 at 1.5 s. At 1.0 s the angle is 60
    // degrees, so the red is 255 * 0.866, about 221.
    return 255 * std::sin(t * (M_PI / 2) / 1.5);
}

// A window holding one slide view, on a manual clock.
class SlideViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The effects' images are shared by the whole process and one test below replaces them, so
        // they are put back both before and after each test.
        GXTransitionEffect::resetSharedImages();
        window.resize(240, 140);
        // The window is the view's Qt parent and deletes it, so tests on this fixture must not.
        view = new GXContentView(clock, &window);
        view->setGeometry(20, 20, 200, 100);
    }
    void TearDown() override { GXTransitionEffect::resetSharedImages(); }

    void showWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Hands the slide over from another thread, as the display registry does.
    void show(const GXContentComposer::Ptr& composer, int index)
    {
        view->setRenderingMethod(index);
        // The join makes the handover complete before the clock runs, and keeps the captured
        // references valid for as long as the thread uses them.
        std::thread registry([&] { view->showContent(composer); });
        registry.join();
        clock->runUntilIdle();
    }
    void advance(double seconds) { clock->advance(seconds); }
    bool running()
    {
        bool answer = false;
        // The state is read on the view's own thread. Waiting for the result is what allows a
        // local variable to be captured by reference.
        view->thread().performAndWait([&] { answer = view->isTransitionRunning(); });
        return answer;
    }
    // The view shows `colour` and no transition runs any more.
    void expectSettledOn(const QColor& colour, const char* why = "")
    {
        // The match is exact, without a tolerance: even a small remainder of the old slide means
        // that the transition has not settled.
        EXPECT_EQ(centreOf(view->snapshot()), colour) << why;
        EXPECT_FALSE(running());
    }

    // Members are destroyed in reverse order, so the window and the view it owns go first, while
    // the clock and the slides still exist. Keep both declared above the window.
    SlideFixture slides;
    std::shared_ptr<pw::ManualClock> clock = std::make_shared<pw::ManualClock>();
    QWidget window;
    GXContentView* view = nullptr;
};

TEST_F(SlideViewTest, FirstSlideComesInFromBlackOverOneAndAHalfSeconds)
{
    showWindow();
    show(slides.slide(Qt::red), 2);
    EXPECT_TRUE(view->snapshot().isNull()) << "no frame before the first tick";

    // A tick is 1/45 of the 1.5 s, an angle of 2 degrees, so the expected red is only about 9 of
    // 255.
    advance(kTick);
    const QImage first = view->snapshot();
    ASSERT_EQ(first.size(), QSize(200, 100)) << "composed at exactly the view's size";
    EXPECT_NEAR(centreOf(first).red(), dissolvedRed(kTick), 2) << "the dissolve starts from black";
    EXPECT_TRUE(running());

    advance(1.5);
    expectSettledOn(Qt::red);
}

TEST_F(SlideViewTest, FrameTimesComeFromTheClockNotFromTicks)
{
    showWindow();
    show(slides.slide(Qt::red), 2);
    // One late tick shows the stage of its moment.
    advance(1.0);
    // Only one frame is drawn after a full second, yet the red must be about 221. Progress counted
    // in ticks would still be near black.
    EXPECT_NEAR(centreOf(view->snapshot()).red(), dissolvedRed(1.0), 3);
    // The first tick at or after the duration ends it, however few frames came.
    advance(0.6);
    // The clock now stands at 1.6 s, past the 1.5 s duration, after just two steps.
    expectSettledOn(Qt::red);
}

TEST_F(SlideViewTest, CutIndexesShowTheNewSlideOnTheFirstTick)
{
    showWindow();
    // Red is put up first so that a blend with the old slide would show in the blue frames checked
    // below.
    show(slides.slide(Qt::red), 0);
    advance(0.5);
    // 0 is the plain cut; 9, -1 and 42 are outside the effects 1 to 8 and must act the same way.
    for (int index : {0, 9, -1, 42}) {
        SCOPED_TRACE(index);
        show(slides.slide(Qt::blue), index);
        advance(kTick);
        expectSettledOn(Qt::blue, "a cut, no blend with the old slide");
        // Going back to red gives every index a different old slide to replace.
        show(slides.slide(Qt::red), 0);
        advance(kTick);
    }
}

TEST_F(SlideViewTest, WithTheWindowHiddenEverySlideIsACut)
{
    showWindow();
    // The window is shown and then hidden, so the test covers a view that has been visible, not
    // one that was never exposed.
    window.hide();
    EXPECT_FALSE(view->windowIsVisible());
    for (int index = 1; index <= 8; ++index) {
        SCOPED_TRACE(index);
        // Odd indexes show green and even ones blue, so each slide differs from the one before and
        // a single tick has to replace it completely.
        const QColor colour = index % 2 ? QColor(Qt::green) : QColor(Qt::blue);
        show(slides.slide(colour), index);
        advance(kTick);
        expectSettledOn(colour);
    }
}

TEST_F(SlideViewTest, AViewWithoutHeightKeepsTheSlideForTheNextChange)
{
    showWindow();
    view->resize(200, 0);
    const GXContentComposer::Ptr red = slides.slide(Qt::red);
    show(red, 2);
    advance(0.5);
    EXPECT_TRUE(view->snapshot().isNull()) << "nothing drawn";
    // This compares pointers: the view must hold the very composer it was given, although it drew
    // nothing from it.
    EXPECT_EQ(view->currentContentComposer(), red) << "but kept as the current slide";

    view->resize(200, 100);
    show(slides.slide(Qt::blue), 2);
    // One tick into the dissolve the new slide has a share of about 0.035. That leaves red near
    // 246 and brings blue to about 9, inside the limits below. Starting from black instead would
    // leave red near 0.
    advance(kTick);
    const QColor early = centreOf(view->snapshot());
    EXPECT_GT(early.red(), 240) << "the change starts from the kept slide";
    EXPECT_LT(early.blue(), 15);
}

TEST_F(SlideViewTest, ResizingDuringATransitionContinuesItAtTheNewSize)
{
    showWindow();
    show(slides.slide(Qt::red), 0);
    advance(kTick);
    show(slides.slide(Qt::blue), 2);
    advance(0.5);
    view->resize(300, 150);
    // Lets anything the resize queued for the main thread run before the next tick asks for a
    // frame.
    processMainThreadEvents();
    advance(kTick);
    const QImage frame = view->snapshot();
    EXPECT_EQ(frame.size(), QSize(300, 150));
    const QColor mixed = centreOf(frame);
    // At 0.533 s the angle is 32 degrees and the new slide's share about 0.53, so red is near 120
    // and blue near 135. The low limits only prove that both slides are still in the mix.
    EXPECT_GT(mixed.red(), 20);
    EXPECT_GT(mixed.blue(), 20);
    EXPECT_TRUE(running());
}

TEST_F(SlideViewTest, AfterATransitionOneReRenderFollowsTheLastResize)
{
    showWindow();
    show(slides.slide(Qt::red), 2);
    advance(1.6);
    ASSERT_FALSE(running());

    view->resize(260, 120);
    // The second resize comes 0.2 s after the first, so it restarts the 0.3 s wait. At the check
    // below 0.4 s have passed since the first change but only 0.2 s since the last; the final step
    // makes that 0.35 s.
    advance(0.2);
    view->resize(300, 150);
    advance(0.2);
    EXPECT_EQ(view->snapshot().size(), QSize(200, 100)) << "nothing recomposed while the size keeps changing";
    advance(0.15);
    EXPECT_EQ(view->snapshot().size(), QSize(300, 150)) << "0.3 s after the last change";
    EXPECT_EQ(centreOf(view->snapshot()), QColor(Qt::red)) << "the final frame, sharp at the new size";
}

TEST_F(SlideViewTest, ALiveResizeRendersOnlyAtItsEnd)
{
    showWindow();
    show(slides.slide(Qt::red), 0);
    advance(kTick);
    view->viewWillStartLiveResize();
    view->resize(150, 80);
    view->resize(120, 70);
    // A full second is well past the 0.3 s wait that follows an ordinary resize, so the unchanged
    // size shows that a live resize holds the re-render back.
    advance(1.0);
    EXPECT_EQ(view->snapshot().size(), QSize(200, 100));
    view->viewDidEndLiveResize();
    // The clock is not moved forward here: the end of the live resize must render at once, and at
    // the last size only.
    clock->runUntilIdle();
    EXPECT_EQ(view->snapshot().size(), QSize(120, 70));
}

TEST_F(SlideViewTest, ANewSlideThatCannotBeComposedKeepsTheOldOneOrClearsOnACut)
{
    showWindow();
    show(slides.slide(Qt::red), 0);
    advance(kTick);
    show(slides.uncomposable(), 2);
    // Runs past the 1.5 s, so the old slide must survive the whole length of the effect and not
    // just its first frame.
    advance(1.6);
    EXPECT_EQ(centreOf(view->snapshot()), QColor(Qt::red)) << "an effect keeps the old slide";

    show(slides.uncomposable(), 0);
    advance(kTick);
    EXPECT_TRUE(view->snapshot().isNull()) << "a cut shows nothing, so the background returns";
}

TEST_F(SlideViewTest, TransitionsNeedingAMissingImageAreCuts)
{
    showWindow();
    GXTransitionEffect::replaceSharedImages(QImage(), QImage());
    show(slides.slide(Qt::red), 0);
    advance(kTick);
    // The ripple (6) needs the shading image and the page curl (8) needs both images, so with null
    // images neither can be built.
    for (int index : {6, 8}) {
        SCOPED_TRACE(index);
        show(slides.slide(Qt::blue), index);
        advance(kTick);
        EXPECT_EQ(centreOf(view->snapshot()), QColor(Qt::blue));
        show(slides.slide(Qt::red), 0);
        advance(kTick);
    }
}

TEST_F(SlideViewTest, AClickWithoutMovementSendsTheClickAction)
{
    showWindow();
    int clicks = 0;
    view->setClickTarget([&] { ++clicks; });
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks, 1);

    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 50));
    // Built by hand so that the move reports the left button as held. The event's own button is
    // NoButton, because a move neither presses nor releases one.
    QMouseEvent drag(QEvent::MouseMove, QPointF(70, 60), view->mapToGlobal(QPointF(70, 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drag);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(70, 60));
    EXPECT_EQ(clicks, 1) << "a press, drag and release sends nothing";
}

// The window behind the view sees the second press of a double click.
class DoubleClickWindow : public QWidget {
public:
    int doubleClicks = 0;

protected:
    // Qt offers a mouse event that a child ignores to its parent, so the count rises only if the
    // view lets the double click through.
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

TEST(SlideView, TheSecondPressOfADoubleClickGoesToTheWindow)
{
    DoubleClickWindow window;
    window.resize(200, 120);
    auto* view = new GXContentView(&window);
    view->setGeometry(0, 0, 200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(window.doubleClicks, 1);
}

TEST(SlideView, WithoutSlideOrImageItIsBlackAndFramedWhenAsked)
{
    QWidget window;
    window.resize(120, 80);
    auto* view = new GXContentView(&window);
    view->setGeometry(0, 0, 120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QImage plain = view->grab().toImage();
    EXPECT_EQ(QColor(plain.pixel(60, 40)), QColor(Qt::black));
    EXPECT_EQ(QColor(plain.pixel(0, 0)), QColor(Qt::black));

    view->setDrawBorder(true);
    QImage framed = view->grab().toImage();
    // The left edge at half height lies on the border, while the centre pixel checked next must
    // stay black.
    EXPECT_EQ(QColor(framed.pixel(0, 40)), QColor(106, 106, 106));
    EXPECT_EQ(QColor(framed.pixel(60, 40)), QColor(Qt::black));
}

TEST(SlideView, TheDefaultImageIsCentredWithItsReflectionBelow)
{
    QWidget window;
    window.resize(400, 300);
    auto* view = new GXContentView(&window);
    view->setGeometry(0, 0, 400, 300);
    view->setDefaultBackgroundImage(QStringLiteral("tavro_logo"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage shot = view->grab().toImage();
    // The logo (360 × 100) sits in rows 100-199, its reflection from row 205 on.
    const auto brightIn = [&](int top, int bottom) {
        int count = 0;
        // Counts pixels over the full width in rows top to bottom - 1. The grey limit of 12 leaves
        // out the black background and nearly black pixels.
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += qGray(shot.pixel(x, y)) > 12;
        return count;
    };
    // Stops five rows short of the logo, which starts at row (300 - 100) / 2 = 100.
    EXPECT_EQ(brightIn(0, 95), 0);
    const int logo = brightIn(100, 200), reflection = brightIn(205, 300);
    EXPECT_GT(logo, 1000);
    EXPECT_GT(reflection, 0);
    EXPECT_LT(reflection, logo) << "the mirror image fades out";
}

// Destroying a view while its thread draws frames must not draw from freed
// data (the sanitizer build watches this).
TEST(SlideView, DestroyingAViewDuringATransitionIsSafe)
{
    // Declared outside the loop so that the slides' source and configuration outlive every view
    // that draws from them.
    SlideFixture slides;
    for (int round = 0; round < 5; ++round) {
        QWidget window;
        window.resize(320, 200);
        auto* view = new GXContentView(&window);
        view->setGeometry(0, 0, 320, 200);
        window.show();
        // The rounds use effects 1 to 5. The second slide follows straight after the first, and
        // the 60 ms wait is short so that the view is deleted while the effect is under way.
        view->setRenderingMethod(1 + round);
        view->showContent(slides.slide(Qt::red));
        view->showContent(slides.slide(Qt::blue));
        QTest::qWait(60);
        // A deleted child removes itself from its parent, so the window does not delete the view
        // again at the end of the round.
        delete view;
    }
    SUCCEED();
}

} // namespace
