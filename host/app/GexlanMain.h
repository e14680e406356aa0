#pragma once
// GexlanMain: the one object that ties the user interface together: the
// application's delegate (launch, files handed over by the system, quit,
// reopen), the main window's display of the slide show, the owner of the main
// window and its pages, and the receiver of the notices of the other
// subsystems. It keeps no page logic of its own: each part of the window has
// its controller, which GexlanMain owns and forwards to (the window frame and
// preview pane, the display path; the sidebar, lists, gallery and frame pages
// add theirs).
//
// Threading: made, set up and destroyed on the main thread, where every
// operation runs. The display operations arrive on the display registry's
// thread and the notices on their posters' threads; both hand their window
// work to the main thread through GXMainThread, waiting or not as each notice
// requires. `m_fileToOpenLock` guards `fileToOpen`.

#include "ui/sidebar/GXFunctionListItem.h"

#include "playback/GXTerminal.h"
#include "platform/NotificationCenter.h"
#include "platform/Value.h"
#include "services/GXHostServices.h"

#include <QObject>

#include <QPointer>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class GXChannelActionsController;
class GXChannelListController;
class GXGalleryController;
class GXGalleryMoveController;
class GXChannelPage;
class GXExportController;
class GXImportController;
class GXDevicePairingController;
class GXFrameGalleryLocationController;
class GXFramePagesController;
class QMenu;
class GXConsolePlayer;
class GXRemoteControl;
class GXSettingsMenuController;
class GXPictrovePlugInController;
class GXSidebarController;
class GXMainDisplayController;
class GXMainFrameController;
class GXHandOffGate;
class GXMainWindow;
class QTimer;

class GexlanMain : public QObject {
    Q_OBJECT
public:
    static constexpr int kPreviewOpenDelayMs = 1000;
    static constexpr int kSyncImageIntervalMs = 1000 / 6;
    static constexpr const char* kChannelListExtension = "pwgm";

    // Construction, then loading the main interface and setting it up: the
    // window fades in and the preview pane opens a second later.
    explicit GexlanMain(const GXHostServices& services, QObject* parent = nullptr);
    ~GexlanMain() override;

    // Application delegate (main thread).
    void applicationDidFinishLaunching();
    // A file the system hands over; kept until launching has finished. Always true.
    bool applicationOpenFile(const QString& path);
    // True: quit now; false: keep running (asked while gallery downloads are queued).
    bool applicationShouldTerminate();
    // The clean-up at quit: notices no longer reach the window, the playback
    // engine's thread ends and every connected frame's link is closed.
    void applicationWillTerminate();
    // Brings the main window back. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // The Quit action and the window's close: asks, then quits.
    void terminate();

    // The display (display registry's thread).
    void showContent(const GXTerminalContent::Ptr& content);
    void setPlayingState(bool playing);
    void setOSDWithOPType(GXTerminal::OPType opType, const QString& message);

    // Actions (main thread).
    void openPreview();
    void previewClicked();
    void togglePlay();
    // The add-channel panel; a new channel joins the group selected in the sidebar.
    void openPictrovePlugInMenu();
    // Opens the channel-list import wizard, on `fileToOpen` when it names a
    // file (and clears it), and the export wizard; both are made once and kept.
    void openImportPanel();
    void openExportPanel();
    GXImportController* importController() const { return m_importController.get(); }
    GXExportController* exportController() const { return m_exportController.get(); }
    // The pairing dialog, run modally (nothing without a frame link).
    void openDevicePairingPanel();
    GXDevicePairingController* devicePairingController();
    // The frame pages and the choice of a frame's gallery card.
    GXFramePagesController& framePages() const { return *m_framePagesController; }
    GXFrameGalleryLocationController& galleryLocation() const { return *m_galleryLocation; }
    // The frame menu: pair a frame; unpair the frame selected.
    QMenu* pairMenu() const { return m_pairMenu; }

    // Notice handlers (their work on the main thread; see the subscriptions).
    void reloadChannelList();
    void reloadFuncList();
    void reloadPLTables();
    void reloadDeviceList();
    void updatePhotoLibraryInfo();
    void deviceDidPaired(const pw::Notification& notice);
    void deviceDidUnpaired(const pw::Notification& notice);
    void playingChannelChanged();
    void updateDeviceInfo(const pw::Notification& notice);
    void displaySyncError(const pw::Notification& notice);
    void displayConnectError(const pw::Notification& notice);
    void becomeKeyWindow();
    void resignKeyWindow();
    void syncImageRotater();

