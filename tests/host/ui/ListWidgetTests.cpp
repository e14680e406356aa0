// The list widgets as the main window's lists use them: stripes, selection
// colours, spanning row cells acting as controls, the action buttons.

#include "ui/lists/GXActionButtonsCell.h"
#include "ui/lists/GXCellSpanableTableView.h"
#include "ui/lists/GXChannelListDataCell.h"
#include "ui/lists/GXEmptyListHint.h"
#include "ui/lists/GXMainChannelListView.h"
#include "ui/lists/GXSpanableCell.h"
#include "ui/lists/GXTableView.h"
#include "ui/lists/GXTextField.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <set>

namespace {

// The stripe of the odd rows, counted from 0; even rows are white.
const QColor kGrey(236, 236, 236);
const QColor kWhite(255, 255, 255);

// The model belongs to the parent and takes over each item, so callers delete nothing. Without the
// loop the cells would hold no items, only empty places.
QStandardItemModel* emptyRows(int rows, int columns, QObject* parent)
{
    auto* model = new QStandardItemModel(rows, columns, parent);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem());
    return model;
}

// Renders the widget anew for each call, so it shows the state at that moment. Given a viewport,
// the coordinates leave out any header.
QColor pixelOf(QWidget* widget, int x, int y)
{
    return QColor(widget->grab().toImage().pixel(x, y));
}

// A failed ASSERT leaves only this helper, not the test that called it. It also requires the
// function to return void.
void showAndWait(QWidget& widget)
{
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
}

TEST(ListWidgets, StripesFollowTheAbsoluteRowIndexWhenScrolled)
{
    GXTableView table;
    table.setDefaultRowHeight(20);
    table.setIntercellSpacing(QSize(0, 2)); // rows 22 high
    table.horizontalHeader()->hide();
    table.setModel(emptyRows(60, 1, &table));
    table.resize(200, 200);
    showAndWait(table);
    QWidget* viewport = table.viewport();
    EXPECT_EQ(pixelOf(viewport, 50, 3 * 22 + 5), kGrey) << "row 3 is grey";
    EXPECT_EQ(pixelOf(viewport, 50, 4 * 22 + 5), kWhite);
    // The scroll bar counts in pixels here. Row 3 starts at 66 and moves up to 55, so it is
    // sampled at 60. Stripes counted from the viewport's top would put 60 in their row 2 and paint
    // it white, so the check tells the two ways apart.
    table.verticalScrollBar()->setValue(11); // half a row
    QCoreApplication::processEvents();
    EXPECT_EQ(pixelOf(viewport, 50, 3 * 22 - 11 + 5), kGrey) << "still grey, scrolled by half a row";
    EXPECT_EQ(pixelOf(viewport, 50, 4 * 22 - 11 + 5), kWhite);
}

TEST(ListWidgets, AnEmptyListIsStripedOverItsWholeHeight)
{
    GXOutlineView outline;
    outline.setDefaultRowHeight(18);
    outline.setIntercellSpacing(QSize(0, 2));
    outline.setHeaderHidden(true);
    outline.setModel(new QStandardItemModel(0, 1, &outline));
    outline.resize(200, 300);
    showAndWait(outline);
    const QImage shot = outline.viewport()->grab().toImage();
    // Each stripe is 18 + 2 = 20 high and sampled at its middle. The condition leaves out a last
    // stripe that is cut off by the bottom edge.
    for (int row = 0; (row + 1) * 20 <= shot.height(); ++row)
        EXPECT_EQ(QColor(shot.pixel(100, row * 20 + 10)), row % 2 ? kGrey : kWhite) << row;
}

