// The main window's frame: the split view's limits and resizing, and the
// preview pane opening and closing, measured as the design states them (y up
// from the left column's lower edge).

#include "AppFixture.h"

#include "ui/mainwindow/GXMainFrameController.h"
#include "ui/mainwindow/GXMainPreview.h"
#include "ui/mainwindow/GXMainSplitView.h"
#include "ui/mainwindow/GXMainWindow.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTreeView>

namespace {

// A split view with a left column (button strip, sidebar, preview pane) and a
// page, framed by the controller with its animations off.
struct Harness {
    // Height of the button strip at the column's top. The expected sidebar heights subtract it
    // together with the pane's height.
    static constexpr int kStrip = 70;

    // The widgets get their sizes and the pane is awakened before the controller receives them.
    // The raw pointers need no deleting, because the split view owns the column and page, and
    // these own the rest through their parents.
    Harness(QSize size, int leftWidth)
    {
        split.resize(size);
        column = new QWidget(&split);
        column->setGeometry(0, 0, leftWidth, size.height());
        strip = new QWidget(column);
        strip->setGeometry(0, 0, leftWidth, kStrip);
        sidebar = new QTreeView(column);
        pane = new GXMainPreview(column);
        pane->resize(leftWidth, 38);
        view = new GXContentView(pane);
        pane->setContentView(view);
        pane->awakeFromNib();
        page = new QWidget(&split);
        page->setGeometry(leftWidth, 0, size.width() - leftWidth, size.height());
        frame = std::make_unique<GXMainFrameController>(GXMainFrameController::Outlets{&split, pane, sidebar, strip});
        // With no animation the geometry can be measured directly after a call, without waiting.
        frame->setAnimationDuration(0);
        split.show();
        // A constructor has no result to return, so the outcome is kept here for build() to check.
        exposed = QTest::qWaitForWindowExposed(&split);
    }

    GXMainSplitView split;
    QWidget* column = nullptr;
    QWidget* strip = nullptr;
    QTreeView* sidebar = nullptr;
    GXMainPreview* pane = nullptr;
    GXContentView* view = nullptr;
    QWidget* page = nullptr;
    // Declared after the split view, so it is destroyed first, while the widgets it was given
    // still exist.
    std::unique_ptr<GXMainFrameController> frame;
    bool exposed = false;
};

class Frame : public ::testing::Test {
protected:
    // Replaces any earlier harness, which invalidates pointers taken from it; the copies below are
    // therefore renewed on each call. A test may call this more than once, as the pane-height
    // cases do.
    Harness& build(QSize size, int leftWidth)
    {
        h = std::make_unique<Harness>(size, leftWidth);
        EXPECT_TRUE(h->exposed);
        split = &h->split;
        column = h->column;
        strip = h->strip;
        sidebar = h->sidebar;
        pane = h->pane;
        view = h->view;
        page = h->page;
        frame = h->frame.get();
        return *h;
    }
    // Measures from the column's lower edge with y upwards, so a sidebar resting on a closed pane
    // has y 38.
    static QRectF up(QWidget* widget) { return GXMainFrameController::frameInColumn(widget); }

    static constexpr int kStrip = Harness::kStrip;
    std::unique_ptr<Harness> h;
    GXMainSplitView* split = nullptr;
    QWidget* column = nullptr;
    QWidget* strip = nullptr;
    QTreeView* sidebar = nullptr;
    GXMainPreview* pane = nullptr;
    GXContentView* view = nullptr;
    QWidget* page = nullptr;
    GXMainFrameController* frame = nullptr;
};

TEST_F(Frame, TheDividerStaysBetweenTwoHundredPointsAndHalfTheWidth)
{
    build(QSize(1000, 700), 300);
    EXPECT_EQ(split->dividerThickness(), 0.0);
    // The return value is the position really applied. In a width of 1000, a request for 50 is
    // raised to 200 and one for 900 is lowered to 1000 / 2 = 500.
    EXPECT_EQ(split->setPosition(50), 200.0);
    EXPECT_EQ(column->width(), 200);
    EXPECT_EQ(split->setPosition(900), 500.0);
    EXPECT_EQ(column->width(), 500);
    EXPECT_EQ(split->setPosition(350), 350.0);
    // The divider takes no room, so column and page fill the width exactly: 350 + 650 = 1000.
    EXPECT_EQ(page->geometry(), QRect(350, 0, 650, 700));
}

TEST_F(Frame, DraggingTheDividerMovesItWithinItsLimits)
{
    build(QSize(1000, 700), 300);
    // Although its thickness is zero, the divider is still a widget that can be found and grabbed
    // at the column's edge.
    QWidget* divider = split->childAt(300, 300);
    ASSERT_TRUE(divider);
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(3, 300));
    // Positions are in the divider's own coordinates. The left button is given as held, not as the
    // cause of the event, which is how Qt describes a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(63, 300), divider->mapToGlobal(QPointF(63, 300)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(divider, &move);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(63, 300));
    // The drag covers 63 - 3 = 60 points, so the column goes from 300 to 360, inside the limits of
    // 200 and 500.
    EXPECT_EQ(column->width(), 360);
}

