/*
 * Builds the main window and its controllers, connects them, and routes user actions, files handed
 * over and notices to the controller that does the work. Construction registers the display,
 * loadMainInterface() makes and wires the controllers, and awakeFromNib() adds the remote, the
 * subscriptions and the timers and shows the window. Notices go through one hand-off gate to the
 * main thread, and the mode given at subscription decides whether the poster waits. terminate()
 * asks if need be and emits quitConfirmed; applicationWillTerminate() closes the gate before the
 * playback and device services shut down.
 */
#include "app/GexlanMain.h"

#include "ui/channels/GXChannelActionsController.h"
#include "ui/channels/GXChannelListController.h"
#include "ui/channels/GXChannelPage.h"
#include "ui/common/GXImages.h"
#include "ui/common/GXLocalized.h"
#include "ui/common/GXMainThread.h"
#include "ui/common/GXTerminalRelay.h"
#include "ui/gallery/GXGalleryController.h"
#include "ui/gallery/GXGalleryMoveController.h"
#include "ui/mainwindow/GXButtonAreaView.h"
#include "ui/mainwindow/GXMainDisplayController.h"
#include "ui/mainwindow/GXMainFrameController.h"
#include "ui/mainwindow/GXMainWindow.h"
#include "ui/mainwindow/GXScroller.h"
#include "ui/plugins/GXPictrovePlugInController.h"
#include "ui/sidebar/GXMainFunctionListView.h"
#include "ui/sidebar/GXSidebarController.h"
#include "ui/slideview/GXContentView.h"
#include "ui/menus/GXSettingsMenuController.h"
#include "ui/menus/GXValueMenu.h"
#include "ui/viewer/GXConsolePlayer.h"
#include "ui/viewer/GXRemoteControl.h"
#include "ui/wizards/GXExportController.h"
#include "ui/wizards/GXImportController.h"

#include "channels/GXChannel.h"
#include "channels/GXChannelManager.h"
#include "channels/GXPlaylist.h"
#include "frame-link/GXDeviceManager.h"
#include "ui/frames/GXDeviceList.h"
#include "ui/frames/GXDevicePairingController.h"
#include "ui/frames/GXFrameGalleryLocationController.h"
#include "ui/frames/GXFramePagesController.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"
#include "playback/GXPlaybackManager.h"
#include "playback/GXTerminalManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QTimer>

// What the display registry holds in GexlanMain's place.
class GexlanMain::Display : public GXTerminalRelay<GexlanMain> {
public:
    using GXTerminalRelay::GXTerminalRelay;
};

// The gallery pane as the owner of the My Gallery rows' pages.
class GexlanMain::GalleryPages : public GXSidebarPageOwner {
public:
    // Both controllers are borrowed, so this adapter has to be destroyed before them; the
    // destructor of GexlanMain resets it ahead of m_gallery and m_sidebar.
    GalleryPages(GXGalleryController& gallery, const GXSidebarController& sidebar) : m_gallery(gallery), m_sidebar(sidebar) {}

    QWidget* pageForItem(const GXFunctionListItem& item) override
    {
        // The gallery takes the sidebar's value for a row, not the row item itself, so the item is
        // translated first.
        return m_gallery.pageForItem(m_sidebar.anyForItem(item));
    }
    // The row is ignored: one reload of the gallery's tables serves all its rows.
    void reloadPage(const GXFunctionListItem&) override { m_gallery.reloadPLTables(); }

private:
    GXGalleryController& m_gallery;
    const GXSidebarController& m_sidebar;
};

// The frame pages as the owner of the frame root's and the frames' pages.
class GexlanMain::FramePages : public GXSidebarPageOwner {
public:
    explicit FramePages(GXFramePagesController& pages) : m_pages(pages) {}

    QWidget* pageForItem(const GXFunctionListItem& item) override
    {
        // An item with a device is a frame and gets the info page, filled for that device before
        // the view is returned. An item without one is the frame root and gets the list page.
        if (const GXDevice::Ptr device = item.device()) {
            m_pages.showDevicePage(device);
            return m_pages.deviceInfoView();
        }
        m_pages.showDeviceListPage();
        return m_pages.deviceView();
    }
    void reloadPage(const GXFunctionListItem& item) override
    {
        // Only the root's list is refreshed here; for a frame's own row this does nothing, and its
        // page is brought up to date by updateDeviceInfo().
        if (!item.device())
            m_pages.showDeviceListPage();
    }

private:
    GXFramePagesController& m_pages;
};