TEST(ListWidgets, SelectionColoursFollowTheFocus)
{
    QWidget window;
    auto* outline = new GXOutlineView(&window);
    auto* channels = new GXMainChannelListView(&window);
    auto* other = new QLineEdit(&window);
    // The list's type is spelled out because the two pointers differ in type and could not be
    // deduced from plain braces.
    for (GXOutlineView* view : std::initializer_list<GXOutlineView*>{outline, channels}) {
        view->setHeaderHidden(true);
        view->setModel(emptyRows(5, 1, view));
        view->setDefaultRowHeight(20);
        view->setIntercellSpacing(QSize(0, 0));
        // Selects row 1 through the selection model, with no click, so the focus stays free to be
        // set below. At 20 per row it covers y 20 to 39, hence the samples at 30.
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    outline->setGeometry(0, 0, 150, 150);
    channels->setGeometry(160, 0, 150, 150);
    other->setGeometry(0, 160, 100, 20);
    window.resize(320, 190);
    showAndWait(window);
    // Keyboard focus takes effect only in the active window, so this comes before the setFocus
    // calls.
    window.activateWindow();

    outline->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(pixelOf(outline->viewport(), 60, 30), GXOutlineView::kFocusedSelection);
    // Each class is asked for its own constants: the channel list has its own pair of selection
    // colours, and naming the other class would compare with the wrong pair.
    EXPECT_EQ(pixelOf(channels->viewport(), 60, 30), GXMainChannelListView::kUnfocusedSelection);

    channels->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(pixelOf(outline->viewport(), 60, 30), GXOutlineView::kUnfocusedSelection);
    EXPECT_EQ(pixelOf(channels->viewport(), 60, 30), GXMainChannelListView::kFocusedSelection);
    // y 70 lies in row 3, which spans 60 to 79 and is not selected.
    EXPECT_EQ(pixelOf(channels->viewport(), 60, 70), kGrey) << "an unselected odd row keeps its stripe";
}

TEST(ListWidgets, RowsAreAsHighAsTheListSays)
{
    GXMainChannelListView outline;
    outline.setDefaultRowHeight(30);
    outline.setIntercellSpacing(QSize(0, 1));
    outline.setModel(emptyRows(3, 2, &outline));
    outline.resize(200, 200);
    showAndWait(outline);
    // Row 1 begins after one row of 30 and one spacing of 1. The top is measured in the viewport,
    // so the header does not add to it.
    EXPECT_EQ(outline.visualRect(outline.model()->index(1, 0)).top(), 31);
}

TEST(ListWidgets, AnEmptyListSaysHowToFillItUntilItHasRows)
{
    GXTableView table;
    auto* model = new QStandardItemModel(0, 2, &table);
    table.setModel(model);
    table.resize(600, 300);
    QString text = QStringLiteral("Nothing here yet");
    // The text is captured by reference, so changing the variable later changes what the hint gets
    // when it next asks.
    auto* hint = new GXEmptyListHint(&table, [&] { return text; });
    showAndWait(table);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), text);
    const QRect viewport = table.viewport()->rect();
    EXPECT_TRUE(viewport.contains(hint->geometry()));
    EXPECT_NEAR(hint->geometry().center().x(), viewport.center().x(), 1);
    // The text may wrap, so the height needed depends on the width that the hint was given.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the text whole";

    model->appendRow(new QStandardItem(QStringLiteral("a row")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint->isVisible());
    text = QStringLiteral("Empty again");
    model->removeRows(0, 1);
    // Lets pending events run, so that the hint has caught up with the model before it is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), text) << "the text is asked for each time";
    // Half the old width: a hint placed once for 600 would now stick out of the viewport.
    table.resize(300, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(table.viewport()->rect().contains(hint->geometry())) << "it follows the list's size";
}

// A spanning table whose row 0 cell covers three columns; the cell records
// what it is asked and counts its clicks.
class RowCell : public GXSpanableCell {
public:
    using GXSpanableCell::GXSpanableCell;
    // One button: the left 40 points of the frame.
    bool doClickButton(const QPointF& point) override
    {
        // Covers the left 40 of the cell only, so a press at x 20 hits the button while x 150 is
        // in the same cell but outside the button.
        const QRectF button(frame().left(), frame().top(), 40, frame().height());
        // Two points are needed: the one passed in, and the one where the press began. Press at 20
        // and release at 150 fails the first test, and nothing is counted.
        if (button.contains(point) && button.contains(clickedPoint())) {
            ++clicks;
            return true;
        }
        return false;
    }
    int clicks = 0;
};

// The fixture is its own span source: the table calls back into spanForTableColumn to learn how
// the cells are laid out. Even rows are one wide cell drawn by the delegate of column 0; odd rows
// are three ordinary cells.
class SpanningTable : public ::testing::Test, public GXSpanDataSource {
protected:
    void SetUp() override
    {
        table.setModel(emptyRows(6, 3, &table));
        table.setSpanDataSource(this);
        table.setItemDelegateForColumn(0, cell);
        table.setDefaultRowHeight(30);
        table.setIntercellSpacing(QSize(0, 0));
        for (int c = 0; c < 3; ++c)
            table.setColumnWidth(c, 60);
        table.setDoubleAction([this](GXCellSpanableTableView*) { ++doubleActions; });
        // Six rows of 30 end at y 180, which leaves room below them for the clicks at y 230.
        table.resize(260, 240);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    int spanForTableColumn(const GXCellSpanableTableView*, int column, int row) const override
    {
        // A lead cell's span and its zeros must agree: 3 at column 0 covers columns 1 and 2, which
        // therefore answer 0.
        if (row % 2 == 0)
            return column == 0 ? 3 : 0; // even rows: one cell across the row
        return 1;
    }
    std::set<int> selectedRows() const
    {
        std::set<int> rows;
        // The selection model reports a row here only when all its columns are selected, so a
        // partly selected row would be missing from the set.
        for (const QModelIndex& index : table.selectionModel()->selectedRows())
            rows.insert(index.row());
        return rows;
    }
    // Half of the row height of 30 is added to hit the middle: row 2 gives y 75. The default x of
    // 20 lies on the cell's button; tests that are about selection pass 150 to stay off it.
    QPoint inRow(int row, int x = 20) const { return QPoint(x, row * 30 + 15); }

    GXCellSpanableTableView table;
    // Must stay below table: members are initialised in order of declaration, and the cell is
    // given the table as a finished object.
    RowCell* cell = new RowCell(&table);
    int doubleActions = 0;
};

TEST_F(SpanningTable, ASpanningCellCoversItsColumnsAndTheCoveredCellsHaveNoFrame)
{
    const QRect spanning = table.frameOfCellAtColumn(0, 0);
    EXPECT_EQ(spanning.left(), table.columnViewportPosition(0));
    // QRect::right() is the last column inside the rectangle, hence the -1: three columns of 60
    // from 0 end at 179.
    EXPECT_EQ(spanning.right(), table.columnViewportPosition(2) + table.columnWidth(2) - 1);
    EXPECT_TRUE(table.frameOfCellAtColumn(1, 0).isEmpty());
    EXPECT_TRUE(table.frameOfCellAtColumn(2, 0).isEmpty());
    EXPECT_EQ(table.frameOfCellAtColumn(1, 1).width(), 60) << "a row without spans keeps its columns";
}

TEST_F(SpanningTable, ControlAndShiftClicksChangeTheSelectionAsAListDoes)
{
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, inRow(1, 150));
    EXPECT_EQ(selectedRows(), (std::set<int>{1}));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ControlModifier, inRow(3, 150));
    EXPECT_EQ(selectedRows(), (std::set<int>{1, 3}));
    // This takes row 1 out of the selection and yet leaves it as the last clicked row, which is
    // where the Shift click below starts its range.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ControlModifier, inRow(1, 150));
    EXPECT_EQ(selectedRows(), (std::set<int>{3})) << "Ctrl on a selected row takes out only that row";
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ShiftModifier, inRow(5, 150));
    EXPECT_EQ(selectedRows(), (std::set<int>{1, 2, 3, 4, 5})) << "the range from the last clicked row (1) is added";
    // Starts afresh with {4}; Ctrl then adds row 0 and makes it the start. Shift on row 2 adds 0
    // to 2, and row 4, outside the range, must survive.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, inRow(4, 150));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ControlModifier, inRow(0, 150));
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ShiftModifier, inRow(2, 150));
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 1, 2, 4})) << "Shift keeps the rest of the selection";
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 230));
    EXPECT_EQ(selectedRows(), (std::set<int>{0, 1, 2, 4})) << "Shift below the rows changes nothing";
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, 230));
    EXPECT_TRUE(selectedRows().empty()) << "a plain click below the rows clears the selection";
}