TEST_F(Frame, AChangeOfWindowSizeGoesToThePage)
{
    build(QSize(1000, 700), 300);
    split->resize(1200, 800);
    EXPECT_EQ(column->geometry(), QRect(0, 0, 300, 800));
    EXPECT_EQ(page->geometry(), QRect(300, 0, 900, 800));
    // Half of 800 is 400, so a column of 300 is still allowed and the page alone shrinks, to 500.
    split->resize(800, 600);
    EXPECT_EQ(column->width(), 300);
    EXPECT_EQ(page->geometry(), QRect(300, 0, 500, 600));
}

TEST_F(Frame, ThePaneOpensNoTallerThanWideAndAtMostHalfTheColumn)
{
    // The pane's height is the smaller of the column's width and half its height: min(300, 400) =
    // 300 in the first case and min(300, 250) = 250 in the second.
    const struct {
        QSize column;
        int paneHeight;
    } cases[] = {{QSize(300, 800), 300}, {QSize(300, 500), 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column.height());
        build(QSize(1000, c.column.height()), c.column.width());
        ASSERT_EQ(up(pane), QRectF(0, 0, 300, 38)) << "closed at the foot";
        frame->openPreview();
        EXPECT_TRUE(frame->previewIsOpened());
        EXPECT_TRUE(pane->opened());
        EXPECT_EQ(up(pane), QRectF(0, 0, 300, c.paneHeight));
        // The sidebar gets what the strip and pane leave: 800 - 70 - 300 = 430, then 500 - 70 -
        // 250 = 180.
        EXPECT_EQ(up(sidebar), QRectF(0, c.paneHeight, 300, c.column.height() - kStrip - c.paneHeight));
        EXPECT_TRUE(view->isVisible());
    }
}

TEST_F(Frame, ClosingLeavesThirtyEightPointsAndTheSidebarAboveThem)
{
    build(QSize(1000, 800), 300);
    frame->openPreview();
    split->setPosition(260); // an open pane follows the column
    // The same call toggles, so this second one closes the pane.
    frame->openPreview();
    EXPECT_FALSE(pane->opened());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(up(pane).height(), 38);
    EXPECT_EQ(up(sidebar).y(), 38);
    EXPECT_EQ(up(sidebar).height(), 800 - kStrip - 38);
}

TEST_F(Frame, ResizingWhileOpenKeepsThePaneAsWideAsTheColumn)
{
    build(QSize(1000, 800), 300);
    frame->openPreview();
    split->setPosition(250);
    EXPECT_EQ(up(pane), QRectF(0, 0, 250, 250));
    EXPECT_EQ(up(sidebar), QRectF(0, 250, 250, 800 - 250 - kStrip));
    // The width stays at 1000, so the column keeps its 250, but half the new height is only 210.
    // The sidebar is left with 420 - 210 - 70 = 140.
    split->resize(1000, 420);
    EXPECT_EQ(up(pane), QRectF(0, 0, 250, 210)) << "half the column's height now wins";
    EXPECT_EQ(up(sidebar), QRectF(0, 210, 250, 420 - 210 - kStrip));
    // Read in Qt's own coordinates, where y 0 is the top, unlike the values from up().
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 250, kStrip)) << "the strip stays at the top";
}

TEST_F(AppFixture, ThePanesArrowTogglesItAndShowsWhichWayItGoes)
{
    GexlanMain& app = makeMain();
    app.frameController().setAnimationDuration(0);
    Ui::GXMainWindow& ui = app.mainWindow()->ui;
    // The arrow points up while the pane is closed and down while it is open, so it shows where
    // the next click will move the pane.
    EXPECT_EQ(ui.dropButton->imageName(), QStringLiteral("pulldown_arrow_big_up"));
    QTest::mouseClick(ui.dropButton, Qt::LeftButton);
    EXPECT_TRUE(app.previewIsOpened());
    EXPECT_EQ(ui.dropButton->imageName(), QStringLiteral("pulldown_arrow_big_down"));
    QTest::mouseClick(ui.dropButton, Qt::LeftButton);
    EXPECT_FALSE(app.previewIsOpened());
    EXPECT_EQ(ui.previewBox->height(), 38);
}

TEST_F(AppFixture, TheChannelButtonOpensTheChannelMenu)
{
    GexlanMain& app = makeMain();
    QAbstractButton* button = app.mainWindow()->ui.channelButton;
    ASSERT_TRUE(button->isEnabled());
    button->click();
    // click() has to return with the menu still open for this to find it. The cast gives null when
    // there is no popup or the popup is not a menu.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "a menu pops up under the button";
    EXPECT_FALSE(menu->actions().isEmpty());
    // Closed here so that the popup is not left active when the test ends.
    menu->close();
}

} // namespace
