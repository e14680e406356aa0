#pragma once
// GXSidebarController: the sidebar's controller, owned by GexlanMain. It keeps
// the tree model of the three roots, decides the page shown in the split
// view's right half from the selected row (asking the page owner registered
// for that kind of row) and remembers that row as the item the window's
// actions work on (GexlanMain's effectiveFunctionViewItem). It stores renamed
// titles, takes channels and albums dropped from the channel list, keeps the
// rotating sync icon's frame, and runs the handlers of the notices that
// change the sidebar (reloading keeps the rows expanded and the row selected
// that were before).
//
// Threading: main thread only; GexlanMain hands the notices over to it there.

#include "ui/gallery/GXGallerySidebar.h"
#include "ui/sidebar/GXFunctionListItem.h"
#include "ui/sidebar/GXMainFunctionListView.h"
#include "ui/sidebar/GXSidebarPageOwner.h"

#include "platform/NotificationCenter.h"
#include "platform/Value.h"
#include "services/GXHostServices.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>

class GXFunctionListModel;
class GXMainSplitView;
class QMenu;

class GXSidebarController : public QObject, public GXMainFunctionListDelegate, public GXGallerySidebar {
    Q_OBJECT
public:
    using Kind = GXFunctionListItem::Kind;

    struct Outlets {
        GXMainFunctionListView* funcOutlineView = nullptr;
        GXMainSplitView* mainSplitView = nullptr;
    };

    // `funcList`: the three root records ("tag", "attrString"), in order.
    GXSidebarController(const GXHostServices& services, pw::Array funcList, Outlets outlets, QObject* parent = nullptr);
    ~GXSidebarController() override;

    GXMainFunctionListView* funcOutlineView() const { return m_view; }
    GXFunctionListModel& model() const { return *m_model; }
    const pw::Array& funcList() const;

    // The controller that owns the page of these kinds of rows.
    void setPageOwner(std::initializer_list<Kind> kinds, GXSidebarPageOwner* owner);
    GXSidebarPageOwner* pageOwner(Kind kind) const;

    // The item selected last (none while no row is selected).
    const GXFunctionListItem& effectiveFunctionViewItem() const { return m_effectiveItem; }
    void setEffectiveFunctionViewItem(GXFunctionListItem item) { m_effectiveItem = std::move(item); }
    // An item in the form the gallery pane and the settings menus take it: the
    // root record (a pw::Value), or the object's shared pointer; empty for none.
    std::any anyForItem(const GXFunctionListItem& item) const;
    // Stores the selected row's item and shows its page.
    void outlineViewSelectionDidChange();
    // Selects the item's row alone (and shows its page); false when it has no row.
    bool selectItem(const GXFunctionListItem& item);

    // A title edited in the sidebar.
    void setTitle(const GXFunctionListItem& item, const QString& title);
    // Opens the selected row's title for editing, its text selected.
    void editSelectedTitle();

    // The context menus the view adapts to the row: the channel actions fill
    // the groups' menu, the gallery and frame pages theirs (positions as the
    // view hides them, GXMainFunctionListView::menuForEvent).
    QMenu* playlistMenu() const { return m_playlistMenu; }
    QMenu* galleryMenu() const { return m_galleryMenu; }
    QMenu* deviceMenu() const { return m_deviceMenu; }

    // Who takes a drop on My Gallery (the gallery pane); none: such drops are refused.
    void setGalleryDropHandler(std::function<bool(const QMimeData*)> handler) { m_galleryDrop = std::move(handler); }
    // Drops from the channel list (GXMainFunctionListDelegate).
    Qt::DropAction validateDrop(const QMimeData* data, const GXFunctionListItem& item, int childIndex) override;
    bool acceptDrop(const QMimeData* data, const GXFunctionListItem& item, int childIndex) override;
    void renamePlaylist() override { emit renamePlaylistRequested(); }
    void renamePLItems() override { emit renamePLItemsRequested(); }

    // For the gallery pane (GXGallerySidebar).
    void selectGalleryObject(const std::shared_ptr<GXPLObject>& object) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void editSelectedRow() override;
    void reloadSidebar() override;

    // The double action: the selected item opens or closes.
    void handleFuncListDoubleAction();

    // The sync icon: four frames, advanced by GexlanMain's timer.
    const QStringList& syncImageArray() const { return m_syncImageArray; }
    int syncImageIndex() const { return m_syncImageIndex; }
    void syncImageRotater();

    // Notice handlers (main thread).
    void reloadFuncList();
    void reloadPLTables();
    void reloadDeviceList();
    void deviceDidPaired(const pw::Notification& notice);
    void deviceDidUnpaired();

signals:
    // F2 on a group, or on a gallery channel or album.
    void renamePlaylistRequested();
    void renamePLItemsRequested();
    // The eject button of a connected frame's row was clicked.
    void ejectRequested(GXDevice::Ptr device);

private:
    void showPageOf(const GXFunctionListItem& item);
    void reloadPageOf(const GXFunctionListItem& item);

    const GXHostServices& m_services;
    GXMainFunctionListView* m_view;
    GXMainSplitView* m_splitView;
    GXFunctionListModel* m_model;
    std::map<Kind, GXSidebarPageOwner*> m_pageOwners;
    std::function<bool(const QMimeData*)> m_galleryDrop;
    GXFunctionListItem m_effectiveItem;
    QMenu* m_playlistMenu;
    QMenu* m_galleryMenu;
    QMenu* m_deviceMenu;
    QStringList m_syncImageArray;
    int m_syncImageIndex = 0;
    bool m_reloading = false;
};
