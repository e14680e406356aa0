#pragma once
// GXChannelListModel: the channel list as a Qt model: the channels of the
// channel manager's current playlist, each with the albums its source
// reported (the shared placeholder album while they are being fetched). It is
// read again on every reload(); between reloads it holds the objects it read.
// Columns, by identifier: "checked" (check box of a channel), "title"
// (editable for a channel), "pictrove" (the channel's source), "description"
// (of an album), "indicator" (what plays) and "action" (the buttons of the
// selected row). Dragged rows travel as "PlaylistPboardType".
//
// Threading: main thread only; the managers and channels it reads are safe
// from any thread.

#include "channels/GXChannel.h"
#include "channels/GXPlaylist.h"
#include "services/GXHostServices.h"

#include <QAbstractItemModel>
#include <QImage>
#include <QMetaType>

#include <functional>
#include <memory>
#include <vector>

class GXActionButtonsController;

// One row's object: a channel, or an album under its channel.
struct GXChannelListItem {
    GXChannel::Ptr channel;
    GXAlbum::Ptr album; // nullptr: the channel's own row
    bool isAlbum() const { return album != nullptr; }
    bool operator==(const GXChannelListItem&) const = default;
};
Q_DECLARE_METATYPE(GXChannelListItem)
Q_DECLARE_METATYPE(GXPlaylist::Ptr)

class GXChannelListModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { CheckedColumn, TitleColumn, PictroveColumn, DescriptionColumn, IndicatorColumn, ActionColumn, ColumnCount };
    static QString columnIdentifier(int column);
    static int columnOfIdentifier(const QString& identifier);

    explicit GXChannelListModel(const GXHostServices& services, QObject* parent = nullptr);
    ~GXChannelListModel() override;

    void reload();
    GXChannelListItem itemForIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(const GXChannelListItem& item, int column = 0) const;

    // What the view knows: whether a row is selected or expanded.
    void setViewQueries(std::function<bool(const QModelIndex&)> isSelected, std::function<bool(const QModelIndex&)> isExpanded)
    {
        m_isSelected = std::move(isSelected);
        m_isExpanded = std::move(isExpanded);
    }
    // Who acts on the action buttons of the selected row.
    void setActionController(GXActionButtonsController* controller) { m_actionController = controller; }

    // The source's name for a channel (empty when its plug-in is not loaded).
    QString pictroveNameOfChannel(const GXChannel& channel) const;
    // The playing mark of a row ("playingnow_wht", "pause_gray", ...), empty for none.
    QString indicatorOfItem(const GXChannelListItem& item, bool selected, bool expanded) const;
    // The drag data of these rows, in row order.
    std::map<QString, QStringList> dragContents(const std::vector<GXChannelListItem>& items) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&) const override { return false; }

private:
    struct Node;
    Node* nodeForIndex(const QModelIndex& index) const;

    const GXHostServices& m_services;
    std::vector<std::unique_ptr<Node>> m_channels;
    std::function<bool(const QModelIndex&)> m_isSelected;
    std::function<bool(const QModelIndex&)> m_isExpanded;
    GXActionButtonsController* m_actionController = nullptr;
};