    // Fields and outlets.
    GXMainWindow* mainWindow() const { return m_mainWindow; }
    GXChannelPage* channelView() const;
    GXSidebarController& sidebarController() const { return *m_sidebar; }
    GXChannelListController& channelListController() const { return *m_channelList; }
    GXChannelActionsController& channelActions() const { return *m_actions; }
    GXGalleryController& galleryController() const { return *m_gallery; }
    GXGalleryMoveController& galleryMoveController() const { return *m_galleryMove; }
    GXMainFrameController& frameController() const { return *m_frame; }
    GXMainDisplayController& displayController() const { return *m_display; }
    GXPictrovePlugInController& ptPlugInController() const { return *m_plugInController; }
    // The slide viewer.
    GXConsolePlayer& consolePlayer() const { return *m_consolePlayer; }
    GXRemoteControl& remoteControl() const { return *m_remote; }
    // The playback and display settings menus of the menu bar.
    GXSettingsMenuController& settingsMenus() const { return *m_settingsMenus; }
    // The item selected in the sidebar (a playlist, a gallery object, a frame or a root).
    const GXFunctionListItem& effectiveFunctionViewItem() const;
    void setEffectiveFunctionViewItem(GXFunctionListItem item);
    bool previewIsOpened() const;
    bool appInitialized() const { return m_appInitialized; }
    QString fileToOpen() const;
    void setFileToOpen(const QString& path);
    const pw::Array& funcList() const;
    const QStringList& syncImageArray() const;
    int syncImageIndex() const;
    // The names of the notices observed, in the order of subscription.
    QStringList observedNotifications() const { return m_observedNames; }
    // The display object registered with the display registry.
    std::shared_ptr<GXTerminal> display() const;

signals:
    // The user confirmed quitting: the application's event loop ends.
    void quitConfirmed();
    // The import wizard is asked for (fileToOpen names the file).
    void importPanelRequested();
    void applicationDidBecomeActive();
    void applicationDidResignActive();

private:
    class Display;
    void loadMainInterface();
    void awakeFromNib();
    void setUpFramePages();
    void subscribeToNotifications();
    void handleFileToOpen();

    const GXHostServices& m_services;
    std::unique_ptr<GXDevicePairingController> m_devicePairingController;
    GXMainWindow* m_mainWindow = nullptr;
    std::unique_ptr<GXMainFrameController> m_frame;
    std::unique_ptr<GXMainDisplayController> m_display;
    std::unique_ptr<GXPictrovePlugInController> m_plugInController;
    std::unique_ptr<GXConsolePlayer> m_consolePlayer;
    std::unique_ptr<GXRemoteControl> m_remote;
    std::unique_ptr<GXSettingsMenuController> m_settingsMenus;
    std::unique_ptr<GXSidebarController> m_sidebar;
    std::unique_ptr<GXChannelListController> m_channelList;
    std::unique_ptr<GXChannelActionsController> m_actions;
    class GalleryPages;
    std::unique_ptr<GXGalleryController> m_gallery;
    std::unique_ptr<GalleryPages> m_galleryPages;
    std::unique_ptr<GXGalleryMoveController> m_galleryMove;
    class FramePages;
    std::unique_ptr<GXFramePagesController> m_framePagesController;
    std::unique_ptr<GXFrameGalleryLocationController> m_galleryLocation;
    std::unique_ptr<FramePages> m_framePages;
    QMenu* m_pairMenu = nullptr;
    std::shared_ptr<Display> m_terminal;
    std::unique_ptr<GXHandOffGate> m_handOffs;
    std::vector<pw::ObserverHandle> m_observers;
    QStringList m_observedNames;
    pw::Array m_funcList;
    QTimer* m_syncImageRotaterTimer = nullptr;
    // The channel-list wizards, made at their first opening.
    std::unique_ptr<GXImportController> m_importController;
    std::unique_ptr<GXExportController> m_exportController;
    mutable std::mutex m_fileToOpenLock;
    QString m_fileToOpen;
    bool m_appInitialized = false;
};
