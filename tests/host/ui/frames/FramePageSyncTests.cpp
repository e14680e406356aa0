// The frame page synchronising a small My Gallery onto a simulated frame with
// the real frame link: Start sends every channel and the progress bar follows
// the frame link's "current"/"total" to the end.

#include "ui/frames/GXFramePagesController.h"
#include "ui/frames/GXProgressBar.h"
#include "ui/common/GXMainThread.h"

#include "ui_GXDeviceInfoPage.h"

#include "../../frame-link/FrameSyncSupport.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace {

class FramePageSync : public frametest::FrameSyncFixture {
protected:
    FramePageSync()
    {
        m_pages = std::make_unique<GXFramePagesController>(m_host->services());
        // The notices reach the page on the main thread, as GexlanMain forwards them.
        for (const char* name : {"DeviceSync", "DeviceSyncStarted", "DeviceSyncFinished"})
            m_observers.emplace_back(m_host->services().notificationCenter->addObserver(
                                         QString::fromLatin1(name), nullptr,
                                         [this](const pw::Notification& n) {
                                             GXMainThread::perform(
                                                 m_pages.get(), [this, n] { m_pages->updateDeviceInfo(n); },
                                                 GXMainThread::NoWait);
                                         }),
                                     0);
    }
    ~FramePageSync() override
    {
        for (auto& [token, unused] : m_observers)
            m_host->services().notificationCenter->removeObserver(token);
    }

    std::unique_ptr<GXFramePagesController> m_pages;
    std::vector<std::pair<pw::NotificationCenter::Token, int>> m_observers;
};

TEST_F(FramePageSync, StartSendsEveryChannelAndTheProgressBarFollowsToTheEnd)
{
    auto& frame = addFrame();
    auto device = connectedFrame(frame);
    addGalleryChannel(QStringLiteral("Trip"), {2, 1});
    addGalleryChannel(QStringLiteral("Home"), {1});
    m_pages->showDevicePage(device);
    Ui::GXDeviceInfoPage& ui = m_pages->infoPage();
    ASSERT_TRUE(ui.syncSwitch->isEnabled()) << "the simulated frame's gallery card is among its cards";

    QTest::mouseClick(ui.syncSwitch, Qt::LeftButton);
    ASSERT_TRUE(transferEnds(device));
    // The notices queued for the main thread during the run arrive now.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.syncSwitch->isEnabled(); }, 5000));
    EXPECT_EQ(ui.syncSwitch->text(), QStringLiteral("Start"));
    EXPECT_EQ(ui.syncProgressBar->maxValue(), 4);
    EXPECT_EQ(ui.syncProgressBar->currentValue(), 4);
    EXPECT_TRUE(ui.syncSwitch->isEnabled());
    EXPECT_EQ(uploads(frame).filter(QStringLiteral(".JPG"), Qt::CaseInsensitive).size(), 4);
}

} // namespace