namespace {

pw::Value rootRecord(const char* tag, const char* titleKey)
{
    // The tag stays the same in every language, so code can tell the roots apart by it; only the
    // title is localized.
    return pw::Dictionary{{QStringLiteral("tag"), QString::fromLatin1(tag)},
                          {QStringLiteral("attrString"), GXLocalized::text(titleKey)}};
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and set-up

GexlanMain::GexlanMain(const GXHostServices& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    // The first display of the registry.
    m_terminal = std::make_shared<Display>(this);
    m_services.terminals->registerTerminal(m_terminal);
    // The sidebar's three roots.
    m_funcList = {rootRecord("OnlineChannel", "funcTagOnlineChannel"), rootRecord("PhotoLibrary", "funcTagPhotoLibrary"),
                  rootRecord("DeviceList", "funcTagDeviceList")};
    // The order is fixed: the sidebar is built from m_funcList, so the roots are filled in first,
    // and awakeFromNib() uses the window and controllers that loadMainInterface() creates.
    loadMainInterface();
    awakeFromNib();
}

GexlanMain::~GexlanMain()
{
    // The timer is a child of this object and is deleted by the QObject base only after the
    // controllers are gone. Stopping it now keeps a tick from reaching a sidebar that has been
    // reset.
    if (m_syncImageRotaterTimer)
        m_syncImageRotaterTimer->stop();
    // No poster may stay blocked on this window while its observers go.
    if (m_handOffs)
        m_handOffs->close();
    // The subscriptions end before the controllers go, because the handlers call those controllers
    // without testing for null.
    m_observers.clear();
    if (m_terminal) {
        // Leaves the registry first, then drops the link back to this object. display() hands out
        // shared pointers, so the relay may outlive the window and must not keep pointing at it.
        m_services.terminals->unregisterTerminal(m_terminal.get());
        m_terminal->detach();
    }
    // The order follows who was built on whom: the remote goes before the console player it refers
    // to, and m_framePages before the frame pages controller it borrows.
    m_remote.reset();
    m_framePages.reset();
    m_galleryLocation.reset();
    m_framePagesController.reset();
    m_settingsMenus.reset();
    m_consolePlayer.reset();
    m_importController.reset();
    m_exportController.reset();
    m_plugInController.reset();
    m_galleryMove.reset();
    m_actions.reset();
    // The adapter holds references to both the gallery and the sidebar, so it goes before either
    // of them.
    m_galleryPages.reset();
    m_gallery.reset();
    m_sidebar.reset();
    m_channelList.reset();
    m_display.reset();
    m_frame.reset();
    // Goes last, because the controllers were given pointers to its widgets. The window has no
    // parent, so nothing else would delete it; the Frames menu is its child and goes with it.
    delete m_mainWindow;
}

void GexlanMain::loadMainInterface()
{
    m_mainWindow = new GXMainWindow();
    m_mainWindow->setClock(m_services.clock);
    Ui::GXMainWindow& ui = m_mainWindow->ui;
    ui.previewBox->setContentView(ui.preview);
    ui.previewBox->setDropButton(ui.dropButton);
    ui.previewBox->setHeader(ui.previewHeader);
    ui.previewBox->awakeFromNib();

    m_frame = std::make_unique<GXMainFrameController>(
        GXMainFrameController::Outlets{ui.mainSplitView, ui.previewBox, ui.funcOutlineView, ui.buttonArea});
    m_display = std::make_unique<GXMainDisplayController>(
        m_services,
        GXMainDisplayController::Outlets{ui.preview, ui.statusField, ui.playPause, ui.playPauseIndicator, ui.playLabel},
        this);
    // Whether the preview pane is open is known to m_frame alone. The display gets two closures
    // instead, so it can ask and open the pane without knowing the frame controller.
    m_display->setOpenPreview([this] { return previewIsOpened(); }, [this] { openPreview(); });
    m_plugInController = std::make_unique<GXPictrovePlugInController>(m_services);
    m_consolePlayer = std::make_unique<GXConsolePlayer>(m_services);
    m_settingsMenus = std::make_unique<GXSettingsMenuController>(m_services, this);
    ui.menuBar->addMenu(m_settingsMenus->settingMenu());
    // The pages: the sidebar decides which one shows; each kind of row has its owner.
    m_channelList = std::make_unique<GXChannelListController>(m_services);
    m_sidebar = std::make_unique<GXSidebarController>(
        m_services, m_funcList, GXSidebarController::Outlets{ui.funcOutlineView, ui.mainSplitView});
    // The sidebar chooses a page by the kind of row and asks the owner set for that kind. Owners
    // are passed as raw pointers and stay owned by this object, so a new kind of row needs an
    // owner registered here too.
    m_sidebar->setPageOwner({GXFunctionListItem::Kind::OnlineChannelRoot, GXFunctionListItem::Kind::Playlist},
                            m_channelList.get());
    m_gallery = std::make_unique<GXGalleryController>(m_services);
    m_gallery->setSidebar(m_sidebar.get());
    m_galleryPages = std::make_unique<GalleryPages>(*m_gallery, *m_sidebar);
    m_sidebar->setPageOwner({GXFunctionListItem::Kind::PhotoLibraryRoot, GXFunctionListItem::Kind::GalleryChannel,
                             GXFunctionListItem::Kind::GalleryAlbum},
                            m_galleryPages.get());
    // The closure finds m_gallery through this object when a drop happens; its result goes back to
    // the sidebar as the answer to the drop.
    m_sidebar->setGalleryDropHandler([this](const QMimeData* data) { return m_gallery->acceptDrop(data); });
    connect(m_sidebar.get(), &GXSidebarController::renamePLItemsRequested, m_gallery.get(),
            &GXGalleryController::renamePLItems);
    // Moving the gallery folder, from the sidebar's My Gallery menu.
    m_galleryMove = std::make_unique<GXGalleryMoveController>(m_services, m_mainWindow);
    m_gallery->fillGalleryMenu(m_sidebar->galleryMenu(), [this] { m_galleryMove->changeMyGalleryLocation(); });
    // The actions on groups and channels, and the window's Channel and Help menus.
    m_actions = std::make_unique<GXChannelActionsController>(
        m_services, GXChannelActionsController::Parts{m_sidebar.get(), m_channelList.get(), m_plugInController.get(),
                                                      m_display.get(), m_mainWindow});
    m_actions->setDownloadHandler([this](const GXChannelListItem& item) {
        m_gallery->downloadItem(GXGalleryController::DownloadItem{item.channel, item.album});
    });
    // The menu bar: the application's menu, Channel, the settings menus, Help.
    ui.menuBar->insertMenu(ui.menuBar->actions().value(1), m_actions->channelMenu());
    ui.menuBar->addMenu(m_actions->helpMenu());
    // Runs after the other controllers are made: it uses the sidebar, the settings menus and the
    // Help menu, which must already be in the menu bar for the Frames menu to be placed before it.
    setUpFramePages();

    // Texts and pictures of the interface file.
    ui.applicationMenu->setTitle(GXLocalized::text("Pellwick"));
    ui.actionQuit->setText(GXLocalized::text("QuitPellwick"));
    ui.actionImport->setText(GXLocalized::text("ImportChannelListMenu"));
    ui.actionExport->setText(GXLocalized::text("ExportChannelListMenu"));
    ui.previewTitle->setText(GXLocalized::text("Preview"));
    ui.subscribeButton->setImages(QStringLiteral("button_add"), QStringLiteral("button_add_click"));
    ui.channelButton->setImages(QStringLiteral("button_channel"), QStringLiteral("button_channel_click"));
    ui.playPause->setImages(QStringLiteral("button_play"), QStringLiteral("button_play_click"));

    // Queued, so quit() runs from the event loop after the click or close handler that led to the
    // signal has returned, not in the middle of it.
    connect(this, &GexlanMain::quitConfirmed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(ui.actionQuit, &QAction::triggered, this, &GexlanMain::terminate);
    connect(ui.actionImport, &QAction::triggered, this, &GexlanMain::openImportPanel);
    connect(ui.actionExport, &QAction::triggered, this, &GexlanMain::openExportPanel);
    connect(m_mainWindow, &GXMainWindow::closeRequested, this, &GexlanMain::terminate);
    connect(ui.playPause, &QAbstractButton::clicked, this, &GexlanMain::togglePlay);
    connect(ui.subscribeButton, &QAbstractButton::clicked, this, &GexlanMain::openPictrovePlugInMenu);
    // The Channel button opens the Channel menu under itself.
    connect(ui.channelButton, &QAbstractButton::clicked, this, [this] {
        // The point (0, height) is the button's lower left corner: for a button 40 pixels high the
        // menu's top left lies at (0, 40) in the button's own coordinates, turned into screen
        // coordinates.
        QAbstractButton* button = m_mainWindow->ui.channelButton;
        m_actions->channelMenu()->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    connect(ui.dropButton, &QAbstractButton::clicked, this, &GexlanMain::openPreview);
    connect(m_mainWindow, &GXMainWindow::becameKey, this, &GexlanMain::becomeKeyWindow);
    connect(m_mainWindow, &GXMainWindow::resignedKey, this, &GexlanMain::resignKeyWindow);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Qt has more than two states. Inactive, hidden and suspended all count as resigning here,
        // so applicationDidResignActive can be emitted several times in a row, and its receivers
        // have to bear that.
        if (state == Qt::ApplicationActive)
            emit applicationDidBecomeActive();
        else
            emit applicationDidResignActive();
    });
}

void GexlanMain::awakeFromNib()
{
    Ui::GXMainWindow& ui = m_mainWindow->ui;
    // The remote, listening while the application is active.
    m_remote = std::make_unique<GXRemoteControl>(m_services, *m_consolePlayer);
    connect(this, &GexlanMain::applicationDidBecomeActive, m_remote.get(), &GXRemoteControl::applicationWillBecomeActive);
    connect(this, &GexlanMain::applicationDidResignActive, m_remote.get(), &GXRemoteControl::applicationWillResignActive);
    // If the application is already active, no state change may follow to start the remote, so it
    // is told directly.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        m_remote->applicationWillBecomeActive();
    // Button captions.
    ui.subscribeLabel->setAttributedStringValue(GXButtonAreaView::caption(GXLocalized::text("Add")));
    ui.playLabel->setAttributedStringValue(GXButtonAreaView::caption(GXLocalized::text("Play")));
    ui.channelLabel->setAttributedStringValue(GXButtonAreaView::caption(GXLocalized::text("Channel")));
    // The gallery store reads its folder.
    m_services.gallery->loadChannels();
    // The channel page, and the split view's delegate.
    ui.mainSplitView->replaceSubview(1, m_channelList->channelView());
    // The interface file's empty page is dropped once the channel page is in the split view. The
    // pointer is cleared because the generated ui object would otherwise keep the address of a
    // deleted widget.
    delete ui.emptyPage;
    ui.emptyPage = nullptr;
    // The preview's click and its picture while no slide is there.
    ui.preview->setClickTarget([this] { previewClicked(); });
    ui.preview->setDefaultBackgroundImage(QStringLiteral("tavro_logo"));
    // The sidebar and the channel list.
    ui.funcOutlineView->setVerticalScrollBar(new GXScroller(ui.funcOutlineView));

    // Comes after all pages and controllers exist: from the first subscription on, a notice may
    // arrive from another thread, and the handlers use m_sidebar, m_channelList and
    // m_framePagesController without a test.
    subscribeToNotifications();
    // The user interface's thread comes first (a no-op where the system keeps
    // ordinary programs at one priority).
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);

    m_syncImageRotaterTimer = new QTimer(this);
    // The interval is an integer division: 1000 / 6 gives 166 ms, about six pictures a second.
    m_syncImageRotaterTimer->setInterval(kSyncImageIntervalMs);
    connect(m_syncImageRotaterTimer, &QTimer::timeout, this, &GexlanMain::syncImageRotater);
    m_syncImageRotaterTimer->start();

    // The window, centred, fades in; the preview opens a second later.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // availableGeometry() leaves out space the desktop reserves, such as a task bar. For a
        // 1000 by 700 frame in an area of 1920 by 1040 at the origin, the centre is (959, 519) and
        // the window's top left becomes (460, 170). Without a primary screen the window system
        // chooses the place.
        QRect frame = m_mainWindow->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_mainWindow->move(frame.topLeft());
    }
    // Made transparent before show(), so the window isn't seen at full strength for a moment
    // before fadeIn() begins.
    m_mainWindow->setAlphaValue(0.0);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    m_mainWindow->fadeIn();
    // Opens, unless a show that started meanwhile has opened it already.
    QTimer::singleShot(kPreviewOpenDelayMs, this, [this] {
        if (!previewIsOpened())
            openPreview();
    });
    ui.playPauseIndicator->setPixmap(GXImages::iconNamed(QStringLiteral("pause_wht")).pixmap(16, 16));
}

// The notices of the other subsystems, each with the thread its handler's
// window work runs on.
void GexlanMain::subscribeToNotifications()
{
    pw::NotificationCenter& center = *m_services.notificationCenter;
    // The gate must exist before the first observer is added, since every callback below
    // dereferences it.
    m_handOffs = std::make_unique<GXHandOffGate>(this);
    // Subscribes one handler: notes the name for observedNotifications(), keeps the handle in
    // m_observers so that the destructor can end the subscription, and wraps the work so that the
    // poster's thread does no more than hand it over.
    const auto observe = [&](const char* name, const void* object, std::function<void(const pw::Notification&)> work,
                             GXMainThread::Mode mode) {
        m_observedNames << QString::fromLatin1(name);
        m_observers.emplace_back(center, center.addObserver(QString::fromLatin1(name), object,
                                                            [this, work, mode](const pw::Notification& notice) {
                                                                // Work and notice are captured by value. With NoWait
                                                                // the poster may long have gone on, and its own
                                                                // notice may be gone, by the time the main thread
                                                                // runs this.
                                                                GXMainThread::perform(
                                                                    *m_handOffs, [work, notice] { work(notice); }, mode);
                                                            }));
    };
    // Two adapters give the handlers the one signature observe() takes: this one drops the notice
    // for handlers without a parameter, the next one passes it on.
    const auto plain = [](void (GexlanMain::*handler)(), GexlanMain* self) {
        return [self, handler](const pw::Notification&) { (self->*handler)(); };
    };
    const auto with = [](void (GexlanMain::*handler)(const pw::Notification&), GexlanMain* self) {
        return [self, handler](const pw::Notification& notice) { (self->*handler)(notice); };
    };
    using Mode = GXMainThread::Mode;
    const void* gallery = m_services.gallery;
    const void* devices = m_services.devices;
    const void* playback = m_services.playback;

    // NoWait suits refreshes that the poster needn't see finished. With Wait the poster goes on
    // only after the handler has run, so after PlaylistModified, for example, the sidebar has
    // already been reloaded. A Wait handler must therefore not itself wait for the posting thread.
    observe("ChannelModified", nullptr, plain(&GexlanMain::reloadChannelList, this), Mode::NoWait);
    observe("PlaylistModified", nullptr, plain(&GexlanMain::reloadFuncList, this), Mode::Wait);
    observe("PlaylistUpdated", nullptr, plain(&GexlanMain::reloadChannelList, this), Mode::NoWait);
    observe("DownloadInfoModified", gallery, plain(&GexlanMain::reloadPLTables, this), Mode::NoWait);
    observe("PhotoLibraryModified", gallery, plain(&GexlanMain::updatePhotoLibraryInfo, this), Mode::Wait);
    observe("DeviceDidPaired", devices, with(&GexlanMain::deviceDidPaired, this), Mode::Wait);
    observe("DeviceDidUnpaired", devices, with(&GexlanMain::deviceDidUnpaired, this), Mode::Wait);
    // A lost connection is handled like an unpairing: the handler ignores the notice and has the
    // sidebar update itself.
    observe("DeviceDidDisconnected", devices, with(&GexlanMain::deviceDidUnpaired, this), Mode::Wait);
    observe("PlayingChannelChanged", playback, plain(&GexlanMain::playingChannelChanged, this), Mode::NoWait);
    // (10, 11: the main window becoming and resigning key come from the window itself.)
    for (const char* name : {"DeviceSync", "DeviceSyncStarted", "DeviceSyncPaused", "DeviceSyncFinished",
                             "DeviceDeleteChannel", "DeviceConnecting", "DeviceConnectingFinished", "DeviceInfoChanged",
                             "DeviceChannelInfoChanged"})
        observe(name, nullptr, with(&GexlanMain::updateDeviceInfo, this), Mode::Wait);
    // The poster waits until the user has read the alert.
    observe("DeviceSyncError", nullptr, with(&GexlanMain::displaySyncError, this), Mode::Wait);
    observe("DeviceFirmwareNotSupported", nullptr, with(&GexlanMain::displayConnectError, this), Mode::Wait);
}

// ---------------------------------------------------------------------------
// Application delegate

void GexlanMain::applicationDidFinishLaunching()
{
    // Set before the test: a file handed over earlier was only stored and is opened now, while
    // later ones are handled at once by applicationOpenFile(). The store holds a single path, so
    // of several early files the last one counts.
    m_appInitialized = true;
    if (!fileToOpen().isEmpty())
        handleFileToOpen();
}

bool GexlanMain::applicationOpenFile(const QString& path)
{
    // The path goes through m_fileToOpen in both cases, since handleFileToOpen() and the import
    // panel read it from there.
    setFileToOpen(path);
    if (m_appInitialized)
        handleFileToOpen();
    return true;
}

void GexlanMain::handleFileToOpen()
{
    // Only the exact extension, in its own letter case, is a channel-list file.
    if (QFileInfo(fileToOpen()).suffix() == QLatin1String(kChannelListExtension)) {
        // The path stays stored here, because openImportPanel() passes it to the wizard and clears
        // it itself.
        openImportPanel();
        return;
    }
    // Cleared before the alert, so that an import opened from the menu later doesn't start with
    // the refused file.
    setFileToOpen(QString());
    GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt, QStringLiteral("ThisFileIsForWindows"),
                    QStringLiteral("Ok"), std::nullopt, std::nullopt);
}

