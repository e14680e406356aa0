// The frame pane's views as the frame page uses them: the frame list's row cell
// (layout by the list's columns, status texts, the Connect/Disconnect button on
// selected rows only), the list's context-menu selection, the progress bar,
// the segmented control and the banner's link.

#include "ui/frames/GXDeviceBannerView.h"
#include "ui/frames/GXDeviceCell.h"
#include "ui/frames/GXDeviceList.h"
#include "ui/frames/GXProgressBar.h"
#include "ui/frames/GXSegmentedControl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// The application's string table, as the program finds it next to itself.
void useApplicationTexts()
{
    // Has to run before a text is looked up, so tests call it ahead of painting or showing a view.
    qputenv("PW_RESOURCE_DIR", PW_TEST_RESOURCE_DIR);
}

// A frame whose status a test sets.
class StatusFrame : public GXDevice {
public:
    // Disconnected unless told otherwise, the state in which the row's button connects.
    explicit StatusFrame(const QString& name, int status = Disconnected)
    {
        storeName(name);
        setStatus(status);
    }
    void set(int status) { setStatus(status); }
};

// The frame list as the frame page lays it out: four columns, the cell in the
// first spanning the row.
class FrameList : public ::testing::Test {
protected:
    // Together 450 pixels. The expected rectangles are built from these widths, so a change here
    // carries through to the checks.
    static constexpr int kIndicator = 20, kName = 200, kStatus = 120, kAction = 110;

