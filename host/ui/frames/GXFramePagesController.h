#pragma once
// GXFramePagesController: the two frame pages of the main window: the
// frame-list page (banner, every paired frame with its Connect/Disconnect
// button, status strip) and the page of one frame (its information, renaming,
// the synchronisation of My Gallery channels onto it with live progress, and
// the deletion of channels stored on it). It drives the frame link, follows its
// notices and keeps each frame's sync settings record ("syncMode",
// "syncCandidate") in the frame's cache, saved with "devices.plist".
// GexlanMain owns it, shows its pages as the sidebar decides and forwards the
// frame notices to it.
//
// Threading: main thread only. GexlanMain hands the frame link's notices (posted
// on its threads) to the main thread before calling the handlers here.

#include "frame-link/GXDevice.h"
#include "gallery/GXPLChannel.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"
#include "services/GXHostServices.h"

#include <QObject>

#include <functional>
#include <memory>
#include <set>

class GXDeviceCell;
class GXDeviceList;
class QAbstractTableModel;
class QButtonGroup;
class QDialog;
class QWidget;
namespace Ui {
class GXDeviceListPage;
class GXDeviceInfoPage;
class GXDeviceRenameSheet;
} // namespace Ui

class GXFramePagesController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSyncModeKey = "syncMode";
    static constexpr const char* kSyncCandidateKey = "syncCandidate";

    // What the controller asks of the sidebar (GexlanMain fills these in).
    struct Sidebar {
        // The frame selected in the sidebar; none when the item is no frame.
        std::function<GXDevice::Ptr()> selectedFrame;
        // The root "DeviceList" is the item selected.
        std::function<bool()> frameListSelected;
        // Replaces the main window's page.
        std::function<void(QWidget*)> showPage;
        // Expands the frames root and selects the frame's row alone; false when
        // the frame has no row there (only connected frames have).
        std::function<bool(const GXDevice::Ptr&)> selectFrame;
        // Redraws the frame's row after a rename.
        std::function<void(const GXDevice::Ptr&)> reloadFrame;
        // Starts in-place editing of the selected row's name.
        std::function<void()> editSelectedName;
    };

    explicit GXFramePagesController(const GXHostServices& services, QObject* parent = nullptr);
    ~GXFramePagesController() override;

    void setSidebar(Sidebar sidebar) { m_sidebar = std::move(sidebar); }
    // The window the rename sheet belongs to.
    void setSheetParent(QWidget* window) { m_sheetParent = window; }

    QWidget* deviceView() const { return m_deviceView; }
    QWidget* deviceInfoView() const { return m_deviceInfoView; }
    Ui::GXDeviceListPage& listPage() const { return *m_listUi; }
    Ui::GXDeviceInfoPage& infoPage() const { return *m_infoUi; }
    Ui::GXDeviceRenameSheet& renameSheet() const { return *m_renameUi; }
    QDialog* deviceRenameWindow() const { return m_renameWindow; }

    // Pages, entered from the sidebar's selection.
    void showDeviceListPage();
    void showDevicePage(const GXDevice::Ptr& device);
    // The frame whose page is shown (selectedDevices), none before.
    GXDevice::Ptr shownDevice() const { return m_shownDevice; }
    const std::set<int>& channelsToSync() const { return m_channelsToSync; }
    const std::set<int>& channelsToDelete() const { return m_channelsToDelete; }
    // The frame list's rows, and whether one of them is selected.
    std::vector<GXDevice::Ptr> frameRows() const;
    bool deviceRowSelected() const;
    GXDeviceList* deviceListView() const;

    // Actions.
    void connectDevice(const GXDevice::Ptr& device);
    void disconnectDevice();
    void disconnectDeviceFromEjectButton(const GXDevice::Ptr& device);
    void unpairDevice();
    void handleDeviceDoubleAction();
    // From a menu item the sidebar edits the name in place; from the page's
    // button the rename sheet opens.
    void renameDevice(bool fromMenu);
    void endRenameDevice(int returnCode);
    void selectDeviceInfoTab(int segment);
    void selectSyncMode(int tag);
    void checkSyncChannel(int row);
    void startStopSync();
    void selectDeleteMode(int tag);
    void checkDeleteChannel(int row);
    void startDeleteChannelsOnDevice();

    // Enabling, titles and tab by the frame's status and transfer.
    void setupDevicePageByDevice(const GXDevice::Ptr& device);

    // Notice handlers (main thread). A frame's notice changes the page only
    // when it comes from the frame the page shows; the frame list follows all.
    void updateDeviceInfo(const pw::Notification& notice);
    void displaySyncError(const pw::Notification& notice);
    void displayConnectError(const pw::Notification& notice);

signals:
    // A card button of the frame page: the gallery location sheet is asked for.
    void changeSyncLocationRequested();

private:
    GXDevice::Ptr deviceAtSelectedRow() const;
    std::vector<GXDevice::Ptr> devicesAtSelectedRows() const;
    GXDevice::Ptr onlySelectedDevice() const { return m_shownDevice; }
    bool isShownFrame(const void* object) const;
    pw::Dictionary syncSettings(const GXDevice::Ptr& device) const;
    void storeSyncSettings(const GXDevice::Ptr& device, const pw::Dictionary& settings);
    void applyCardRule(const GXDevice::Ptr& device);
    void showTargets(const GXDevice::Ptr& device);
    std::vector<GXPLChannel::Ptr> galleryChannels() const;
    pw::Array existedChannels() const;
    int selectedTag(const QButtonGroup* group) const;
    void reloadLists();
    void reloadFrameList();

    const GXHostServices& m_services;
    Sidebar m_sidebar;
    QWidget* m_sheetParent = nullptr;

    QWidget* m_deviceView = nullptr;
    QWidget* m_deviceInfoView = nullptr;
    QDialog* m_renameWindow = nullptr;
    std::unique_ptr<Ui::GXDeviceListPage> m_listUi;
    std::unique_ptr<Ui::GXDeviceInfoPage> m_infoUi;
    std::unique_ptr<Ui::GXDeviceRenameSheet> m_renameUi;
    std::unique_ptr<GXDeviceCell> m_deviceCell;
    QAbstractTableModel* m_frameModel = nullptr;
    QAbstractTableModel* m_syncModel = nullptr;
    QAbstractTableModel* m_deleteModel = nullptr;
    QButtonGroup* m_syncMode = nullptr;
    QButtonGroup* m_deleteMode = nullptr;

    GXDevice::Ptr m_shownDevice;
    std::set<int> m_channelsToSync;
    std::set<int> m_channelsToDelete;
};
