// A frame paired and synchronised from the running window, as a new user does
// it: the pairing dialog finds the simulated frame on loopback and pairs it, the
// sidebar shows the frame's page, and Start copies a My Gallery channel onto
// the frame's card.

#include "AppFixture.h"

#include "ui/frames/GXDevicePairingController.h"
#include "ui/frames/GXFramePagesController.h"
#include "ui/mainwindow/GXMainSplitView.h"
#include "ui/mainwindow/GXMainWindow.h"

#include "ui_GXDeviceInfoPage.h"

#include "../host/frame-link/FrameLinkTestSupport.h"

#include "frame-link/GXDeviceManager.h"
#include "frame-link/GXFrameDiscovery.h"
#include "frame-simulator/FrameSimulator.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPhotoLibraryManager.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QUuid>

namespace {

// Adds nothing to AppFixture; the separate name gives the pairing test its own suite.
class FramePairingApp : public AppFixture {};

TEST_F(FramePairingApp, APairedSimulatedFrameShowsItsPageAndTakesAGalleryChannel)
{
    const frametest::LoopbackNet net = frametest::LoopbackNet::make();
    framesim::Settings settings;
    settings.address = net.frame(0);
    settings.name = QStringLiteral("Kitchen");
    framesim::FrameSimulator frame(settings);
    QString error;
    ASSERT_TRUE(frame.start(&error)) << error.toStdString();
    // Discovery is confined to the loopback net before the window is made: the host's address is
    // the only adapter, and the simulated frame's address is the only one probed.
    host().configuration().setValue(pw::Array{net.host()}, GXFrameDiscovery::kAdaptersKey, GXFrameDiscovery::kCategory);
    host().configuration().setValue(pw::Array{net.frame(0)}, GXFrameDiscovery::kProbeAddressesKey,
                                    GXFrameDiscovery::kCategory);
    auto channel = GXPLChannel::channel();
    // The identifier is fresh for each run and is later searched for in the card's paths. That
    // search is case-sensitive, so it relies on the upper-case form set here.
    channel->setUuid(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    channel->setTitle(QStringLiteral("Holidays"));
    host().gallery().addChannel(channel);
    GexlanMain& app = makeMain();

    app.devicePairingController()->showWindow();
    // No click is made in the dialog; the wait ends when exactly one device is connected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host().devices().connectedDevices().size() == 1; }, 20000));
    EXPECT_FALSE(app.devicePairingController()->window()->isVisible()) << "one frame found: paired at once";
    // Compares the widget itself, so the split view's second side must hold the very page that
    // framePages() owns.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.mainWindow()->ui.mainSplitView->subview(1) == app.framePages().deviceInfoView(); }, 5000))
        << "the sidebar selects the new frame and shows its page";
    Ui::GXDeviceInfoPage& page = app.framePages().infoPage();
    EXPECT_EQ(page.deviceInfoName->text(), QStringLiteral("Kitchen"));
    // A disabled button ignores mouse clicks, so the switch has to be ready before it is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.syncSwitch->isEnabled(); }, 5000));

    QTest::mouseClick(page.syncSwitch, Qt::LeftButton);
    // Both conditions are needed. The button already reads as ready before the run begins, and the
    // record can appear on the card while the run is still going. An empty card gives false and
    // the wait goes on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& [path, bytes] : frame.cardFiles())
                if (path.contains(channel->uuid()))
                    return page.syncSwitch->isEnabled() && page.syncSwitch->text() == QStringLiteral("Start");
            return false;
        },
        20000))
        << "the channel's record reaches the card and the page is ready for the next run";
    // The folder is made first because saving a picture does not create missing directories.
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    app.mainWindow()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/main-window-frame-page.png"));
    // The device is disconnected while the simulator still answers, and only then is the simulator
    // stopped. The list can't be empty here, since a frame was connected above.
    host().devices().disconnectDevice(host().devices().allDevices().front());
    frame.stop();
}

} // namespace