    FrameList()
    {
        useApplicationTexts();
        // One frame for each kind of row: row 0 is disconnected, row 1 connected and row 2
        // syncing.
        m_frames = {std::make_shared<StatusFrame>(QStringLiteral("Kitchen")),
                    std::make_shared<StatusFrame>(QStringLiteral("Hall"), GXDevice::Connected),
                    std::make_shared<StatusFrame>(QStringLiteral("Study"), GXDevice::Syncing)};
        // A child of the list, which deletes it; the items set below belong to the model in turn.
        auto* model = new QStandardItemModel(int(m_frames.size()), 4, &m_list);
        for (int r = 0; r < int(m_frames.size()); ++r) {
            auto* item = new QStandardItem;
            // Stored as GXDevice::Ptr and not as a pointer to StatusFrame, because a QVariant
            // gives a value back only under the type it was stored with or can convert to.
            item->setData(QVariant::fromValue(GXDevice::Ptr(m_frames[r])), Qt::DisplayRole);
            model->setItem(r, 0, item);
        }
        m_list.setModel(model);
        // The cell finds its columns by these names, so they matter more than the order the
        // columns stand in.
        m_list.setColumnIdentifiers({"indicator", "name", "status", "action"});
        m_list.horizontalHeader()->hide();
        // Lowered below the indicator's 20 pixels, so that no column is narrower than the header
        // allows.
        m_list.horizontalHeader()->setMinimumSectionSize(10);
        m_list.verticalHeader()->hide();
        const int widths[] = {kIndicator, kName, kStatus, kAction};
        for (int c = 0; c < 4; ++c)
            m_list.horizontalHeader()->resizeSection(c, widths[c]);
        m_list.setDefaultRowHeight(36);
        // Each row's first cell is stretched over all four columns, so the one delegate gets the
        // whole row to paint and to receive clicks.
        for (int r = 0; r < model->rowCount(); ++r)
            m_list.setSpan(r, 0, 1, 4);
        m_list.setItemDelegateForColumn(0, &m_cell);
        // The cell needs the list to read the columns' names, positions and widths.
        m_cell.setControlView(&m_list);
        m_cell.setConnectButtonTarget([this](const GXDevice::Ptr& d) { m_connected.push_back(d); });
        m_cell.setDisconnectButtonTarget([this](const GXDevice::Ptr& d) { m_disconnected.push_back(d); });
        // Ten pixels wider than the columns. Three rows of 36 take 108 of the 200 pixels in
        // height, which leaves the empty area that the right-click test needs.
        m_list.resize(kIndicator + kName + kStatus + kAction + 10, 200);
        m_list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    QRect rowFrame(int row) const { return m_list.frameOfCellAtColumn(0, row); }
    // Computed by the cell from the row's present rectangle, so it stays right when the columns
    // change.
    QPoint buttonCentre(int row) const { return m_cell.connectButtonRect(QRectF(rowFrame(row))).center().toPoint(); }
    // Selects through the selection model, without mouse events, so no button can be triggered on
    // the way.
    void selectRows(std::initializer_list<int> rows)
    {
        m_list.selectionModel()->clear();
        for (int r : rows)
            m_list.selectionModel()->select(m_list.model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Press and release take separate points, so that a test can press on the button and let go
    // elsewhere.
    void click(const QPoint& press, const QPoint& release)
    {
        QTest::mousePress(m_list.viewport(), Qt::LeftButton, {}, press);
        QTest::mouseRelease(m_list.viewport(), Qt::LeftButton, {}, release);
    }

    std::vector<std::shared_ptr<StatusFrame>> m_frames;
    GXDeviceList m_list;
    GXDeviceCell m_cell;
    std::vector<GXDevice::Ptr> m_connected, m_disconnected;
};

TEST_F(FrameList, TheCellPlacesItsPartsByTheListsColumns)
{
    // The row starts at y 40 and is 36 high, so centred parts are easy to check: the 20 pixel
    // thumbnail sits at 40 + 8 = 48 and the 24 pixel button at 40 + 6 = 46.
    const QRectF frame(0, 40, kIndicator + kName + kStatus + kAction, 36);
    EXPECT_EQ(m_cell.thumbnailRect(frame), QRectF(kIndicator + 5, 48, 20, 20));
    EXPECT_EQ(m_cell.nameRect(frame), QRectF(kIndicator + 30, 40, kName - 60, 36));
    EXPECT_EQ(m_cell.statusRect(frame), QRectF(kIndicator + kName + 5, 40, kStatus - 10, 36));
    // The button starts 10 pixels into the action column, at 20 + 200 + 120 + 10 = 350, and is 110
    // - 10 = 100 wide.
    EXPECT_EQ(m_cell.connectButtonRect(frame), QRectF(kIndicator + kName + kStatus + 10, 46, kAction - 10, 24));

    // The cell goes by where a column is displayed, not by its index: with status moved ahead, the
    // name starts at 20 + 120 + 30 = 170 instead of 50.
    m_list.horizontalHeader()->moveSection(2, 1); // status before name
    EXPECT_EQ(m_cell.nameRect(frame).x(), kIndicator + kStatus + 30);
    m_list.setColumnIdentifiers({"indicator", "name", "status"}); // no "action" column
    // An empty rectangle contains no point, so without the column there is nothing to click.
    EXPECT_TRUE(m_cell.connectButtonRect(frame).isEmpty());
}

TEST_F(FrameList, StatusTextsCountAConnectingFrameAsUnconnected)
{
    const struct {
        int status;
        const char* text;
    } cases[] = {{GXDevice::Disconnected, "Not connected"},
                 {GXDevice::Connecting, "Not connected"},
                 {GXDevice::Connected, "Connected"},
                 {GXDevice::Syncing, "Syncing"}};
    for (const auto& c : cases)
        EXPECT_EQ(GXDeviceCell::statusText(c.status), QString::fromUtf8(c.text)) << c.status;
}

TEST_F(FrameList, TheButtonShowsOnEverySelectedRowAndNoOther)
{
    // Rows 0 and 2 are selected with row 1 left out between them, so the button must follow each
    // row's own selection and not a range.
    selectRows({0, 2});
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    m_list.grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/frame-list.png"));
    EXPECT_TRUE(m_cell.showsButton(m_frames[0]));
    EXPECT_FALSE(m_cell.showsButton(m_frames[1]));
    EXPECT_TRUE(m_cell.showsButton(m_frames[2]));
    // Row 1 is connected, so its button disconnects.
    click(buttonCentre(1), buttonCentre(1)); // row 1 is selected by the press itself now
    EXPECT_EQ(m_disconnected.size(), 1u) << "the press selected the row, so its button was there";
}

TEST_F(FrameList, TheButtonConnectsOrDisconnectsByTheFramesStatus)
{
    // A connecting frame still counts as unconnected, so its button connects, matching the status
    // text.
    m_frames[0]->set(GXDevice::Connecting);
    click(buttonCentre(0), buttonCentre(0));
    ASSERT_EQ(m_connected.size(), 1u);
    EXPECT_EQ(m_connected[0], m_frames[0]);

    // A syncing frame is connected, so the button disconnects it. The click also selects row 2
    // first, like the one on row 0.
    click(buttonCentre(2), buttonCentre(2)); // syncing
    ASSERT_EQ(m_disconnected.size(), 1u);
    EXPECT_EQ(m_disconnected[0], m_frames[2]);
}

TEST_F(FrameList, APressAndAReleaseOnDifferentSidesOfTheButtonDoNothing)
{
    const QPoint inside = buttonCentre(0);
    // Another spot in the same row, so the row is selected and its button present in both
    // attempts; only the place of the press or the release differs.
    const QPoint outside = m_cell.statusRect(QRectF(rowFrame(0))).center().toPoint();
    click(inside, outside);
    click(outside, inside);
    EXPECT_TRUE(m_connected.empty());
    EXPECT_TRUE(m_disconnected.empty());
}

TEST_F(FrameList, ARightClickSelectsItsRowAloneAndBelowTheRowsOpensNoMenu)
{
    QMenu menu;
    m_list.setMenu(&menu);
    selectRows({0, 1});
    // Row 1 is already part of the selection, so the menu applies to both rows.
    EXPECT_EQ(m_list.menuForEvent(rowFrame(1).center()), &menu);
    EXPECT_EQ(m_list.selectionModel()->selectedRows().size(), 2) << "a selected row keeps the selection";
    // Row 2 was not selected, so it replaces the selection before the menu is returned.
    EXPECT_EQ(m_list.menuForEvent(rowFrame(2).center()), &menu);
    const auto rows = m_list.selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 2);
    // 30 pixels below the last row, still inside the list but on no row.
    EXPECT_EQ(m_list.menuForEvent(QPoint(10, rowFrame(2).bottom() + 30)), nullptr);
}

TEST(FrameViews, TheProgressBarFillsAndNumbersByItsValues)
{
    // The filled width is 200 * current / maximum, held between 0 and 200: 3 of 12 gives 50, 20 of
    // 10 stays at 200 and -2 gives 0. The text is not limited, so it still reads "20/10". A
    // maximum of 0 means there is nothing to measure, which gives no fill and dashes.
    const struct {
        double current, maximum, filled;
        const char* text;
    } cases[] = {{0, 0, 0, "---/---"},   {5, 0, 0, "---/---"}, {3, 12, 50, "3/12"},
                 {20, 10, 200, "20/10"}, {-2, 10, 0, "-2/10"},  {12, 12, 200, "12/12"}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(GXProgressBar::filledWidth(200, c.current, c.maximum), c.filled) << c.current << "/" << c.maximum;
        EXPECT_EQ(GXProgressBar::progressText(c.current, c.maximum), QString::fromLatin1(c.text));
    }
}

TEST(FrameViews, TheSegmentedControlSelectsTheSegmentClicked)
{
    GXSegmentedControl control;
    control.setLabels({"Information", "Sync", "Delete"});
    // Only segment 0 has a fixed width. The other two share the rest of the 400 pixels: (400 -
    // 100) / 2 = 150 each.
    control.setWidth(100, 0);
    control.resize(400, 24);
    control.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    EXPECT_EQ(control.segmentRect(1), QRectF(100, 0, 150, 24));
    EXPECT_EQ(control.segmentRect(2), QRectF(250, 0, 150, 24));
    QSignalSpy changed(&control, &GXSegmentedControl::selectionChanged);
    // x 300 lies between 250 and 400, the third segment, which has index 2.
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(300, 12));
    EXPECT_EQ(control.selectedSegment(), 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 2);
    // A disabled control must ignore the click on segment 0 and keep its selection; the frame page
    // locks its tabs this way during a transfer.
    control.setEnabled(false);
    QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_EQ(control.selectedSegment(), 2);
}

TEST(FrameViews, TheBannersLinkEndsUnderTheSecondLineAndOpensTheInformationPage)
{
    useApplicationTexts();
    GXDeviceBannerView banner;
    std::vector<QUrl> opened;
    // Takes the place of the real opener, so the click is recorded and no browser starts.
    // Returning true reports the address as opened.
    banner.setOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    banner.resize(1000, 130);
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    const QRect link = banner.moreButton()->geometry();
    // The button has to sit exactly where the banner works out the link, or the drawn text and the
    // clickable area would part.
    EXPECT_EQ(link, banner.moreFrame());
    EXPECT_EQ(link.width(), 40);
    EXPECT_GT(link.top(), 83) << "under the second line";
    QTest::mouseClick(banner.moreButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    // Only the scheme is checked, so the address itself can change without breaking the test.
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
}

} // namespace
