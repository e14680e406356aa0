/*
 * Carries out the menu commands for channels, groups, the picture shown and help. The menus are
 * built once, and their entries call slots without arguments that read the selection in the
 * channel list or the sidebar when they run and pass it to the managers in the services. The
 * list's context menu is put together anew for each event from the entries of a menu that serves
 * as its stock. Web pages, folders and help texts are opened through openAddress(), which decides
 * what may reach m_openURL. Parts and managers can be null, so the commands test for them before
 * use.
 */
#include "ui/channels/GXChannelActionsController.h"

#include "ui/channels/GXChannelListController.h"
#include "ui/common/GXLocalized.h"
#include "ui/mainwindow/GXMainDisplayController.h"
#include "ui/plugins/GXPictrovePlugInController.h"
#include "ui/sidebar/GXMainFunctionListView.h"
#include "ui/sidebar/GXSidebarController.h"

#include "channels/GXChannelManager.h"
#include "gxaddon/GXImageExtend.h"
#include "gxaddon/GXLog.h"
#include "gxaddon/GXRunAlertPanel.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "playback/GXPlaybackManager.h"
#include "plugins/GXPictroveManager.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace {

// The positions of the channel list's context menu that the adapting relies on.
enum ListMenuItem {
    // The values are indexes into the menu's actions, and the separator counts as one. An entry
    // added, removed or moved in buildMenus() needs the same change here, or menuForEvent() hides
    // the wrong entries.
    PlayItem = 0,        // play the row
    WebPageItem = 1,     // its web page
    DownloadItem = 2,    // into My Gallery
    GroupsSeparator = 3,
    GroupsItem = 4,      // the group submenu
    RemoveFromGroupItem = 5,
    CopyItem = 6,
    ResetCounterItem = 7,
    DeleteItem = 8,
    EditItem = 9,
};

// An album's page goes before that of its channel. With neither, the URL is empty, which callers
// take as nothing to open.
QUrl channelListItemURL(const GXChannelListItem& item)
{
    if (item.album)
        return item.album->url();
    return item.channel ? item.channel->url() : QUrl();
}

} // namespace

