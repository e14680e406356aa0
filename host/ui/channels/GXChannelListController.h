#pragma once
// GXChannelListController: the channel page and its list, owned by GexlanMain.
// It owns the page of the online root and of the groups in the sidebar (the
// chosen playlist becomes the channel manager's current one), keeps the list's
// model, opens a channel's albums when its row is expanded, sorts by a
// header's column, answers Ctrl+Delete, and tells the actions what is
// selected. Reloading keeps the rows opened and selected that were before.
//
// Threading: main thread only.

#include "ui/channels/GXChannelListModel.h"
#include "ui/channels/GXChannelPage.h"
#include "ui/lists/GXMainChannelListView.h"
#include "ui/lists/GXSortableTableColumn.h"
#include "ui/sidebar/GXSidebarPageOwner.h"

#include "services/GXHostServices.h"

#include <QObject>

#include <map>
#include <vector>

class GXChannelListController : public QObject, public GXSidebarPageOwner, public GXOutlineKeyDelegate {
    Q_OBJECT
public:
    explicit GXChannelListController(const GXHostServices& services, QObject* parent = nullptr);
    ~GXChannelListController() override;

    GXChannelPage* channelView() const { return m_channelView; }
    GXMainChannelListView* channelListView() const { return m_channelView->ui.channelListView; }
    GXChannelListModel& model() const { return *m_model; }

    // The page of the online root (all channels) and of a group.
    QWidget* pageForItem(const GXFunctionListItem& item) override;
    // The list reads its rows again.
    void reloadChannelList();

    // What is selected: the channels of the selected rows in row order (album
    // rows left out); the item of the (current) selected row; all selected items.
    std::vector<GXChannel::Ptr> selectedChannels() const;
    GXChannelListItem selectedItem() const;
    std::vector<GXChannelListItem> selectedItems() const;
    int numberOfSelectedRows() const;
    // Opens the selected channel's title for editing, its text selected.
    void editSelectedChannelTitle();
    void collapseItem(const GXChannelListItem& item);

    // A header click: sorts the current playlist by "title" or "pictrove".
    void mouseDownInHeaderOfTableColumn(int column);
    GXSortableTableColumn* sortableColumn(int column);
    int sortIndicatorColumn() const { return m_sortIndicatorColumn; }

    // Ctrl+Delete (or Ctrl+Backspace) asks to delete the selected channels.
    bool outlineViewDidKeyDown(QTreeView* outlineView, QKeyEvent* event) override;

signals:
    void deleteChannelsRequested();

private:
    const GXHostServices& m_services;
    GXChannelPage* m_channelView;
    GXChannelListModel* m_model;
    std::map<int, GXSortableTableColumn> m_sortableColumns;
    int m_sortIndicatorColumn = -1;
};
