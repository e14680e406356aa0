#pragma once
// GXGalleryController: the My Gallery pane of the main window: its three pages
// (the gallery channel table, the album table of a gallery channel, the photo
// browser of a gallery album), their models, row cells and menus, and every
// action on them: play, open the folder, update, pause, stop, open, rename,
// check, remove, zoom, and the download requests from the channel list (its
// buttons and a drop of "PlaylistPboardType" on My Gallery). The actions act on
// the selection of the page shown, which follows the sidebar's selected item.
// GexlanMain owns it and forwards to it; the sidebar asks it for the page of a
// gallery item.
//
// Threading: made, used and destroyed on the main thread. It calls the store,
// which queues downloads on its own threads and changes its lists under its
// locks; the store's notices reach it through GexlanMain on the main thread.

#include "ui/gallery/GXGallerySidebar.h"

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"
#include "gallery/GXPLPhoto.h"
#include "pictrove/GXAlbum.h"
#include "services/GXHostServices.h"

#include <QObject>
#include <QPointer>

#include <any>
#include <functional>
#include <memory>
#include <vector>

class GXCellSpanableTableView;
class GXChannel;
class GXPLAlbumItemCell;
class GXPLAlbumPage;
class GXPLChannelItemCell;
class GXPLCell;
class GXPLChannelPage;
class GXPLImageBrowserView;
class GXPLObject;
class GXPLPhotoModel;
class GXPLPhotoPage;
class GXPLTableModel;
class GXPhotoLibraryTableView;
class QKeyEvent;
class QMenu;
class QMimeData;
class QStyledItemDelegate;
class QWidget;

class GXGalleryController : public QObject {
    Q_OBJECT
public:
    enum class Page { None, Channels, Albums, Photos };
    static constexpr int kRowHeight = 70;
    // Opens a folder with the desktop; true when it was handed over.
    using FolderOpener = std::function<bool(const QString& path)>;

    // One item of a download request from the channel list: a channel, or an
    // album with the channel it is listed under.
    struct DownloadItem {
        std::shared_ptr<GXChannel> channel;
        GXAlbum::Ptr album; // nullptr: the channel item itself
    };

    explicit GXGalleryController(const GXHostServices& services, QObject* parent = nullptr);
    ~GXGalleryController() override;

    // The sidebar, for opening objects, removals and renaming (none: the pane
    // shows the page itself, see pageRequested).
    void setSidebar(GXGallerySidebar* sidebar) { m_sidebar = sidebar; }
    // Replaces the desktop's folder opener (tests record the folders).
    void setFolderOpener(FolderOpener opener) { m_openFolder = std::move(opener); }

    // The page for a selected sidebar item, refreshed for it: the channel table
    // for the My Gallery root (a root record whose "tag" is "PhotoLibrary"), the
    // album table for a gallery channel, the browser for a gallery album;
    // nullptr for anything else (the pane then shows nothing).
    QWidget* pageForItem(const std::any& item);
    const std::any& selectedItem() const { return m_item; }
    Page currentPage() const { return m_page; }
    static bool isPhotoLibraryRoot(const std::any& item);

    // Outlets.
    GXPLChannelPage* photoLibraryChannelView() const;
    GXPLAlbumPage* photoLibraryAlbumView() const;
    GXPLPhotoPage* photoLibraryPhotoView() const;
    GXPhotoLibraryTableView* photoLibraryChannelTableView() const;
    GXPhotoLibraryTableView* photoLibraryAlbumTableView() const;
    GXPLImageBrowserView* imageBrowserView() const;
    QMenu* imageBrowserViewItemMenu() const { return m_photoMenu; }
    GXPLTableModel* channelModel() const { return m_channelModel; }
    GXPLTableModel* albumModel() const { return m_albumModel; }
    GXPLPhotoModel* photoModel() const { return m_photoModel; }
    GXPLChannelItemCell* channelCell() const { return m_channelCell; }
    GXPLAlbumItemCell* albumCell() const { return m_albumCell; }