TEST(SpanningTableStart, ShiftClickBeforeAnyClickStartsTheRangeAtRowZero)
{
    GXCellSpanableTableView table;
    table.setModel(emptyRows(5, 1, &table));
    table.setDefaultRowHeight(30);
    table.setIntercellSpacing(QSize(0, 0));
    table.resize(200, 200);
    showAndWait(table);
    // y is 2 * 30 + 15 = 75, inside row 2. With no earlier click to start from, the range runs
    // from 0 to 2.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 2 * 30 + 15));
    std::set<int> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedRows())
        rows.insert(index.row());
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2}));
}

TEST_F(SpanningTable, TheRowCellActsOnPressAndReleaseInTheSameButton)
{
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, inRow(2));
    EXPECT_EQ(cell->clicks, 1);
    EXPECT_EQ(table.targetRow(), 2);
    QTest::mousePress(table.viewport(), Qt::LeftButton, {}, inRow(2));
    EXPECT_TRUE(cell->isPressed()) << "the pressed button can be drawn";
    // x 150 is still within the same spanning cell, so this shows that the button decides and not
    // the cell.
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, inRow(2, 150));
    EXPECT_EQ(cell->clicks, 1) << "released outside the button: nothing";
    // The pressed state is dropped on release even when no action follows; otherwise the button
    // would go on being drawn as held down.
    EXPECT_FALSE(cell->isPressed());
}

