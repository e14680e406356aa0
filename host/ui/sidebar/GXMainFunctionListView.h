#pragma once
// GXMainFunctionListView: the sidebar's outline view. Each root with its
// visible rows is drawn as one dark block; a selected row is filled with its
// root's colour (brighter while the sidebar has the focus); disclosure arrows
// take the root's colour (white on a selected row). It finds the row's root,
// adapts one of its three context menus to the row (which items are hidden
// for which kind of row), sends F2 on a group or gallery row to its delegate
// as a rename, and asks its delegate about drops.
//
// Threading: main thread only.

#include "ui/sidebar/GXFunctionListItem.h"

#include <QColor>
#include <QPointer>
#include <QTreeView>

class GXFunctionListModel;
class QMenu;
class QMimeData;

// Who acts for the sidebar (GXSidebarController).
class GXMainFunctionListDelegate {
public:
    virtual ~GXMainFunctionListDelegate() = default;
    // The action for a drop proposed on `item` (none: between the roots) at
    // `childIndex` (-1: on the item itself); Qt::IgnoreAction refuses it.
    virtual Qt::DropAction validateDrop(const QMimeData* data, const GXFunctionListItem& item, int childIndex) = 0;
    // True when the drop was used.
    virtual bool acceptDrop(const QMimeData* data, const GXFunctionListItem& item, int childIndex) = 0;
    virtual void renamePlaylist() = 0;
    virtual void renamePLItems() = 0;
};

class GXMainFunctionListView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kRootRowHeight = 44;
    static constexpr int kRowHeight = 24;
    static constexpr int kF2KeyCode = Qt::Key_F2;

    explicit GXMainFunctionListView(QWidget* parent = nullptr);

    void setFunctionModel(GXFunctionListModel* model);
    GXFunctionListModel* functionModel() const { return m_model; }
    void setListDelegate(GXMainFunctionListDelegate* delegate) { m_delegate = delegate; }

    // The context menus (outlets): for groups and the online root, for My
    // Gallery, for the frames; and the view's own menu for other rows.
    void setMenus(QMenu* playlistMenu, QMenu* galleryMenu, QMenu* deviceMenu, QMenu* ownMenu = nullptr);
    QMenu* playlistMenu() const { return m_playlistMenu; }
    QMenu* galleryMenu() const { return m_galleryMenu; }
    QMenu* deviceMenu() const { return m_deviceMenu; }

    // Visible rows, counted from 0 at the top.
    int numberOfRows() const;
    QModelIndex indexOfRow(int row) const;
    int rowOfIndex(const QModelIndex& index) const;
    GXFunctionListItem itemAtRow(int row) const;
    int rowForItem(const GXFunctionListItem& item) const;
    int selectedRow() const;
    // Selects that row alone (no row: clears the selection).
    void selectRow(int row);
    GXFunctionListItem selectedItem() const;

    // The root above a row (the row's own item for a root).
    GXFunctionListItem findRootItemOfRow(int row) const;
    // The union of the rows of that root and of its visible descendants.
    QRect collectBlocksForRootItem(const GXFunctionListItem& root) const;
    // The selection fills of a root's rows, focused and not.
    static QColor focusedColor(GXFunctionListItem::Kind rootKind);
    static QColor unfocusedColor(GXFunctionListItem::Kind rootKind);
    void highlightSelectionInClipRect(QPainter& painter, const QRect& clip);

    // The menu for a right click: selects the row under the mouse first; none
    // when nothing fits. The menu stays the view's.
    QMenu* menuForEvent(const QPoint& viewportPoint);
    // Where a drop at that viewport point is proposed: the item and child index.
    std::pair<GXFunctionListItem, int> proposedDrop(const QPoint& viewportPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QModelIndex rootIndexOf(const QModelIndex& index) const;
    QRect rowRect(const QModelIndex& index) const;

    GXFunctionListModel* m_model = nullptr;
    GXMainFunctionListDelegate* m_delegate = nullptr;
    QPointer<QMenu> m_playlistMenu;
    QPointer<QMenu> m_galleryMenu;
    QPointer<QMenu> m_deviceMenu;
    QPointer<QMenu> m_ownMenu;
};
