/*
 * Presents one album's photos to a list view from a snapshot, m_photos, which changes between Qt's
 * begin and end calls, so views and model agree on the rows. setAlbum() and reload() renew the
 * snapshot together with m_rowOfUID, the map from photo UUID to row. data() asks the cache for a
 * thumbnail as an item is drawn; when the reading ends, thumbnailReady() finds the row through
 * that map and has it drawn again.
 */
#include "ui/gallery/GXPLPhotoModel.h"

#include <algorithm>

GXPLPhotoModel::GXPLPhotoModel(QObject* parent)
    : QAbstractListModel(parent)
{
    connect(&m_thumbnails, &GXPLThumbnailCache::thumbnailReady, this, &GXPLPhotoModel::thumbnailReady);
}

void GXPLPhotoModel::setAlbum(GXPLAlbum::Ptr album)
{
    // Setting the same album again keeps the thumbnails already decoded, which a clear would force
    // to be read anew.
    if (album != m_album)
        m_thumbnails.clear();
    m_album = std::move(album);
    reload();
}

void GXPLPhotoModel::reload()
{
    std::vector<GXPLPhoto::Ptr> photos = m_album ? m_album->photos() : std::vector<GXPLPhoto::Ptr>();
    // Photos added at the end (a download in progress) keep the selection.
    const bool grown = photos.size() >= m_photos.size() && std::equal(m_photos.begin(), m_photos.end(), photos.begin());
    if (grown && photos.size() == m_photos.size())
        return;
    if (grown) {
        // With 3 photos held and 5 read, rows 3 to 4 are inserted. An empty model counts as grown
        // too, so its first photos arrive as an insertion.
        beginInsertRows({}, int(m_photos.size()), int(photos.size()) - 1);
        for (size_t i = m_photos.size(); i < photos.size(); ++i)
            m_rowOfUID.insert(photos[i]->imageUID(), int(i));
        m_photos = std::move(photos);
        endInsertRows();
        return;
    }
    // A photo removed, replaced or moved shifts the rows after it, so the views start over and the
    // row map is rebuilt from nothing.
    beginResetModel();
    m_photos = std::move(photos);
    m_rowOfUID.clear();
    for (size_t i = 0; i < m_photos.size(); ++i)
        m_rowOfUID.insert(m_photos[i]->imageUID(), int(i));
    endResetModel();
}

GXPLPhoto::Ptr GXPLPhotoModel::photoAt(int row) const
{
    return row >= 0 && row < int(m_photos.size()) ? m_photos[size_t(row)] : nullptr;
}

int GXPLPhotoModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_photos.size());
}

QVariant GXPLPhotoModel::data(const QModelIndex& index, int role) const
{
    const GXPLPhoto::Ptr photo = photoAt(index.row());
    if (!photo || index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return photo->imageTitle();
    case Qt::DecorationRole: {
        // A null image here has usually queued the reading; the item stays without a picture until
        // dataChanged makes the view ask again.
        const QImage image = m_thumbnails.thumbnail(photo->imageUID(), photo->imageRepresentation());
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case kPhotoRole:
        return QVariant::fromValue(photo);
    case kUIDRole:
        return photo->imageUID();
    default:
        return {};
    }
}

Qt::ItemFlags GXPLPhotoModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void GXPLPhotoModel::thumbnailReady(const QString& uuid)
{
    const auto it = m_rowOfUID.constFind(uuid);
    // The photo may have left the list while its file was being read.
    if (it == m_rowOfUID.constEnd())
        return;
    const QModelIndex changed = index(*it, 0);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}
