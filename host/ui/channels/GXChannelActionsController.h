#pragma once
// GXChannelActionsController: the main window's actions on groups and
// channels (making, renaming, deleting and removing groups; playing; editing,
// copying, removing and deleting channels; their counters and check marks;
// adding channels to groups and taking them out; opening web pages; saving the
// picture shown; the change log and help pages). It owns the channel list's
// context menu (adapted each time it opens), the groups' context menu in the
// sidebar and the window's Channel and Help menus. The sidebar and the
// channel list decide what the actions act on; every change goes to the
// channel manager or the playback engine, whose notices refresh the lists.
// GexlanMain owns it.
//
// Threading: main thread only.

#include "ui/channels/GXChannelListModel.h"
#include "ui/lists/GXActionButtonsCell.h"

#include "services/GXHostServices.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class GXChannelListController;
class GXMainDisplayController;
class GXPictrovePlugInController;
class GXSidebarController;
class QAction;
class QContextMenuEvent;
class QMenu;
class QWidget;

class GXChannelActionsController : public QObject, public GXActionButtonsController {
    Q_OBJECT
public:
    static constexpr int kRenameDelayMs = 500;

    struct Parts {
        GXSidebarController* sidebar = nullptr;
        GXChannelListController* channelList = nullptr;
        GXPictrovePlugInController* plugInPanel = nullptr;
        GXMainDisplayController* display = nullptr;
        QWidget* mainWindow = nullptr;
    };
    // Hands an address to the desktop's opener; true when it took it.
    using URLOpener = std::function<bool(const QUrl& url)>;
    // Asks where to save a picture, proposing a name; empty when cancelled.
    using SavePathChooser = std::function<QString(const QString& proposedName)>;

    GXChannelActionsController(const GXHostServices& services, Parts parts, QObject* parent = nullptr);
    ~GXChannelActionsController() override;

    void setURLOpener(URLOpener opener) { m_openURL = std::move(opener); }
    void setSavePathChooser(SavePathChooser chooser) { m_chooseSavePath = std::move(chooser); }
    // Who downloads a channel or album into My Gallery (the gallery pane).
    void setDownloadHandler(std::function<void(const GXChannelListItem&)> handler) { m_download = std::move(handler); }

    // Groups (the sidebar's selection).
    void createPlaylist();
    void renamePlaylist();
    void deletePlaylist();
    void removePlaylist();
    // Playing.
    void playPlaylist();
    void togglePlay();
    void playSelectedItem();
    // Channels (the channel list's selection).
    void editChannel();
    void editChannelTitle();
    void removeChannels();
    void deleteChannels();
    void copyChannels();
    void resetChannelCounter();
    void checkChannel();
    void gotoURL();
    // The group of the sending item of the context menu's group submenu.
    void addSelectedChannels(QAction* sender);
    void removeSelectedChannels(QAction* sender);
    void downloadSelectedItems();
    // The picture shown in the preview, as a JPEG file.
    void saveContent();
    void showMainWindow();
    void openChangeLog();
    void showPellwickHelp();
    void checkForUpdate();
    void showSolvaneHelp();

    // The action-buttons cell's buttons (GXActionButtonsController): the item is a GXChannelListItem.
    void gotoItemURL(const QVariant& item) override;
    void downloadItem(const QVariant& item) override;

    // Opens an address: http and https through the desktop's opener; a file
    // address or a plain path only when it names an existing file or folder;
    // nothing else. True when it was handed on.
    bool openAddress(const QUrl& url);

    // The channel list's context menu as the list's items make it, and the copy
    // adapted to the selection for a right click (nullptr: none opens).
    QMenu* channelListMenu() const { return m_channelListMenu; }
    QMenu* menuForEvent(QContextMenuEvent* event);
    // The window's menus.
    QMenu* channelMenu() const { return m_channelMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }

private:
    void buildMenus();
    void validateChannelMenu();
    void removeOrDeletePlaylist(bool deleteChannels);
    bool openLocalizedAddress(const char* key);
    void alert(const char* messageKey) const;

    const GXHostServices& m_services;
    Parts m_parts;
    URLOpener m_openURL;
    SavePathChooser m_chooseSavePath;
    std::function<void(const GXChannelListItem&)> m_download;
    QMenu* m_channelListMenu = nullptr;
    QPointer<QMenu> m_adaptedMenu;
    QMenu* m_channelMenu = nullptr;
    QList<QAction*> m_groupItems;   // of the Channel menu: act on the sidebar's group
    QList<QAction*> m_channelItems; // of the Channel menu: act on the channel list's rows
    QMenu* m_helpMenu = nullptr;
    QString m_lastSaveFolder;
};
