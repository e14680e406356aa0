#include "ui/channels/GXChannelListController.h"

#include "channels/GXChannelManager.h"

#include <QHeaderView>

GXChannelListController::GXChannelListController(const GXHostServices& services, QObject* parent)
    : QObject(parent), m_services(services), m_channelView(new GXChannelPage())
{
    channelListView()->header()->setSectionsMovable(false);
    channelListView()->setIntercellSpacing(QSize(0, 1));
}

GXChannelListController::~GXChannelListController()
{
    delete m_channelView;
}

QWidget* GXChannelListController::pageForItem(const GXFunctionListItem& item)
{
    GXChannelManager* channels = m_services.channels;
    if (!channels)
        return m_channelView;
    if (item.kind() == GXFunctionListItem::Kind::OnlineChannelRoot)
        channels->setCurrentPlaylist(channels->firstPlaylist());
    else if (const GXPlaylist::Ptr playlist = item.playlist())
        channels->setCurrentPlaylist(playlist);
    else
        return nullptr;
    reloadChannelList();
    return m_channelView;
}

void GXChannelListController::reloadChannelList()
{
    channelListView()->viewport()->update();
}