    // Row-cell buttons (they act on the selected row of the table shown).
    void playPhotoLibraryTableItem();
    void gotoPLFolder();
    void updatePhotoLibrary();
    void pausePLChannelDownload();
    void stopPLChannelDownload();
    // Double click in a table.
    void openPhotoLibraryItem(GXCellSpanableTableView* sender);
    // Ctrl+Delete in a table and the table menu: the selected rows, after a question.
    void removePhotoLibraryTableItem();
    void checkPLChannel();
    void checkPLAlbum();
    // The sidebar's selected item.
    void renamePLItems();
    void gotoPLFolders();
    void updatePLItems();
    // From the photo menu (fromPhotoMenu) or elsewhere.
    void playPhotoLibrary(bool fromPhotoMenu);
    void removePhotoLibraryItem(bool fromPhotoMenu);
    void updateAllPLChannels();
    // The zoom control's value divided by 100.
    void setImageBrowserViewZoomValue(double value);
    // Table keys: Ctrl+Delete (or Ctrl+Backspace) with a selection removes; true when handled.
    bool tableViewDidKeyDown(GXPhotoLibraryTableView* table, QKeyEvent* event);

    // Download requests from the channel list, sent once even when empty.
    void downloadItem(const DownloadItem& item);
    void download(const std::vector<DownloadItem>& items);
    void downloadAll();
    // A drop on My Gallery; false (nothing requested) unless it holds a valid
    // "PlaylistPboardType".
    bool acceptDrop(const QMimeData* data);

    // The sidebar's title edit of a gallery channel or album: the title is set
    // and the index file written; false when nothing was stored.
    bool setTitle(const std::shared_ptr<GXPLObject>& object, const QString& title);

    // Fills the sidebar's menu for My Gallery rows with the pane's actions on
    // the selected sidebar item, at the positions the sidebar hides by row
    // kind: 0 play, 1 show in folder, 2 update all, 3 update the channel,
    // 4 update the album, 5 move the gallery folder (`moveGallery`), 6 rename,
    // 7 remove.
    void fillGalleryMenu(QMenu* menu, std::function<void()> moveGallery);

    // Refresh: the table or browser of the page shown; the browser after a
    // change of the gallery's lists.
    void reloadPLTables();
    void updatePhotoLibraryInfo();

signals:
    // Without a sidebar: the page to show now (nullptr: none).
    void pageRequested(QWidget* page);

private:
    void setUpTable(GXPhotoLibraryTableView* table, GXPLTableModel* model, QStyledItemDelegate* cell);
    void wireCell(GXPLCell* cell);
    QMenu* makeTableMenu(QWidget* page, bool channels);
    GXPhotoLibraryTableView* tableShown() const;
    // The sidebar's item as a gallery object, or nullptr.
    GXPLChannel::Ptr itemChannel() const;
    GXPLAlbum::Ptr itemAlbum() const;
    std::vector<int> selectedRows(const GXPhotoLibraryTableView* table) const;
    int selectedRow(const GXPhotoLibraryTableView* table) const;
    std::vector<GXPLChannel::Ptr> selectedChannels() const;
    std::vector<GXPLAlbum::Ptr> selectedAlbums() const;
    // The channel whose download the pause and stop buttons of the page shown act on.
    GXPLChannel::Ptr downloadingChannel() const;
    std::shared_ptr<GXPLObject> selectedObject() const;
    bool openFolder(const QString& path);
    // Alerts and answers true while the gallery folder is being moved.
    bool refusedWhileMoving() const;
    bool confirmRemoval() const;
    void showObject(const std::shared_ptr<GXPLObject>& object);
    void requestDownload(const std::vector<DownloadItem>& items);

    const GXHostServices& m_services;
    GXGallerySidebar* m_sidebar = nullptr;
    FolderOpener m_openFolder;
    std::any m_item;
    Page m_page = Page::None;

    QPointer<GXPLChannelPage> m_channelPage;
    QPointer<GXPLAlbumPage> m_albumPage;
    QPointer<GXPLPhotoPage> m_photoPage;
    GXPLTableModel* m_channelModel = nullptr;
    GXPLTableModel* m_albumModel = nullptr;
    GXPLPhotoModel* m_photoModel = nullptr;
    GXPLChannelItemCell* m_channelCell = nullptr;
    GXPLAlbumItemCell* m_albumCell = nullptr;
    QMenu* m_photoMenu = nullptr;
};
