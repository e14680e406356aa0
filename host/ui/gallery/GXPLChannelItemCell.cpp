/*
 * Turns one gallery channel into the row that the shared cell draws. rowFor() collects title,
 * thumbnail, source name, playing state and the counts of the channel's download task. The source
 * name is found in two steps, from the gallery channel's uuid to the online channel and from there
 * to its source.
 */
#include "ui/gallery/GXPLChannelItemCell.h"

#include "channels/GXChannel.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "playback/GXPlaybackManager.h"

#include <any>

QRectF GXPLChannelItemCell::pictroveRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("pictrove"));
    return QRectF(c.x, f.y() + 8, c.width, 14);
}

QRectF GXPLChannelItemCell::secondTextRect(const QAbstractItemView* table, const QRectF& frame) const
{
    // Insets the text by 5 at each side, as titleRect() does, so a column 100 wide leaves 90 for
    // the name.
    return pictroveRect(table, frame).adjusted(5, 0, -5, 0);
}

QString GXPLChannelItemCell::sourceName(const GXPLChannel::Ptr& channel) const
{
    if (!channel || !m_context.library)
        return QString();
    const std::shared_ptr<GXChannel> online = m_context.library->onlineChannel(channel->uuid());
    const std::shared_ptr<GXPictrove> source = online ? m_context.library->findPictroveByUUID(online->pictroveUUID())
                                                      : nullptr;
    // A source is looked up only through an online channel, so past this check online is non-null
    // as well.
    if (!source)
        return QString();
    if (source->supportsPictroveNameByChannelInfo())
        return source->pictroveNameByChannelInfo(online->channelInfo());
    return source->pictroveName();
}

bool GXPLChannelItemCell::isPlaying(const GXPLChannel::Ptr& channel) const
{
    if (!channel || !m_context.playback)
        return false;
    const std::shared_ptr<GXChannel> current = m_context.playback->currentChannel();
    const GXChannelInfo::Ptr info = current ? current->channelInfo() : nullptr;
    if (!info)
        return false;
    const std::any object = info->userObject();
    // any_cast on a pointer returns null when the object is of another type, so a channel not
    // started from the gallery simply doesn't match.
    const auto* gallery = std::any_cast<GXPLChannel::Ptr>(&object);
    return gallery && *gallery == channel;
}

std::optional<GXPLCell::Row> GXPLChannelItemCell::rowFor(const GXPLRowValue& value) const
{
    const GXPLChannel::Ptr& channel = value.channel;
    if (!channel)
        return std::nullopt;
    Row row;
    row.title = channel->title();
    const QString source = sourceName(channel);
    // Leaving secondText unset makes drawRow() skip the second text.
    if (!source.isNull())
        row.secondText = source;
    row.thumbnail = channel->getThumbnail();
    row.isCurrent = isPlaying(channel);
    if (m_context.library) {
        row.task = m_context.library->getQueueItemByPLChannel(channel);
        if (row.task) {
            // These counts cover the whole task, unlike an album row, which shows those of the
            // current album.
            row.received = row.task->photoCount();
            row.total = row.task->totalPhotos();
        }
    }
    return row;
}
