// The frame pages as a user drives them: the frame page's information, its
// sync settings record, ticking channels, start and stop, deleting the frame's
// channels, the enabling by the frame's state and card, renaming, the notices
// (from the frame shown only), the alerts; and the frame-list page against a
// simulated frame with the real registry.

#include "ui/frames/GXDeviceCell.h"
#include "ui/frames/GXDeviceList.h"
#include "ui/frames/GXFramePagesController.h"
#include "ui/frames/GXProgressBar.h"
#include "ui/frames/GXSegmentedControl.h"

#include "ui_GXDeviceInfoPage.h"
#include "ui_GXDeviceListPage.h"
#include "ui_GXDeviceRenameSheet.h"

#include "../../frame-link/FrameLinkTestSupport.h"

#include "doubles/GXScriptedAlertPresenter.h"
#include "frame-link/GXSyncableDevice.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXRunAlertPanel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// A frame that records what the page asks of its synchronisation.
class RecordingFrame : public GXDevice, public GXSyncableDevice {
public:
    // Starts connected with the gallery on SD and SD among the cards, the state in which the page
    // enables both Start and Delete. A test that wants a control disabled has to change the status
    // or the cards itself.
    explicit RecordingFrame(const QString& name)
    {
        storeName(name);
        setDevID(QStringLiteral("00-1B-2C-3D-4E-01"));
        setDevIP(QStringLiteral("192.168.1.20"));
        setFwVersion(QStringLiteral("V01.02.03.04"));
        setStatus(Connected);
        setCard(QStringLiteral("SD"), {QStringLiteral("SD"), QStringLiteral("USB")});
    }
    // The sync type is written on every call, so set(Connected) also puts it back to
    // synchronisation after a test has used SyncTypeDeletion.
    void set(int status, int type = SyncTypeSynchronisation)
    {
        setStatus(status);
        setSyncType(type);
    }
    // Replaces the whole device property, so the location and the card list always change
    // together. The location need not be one of the cards: "CF" with only SD listed describes a
    // frame whose gallery card has been taken out.
    void setCard(const QString& location, const QStringList& cards)
    {
        pw::Array list;
        for (const QString& card : cards)
            list.push_back(pw::Dictionary{{QStringLiteral("CardName"), card}});
        setDeviceProperty(pw::Dictionary{{QStringLiteral("MyGalleryLocation"), location},
                                         {QStringLiteral("cards"), list}});
    }

    // Derived from the status instead of stored, so set() alone decides whether the page sees a
    // running transfer.
    bool isSyncing() const override { return status() == Syncing; }
    pw::Value existedChannels() const override { return channels; }
    // Only notes the request. The status stays as it was, so a test that needs a running transfer
    // must call set(Syncing) and pass the notice to the page by itself.
    void syncToDevice(const std::vector<GXPLChannel::Ptr>& chosen, bool deleteFirst) override
    {
        synced.push_back({chosen, deleteFirst});
    }
    void stopSync() override { ++stops; }
    void deleteFromDevice(const pw::Array& entries) override { deleted.push_back(entries); }

    // Three entries, which become rows 0 to 2 of the delete list. Row 2, for example, is "Town".
    pw::Value channels = pw::Array{pw::Dictionary{{QStringLiteral("Name"), QStringLiteral("Beach")}},
                                   pw::Dictionary{{QStringLiteral("Name"), QStringLiteral("Snow")}},
                                   pw::Dictionary{{QStringLiteral("Name"), QStringLiteral("Town")}}};
    // One pair for each start: the channels in the order they were sent, and whether the frame was
    // told to delete first.
    std::vector<std::pair<std::vector<GXPLChannel::Ptr>, bool>> synced;
    int stops = 0;
    std::vector<pw::Array> deleted;
};

