#pragma once
// GXPLChannelItemCell: the row cell of the gallery channel table: the
// channel's thumbnail and title, its source's name (none once the online
// channel is gone), the playing indicator while the engine plays this gallery
// channel, and the progress of the channel's whole download task.
//
// Threading: main thread only (see GXPLCell).

#include "ui/gallery/GXPLCell.h"

class GXPLChannelItemCell : public GXPLCell {
    Q_OBJECT
public:
    using GXPLCell::GXPLCell;

    // (X, F.y + 8, W, 14) of the "pictrove" column; the text is inset by 5.
    static QRectF pictroveRect(const QAbstractItemView* table, const QRectF& frame);
    // The name the row shows for the channel's source; null when it has none.
    QString sourceName(const GXPLChannel::Ptr& channel) const;
    // Whether the engine plays this very gallery channel.
    bool isPlaying(const GXPLChannel::Ptr& channel) const;

protected:
    std::optional<Row> rowFor(const GXPLRowValue& value) const override;
    QRectF secondTextRect(const QAbstractItemView* table, const QRectF& frame) const override;
};
