#pragma once
// GXPLAlbumItemCell: the row cell of the gallery album table: the album's
// thumbnail, title and photo count, the playing indicator while the engine
// plays this gallery album, and the progress of the album while its channel's
// task downloads it (other albums of that channel show none).
//
// Threading: main thread only (see GXPLCell).

#include "ui/gallery/GXPLCell.h"

class GXPLAlbumItemCell : public GXPLCell {
    Q_OBJECT
public:
    using GXPLCell::GXPLCell;

    // (X + 5, F.y + 8, W − 10, 14) of the "content" column.
    static QRectF contentRect(const QAbstractItemView* table, const QRectF& frame);
    bool isPlaying(const GXPLAlbum::Ptr& album) const;
    // A created task shows nothing on an album row.
    QString prefixForStatus(int status) const override;

protected:
    std::optional<Row> rowFor(const GXPLRowValue& value) const override;
    QRectF secondTextRect(const QAbstractItemView* table, const QRectF& frame) const override
    {
        return contentRect(table, frame);
    }
};