// Runs the real controller and a real gallery store on the services of the link fixture, while the
// sidebar and the alerts are scripted. Tests click the controls or call the controller, then read
// the page, the frame's record, or what RecordingFrame noted.
class FramePages : public frametest::FrameLinkFixture {
protected:
    FramePages()
    {
        // Set before the store and the controller are built, so that a resource they look up while
        // being built is already found in the test directory.
        qputenv("PW_RESOURCE_DIR", PW_TEST_RESOURCE_DIR);
        m_store = GXPhotoLibraryManager::create(m_services);
        for (const char* title : {"Holidays", "Family", "Garden"}) {
            auto channel = GXPLChannel::channel();
            channel->setTitle(QString::fromLatin1(title));
            // The uuid ends in the number of channels added so far, because the push_back comes
            // later in the loop: Holidays ends in 0, Family in 1 and Garden in 2, the same as
            // their rows on the page.
            channel->setUuid(QStringLiteral("C0FFEE00-0000-4000-8000-00000000000%1").arg(m_gallery.size()));
            m_store->addChannel(channel);
            m_gallery.push_back(channel);
        }
        // The store and the registry must be in the services before the controller is built from
        // them below.
        m_services.gallery = m_store.get();
        m_services.devices = &registry();
        m_previousAlerts = GXSetAlertPresenter(m_alerts);
        m_pages = std::make_unique<GXFramePagesController>(m_services);
        // The first callback gives the selected frame, the second says whether the root above the
        // frames is selected, which here means that no frame is. The third receives the page to
        // display and only remembers it, so the page is not put into a window.
        m_pages->setSidebar({[this] { return m_sidebarFrame; }, [this] { return m_sidebarFrame == nullptr; },
                             [this](QWidget* page) { m_page = page; }, {}, {}, {}});
    }
    ~FramePages() override
    {
        // The controller goes first, while the store, the registry and the scripted alerts it
        // works with still exist.
        m_pages.reset();
        GXSetAlertPresenter(m_previousAlerts);
        // The services belong to the base fixture and outlive this class's members. Without the
        // reset they would still point to the store after m_store has released it.
        m_services.gallery = nullptr;
        m_services.devices = nullptr;
    }
    void show(const std::shared_ptr<RecordingFrame>& frame)
    {
        // The selection is set before the page is shown, so that the controller gets the same
        // frame from the sidebar callback as from the argument.
        m_sidebarFrame = frame;
        m_pages->showDevicePage(frame);
    }
    Ui::GXDeviceInfoPage& ui() { return m_pages->infoPage(); }
    pw::Value record(const GXDevice::Ptr& frame) { return frame->cache(); }
    // The uuids in the order the record holds them. An entry that is not a string is listed as an
    // empty text, so it still counts and shows up in a comparison.
    QStringList candidates(const GXDevice::Ptr& frame)
    {
        QStringList out;
        if (const pw::Array* list = frame->cache().arrayForKey(QStringLiteral("syncCandidate")))
            for (const pw::Value& v : *list)
                out << (v.string() ? *v.string() : QString());
        return out;
    }
    // Column 0 carries the tick and column 1 the title. A row without a check state reads as 0,
    // which is Unchecked.
    bool checked(int row)
    {
        return ui().syncListView->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // The cast to const void* yields the address of the complete object. RecordingFrame has two
    // bases, whose pointers may differ, so the sender has to be this one address for it to be
    // compared with the frame shown.
    pw::Notification notice(const char* name, const GXDevice::Ptr& from, pw::Dictionary info = {})
    {
        return {QString::fromLatin1(name), dynamic_cast<const void*>(from.get()), std::move(info)};
    }

    std::shared_ptr<GXPhotoLibraryManager> m_store;
    std::vector<GXPLChannel::Ptr> m_gallery;
    std::shared_ptr<GXScriptedAlertPresenter> m_alerts = std::make_shared<GXScriptedAlertPresenter>();
    std::shared_ptr<GXAlertPresenter> m_previousAlerts;
    std::unique_ptr<GXFramePagesController> m_pages;
    // Null means that the root of the frames is selected, as the second sidebar callback reports
    // it.
    GXDevice::Ptr m_sidebarFrame;
    // The page last handed to the sidebar; not owned here.
    QWidget* m_page = nullptr;
    std::shared_ptr<RecordingFrame> m_frame = std::make_shared<RecordingFrame>(QStringLiteral("Kitchen"));
};

TEST_F(FramePages, AFrameShownTheFirstTimeGetsASyncRecordAndItsInformation)
{
    show(m_frame);
    EXPECT_EQ(m_page, m_pages->deviceInfoView());
    EXPECT_EQ(record(m_frame).integerForKey(QStringLiteral("syncMode")), 0);
    // Asserted, because the next line follows the pointer and a record without the list would
    // crash the test instead of failing it.
    ASSERT_TRUE(record(m_frame).arrayForKey(QStringLiteral("syncCandidate")));
    EXPECT_TRUE(record(m_frame).arrayForKey(QStringLiteral("syncCandidate"))->empty());
    EXPECT_EQ(ui().deviceInfoName->text(), QStringLiteral("Kitchen"));
    EXPECT_EQ(ui().deviceInfoFWVersion->text(), QStringLiteral("V01.02.03.04"));
    EXPECT_EQ(ui().deviceInfoSerialNO->text(), QStringLiteral("00-1B-2C-3D-4E-01"));
    EXPECT_EQ(ui().deviceInfoIP->text(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(ui().syncTarget->text(), QStringLiteral("SD"));
    EXPECT_EQ(ui().syncListView->model()->rowCount(), 3);
    // Row 1, column 1 is the title of the second channel, so the page lists the gallery in the
    // store's own order.
    EXPECT_EQ(ui().syncListView->model()->index(1, 1).data().toString(), QStringLiteral("Family"));
    EXPECT_FALSE(checked(0) || checked(1) || checked(2));
    EXPECT_FALSE(ui().syncListView->isEnabled()) << "mode 0 syncs every channel";
    EXPECT_TRUE(ui().syncSwitch->isEnabled());
    EXPECT_EQ(ui().syncSwitch->text(), QStringLiteral("Start"));
    // The page is in no window, so it gets a fixed size before it is drawn into the picture. The
    // picture is for looking at: whether it could be saved is not checked.
    m_pages->deviceInfoView()->resize(760, 520);
    // Saving a picture does not create directories, so the path has to exist first.
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    m_pages->deviceInfoView()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/frame-page.png"));
}

TEST_F(FramePages, TickedChannelsBecomeCandidatesInTickOrderAndComeBackWithThePage)
{
    show(m_frame);
    // The click writes mode 1 into the frame's record at once; no Start is needed for the choice
    // to be kept.
    ui().syncModeChosen->click();
    EXPECT_EQ(record(m_frame).integerForKey(QStringLiteral("syncMode")), 1);
    EXPECT_TRUE(ui().syncListView->isEnabled());
    // Each call toggles a row. Ticking 2, 0 and 1 and then 1 again leaves 2 and 0, and the record
    // keeps them in that order, not in row order.
    m_pages->checkSyncChannel(2);
    m_pages->checkSyncChannel(0);
    m_pages->checkSyncChannel(1);
    m_pages->checkSyncChannel(1); // and off again
    EXPECT_EQ(candidates(m_frame), (QStringList{m_gallery[2]->uuid(), m_gallery[0]->uuid()}));
    EXPECT_TRUE(checked(0) && checked(2) && !checked(1));

    // A candidate whose channel is gone stays in the record and ticks nothing.
    pw::Dictionary settings = *record(m_frame).dictionary();
    // An unknown uuid is placed before a known one, so the test also shows that the search goes on
    // past the entry it cannot match. Only row 1, Family, may come back ticked.
    settings[QStringLiteral("syncCandidate")] = pw::Array{QStringLiteral("GONE"), m_gallery[1]->uuid()};
    // The settings were copied from the old record, so syncMode 1 goes back in with the new
    // candidates, and the page opens in the chosen mode.
    m_frame->setCache(settings);
    // The page takes its mode and ticks from the record when it is shown, so the changed record
    // needs another show.
    show(m_frame);
    EXPECT_TRUE(ui().syncModeChosen->isChecked());
    EXPECT_EQ(m_pages->channelsToSync(), (std::set<int>{1}));
    // Showing the page must not clean up the record: the unmatched uuid is still there and still
    // first.
    EXPECT_EQ(candidates(m_frame).first(), QStringLiteral("GONE"));
}

TEST_F(FramePages, StartSyncsEveryChannelDeletingFirstOrTheChosenInRowOrderAndStopStops)
{
    show(m_frame);
    QTest::mouseClick(ui().syncSwitch, Qt::LeftButton);
    ASSERT_EQ(m_frame->synced.size(), 1u);
    // With mode 0 the frame receives the gallery's own channel objects, all three and in the
    // store's order.
    EXPECT_EQ(m_frame->synced[0].first, m_gallery);
    EXPECT_TRUE(m_frame->synced[0].second);
    EXPECT_FALSE(ui().syncSwitch->isEnabled()) << "until the transfer starts or the page is shown again";

    // RecordingFrame never reports that a transfer began, so Start stays disabled after the click
    // until the page is shown again.
    show(m_frame);
    ui().syncModeChosen->click();
    // Ticked as 2 and then 0, but sent as rows 0 and 2: the transfer follows the rows, while the
    // candidates in the record follow the ticks.
    m_pages->checkSyncChannel(2);
    m_pages->checkSyncChannel(0);
    QTest::mouseClick(ui().syncSwitch, Qt::LeftButton);
    ASSERT_EQ(m_frame->synced.size(), 2u);
    EXPECT_EQ(m_frame->synced[1].first, (std::vector<GXPLChannel::Ptr>{m_gallery[0], m_gallery[2]}));
    // A chosen selection is sent without the delete flag, unlike the sync of every channel above.
    EXPECT_FALSE(m_frame->synced[1].second);

    // While My Gallery moves to another folder nothing is sent.
    show(m_frame);
    // The move has to have begun, or the click below would be an ordinary start. It is ended again
    // right after the click, so the store does not stay in the moving state.
    ASSERT_TRUE(m_store->beginMove());
    QTest::mouseClick(ui().syncSwitch, Qt::LeftButton);
    m_store->endMove();
    EXPECT_EQ(m_frame->synced.size(), 2u);
    // Asserted to be exactly one before the alert is read. The earlier starts raised none, so this
    // one belongs to the refused start.
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_EQ(m_alerts->shown()[0].message, QStringLiteral("My Gallery is being moved"));

    // The status is set before the notice is passed on, because the page reads the frame's state
    // while it handles the notice.
    m_frame->set(GXDevice::Syncing);
    m_pages->updateDeviceInfo(notice("DeviceSyncStarted", m_frame));
    EXPECT_TRUE(ui().syncSwitch->isEnabled());
    EXPECT_EQ(ui().syncSwitch->text(), QStringLiteral("Stop"));
    QTest::mouseClick(ui().syncSwitch, Qt::LeftButton);
    EXPECT_EQ(m_frame->stops, 1);
    // Still two syncs: the same button stopped the transfer and did not start another.
    EXPECT_EQ(m_frame->synced.size(), 2u);
}

TEST_F(FramePages, ATransferLocksThePageToItsTabAndTheEndUnlocksIt)
{
    show(m_frame);
    // The sync type decides which tab is shown: a deletion brings up tab 1, a synchronisation tab
    // 0.
    m_frame->set(GXDevice::Syncing, GXDevice::SyncTypeDeletion);
    m_pages->updateDeviceInfo(notice("DeviceSyncStarted", m_frame));
    EXPECT_FALSE(ui().deviceSegControl->isEnabled());
    EXPECT_EQ(ui().deviceInfoTabView->currentIndex(), 1);
    EXPECT_FALSE(ui().deleteDeviceChannelsButton->isEnabled());
    // No progress has been reported yet, so the page shows the preparing text instead of a
    // channel.
    EXPECT_EQ(ui().deviceInfoStatus->text(), QStringLiteral("Preparing to sync…"));

    // The page changes its tab by itself here, although the segmented control is locked for the
    // user.
    m_frame->set(GXDevice::Syncing, GXDevice::SyncTypeSynchronisation);
    m_pages->updateDeviceInfo(notice("DeviceSyncStarted", m_frame));
    EXPECT_EQ(ui().deviceInfoTabView->currentIndex(), 0);
    // isVisibleTo asks whether the bar would be seen if the page were. The page is not on screen
    // in this test, so isVisible would be false in either case.
    EXPECT_TRUE(ui().syncProgressBar->isVisibleTo(m_pages->deviceInfoView()));
    EXPECT_FALSE(ui().syncModeAll->isEnabled());

    m_frame->set(GXDevice::Connected);
    // The end of the transfer has to undo all of it: the tabs and modes unlock, the bar hides and
    // the status text is cleared.
    m_pages->updateDeviceInfo(notice("DeviceSyncFinished", m_frame));
    EXPECT_TRUE(ui().deviceSegControl->isEnabled());
    EXPECT_TRUE(ui().syncModeAll->isEnabled());
    EXPECT_FALSE(ui().syncProgressBar->isVisibleTo(m_pages->deviceInfoView()));
    EXPECT_TRUE(ui().deviceInfoStatus->text().isEmpty());
}

TEST_F(FramePages, StartAndDeleteNeedTheGalleryCardAmongTheFramesCards)
{
    // The frame is still connected, so only the gallery card CF, absent from its cards, can keep
    // the two buttons disabled.
    m_frame->setCard(QStringLiteral("CF"), {QStringLiteral("SD")});
    show(m_frame);
    EXPECT_FALSE(ui().syncSwitch->isEnabled());
    EXPECT_FALSE(ui().deleteDeviceChannelsButton->isEnabled());
    m_frame->setCard(QStringLiteral("CF"), {QStringLiteral("SD"), QStringLiteral("CF")});
    m_pages->updateDeviceInfo(notice("DeviceInfoChanged", m_frame));
    // Only a frame-link frame's information counts; this one is a stand-in.
    EXPECT_FALSE(ui().syncSwitch->isEnabled());
    // Showing the page reads the cards afresh, and with CF now listed both buttons come on.
    show(m_frame);
    EXPECT_TRUE(ui().syncSwitch->isEnabled());
    EXPECT_TRUE(ui().deleteDeviceChannelsButton->isEnabled());
    EXPECT_EQ(ui().deleteTarget->text(), QStringLiteral("CF"));
}

TEST_F(FramePages, ANoticeOfAnotherFrameLeavesThePageOfTheFrameShownAlone)
{
    // The other frame has the same address and ID as the frame shown, since the constructor sets
    // them for both. Only the sender's pointer tells their notices apart.
    auto other = std::make_shared<RecordingFrame>(QStringLiteral("Hall"));
    show(m_frame);
    const pw::Dictionary progress{{QStringLiteral("channel"), m_gallery[0]->uuid()},
                                  {QStringLiteral("current"), 3},
                                  {QStringLiteral("total"), 12}};
    // With the foreign notice the bar keeps its maximum of 0; the same progress sent by the frame
    // shown gives 3 of 12 below.
    m_pages->updateDeviceInfo(notice("DeviceSync", other, progress));
    EXPECT_TRUE(ui().deviceInfoStatus->text().isEmpty());
    EXPECT_EQ(ui().syncProgressBar->maxValue(), 0);

    m_pages->updateDeviceInfo(notice("DeviceSync", m_frame, progress));
    // The page turns the uuid into the channel's title. The notice carries no further texts, so
    // the two places after the title stay empty.
    EXPECT_EQ(ui().deviceInfoStatus->text(), QStringLiteral("Syncing: Holidays /  / "));
    EXPECT_EQ(ui().syncProgressBar->maxValue(), 12);
    EXPECT_EQ(ui().syncProgressBar->currentValue(), 3);

    // Sent first by the other frame and then by the frame shown, so that the second check proves
    // the first notice was ignored for its sender and not for its content.
    m_pages->updateDeviceInfo(notice("DeviceDeleteChannel", other, {{QStringLiteral("Name"), QStringLiteral("Snow")}}));
    EXPECT_TRUE(ui().deleteStatus->text().isEmpty());
    m_pages->updateDeviceInfo(notice("DeviceDeleteChannel", m_frame, {{QStringLiteral("Name"), QStringLiteral("Snow")}}));
    EXPECT_EQ(ui().deleteStatus->text(), QStringLiteral("Deleting Snow"));
}

TEST_F(FramePages, DeleteRemovesEveryChannelOrTheTickedOnesOnTheFrame)
{
    show(m_frame);
    EXPECT_EQ(ui().deviceChannelListView->model()->rowCount(), 3);
    // As on the sync tab, the list is locked while the mode covers every channel.
    EXPECT_FALSE(ui().deviceChannelListView->isEnabled());
    QTest::mouseClick(ui().deleteDeviceChannelsButton, Qt::LeftButton);
    ASSERT_EQ(m_frame->deleted.size(), 1u);
    // The frame receives the list of entries to delete, three here, even when everything goes.
    EXPECT_EQ(m_frame->deleted[0].size(), 3u);

    ui().deleteModeChosen->click();
    EXPECT_TRUE(ui().deviceChannelListView->isEnabled());
    // Row 2 stays ticked, while row 1 is ticked and unticked, so only "Town" is left to delete.
    m_pages->checkDeleteChannel(2);
    m_pages->checkDeleteChannel(1);
    m_pages->checkDeleteChannel(1);
    QTest::mouseClick(ui().deleteDeviceChannelsButton, Qt::LeftButton);
    ASSERT_EQ(m_frame->deleted.size(), 2u);
    // Asserted before the entry is indexed below.
    ASSERT_EQ(m_frame->deleted[1].size(), 1u);
    EXPECT_EQ(m_frame->deleted[1][0].stringForKey(QStringLiteral("Name")), QStringLiteral("Town"));
    // The ticks are dropped once the request is sent, so they do not carry over to whatever the
    // list shows next.
    EXPECT_TRUE(m_pages->channelsToDelete().empty());
}

TEST_F(FramePages, RenamingIsRefusedWhileSyncingAndTheSheetRenamesOtherwise)
{
    show(m_frame);
    // No notice follows, so the page has not been told of the transfer. The refusal comes from the
    // frame's status at the moment of the click.
    m_frame->set(GXDevice::Syncing);
    QTest::mouseClick(ui().renameButton, Qt::LeftButton);
    ASSERT_EQ(m_alerts->shown().size(), 1u);
    EXPECT_EQ(m_alerts->shown()[0].title, QStringLiteral("The frame could not be renamed."));
    EXPECT_FALSE(m_pages->deviceRenameWindow()->isVisible());

    m_frame->set(GXDevice::Connected);
    QTest::mouseClick(ui().renameButton, Qt::LeftButton);
    ASSERT_TRUE(m_pages->deviceRenameWindow()->isVisible());
    // The sheet opens with the frame's present name in the field.
    EXPECT_EQ(m_pages->renameSheet().nameOfDevice->text(), QStringLiteral("Kitchen"));
    // Typed and then cancelled: the frame keeps its name, so the text field alone changes nothing.
    m_pages->renameSheet().nameOfDevice->setText(QStringLiteral("Dining room"));
    QTest::mouseClick(m_pages->renameSheet().renameCancel, Qt::LeftButton);
    EXPECT_EQ(m_frame->name(), QStringLiteral("Kitchen"));
    // The sheet is opened a second time and the name typed again, now to be confirmed.
    QTest::mouseClick(ui().renameButton, Qt::LeftButton);
    m_pages->renameSheet().nameOfDevice->setText(QStringLiteral("Dining room"));
    QTest::mouseClick(m_pages->renameSheet().renameOk, Qt::LeftButton);
    EXPECT_EQ(m_frame->name(), QStringLiteral("Dining room"));
    // The page's label follows without a notice from the test.
    EXPECT_EQ(ui().deviceInfoName->text(), QStringLiteral("Dining room"));
}

TEST_F(FramePages, AlertsShowTheFramesWordsAsTheyStand)
{
    // The message is a key that becomes a full sentence, and the name is put into it. The name
    // holds percent signs and placeholders on purpose: treated as a format, it would be altered or
    // would ask for arguments that do not exist.
    m_pages->displayConnectError(notice("DeviceFirmwareNotSupported", m_frame,
                                        {{QStringLiteral("message"), QStringLiteral("FirmwareNotSupported")},
                                         {QStringLiteral("name"), QStringLiteral("100% %@ %d")}}));
    // Here the frame's own words are the whole alert, again with signs that a format would
    // consume.
    m_pages->displaySyncError(notice("DeviceSyncError", m_frame, {{QStringLiteral("message"), QStringLiteral("Card 50% full %s")}}));
    const auto shown = m_alerts->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, QStringLiteral("The firmware of the frame “100% %@ %d” is not supported. Please update it."));
    EXPECT_EQ(shown[1].message, QStringLiteral("Card 50% full %s"));
}

TEST_F(FramePages, TheFrameListDisconnectsAndConnectsAPairedFrame)
{
    auto& simulated = addFrame();
    auto frame = deviceFor(simulated);
    // Paired with a null sender, which sets this notice apart from the one the page causes at the
    // end of the test.
    registry().pairDevice(frame, nullptr);
    // Pairing finishes later, so the list is opened only once the notice has come and the frame
    // counts as connected.
    ASSERT_TRUE(m_log.waitFor("DeviceDidPaired"));
    m_sidebarFrame = nullptr; // the frames root is selected
    m_pages->showDeviceListPage();
    EXPECT_EQ(m_page, m_pages->deviceView());
    GXDeviceList* list = m_pages->listPage().deviceListView;
    m_pages->deviceView()->resize(760, 400);
    m_pages->deviceView()->show();
    // The clicks below use positions in the table, so the window must be up and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pages->deviceView()));
    ASSERT_EQ(list->model()->rowCount(), 1);
    // Relies on the page having installed a GXDeviceCell for column 0; static_cast does not check
    // that.
    auto* cell = static_cast<GXDeviceCell*>(list->itemDelegateForColumn(0));
    // The rectangles are in viewport coordinates, which is why the clicks go to the viewport and
    // not to the list. The press selects the row as well, and that brings up its button.
    const QRect row = list->frameOfCellAtColumn(0, 0);
    const QPoint button = cell->connectButtonRect(QRectF(row)).center().toPoint();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(m_log.waitFor("DeviceDidDisconnected"));
    EXPECT_FALSE(frame->isConnected());
    m_pages->showDeviceListPage(); // as the sidebar does on the notice
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {})) << "the row keeps its button to connect again";
    QDir().mkpath(QStringLiteral(PW_TEST_ARTEFACT_DIR));
    m_pages->deviceView()->grab().save(QStringLiteral(PW_TEST_ARTEFACT_DIR "/frame-list-page.png"));

    // The same point is used as before, so the reload must have left both the row and its button
    // in place.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
    // Waits for the second such notice, as the first came from the pairing at the start.
    ASSERT_TRUE(m_log.waitFor("DeviceDidPaired", 2));
    // The page passes itself as the sender, carried as its address in a 64-bit integer, so the
    // notice can be traced to this controller and not to the first pairing.
    EXPECT_EQ(m_log.notices("DeviceDidPaired").back().userInfo.at("sender"),
              pw::Value(int64_t(reinterpret_cast<uintptr_t>(m_pages.get()))));
}

} // namespace