TEST_F(SpanningTable, ADoubleClickSendsTheDoubleActionOnceAndTheCellDoesNotActOnIt)
{
    // What a double click delivers: press, release, the second press, release.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, inRow(0));
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, inRow(0));
    // Ends the second press. The cell would act on this release if it took the double click for an
    // ordinary press, and clicks would be 2.
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, inRow(0));
    EXPECT_EQ(doubleActions, 1);
    EXPECT_EQ(cell->clicks, 1) << "only the first click of the two";
}

// The controller of the action buttons, counting what it is asked.
class Controller : public GXActionButtonsController {
public:
    void gotoItemURL(const QVariant& item) override { gotos.push_back(item.toString()); }
    void downloadItem(const QVariant& item) override { downloads.push_back(item.toString()); }
    std::vector<QString> gotos, downloads;
};

// A list of two rows whose second column holds the buttons. Row 0 has an address and row 1 has
// none, which gives the tests one row of each kind.
class ActionButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        model = new QStandardItemModel(2, 2, &list);
        for (int row = 0; row < 2; ++row) {
            model->setItem(row, 0, new QStandardItem(QStringLiteral("Channel %1").arg(row)));
            GXActionButtonsInfo info{row == 0, QVariant(QStringLiteral("item %1").arg(row)), &controller};
            auto* value = new QStandardItem();
            // The info travels inside a QVariant under the display role, so the cell finds it
            // where an ordinary cell finds its text.
            value->setData(QVariant::fromValue(info), Qt::DisplayRole);
            model->setItem(row, 1, value);
        }
        list.setModel(model);
        list.setItemDelegateForColumn(1, cell);
        list.setDefaultRowHeight(30);
        list.setIntercellSpacing(QSize(0, 0));
        list.setColumnWidth(0, 120);
        list.setColumnWidth(1, 80);
        list.resize(240, 160);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    QRect frameOf(int row) const { return list.visualRect(model->index(row, 1)); }

    GXMainChannelListView list;
    QStandardItemModel* model = nullptr;
    GXActionButtonsCell* cell = new GXActionButtonsCell(&list);
    Controller controller;
};

TEST_F(ActionButtons, TheButtonRectanglesAreInsetStripsAtTheCellsLeft)
{
    const QRectF frame(100, 40, 80, 30);
    // The inset is 6 on each side: the height is 30 - 12 = 18, and the button is square. The
    // second button starts one gap further on, at 106 + 18 + 6 = 130.
    EXPECT_EQ(GXActionButtonsCell::gotoButtonRect(frame), QRectF(106, 46, 18, 18));
    EXPECT_EQ(GXActionButtonsCell::downloadButtonRect(frame), QRectF(130, 46, 18, 18));
}

TEST_F(ActionButtons, AClickOnAButtonReachesTheController)
{
    // The points are derived from the cell's own rectangles, so the test still hits the buttons if
    // their layout changes.
    const QPoint gotoPoint = GXActionButtonsCell::gotoButtonRect(frameOf(0)).center().toPoint();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, gotoPoint);
    EXPECT_EQ(controller.gotos, (std::vector<QString>{QStringLiteral("item 0")}));
    const QPoint downloadPoint = GXActionButtonsCell::downloadButtonRect(frameOf(1)).center().toPoint();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, downloadPoint);
    EXPECT_EQ(controller.downloads, (std::vector<QString>{QStringLiteral("item 1")}))
        << "a row without an address still downloads";
}