void GexlanMain::openImportPanel()
{
    // Emitted before the path is cleared below, so a directly connected receiver can still read
    // fileToOpen().
    emit importPanelRequested();
    // Made at the first opening and kept, so the closed signal is connected just once. Without a
    // channel service no wizard is made, yet the path is still cleared.
    if (!m_importController && m_services.channels) {
        m_importController = std::make_unique<GXImportController>(*m_services.channels);
        // However the wizard ends, the sidebar shows the online channels again.
        connect(m_importController.get(), &GXImportController::closed, this, [this] {
            if (m_sidebar)
                m_sidebar->selectRow(0);
        });
    }
    // From the menu the stored path is normally empty, and the wizard then opens without a file.
    if (m_importController)
        m_importController->openPanel(fileToOpen());
    setFileToOpen(QString());
}

void GexlanMain::openExportPanel()
{
    if (!m_exportController && m_services.channels)
        m_exportController = std::make_unique<GXExportController>(*m_services.channels);
    if (m_exportController)
        m_exportController->openPanel();
}

QString GexlanMain::fileToOpen() const
{
    // The lock covers the making of the returned copy, so a caller on another thread never reads
    // the string while setFileToOpen() replaces it.
    std::lock_guard lock(m_fileToOpenLock);
    return m_fileToOpen;
}

