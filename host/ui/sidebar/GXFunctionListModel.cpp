/*
 * Builds a tree of nodes from the root records and the managers' objects, and serves it to the
 * view through Qt's model interface. Each valid index carries a pointer to its Node, so going from
 * an index to its item needs no search, while indexForItem() has to walk the tree. build()
 * replaces the whole tree, which is why reload() wraps it in a model reset. Titles and indicators
 * are not stored in the nodes but worked out from the item whenever data() is asked.
 */
#include "ui/sidebar/GXFunctionListModel.h"

#include "ui/common/GXImages.h"

#include "channels/GXChannelManager.h"
#include "frame-link/GXDeviceManager.h"
#include "gallery/GXPhotoLibraryManager.h"
#include "gallery/GXPLQueueItem.h"

#include <QMimeData>

// Indexes keep raw Node pointers, so a node must not move while the tree lives. Holding the
// children through unique_ptr keeps their addresses fixed when the vector grows.
struct GXFunctionListModel::Node {
    GXFunctionListItem item;
    Node* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> children;

    Node* add(GXFunctionListItem child)
    {
        auto node = std::make_unique<Node>();
        node->item = std::move(child);
        node->parent = this;
        // Taken before the push, so the first child gets row 0.
        node->row = int(children.size());
        children.push_back(std::move(node));
        return children.back().get();
    }
};

GXFunctionListModel::GXFunctionListModel(const GXHostServices& services, pw::Array funcList, QObject* parent)
    : QAbstractItemModel(parent), m_services(services), m_funcList(std::move(funcList)),
      m_top(std::make_unique<Node>())
{
    build();
}

GXFunctionListModel::~GXFunctionListModel() = default;

void GXFunctionListModel::reload()
{
    // Old indexes point at nodes that build() destroys. The reset makes the view drop those
    // indexes, and with them its selection and expanded rows.
    beginResetModel();
    build();
    endResetModel();
}

void GXFunctionListModel::build()
{
    m_top = std::make_unique<Node>();
    for (const pw::Value& record : m_funcList) {
        // A record with a missing or unknown tag still gets a node, with a None item, so the
        // top-level rows keep matching the records by position.
        Node* root = m_top->add(GXFunctionListItem::rootWithTag(record.stringForKey(QStringLiteral("tag")).value_or(QString())));
        switch (root->item.kind()) {
        case GXFunctionListItem::Kind::OnlineChannelRoot:
            // Playlist 0, all channels, is the root itself.
            if (m_services.channels)
                for (const GXPlaylist::Ptr& playlist : m_services.channels->normalPlaylists())
                    root->add(playlist);
            break;
        case GXFunctionListItem::Kind::PhotoLibraryRoot:
            if (m_services.gallery)
                for (const GXPLChannel::Ptr& channel : m_services.gallery->channels()) {
                    Node* node = root->add(channel);
                    for (const GXPLChannel::AlbumPtr& album : channel->albums())
                        node->add(album);
                }
            break;
        case GXFunctionListItem::Kind::DeviceListRoot:
            if (m_services.devices)
                for (const GXDevice::Ptr& device : m_services.devices->connectedDevices())
                    root->add(device);
            break;
        default:
            break;
        }
    }
}

GXFunctionListModel::Node* GXFunctionListModel::nodeForIndex(const QModelIndex& index) const
{
    // The invalid index stands for the hidden top node, so index() and rowCount() need no special
    // case for the top level.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_top.get();
}

GXFunctionListItem GXFunctionListModel::itemForIndex(const QModelIndex& index) const
{
    return index.isValid() ? nodeForIndex(index)->item : GXFunctionListItem();
}

QModelIndex GXFunctionListModel::indexForItem(const GXFunctionListItem& item, int column) const
{
    // Nodes for records with an unknown tag hold None items too; without this test a search for
    // None could find one.
    if (item.isNone())
        return {};
    // Walks the tree with an explicit stack. Items match by kind and object identity, so an item
    // taken before a reload is still found if the managers hand out the same object.
    std::vector<const Node*> pending = {m_top.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children) {
            if (child->item == item)
                return createIndex(child->row, column, child.get());
            pending.push_back(child.get());
        }
    }
    return {};
}

const pw::Value& GXFunctionListModel::recordForRoot(const GXFunctionListItem& root) const
{
    if (root.isRoot())
        for (const pw::Value& record : m_funcList)
            if (record.stringForKey(QStringLiteral("tag")) == root.rootTag())
                return record;
    return pw::Value::null();
}