TEST_F(ActionButtons, PressAndReleaseOverDifferentButtonsDoNothing)
{
    // Both points lie in the cell of row 0, so only the change of button can keep the click from
    // counting.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {},
                      GXActionButtonsCell::gotoButtonRect(frameOf(0)).center().toPoint());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {},
                        GXActionButtonsCell::downloadButtonRect(frameOf(0)).center().toPoint());
    EXPECT_TRUE(controller.gotos.empty());
    EXPECT_TRUE(controller.downloads.empty());
    EXPECT_FALSE(cell->isPressed());
}

TEST_F(ActionButtons, TheGoToButtonOfARowWithoutAnAddressDoesNothing)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      GXActionButtonsCell::gotoButtonRect(frameOf(1)).center().toPoint());
    EXPECT_TRUE(controller.gotos.empty());
}

TEST_F(ActionButtons, AValueThatIsNoInfoLeavesTheOldInfo)
{
    GXActionButtonsCell standalone;
    GXActionButtonsInfo info{true, QVariant(QStringLiteral("kept")), &controller};
    standalone.setObjectValue(QVariant::fromValue(info));
    // A variant of another type is ignored and does not clear the cell, so the info set just
    // before is still there.
    standalone.setObjectValue(QVariant(QStringLiteral("not an info")));
    EXPECT_EQ(standalone.info().item.toString(), QStringLiteral("kept"));
}

TEST(ListWidgets, TheChannelListTextCellInsetsItsTextAndColoursSelectedRows)
{
    // The text is inset by 5 at the left and right only: 10 + 5 = 15, and 100 - 10 = 90.
    EXPECT_EQ(GXChannelListDataCell::titleRectForBounds(QRectF(10, 0, 100, 20)), QRectF(15, 0, 90, 20));
    QLineEdit focused;
    focused.show();
    focused.activateWindow();
    focused.setFocus();
    // The highlight colour is expected for a widget that has the focus in an active window, so the
    // test waits until that is so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused));
    GXChannelListDataCell cell;
    cell.setTextColor(Qt::darkGray);
    QStyleOptionViewItem option;
    option.widget = &focused;
    option.state = QStyle::State_Enabled;
    EXPECT_EQ(cell.displayedTextColor(option), QColor(Qt::darkGray));
    option.state |= QStyle::State_Selected;
    cell.setHighlightColor(QColor(Qt::white));
    EXPECT_EQ(cell.displayedTextColor(option), QColor(Qt::white));
    // Assigned, not added, so the enabled flag is gone. A disabled row takes the palette's
    // disabled text colour even though it is selected and a highlight colour is set.
    option.state = QStyle::State_Selected;
    EXPECT_EQ(cell.displayedTextColor(option), option.palette.color(QPalette::Disabled, QPalette::Text));
}

TEST(ListWidgets, TypingIntoTheTextFieldChangesNothing)
{
    GXTextField field;
    field.setText(QStringLiteral("Frame"));
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));
    QTest::keyClicks(&field, QStringLiteral("abc"));
    // Backspace is tried as well as letters, since removing text is a different path from
    // inserting it. setText from the program still works.
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QStringLiteral("Frame"));
}

TEST(ListWidgets, TheChannelListOffersKeysToItsDelegateFirst)
{
    // Records each key it is offered and claims only Down, which gives one consumed and one
    // unconsumed key. Declared before the list, which holds a pointer to it, so it outlives the
    // list.
    struct Keys : GXOutlineKeyDelegate {
        bool outlineViewDidKeyDown(QTreeView*, QKeyEvent* event) override
        {
            seen.push_back(event->key());
            return event->key() == Qt::Key_Down;
        }
        std::vector<int> seen;
    } keys;
    GXMainChannelListView list;
    list.setModel(emptyRows(3, 1, &list));
    list.setKeyDelegate(&keys);
    list.setCurrentIndex(list.model()->index(0, 0));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), 0) << "consumed by the delegate";
    // Forgets the Down key, so that the next comparison sees only what End brings.
    keys.seen.clear();
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(keys.seen, std::vector<int>{Qt::Key_End});
    EXPECT_EQ(list.currentIndex().row(), 2) << "not consumed: the list moves";
}

} // namespace
