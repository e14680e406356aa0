#pragma once
// GXChannelListController: the channel page and its list, owned by GexlanMain.
// It owns the page of the online root and of the groups in the sidebar: the
// chosen playlist becomes the channel manager's current one and the list shows
// its channels.
//
// Threading: main thread only.

#include "ui/channels/GXChannelPage.h"
#include "ui/sidebar/GXSidebarPageOwner.h"

#include "services/GXHostServices.h"

#include <QObject>

class GXChannelListController : public QObject, public GXSidebarPageOwner {
    Q_OBJECT
public:
    explicit GXChannelListController(const GXHostServices& services, QObject* parent = nullptr);
    ~GXChannelListController() override;

    GXChannelPage* channelView() const { return m_channelView; }
    GXMainChannelListView* channelListView() const { return m_channelView->ui.channelListView; }

    // The page of the online root (all channels) and of a group.
    QWidget* pageForItem(const GXFunctionListItem& item) override;
    // The list reads its rows again.
    void reloadChannelList();

private:
    const GXHostServices& m_services;
    GXChannelPage* m_channelView;
};
