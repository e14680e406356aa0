// The pairing dialog against simulated frames on loopback with the real
// registry: a single frame found is paired at once, several wait for the
// user's choice, none leaves Pair disabled, and a dialog closed during its
// search stops it and pairs nothing.

#include "ui/frames/GXDevicePairingController.h"

#include "ui_GXDevicePairingPanel.h"

#include "../../frame-link/FrameLinkTestSupport.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QItemSelectionModel>
#include <QTest>

namespace {

using frametest::Milliseconds;

// Tests add their frames first and then show the dialog. The dialog is built by the first call to
// dialog(), so those frames are already there when its search starts.
class PairingDialog : public frametest::FrameLinkFixture {
protected:
    // Probes far enough apart that every simulated frame answers within the
    // search on a busy machine too.
    PairingDialog() { m_options.probeInterval = pw::seconds(0.3); }

    // The dialog is made on the first call and returned again on later ones, so repeated calls
    // within a test speak of one window and one search.
    GXDevicePairingController& dialog()
    {
        qputenv("PW_RESOURCE_DIR", PW_TEST_RESOURCE_DIR); // the dialog's texts
        if (!m_dialog)
            m_dialog = std::make_unique<GXDevicePairingController>(registry(), m_center);
        return *m_dialog;
    }
    // Turns the main thread's event loop until the condition holds.
    static bool until(const std::function<bool()>& condition, int ms = 5000)
    {
        // Gives true as soon as the condition holds and false once ms have passed. Tests also use
        // a short wait that must give false, to show that something does not happen.
        return QTest::qWaitFor(condition, ms);
    }
    // Waits for both signs of the end, the logged notice and the reset button, because the notice
    // may be logged before the main thread has handled it. The count stays above zero afterwards,
    // so this only tells the end of a test's first search.
    bool searchEnded()
    {
        return until([&] { return m_log.count("EndEnumDevices") > 0 && !dialog().ui().searchButton->isChecked(); });
    }
    // Replaces the selection. Each row is added to those before it, so {0, 2} selects both rows,
    // and an empty list leaves nothing selected.
    void select(std::initializer_list<int> rows)
    {
        auto* selection = dialog().ui().availableDevices->selectionModel();
        selection->clear();
        for (int r : rows)
            selection->select(dialog().ui().availableDevices->model()->index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void saveArtefact(const QString& name)
    {
        QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
        dialog().window()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/") + name);
    }

    // Being a member of the derived fixture, the dialog is destroyed before the inherited members
    // it was built with, such as m_center.
    std::unique_ptr<GXDevicePairingController> m_dialog;
};

TEST_F(PairingDialog, ASingleFrameFoundIsPairedAndTheDialogClosesOnItsOwn)
{
    auto& frame = addFrame();
    dialog().showWindow();
    EXPECT_TRUE(dialog().ui().searchButton->isChecked()) << "showing the dialog starts a search";
    ASSERT_TRUE(until([&] { return m_log.count("DeviceDidPaired") == 1; }));
    // The sender is the dialog's address as an integer, which shows that this dialog did the
    // pairing.
    const auto notice = m_log.notices("DeviceDidPaired").back();
    EXPECT_EQ(notice.userInfo.at("sender"), pw::Value(int64_t(reinterpret_cast<uintptr_t>(&dialog()))));
    ASSERT_EQ(registry().allDevices().size(), 1u);
    EXPECT_EQ(registry().allDevices()[0]->devID(), frame.devID());
    // The window may close a little after the notice, so this is waited for instead of checked at
    // once.
    EXPECT_TRUE(until([&] { return !dialog().window()->isVisible(); }));
    EXPECT_FALSE(dialog().isOpen());
}

TEST_F(PairingDialog, SeveralFramesWaitForTheUsersChoiceAndPairPairsTheChosenInRowOrder)
{
    for (int i = 0; i < 3; ++i) {
        framesim::Settings settings;
        // The last byte becomes 0x10, 0x11 and 0x12, so no two simulated frames pass for the same
        // device.
        settings.mac[5] = uint8_t(0x10 + i);
        addFrame(settings);
    }
    dialog().showWindow();
    ASSERT_TRUE(searchEnded());
    const auto rows = dialog().rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(dialog().ui().availableDevices->model()->rowCount(), 3);
    // Columns 1 and 2 hold the address and the ID. Comparing model row 1 with rows[1] ties the
    // table's order to that of rows(), on which the pairing check below relies.
    EXPECT_EQ(dialog().ui().availableDevices->model()->index(1, 1).data().toString(), rows[1]->devIP());
    EXPECT_EQ(dialog().ui().availableDevices->model()->index(1, 2).data().toString(), rows[1]->devID());
    EXPECT_TRUE(dialog().window()->isVisible());
    EXPECT_TRUE(dialog().ui().searchingInfo->text().isEmpty());
    EXPECT_FALSE(dialog().ui().pairButton->isEnabled());
    saveArtefact(QStringLiteral("pairing-dialog.png"));

    select({0, 2});
    EXPECT_TRUE(dialog().ui().pairButton->isEnabled());
    select({});
    EXPECT_FALSE(dialog().ui().pairButton->isEnabled()) << "no row, no pairing";
    // Row 2 is selected before row 0, so the order 0, 2 expected below cannot simply be the order
    // of selection.
    select({2, 0});
    QTest::mouseClick(dialog().ui().pairButton, Qt::LeftButton);
    EXPECT_FALSE(dialog().window()->isVisible());
    ASSERT_TRUE(until([&] { return m_log.count("DeviceDidPaired") == 2; }));
    const auto paired = registry().allDevices();
    ASSERT_EQ(paired.size(), 2u);
    EXPECT_EQ(paired[0]->devID(), rows[0]->devID()) << "row order";
    EXPECT_EQ(paired[1]->devID(), rows[2]->devID());
}

TEST_F(PairingDialog, ASearchThatFindsNothingLeavesAnEmptyListAndPairDisabled)
{
    dialog().showWindow();
    EXPECT_TRUE(dialog().ui().progressIndicator->isVisible()) << "it spins while searching";
    ASSERT_TRUE(searchEnded());
    // The indicator may be hidden later than the moment searchEnded() sees, hence a wait of its
    // own.
    EXPECT_TRUE(until([&] { return dialog().ui().progressIndicator->isHidden(); })) << "stopped, it is not shown";
    EXPECT_EQ(dialog().ui().availableDevices->model()->rowCount(), 0);
    EXPECT_FALSE(dialog().ui().pairButton->isEnabled());
    EXPECT_TRUE(dialog().window()->isVisible());
}

TEST_F(PairingDialog, ClosingTheDialogDuringASearchStopsItAndPairsNothing)
{
    // A frame is there to be found, so the absence of a pairing comes from closing the dialog and
    // not from an empty network.
    addFrame();
    dialog().showWindow();
    dialog().window()->reject(); // the window's close box or Escape
    EXPECT_FALSE(dialog().isOpen());
    EXPECT_FALSE(dialog().ui().searchButton->isChecked());
    ASSERT_TRUE(m_log.waitFor("EndEnumDevices"));
    // The end of the search reaches the main thread; no pairing may follow it.
    EXPECT_FALSE(until([&] { return m_log.count("DeviceDidPaired") > 0; }, 300));
    EXPECT_TRUE(registry().allDevices().empty());
}

TEST_F(PairingDialog, SwitchingTheSearchOffEndsItAndResetsTheButton)
{
    // Two frames, because a single one found would be paired and would close the window, which has
    // to stay visible here.
    for (int i = 0; i < 2; ++i) {
        framesim::Settings settings;
        settings.mac[5] = uint8_t(0x10 + i);
        addFrame(settings);
    }
    dialog().showWindow();
    // showWindow() has already checked the button, so this click switches it off.
    QTest::mouseClick(dialog().ui().searchButton, Qt::LeftButton); // off
    ASSERT_TRUE(m_log.waitFor("EndEnumDevices"));
    EXPECT_TRUE(until([&] { return dialog().ui().progressIndicator->maximum() == 1; }));
    EXPECT_FALSE(dialog().ui().searchButton->isChecked());
    EXPECT_TRUE(dialog().window()->isVisible());
}

} // namespace
