#pragma once
// GXPLPhotoModel: the items of the photo browser: the photos of the gallery
// album selected in the sidebar (none while anything else is selected), each
// with its title and its thumbnail once the cache has read it. A photo is its
// own item: identity its UUID, representation its file, title its title. The
// album's photos are read again at each reload. The gallery controller owns it.
//
// Threading: main thread only; thumbnails are read by the cache's workers.

#include "ui/gallery/GXPLThumbnailCache.h"

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLPhoto.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMetaType>

#include <vector>

Q_DECLARE_METATYPE(GXPLPhoto::Ptr)

class GXPLPhotoModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The GXPLPhoto::Ptr of an item.
    static constexpr int kPhotoRole = Qt::UserRole + 1;
    // The item's identity (its UUID).
    static constexpr int kUIDRole = Qt::UserRole + 2;

    explicit GXPLPhotoModel(QObject* parent = nullptr);

    // The album whose photos are the items (nullptr: none); reloads.
    void setAlbum(GXPLAlbum::Ptr album);
    GXPLAlbum::Ptr album() const { return m_album; }
    // Reads the album's photos again.
    void reload();
    GXPLPhoto::Ptr photoAt(int row) const;
    GXPLThumbnailCache& thumbnails() { return m_thumbnails; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void thumbnailReady(const QString& uuid);

    GXPLAlbum::Ptr m_album;
    std::vector<GXPLPhoto::Ptr> m_photos;
    QHash<QString, int> m_rowOfUID;
    mutable GXPLThumbnailCache m_thumbnails;
};
