/*
 * Turns one gallery album into the row that the shared cell draws. Painting asks rowFor() for the
 * row's data; a row value without an album yields nothing and stays blank. Playback decides the
 * indicator, and the download task, looked up by the album's channel, supplies the progress.
 */
#include "ui/gallery/GXPLAlbumItemCell.h"

#include "ui/common/GXLocalized.h"

#include "gallery/GXPhotoLibraryManager.h"
#include "playback/GXPlaybackManager.h"

#include <any>

QRectF GXPLAlbumItemCell::contentRect(const QAbstractItemView* table, const QRectF& f)
{
    const Column c = column(table, f, QStringLiteral("content"));
    // Same offsets as titleRect(), so both texts sit on one line.
    return QRectF(c.x + 5, f.y() + 8, c.width - 10, 14);
}

QString GXPLAlbumItemCell::prefixForStatus(int status) const
{
    // The null string makes drawRow() leave out the bar, its text and the pause and stop buttons.
    return status == GXPLQueueItem::Created ? QString() : GXPLCell::prefixForStatus(status);
}

bool GXPLAlbumItemCell::isPlaying(const GXPLAlbum::Ptr& album) const
{
    if (!album || !m_context.playback)
        return false;
    const GXAlbum::Ptr current = m_context.playback->currentAlbum();
    if (!current)
        return false;
    const std::any object = current->userInfo();
    // The pointer form of any_cast gives null instead of throwing when userInfo() holds another
    // type.
    const auto* gallery = std::any_cast<GXPLAlbum::Ptr>(&object);
    return gallery && *gallery == album;
}

std::optional<GXPLCell::Row> GXPLAlbumItemCell::rowFor(const GXPLRowValue& value) const
{
    const GXPLAlbum::Ptr& album = value.album;
    if (!album)
        return std::nullopt;
    Row row;
    row.title = album->title();
    row.truncateTitle = false;
    row.secondText = QStringLiteral("%1 %2").arg(album->photoCount()).arg(GXLocalized::text("Photos"));
    row.thumbnail = album->getThumbnail();
    row.isCurrent = isPlaying(album);
    const GXPLChannel::Ptr channel = album->channel();
    if (m_context.library && channel) {
        GXPLQueueItem::Ptr task = m_context.library->getQueueItemByPLChannel(channel);
        const GXPLQueueItem::AlbumInfoPtr current = task ? task->albumInfo() : nullptr;
        // Only the album being downloaded now shows the download.
        if (current && current->plAlbum == album) {
            row.task = std::move(task);
            row.received = current->receivedPhotos.load();
            // A negative total becomes 0, which drawRow() shows as an empty bar.
            row.total = std::max(0, current->totalPhotos);
        }
    }
    return row;
}