void GexlanMain::setFileToOpen(const QString& path)
{
    std::lock_guard lock(m_fileToOpenLock);
    m_fileToOpen = path;
}

bool GexlanMain::applicationShouldTerminate()
{
    // Asks only while gallery downloads are queued; with an empty queue the quit goes ahead
    // without a question.
    if (m_services.gallery->isDownloadQueueEmpty())
        return true;
    const int answer = GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt,
                                       QStringLiteral("PellwickIsImporting"), QStringLiteral("Cancel"),
                                       QStringLiteral("Ok"), std::nullopt);
    // Any answer other than 1 lets the quit go on, so a change in the order of the alert's buttons
    // would reverse the meaning of this test.
    return answer != 1; // the default button, "Cancel", keeps the application running
}

void GexlanMain::terminate()
{
    if (applicationShouldTerminate())
        emit quitConfirmed();
}

void GexlanMain::applicationWillTerminate()
{
    // From here on no notice may wait for the main thread; those waiting now run.
    GXMainThread::setQuitting(true);
    // Delivers the events already queued for this thread, hand-offs among them, so that posters
    // waiting on those are released before the gate closes.
    QCoreApplication::sendPostedEvents();
    // A poster that looked before the flag was set may be queuing its wait
    // right now: closing the gate drops it and releases the poster, so the
    // threads joined below are never blocked on this thread.
    if (m_handOffs)
        m_handOffs->close();
    if (m_services.playback)
        m_services.playback->applicationWillTerminate();
    if (m_services.devices)
        m_services.devices->applicationWillTerminate();
}