QModelIndex GXFunctionListModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeForIndex(parent);
    if (row < 0 || size_t(row) >= node->children.size() || column < 0 || column > IndicatorColumn)
        return {};
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex GXFunctionListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    Node* parent = nodeForIndex(child)->parent;
    // The top node is never exposed: its children report no parent. Parents are given in column 0,
    // the only column with children.
    if (!parent || parent == m_top.get())
        return {};
    return createIndex(parent->row, 0, parent);
}

int GXFunctionListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeForIndex(parent)->children.size());
}

int GXFunctionListModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QString GXFunctionListModel::titleOfItem(const GXFunctionListItem& item) const
{
    using Kind = GXFunctionListItem::Kind;
    switch (item.kind()) {
    case Kind::None:
        return QString();
    case Kind::OnlineChannelRoot:
    case Kind::PhotoLibraryRoot:
    case Kind::DeviceListRoot:
        return recordForRoot(item).stringForKey(QStringLiteral("attrString")).value_or(QString());
    case Kind::Playlist:
        return item.playlist()->title();
    case Kind::GalleryChannel:
        return item.galleryChannel()->title();
    case Kind::GalleryAlbum:
        return item.galleryAlbum()->title();
    case Kind::Device:
        return item.device()->name();
    }
    // Reached only if the kind is outside the enum, since each enumerator returns above.
    return QStringLiteral("Error");
}

QImage GXFunctionListModel::indicatorOfItem(const GXFunctionListItem& item, bool expanded) const
{
    using Kind = GXFunctionListItem::Kind;
    bool busy = false;
    GXPhotoLibraryManager* gallery = m_services.gallery;
    switch (item.kind()) {
    case Kind::PhotoLibraryRoot:
        busy = gallery && !gallery->isDownloadQueueEmpty();
        break;
    case Kind::GalleryChannel:
        // A collapsed channel speaks for its albums; once it is expanded, the album rows show the
        // icon themselves.
        busy = !expanded && gallery && gallery->getQueueItemByPLChannel(item.galleryChannel());
        break;
    case Kind::GalleryAlbum: {
        const GXPLAlbum::Ptr album = item.galleryAlbum();
        const GXPLChannel::Ptr channel = album->channel();
        const GXPLQueueItem::Ptr task = gallery && channel ? gallery->getQueueItemByPLChannel(channel) : nullptr;
        const GXPLQueueItem::AlbumInfoPtr info = task ? task->albumInfo() : nullptr;
        // Of a channel's albums, only the one named by the queued task's album info is busy.
        busy = info && info->plAlbum == album;
        break;
    }
    case Kind::DeviceListRoot:
        if (m_services.devices)
            for (const GXDevice::Ptr& device : m_services.devices->connectedDevices())
                busy = busy || device->status() == GXDevice::Syncing;
        break;
    case Kind::Device:
        busy = item.device()->status() == GXDevice::Syncing;
        break;
    default:
        break;
    }
    return busy && !m_syncImage.isEmpty() ? GXImages::imageNamed(m_syncImage) : QImage();
}

QVariant GXFunctionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const GXFunctionListItem item = itemForIndex(index);
    if (index.column() == ItemTitleColumn) {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return titleOfItem(item);
        return {};
    }
    if (role == Qt::DecorationRole) {
        // The query gets the title cell's index, not the indicator cell's. Without a query the row
        // counts as collapsed.
        const QModelIndex title = index.siblingAtColumn(ItemTitleColumn);
        const QImage image = indicatorOfItem(item, m_isExpanded && m_isExpanded(title));
        return image.isNull() ? QVariant() : QVariant(image);
    }
    // A frame offers its button only while Connected; while it is Syncing the cell is left to the
    // sync icon.
    if (role == EjectButtonRole)
        return item.kind() == GXFunctionListItem::Kind::Device && item.device()->status() == GXDevice::Connected;
    return {};
}

bool GXFunctionListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != ItemTitleColumn || role != Qt::EditRole || !m_setTitle)
        return false;
    // The model stores no title itself. The signal makes the view ask again, and titleOfItem()
    // then reads what the object now holds.
    m_setTitle(itemForIndex(index), value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags GXFunctionListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    const GXFunctionListItem item = itemForIndex(index);
    // Root titles come from the records in m_funcList, so roots are not editable.
    if (index.column() == ItemTitleColumn && !item.isRoot())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QStringList GXFunctionListModel::mimeTypes() const
{
    return {};
}

QMimeData* GXFunctionListModel::mimeData(const QModelIndexList&) const
{
    // Qt's item views start no drag when this is null, so an empty object is returned instead. The
    // caller takes ownership.
    return new QMimeData();
}

Qt::DropActions GXFunctionListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::LinkAction;
}

Qt::DropActions GXFunctionListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::LinkAction;
}