GXChannelActionsController::GXChannelActionsController(const GXHostServices& services, Parts parts, QObject* parent)
    : QObject(parent), m_services(services), m_parts(parts),
      m_openURL([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      m_chooseSavePath([this](const QString& proposedName) {
          // The dialog starts in the home folder until saveContent() has remembered one. With
          // "/home/me/Pictures" remembered, the name "Lake" is proposed as
          // "/home/me/Pictures/Lake".
          const QString folder = m_lastSaveFolder.isEmpty() ? QDir::homePath() : m_lastSaveFolder;
          return QFileDialog::getSaveFileName(m_parts.mainWindow, QString(), QDir(folder).filePath(proposedName));
      })
{
    buildMenus();
    if (m_parts.channelList) {
        m_parts.channelList->model().setActionController(this);
        GXMainChannelListView* list = m_parts.channelList->channelListView();
        list->setMenuProvider([this](QContextMenuEvent* event) { return menuForEvent(event); });
        // The slot ignores the index in the signal and plays the selected row, which the first
        // press of the double click has already chosen.
        connect(list, &QAbstractItemView::doubleClicked, this, &GXChannelActionsController::playSelectedItem);
        connect(m_parts.channelList, &GXChannelListController::deleteChannelsRequested, this,
                &GXChannelActionsController::deleteChannels);
    }
    if (m_parts.sidebar)
        connect(m_parts.sidebar, &GXSidebarController::renamePlaylistRequested, this,
                &GXChannelActionsController::renamePlaylist);
}

GXChannelActionsController::~GXChannelActionsController()
{
    // These menus are deleted here, the adapted one first, since it shows actions that belong to
    // m_channelListMenu. The groups' menu belongs to the sidebar and is left alone.
    delete m_adaptedMenu;
    delete m_channelListMenu;
    delete m_channelMenu;
    delete m_helpMenu;
}

void GXChannelActionsController::buildMenus()
{
    // Gives back the new entry so that the caller can set a shortcut or keep it in a list for
    // validateChannelMenu().
    const auto add = [this](QMenu* menu, const char* key, void (GXChannelActionsController::*action)()) {
        QAction* item = menu->addAction(GXLocalized::text(key));
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    using Self = GXChannelActionsController;

    // The channel list's menu; its positions are those of ListMenuItem.
    m_channelListMenu = new QMenu();
    add(m_channelListMenu, "MenuPlay", &Self::playSelectedItem);
    add(m_channelListMenu, "MenuOpenWebPage", &Self::gotoURL);
    add(m_channelListMenu, "MenuDownloadToMyGallery", &Self::downloadSelectedItems);
    m_channelListMenu->addSeparator();
    // Has no slot of its own: menuForEvent() hangs a submenu with the current groups on it.
    m_channelListMenu->addAction(GXLocalized::text("MenuAddToGroup"));
    add(m_channelListMenu, "MenuRemoveFromGroup", &Self::removeChannels);
    add(m_channelListMenu, "MenuCopyChannel", &Self::copyChannels);
    add(m_channelListMenu, "MenuResetCounter", &Self::resetChannelCounter);
    add(m_channelListMenu, "MenuDeleteChannel", &Self::deleteChannels);
    add(m_channelListMenu, "MenuEditChannel", &Self::editChannel);

    // The groups' menu in the sidebar (the sidebar hides 3 on a group, 4-8 on the root).
    if (m_parts.sidebar) {
        // Positions count from 0 with separators, provided the sidebar hands over an empty menu: 3
        // is "play all", 4 "play group", 5 a separator, 6 to 8 rename, remove and delete. The
        // order below must keep to that.
        QMenu* groups = m_parts.sidebar->playlistMenu();
        QAction* addChannel = groups->addAction(GXLocalized::text("MenuAddChannel"));
        connect(addChannel, &QAction::triggered, this, [this] {
            // The parts are tested and the group is looked up when the entry is chosen, not when
            // the menu is built.
            if (m_parts.plugInPanel && m_parts.sidebar)
                m_parts.plugInPanel->openPanel(m_parts.sidebar->effectiveFunctionViewItem().playlist());
        });
        add(groups, "MenuNewGroup", &Self::createPlaylist);
        groups->addSeparator();
        add(groups, "MenuPlayAllChannels", &Self::playPlaylist);
        add(groups, "MenuPlayGroup", &Self::playPlaylist);
        groups->addSeparator();
        add(groups, "MenuRenameGroup", &Self::renamePlaylist);
        add(groups, "MenuRemoveGroup", &Self::removePlaylist);
        add(groups, "MenuDeleteGroup", &Self::deletePlaylist);
    }

    m_channelMenu = new QMenu(GXLocalized::text("MenuChannel"));
    add(m_channelMenu, "MenuNewGroup", &Self::createPlaylist);
    // Kept in m_groupItems, which validateChannelMenu() enables only while a group is chosen. "New
    // group" is not among them, as it needs no choice.
    for (auto [key, action] : {std::pair{"MenuRenameGroup", &Self::renamePlaylist},
                               std::pair{"MenuRemoveGroup", &Self::removePlaylist},
                               std::pair{"MenuDeleteGroup", &Self::deletePlaylist}})
        m_groupItems.push_back(add(m_channelMenu, key, action));
    m_channelMenu->addSeparator();
    add(m_channelMenu, "MenuPlayPause", &Self::togglePlay)->setShortcut(QKeySequence(Qt::Key_Space));
    // In neither list and so never disabled: playPlaylist() takes the channel manager's current
    // group, or else the first, and does not ask the sidebar.
    add(m_channelMenu, "MenuPlayGroup", &Self::playPlaylist);
    m_channelItems.push_back(add(m_channelMenu, "MenuPlay", &Self::playSelectedItem));
    m_channelMenu->addSeparator();
    for (auto [key, action] : {std::pair{"MenuEditChannel", &Self::editChannel},
                               std::pair{"MenuRenameChannel", &Self::editChannelTitle},
                               std::pair{"MenuCopyChannel", &Self::copyChannels},
                               std::pair{"MenuResetCounter", &Self::resetChannelCounter},
                               std::pair{"MenuCheckChannel", &Self::checkChannel},
                               std::pair{"MenuOpenWebPage", &Self::gotoURL},
                               std::pair{"MenuRemoveChannel", &Self::removeChannels},
                               std::pair{"MenuDeleteChannel", &Self::deleteChannels}})
        m_channelItems.push_back(add(m_channelMenu, key, action));
    // What the items act on is not always on screen: a group's items need a
    // group chosen in the sidebar, a channel's a row chosen in the channel page
    // shown (another page hides the list, and its rows are not what the user
    // looks at). Closed, the menu leaves every item enabled for other senders.
    connect(m_channelMenu, &QMenu::aboutToShow, this, &GXChannelActionsController::validateChannelMenu);
    connect(m_channelMenu, &QMenu::aboutToHide, this, [this] {
        for (QAction* item : m_groupItems + m_channelItems)
            item->setEnabled(true);
    });
    m_channelMenu->addSeparator();
    add(m_channelMenu, "MenuSavePicture", &Self::saveContent)->setShortcut(QKeySequence::Save);
    add(m_channelMenu, "MenuMainWindow", &Self::showMainWindow);

    m_helpMenu = new QMenu(GXLocalized::text("MenuHelp"));
    add(m_helpMenu, "MenuPellwickHelp", &Self::showPellwickHelp);
    add(m_helpMenu, "MenuSolvaneHelp", &Self::showSolvaneHelp);
    add(m_helpMenu, "MenuCheckForUpdate", &Self::checkForUpdate);
    add(m_helpMenu, "MenuChangeLog", &Self::openChangeLog);
}

// Runs each time the menu is about to open, so the state follows the selection of that moment and
// nothing has to track changes in between.
void GXChannelActionsController::validateChannelMenu()
{
    const GXFunctionListItem none;
    const GXFunctionListItem& shown = m_parts.sidebar ? m_parts.sidebar->effectiveFunctionViewItem() : none;
    const bool group = shown.kind() == GXFunctionListItem::Kind::Playlist;
    const bool channelPage = group || shown.kind() == GXFunctionListItem::Kind::OnlineChannelRoot;
    // A group chosen without a selected row enables the group entries only. The online channel
    // root with two rows selected enables the channel entries only. Any other page disables both
    // sets, even if the hidden list still has a selection.
    const bool rows = channelPage && m_parts.channelList && !m_parts.channelList->selectedItems().empty();
    for (QAction* item : m_groupItems)
        item->setEnabled(group);
    for (QAction* item : m_channelItems)
        item->setEnabled(rows);
}

// ---------------------------------------------------------------------------
// Groups

void GXChannelActionsController::createPlaylist()
{
    GXChannelManager* channels = m_services.channels;
    if (!channels || !m_parts.sidebar)
        return;
    // The group is used as addPlaylist() returns it, so what is selected below is the one the
    // manager keeps.
    const GXPlaylist::Ptr group = channels->addPlaylist(GXPlaylist::playlist(m_services));
    GXMainFunctionListView* sidebar = m_parts.sidebar->funcOutlineView();
    // Row 0 is opened and the list reloaded before the selection, so that the new group has a row
    // that can be selected.
    sidebar->expand(sidebar->indexOfRow(0));
    m_parts.sidebar->reloadFuncList();
    m_parts.sidebar->selectItem(group);
    // The title opens for editing once the selection change has been handled.
    QTimer::singleShot(kRenameDelayMs, this, &GXChannelActionsController::renamePlaylist);
}

void GXChannelActionsController::renamePlaylist()
{
    if (m_parts.sidebar && m_parts.sidebar->effectiveFunctionViewItem().playlist())
        m_parts.sidebar->editSelectedTitle();
}

void GXChannelActionsController::deletePlaylist()
{
    removeOrDeletePlaylist(true);
}

void GXChannelActionsController::removePlaylist()
{
    removeOrDeletePlaylist(false);
}

// With deleteChannels the channels of the group go too; without it only the group goes. Both ways
// work on the row selected in the sidebar and ask the user first.
void GXChannelActionsController::removeOrDeletePlaylist(bool deleteChannels)
{
    GXChannelManager* channels = m_services.channels;
    if (!channels || !m_parts.sidebar)
        return;
    GXMainFunctionListView* sidebar = m_parts.sidebar->funcOutlineView();
    const int row = sidebar->selectedRow();
    const GXPlaylist::Ptr group = sidebar->itemAtRow(row).playlist();
    // The selected row may hold something other than a group; then there is nothing to ask about.
    if (!group)
        return;
    // The safe answer is the default one.
    const int answer = GXRunAlertPanel(GXLocalized::applicationBundle(),
                                       QString::fromLatin1(deleteChannels ? "DeleteThisGroup" : "RemoveThisGroup"),
                                       QString::fromLatin1(deleteChannels ? "ChannelsInThisGroupWillLost"
                                                                          : "ChannelsInThisGroupWillRemain"),
                                       QStringLiteral("No"), QStringLiteral("Yes"), std::nullopt);
    // The panel's second button, "Yes", answers 0. Any other answer leaves the group and its
    // channels as they are.
    if (answer != 0)
        return;
    // Without a group argument removeChannels() deletes the channels for good; removeChannels()
    // with one, as used further down, only takes them out of that group.
    if (deleteChannels)
        channels->removeChannels(group->channels());
    // The selection moves off the group before the group goes. For row 3, deleting selects row 4
    // and removing selects row 2. Removing row 1 gives 0, and a result below 0 is raised to 0.
    const int next = deleteChannels ? row + 1 : row - 1;
    sidebar->selectRow(next > 0 ? next : 0);
    channels->removePlaylist(group);
}

// ---------------------------------------------------------------------------
// Playing

void GXChannelActionsController::playPlaylist()
{
    if (!m_services.playback || !m_services.channels)
        return;
    // The first playlist stands in when none is current. The two null arguments name no channel or
    // album to begin with.
    GXPlaylist::Ptr playlist = m_services.channels->currentPlaylist();
    if (!playlist)
        playlist = m_services.channels->firstPlaylist();
    m_services.playback->playContent(playlist, nullptr, nullptr);
}

void GXChannelActionsController::togglePlay()
{
    GXPlaybackManager* playback = m_services.playback;
    if (!playback)
        return;
    // When stopped there is no show to toggle, so one is started; in every other state
    // toggleSlideShow() decides.
    if (playback->state() == GXPlaybackManager::Stopped)
        playPlaylist();
    else
        playback->toggleSlideShow();
}

void GXChannelActionsController::playSelectedItem()
{
    if (!m_parts.channelList || !m_services.playback || !m_services.channels)
        return;
    const GXChannelListItem item = m_parts.channelList->selectedItem();
    if (!item.channel)
        return;
    // On a channel's own row item.album is null, so only the channel is named; on an album's row
    // both are passed.
    m_services.playback->playContent(m_services.channels->currentPlaylist(), item.channel, item.album);
}

// ---------------------------------------------------------------------------
// Channels

void GXChannelActionsController::editChannel()
{
    if (!m_parts.channelList)
        return;
    const GXChannelListItem item = m_parts.channelList->selectedItem();
    // Only a channel's own row can be edited; an album's row also carries a channel and has to be
    // ruled out by its album.
    if (!item.channel || item.album)
        return;
    m_parts.channelList->collapseItem(item);
    const GXChannelInfo::Ptr info = item.channel->channelInfo();
    // The source stays null without a plug-in manager, without channel information or when no
    // source has this UUID. Then no settings are shown, although the row has been collapsed.
    const std::shared_ptr<GXPictrove> source =
        m_services.plugins && info ? m_services.plugins->findPictroveByUUID(info->pictroveUUID()) : nullptr;
    if (source && m_parts.plugInPanel)
        m_parts.plugInPanel->showChannelSetting(source, info);
}

void GXChannelActionsController::editChannelTitle()
{
    if (m_parts.channelList)
        m_parts.channelList->editSelectedChannelTitle();
}

void GXChannelActionsController::removeChannels()
{
    // Naming the current playlist limits the removal to that group, so no question is asked,
    // unlike in deleteChannels().
    if (m_parts.channelList && m_services.channels)
        m_services.channels->removeChannels(m_parts.channelList->selectedChannels(), m_services.channels->currentPlaylist());
}

void GXChannelActionsController::deleteChannels()
{
    if (!m_parts.channelList || !m_services.channels)
        return;
    // Taken before the question, so the answer applies to the channels that were selected when it
    // was put, even if the selection changes while the panel is open.
    const std::vector<GXChannel::Ptr> selected = m_parts.channelList->selectedChannels();
    const int answer = GXRunAlertPanel(GXLocalized::applicationBundle(), QStringLiteral("AreYouSureToRemoveTheChannels"),
                                       QStringLiteral("ThisActionWillDeleteTheSelectedChannelsPermanently"),
                                       QStringLiteral("Cancel"), QStringLiteral("Ok"), std::nullopt);
    // 0 is the second button, "Ok"; "Cancel" is the default one.
    if (answer == 0)
        m_services.channels->removeChannels(selected);
}

void GXChannelActionsController::copyChannels()
{
    if (m_parts.channelList && m_services.channels)
        m_services.channels->copyChannels(m_parts.channelList->selectedChannels());
}

void GXChannelActionsController::resetChannelCounter()
{
    if (m_parts.channelList && m_services.channels)
        m_services.channels->resetChannelCounter(m_parts.channelList->selectedChannels());
}

void GXChannelActionsController::checkChannel()
{
    if (!m_parts.channelList || !m_services.channels)
        return;
    const GXChannelListItem item = m_parts.channelList->selectedItem();
    // The flag is turned round from its present state. Albums have no flag of their own here, so
    // their rows are passed over.
    if (item.channel && !item.album)
        m_services.channels->setChannelCheckFlag(item.channel, !item.channel->checked());
}

void GXChannelActionsController::gotoURL()
{
    if (!m_parts.channelList)
        return;
    const QUrl url = channelListItemURL(m_parts.channelList->selectedItem());
    if (!url.isEmpty())
        openAddress(url);
}

void GXChannelActionsController::gotoItemURL(const QVariant& value)
{
    // A variant of another type is dropped here instead of being converted into an item.
    if (value.userType() != qMetaTypeId<GXChannelListItem>())
        return;
    const QUrl url = channelListItemURL(value.value<GXChannelListItem>());
    if (!url.isEmpty())
        openAddress(url);
}

void GXChannelActionsController::downloadItem(const QVariant& value)
{
    // The download handler may be unset; the request is then ignored.
    if (value.userType() == qMetaTypeId<GXChannelListItem>() && m_download)
        m_download(value.value<GXChannelListItem>());
}

void GXChannelActionsController::downloadSelectedItems()
{
    if (!m_parts.channelList || !m_download)
        return;
    // The handler is called once for each selected row, be it a channel or an album.
    for (const GXChannelListItem& item : m_parts.channelList->selectedItems())
        m_download(item);
}

// Returns false for an address that is refused, otherwise what m_openURL reports. An address
// without a scheme is taken as a path, so "~/Pictures" and "/home/me/Pictures" are possible, while
// "mailto:" and other schemes are turned away.
bool GXChannelActionsController::openAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty() && m_openURL(url);
    // A source's stored folder or file: only one that exists, and only as a file.
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (scheme.isEmpty())
        path = url.toString(QUrl::PreferLocalFile);
    else
        return false; // no other kind of address is handed on
    // mid(1) drops only the tilde: with the home folder "/home/me", "~/Pictures" becomes
    // "/home/me/Pictures".
    if (path.startsWith(QLatin1Char('~')))
        path = QDir::homePath() + path.mid(1);
    const QFileInfo file(path);
    // A relative path is refused because its meaning would depend on the folder the program was
    // started in.
    if (path.isEmpty() || !file.isAbsolute() || !file.exists())
        return false;
    // The URL is made anew from the path, so m_openURL gets a plain file address without any query
    // or fragment of the stored one.
    return m_openURL(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void GXChannelActionsController::addSelectedChannels(QAction* sender)
{
    // menuForEvent() stores the group in the entry's data. A null sender or an entry without a
    // group ends the call.
    const GXPlaylist::Ptr group = sender ? sender->data().value<GXPlaylist::Ptr>() : nullptr;
    if (!group || !m_parts.channelList || !m_services.channels)
        return;
    for (const GXChannel::Ptr& channel : m_parts.channelList->selectedChannels())
        group->addChannel(channel);
    // One update after the loop covers all the channels added, instead of a save for each.
    m_services.channels->updatePlaylistsAndSaveToDisk(true);
}

void GXChannelActionsController::removeSelectedChannels(QAction* sender)
{
    const GXPlaylist::Ptr group = sender ? sender->data().value<GXPlaylist::Ptr>() : nullptr;
    if (group && m_parts.channelList && m_services.channels)
        for (const GXChannel::Ptr& channel : m_parts.channelList->selectedChannels())
            m_services.channels->removeChannels({channel}, group);
    // Stands outside the test above, so the list is reloaded even when nothing was removed.
    if (m_parts.channelList)
        m_parts.channelList->reloadChannelList();
}

// ---------------------------------------------------------------------------
// The channel list's context menu

QMenu* GXChannelActionsController::menuForEvent(QContextMenuEvent* event)
{
    // Returns null when there is no menu to show. A menu that is returned still belongs to this
    // controller and lives until the next event or the destructor.
    if (!m_parts.channelList || !m_services.channels)
        return nullptr;
    GXMainChannelListView* list = m_parts.channelList->channelListView();
    list->setFocus(Qt::PopupFocusReason);
    // indexAt() expects viewport coordinates, so the global position of the event is converted
    // first.
    const QModelIndex under = list->indexAt(list->viewport()->mapFromGlobal(event->globalPos()));
    // A click on an unselected row selects that row alone. On a selected row the whole selection
    // is kept, so that the menu can act on several rows; on empty space it is kept as well.
    if (under.isValid() && !list->selectionModel()->isSelected(under.siblingAtColumn(0)))
        list->selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int selectedRows = m_parts.channelList->numberOfSelectedRows();
    if (selectedRows == 0)
        return nullptr;

    // A fresh copy each time: the items of the list's own menu, with the groups.
    delete m_adaptedMenu;
    m_adaptedMenu = new QMenu(list);
    // The menu gets the same action objects, not duplicates, so whatever is hidden or attached
    // below stays on them until the next event. That is why all are made visible again and the
    // submenu is detached first.
    for (QAction* action : m_channelListMenu->actions())
        m_adaptedMenu->addAction(action);
    const QList<QAction*> items = m_adaptedMenu->actions();
    for (QAction* action : items)
        action->setVisible(true);
    QAction* groupsItem = items[GroupsItem];
    groupsItem->setMenu(nullptr);
    const std::vector<GXPlaylist::Ptr> groups = m_services.channels->normalPlaylists();
    QMenu* submenu = nullptr;
    if (!groups.empty()) {
        submenu = new QMenu(m_adaptedMenu);
        for (const GXPlaylist::Ptr& group : groups) {
            QAction* item = submenu->addAction(group->title());
            // The entry holds the group by shared pointer, so the group stays alive as long as the
            // entry does.
            item->setData(QVariant::fromValue(group));
            connect(item, &QAction::triggered, this, [this, item] {
                // Qt flips a checkable entry before it emits triggered(), so a ticked group
                // arrives here unticked. The "member" property still tells that the channel was in
                // the group, and choosing the entry removes it. Entries of other groups are not
                // checkable and lead to adding.
                if (item->isChecked() || item->property("member").toBool())
                    removeSelectedChannels(item);
                else
                    addSelectedChannels(item);
            });
        }
        groupsItem->setMenu(submenu);
    }
    const GXChannelListItem item = m_parts.channelList->selectedItem();
    if (selectedRows == 1) {
        // For an album only play, web page and download can remain: positions 3 to 9 concern
        // channels. The web page is shown only if the album has an address.
        if (item.album) {
            items[WebPageItem]->setVisible(!item.album->url().isEmpty());
            for (int i = GroupsSeparator; i <= EditItem; ++i)
                items[i]->setVisible(false);
        } else if (groups.empty()) {
            items[GroupsSeparator]->setVisible(false);
            items[GroupsItem]->setVisible(false);
        } else if (submenu) {
            for (QAction* groupItem : submenu->actions()) {
                const bool member = groupItem->data().value<GXPlaylist::Ptr>()->containsChannel(item.channel);
                // Only groups that hold the channel become checkable, so the others show no tick
                // and cannot gain one when chosen.
                groupItem->setCheckable(member);
                groupItem->setChecked(member);
                groupItem->setProperty("member", member);
            }
        }
    } else {
        // With several rows, positions 2 to 8 stay; play, web page and edit act on a single row
        // and are hidden. The group entries get no ticks in this case, so choosing one adds the
        // selected channels.
        for (int i = 0; i < items.size(); ++i)
            items[i]->setVisible(i >= DownloadItem && i <= DeleteItem);
        if (groups.empty())
            items[GroupsItem]->setVisible(false);
    }
    // Comes after the branches because the one for several rows sets the visibility of this entry
    // too and would show it again.
    if (m_services.channels->currentPlaylist() == m_services.channels->firstPlaylist())
        items[RemoveFromGroupItem]->setVisible(false);
    return m_adaptedMenu;
}

// ---------------------------------------------------------------------------
// The picture shown, the window, help

void GXChannelActionsController::saveContent()
{
    // Fetched before the dialog opens, so the picture saved is the one shown when the command was
    // given, even if the show moves on meanwhile.
    const GXTerminalContent::Ptr content = m_parts.display ? m_parts.display->currentContent() : nullptr;
    if (!content)
        return;
    QString name = content->title();
    // A slash in the title would be read as a folder: "Lake 3/4" is proposed as "Lake 3_4".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString path = m_chooseSavePath(name);
    // An empty path means that the user cancelled; the remembered folder then stays as it was.
    if (path.isEmpty())
        return;
    m_lastSaveFolder = QFileInfo(path).absolutePath();
    const GXContent::ImagePtr image = content->mainImage();
    const QImage pixels = image ? image->decoded() : QImage();
    if (pixels.isNull())
        return; // nothing to save: no file
    // The data is JPEG whatever ending the user typed, at the quality value 1.0.
    const QByteArray jpeg = GXImageExtend::JPEGRepresentation(pixels, 1.0);
    QString error;
    // If encoding gives nothing, the write is not tried and the logged error text is empty. The
    // user sees the same alert in both cases.
    if (jpeg.isEmpty() || !pw::writeFileAtomically(path, jpeg, &error)) {
        GXLOG("The picture shown could not be saved to %@: %@", path, error);
        alert("CouldNotSaveThePicture");
    }
}

void GXChannelActionsController::alert(const char* messageKey) const
{
    // Shows a message without a title and with a single button, so the answer carries nothing and
    // is dropped.
    GXRunAlertPanel(GXLocalized::applicationBundle(), std::nullopt, QString::fromLatin1(messageKey),
                    QStringLiteral("Ok"), std::nullopt, std::nullopt);
}

void GXChannelActionsController::showMainWindow()
{
    if (QWidget* window = m_parts.mainWindow) {
        // Brings the window back if it is minimised; raise() and activateWindow() then put it in
        // front and ask for the keyboard focus.
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

void GXChannelActionsController::openChangeLog()
{
    const QString path = GXLocalized::applicationBundle().pathForResource(QStringLiteral("ChangeLog.txt"));
    if (!path.isEmpty())
        openAddress(QUrl::fromLocalFile(path));
}

bool GXChannelActionsController::openLocalizedAddress(const char* key)
{
    // The text found under the key is itself the address, so it can differ by language. It passes
    // the same tests as any other address.
    return openAddress(QUrl(GXLocalized::text(key)));
}

void GXChannelActionsController::showPellwickHelp()
{
    openLocalizedAddress("PellwickHelpURL");
}

void GXChannelActionsController::checkForUpdate()
{
    openLocalizedAddress("PellwickHelpURL");
}

// The result is dropped, as in the other help commands: an address that openAddress() refuses
// opens nothing and gives no message.
void GXChannelActionsController::showSolvaneHelp()
{
    openLocalizedAddress("SolvaneHelpURL");
}