// The argument is ignored and the window's own state is looked at instead. showNormal() is kept to
// a hidden or minimized window, because it would also undo a maximized one.
bool GexlanMain::applicationShouldHandleReopen(bool)
{
    if (!m_mainWindow)
        return true;
    // The window keeps its contents, size limits and place while hidden.
    if (!m_mainWindow->isVisible() || m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    return true;
}

void GexlanMain::becomeKeyWindow()
{
    // The look of the widget with the focus can depend on whether its window is active, so it is
    // repainted on both changes.
    if (QWidget* responder = m_mainWindow ? m_mainWindow->focusWidget() : nullptr)
        responder->update();
}

void GexlanMain::resignKeyWindow()
{
    // QWidget::focusWidget() still names the window's focus child after the window has become
    // inactive, so the widget is found here too.
    if (QWidget* responder = m_mainWindow ? m_mainWindow->focusWidget() : nullptr)
        responder->update();
}

// ---------------------------------------------------------------------------
// The display

std::shared_ptr<GXTerminal> GexlanMain::display() const
{
    return m_terminal;
}

void GexlanMain::showContent(const GXTerminalContent::Ptr& content)
{
    m_display->showContent(content);
}

void GexlanMain::setPlayingState(bool playing)
{
    m_display->setPlayingState(playing);
}

void GexlanMain::setOSDWithOPType(GXTerminal::OPType opType, const QString& message)
{
    m_display->setOSDWithOPType(opType, message);
}

// ---------------------------------------------------------------------------
// Actions

void GexlanMain::openPreview()
{
    m_frame->openPreview();
}

bool GexlanMain::previewIsOpened() const
{
    return m_frame->previewIsOpened();
}

void GexlanMain::previewClicked()
{
    m_consolePlayer->show();
}

void GexlanMain::togglePlay()
{
    m_actions->togglePlay();
}

void GexlanMain::openPictrovePlugInMenu()
{
    m_plugInController->openPanel(effectiveFunctionViewItem().playlist());
}

// ---------------------------------------------------------------------------
// Notice handlers

void GexlanMain::reloadChannelList()
{
    m_channelList->reloadChannelList();
}

void GexlanMain::reloadFuncList()
{
    m_sidebar->reloadFuncList();
}

void GexlanMain::reloadPLTables()
{
    m_sidebar->reloadPLTables();
}

void GexlanMain::reloadDeviceList()
{
    m_sidebar->reloadDeviceList();
}

void GexlanMain::updatePhotoLibraryInfo()
{
    // The sidebar is reloaded first, so that the gallery, which was given the sidebar in
    // setSidebar(), works with the renewed rows.
    m_sidebar->reloadFuncList();
    m_gallery->updatePhotoLibraryInfo();
}

void GexlanMain::deviceDidPaired(const pw::Notification& notice)
{
    m_sidebar->deviceDidPaired(notice);
}

void GexlanMain::deviceDidUnpaired(const pw::Notification&)
{
    m_sidebar->deviceDidUnpaired();
}

void GexlanMain::playingChannelChanged()
{
    // Only the marks of what plays change: redrawn, not read again.
    m_channelList->channelListView()->viewport()->update();
    reloadPLTables();
}

void GexlanMain::updateDeviceInfo(const pw::Notification& notice)
{
    // The sidebar's rows are renewed before the frame pages get the notice, as those pages ask the
    // sidebar which frame is selected.
    reloadFuncList();
    m_framePagesController->updateDeviceInfo(notice);
}

void GexlanMain::displaySyncError(const pw::Notification& notice)
{
    m_framePagesController->displaySyncError(notice);
}

void GexlanMain::displayConnectError(const pw::Notification& notice)
{
    m_framePagesController->displayConnectError(notice);
}

void GexlanMain::syncImageRotater()
{
    m_sidebar->syncImageRotater();
}

// ---------------------------------------------------------------------------
// Fields kept by the pages' controllers

GXChannelPage* GexlanMain::channelView() const
{
    return m_channelList->channelView();
}

const GXFunctionListItem& GexlanMain::effectiveFunctionViewItem() const
{
    // The reference comes straight from the sidebar; copy the item before doing anything that may
    // change the selection.
    return m_sidebar->effectiveFunctionViewItem();
}

void GexlanMain::setEffectiveFunctionViewItem(GXFunctionListItem item)
{
    m_sidebar->setEffectiveFunctionViewItem(std::move(item));
}

const pw::Array& GexlanMain::funcList() const
{
    // Asks the sidebar, not m_funcList, which this class fills with just the three root records.
    return m_sidebar->funcList();
}

const QStringList& GexlanMain::syncImageArray() const
{
    return m_sidebar->syncImageArray();
}

int GexlanMain::syncImageIndex() const
{
    return m_sidebar->syncImageIndex();
}

GXDevicePairingController* GexlanMain::devicePairingController()
{
    // Made at the first request and then kept. If the device manager or the notification centre is
    // absent, nothing is made and the result is null, which callers have to test as
    // openDevicePairingPanel() does.
    if (!m_devicePairingController && m_services.devices && m_services.notificationCenter)
        m_devicePairingController =
            std::make_unique<GXDevicePairingController>(*m_services.devices, *m_services.notificationCenter);
    return m_devicePairingController.get();
}

void GexlanMain::openDevicePairingPanel()
{
    if (GXDevicePairingController* controller = devicePairingController())
        controller->runModal();
}

// ---------------------------------------------------------------------------
// Frames

void GexlanMain::setUpFramePages()
{
    m_framePagesController = std::make_unique<GXFramePagesController>(m_services);
    GXFramePagesController& pages = *m_framePagesController;
    pages.setSheetParent(m_mainWindow);
    // The frame pages see the sidebar only through these five closures. Each looks up m_sidebar
    // when it is called, so the answers follow the present selection.
    GXFramePagesController::Sidebar sidebar;
    sidebar.selectedFrame = [this] { return m_sidebar->effectiveFunctionViewItem().device(); };
    sidebar.frameListSelected = [this] {
        return m_sidebar->effectiveFunctionViewItem().kind() == GXFunctionListItem::Kind::DeviceListRoot;
    };
    sidebar.selectFrame = [this](const GXDevice::Ptr& device) { return m_sidebar->selectItem(GXFunctionListItem(device)); };
    // The frame given is ignored: the whole device list is reloaded, not a single row.
    sidebar.reloadFrame = [this](const GXDevice::Ptr&) { m_sidebar->reloadDeviceList(); };
    sidebar.editSelectedName = [this] { m_sidebar->editSelectedTitle(); };
    pages.setSidebar(std::move(sidebar));
    m_framePages = std::make_unique<FramePages>(pages);
    m_sidebar->setPageOwner({GXFunctionListItem::Kind::DeviceListRoot, GXFunctionListItem::Kind::Device},
                            m_framePages.get());
    connect(m_sidebar.get(), &GXSidebarController::ejectRequested, &pages,
            &GXFramePagesController::disconnectDeviceFromEjectButton);

    m_galleryLocation = std::make_unique<GXFrameGalleryLocationController>(m_services.clock);
    m_galleryLocation->setSheetParent(m_mainWindow);
    // The closure is evaluated when the location sheet asks, so it takes the card of the frame
    // selected at that moment, not of one selected now.
    m_galleryLocation->setFrameProvider(
        [this] { return gxGalleryCardFrame(m_sidebar->effectiveFunctionViewItem().device()); });
    connect(&pages, &GXFramePagesController::changeSyncLocationRequested, m_galleryLocation.get(),
            &GXFrameGalleryLocationController::changeSyncLocation);

    // The sidebar's menu of the frame rows: 0, 1 and 3 act on a frame, 2 on the root.
    QMenu* deviceMenu = m_sidebar->deviceMenu();
    // Emptied first, so the four actions added next take the positions 0 to 3.
    deviceMenu->clear();
    // With pages as the context object, Qt cuts the connection when the controller is destroyed.
    // The destructor resets it before it deletes the window, so the reference captured here isn't
    // used after that.
    deviceMenu->addAction(GXLocalized::text("Disconnect"), &pages, [&pages] { pages.disconnectDevice(); });
    deviceMenu->addAction(GXLocalized::text("Rename"), &pages, [&pages] { pages.renameDevice(true); });
    deviceMenu->addAction(GXLocalized::text("PairAFrame"), this, &GexlanMain::openDevicePairingPanel);
    deviceMenu->addAction(GXLocalized::text("Unpair"), &pages, [&pages] { pages.unpairDevice(); });
    // The frame list's own menu.
    auto* listMenu = new QMenu(pages.deviceView());
    listMenu->addAction(GXLocalized::text("Disconnect"), &pages, [&pages] { pages.disconnectDevice(); });
    listMenu->addAction(GXLocalized::text("Unpair"), &pages, [&pages] { pages.unpairDevice(); });
    pages.deviceListView()->setMenu(listMenu);

    // The frame menu of the menu bar; its item tagged 1 shows only for a selected frame.
    m_pairMenu = new QMenu(GXLocalized::text("Frames"), m_mainWindow);
    m_mainWindow->ui.menuBar->insertMenu(m_actions->helpMenu()->menuAction(), m_pairMenu); // Help stays last
    QAction* pair = m_pairMenu->addAction(GXLocalized::text("PairAFrame"), this, &GexlanMain::openDevicePairingPanel);
    // Tags, not positions, identify the items to the settings menu controller, so new items need a
    // tag of their own.
    GXValueMenu::setTag(pair, 0);
    QAction* unpair = m_pairMenu->addAction(GXLocalized::text("Unpair"), &pages, [&pages] { pages.unpairDevice(); });
    GXValueMenu::setTag(unpair, 1);
    // A frame can be selected in the sidebar or as a row of the frame list, so the controller gets
    // a closure for each of the two and can ask both afresh whenever it needs to.
    m_settingsMenus->setPairMenu(
        m_pairMenu, [this] { return m_sidebar->anyForItem(m_sidebar->effectiveFunctionViewItem()); },
        [&pages] { return pages.deviceRowSelected(); });
}
