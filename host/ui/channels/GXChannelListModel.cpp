/*
 * Presents the current playlist as a two-level tree for a Qt view, with channels at the top and
 * their albums below. reload() builds a tree of nodes, and each index carries a pointer to its
 * node, so lookups need no search but every index goes stale at the next reload. Rows are a
 * snapshot, while texts, check marks and the playing mark are read from the channel, album and
 * playback objects each time data() is asked. Edits go back through setData() to the channel and
 * its manager, and dragged rows leave as channel UUIDs with album IDs.
 */
#include "ui/channels/GXChannelListModel.h"

#include "ui/common/GXImages.h"
#include "ui/common/GXLocalized.h"
#include "ui/gallery/GXPlaylistPboard.h"
#include "ui/lists/GXActionButtonsCell.h"

#include "channels/GXChannelManager.h"
#include "playback/GXPlaybackManager.h"
#include "plugins/GXPictroveManager.h"

#include <QMimeData>

#include <algorithm>

// One row of the tree. A channel's node has no album and no parent; an album's node has both and
// repeats its channel, so any node alone makes a complete item. Nodes are held by unique_ptr so
// that their addresses stay fixed while the vectors grow: indexes and the parent pointers refer to
// them directly.
struct GXChannelListModel::Node {
    GXChannel::Ptr channel;
    GXAlbum::Ptr album;
    Node* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Node>> albums;
};

namespace {

// Indexed by column number, so order and count must match the column constants.
const char* const kColumnIdentifiers[] = {"checked", "title", "pictrove", "description", "indicator", "action"};

} // namespace

QString GXChannelListModel::columnIdentifier(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumnIdentifiers[column]) : QString();
}

// The inverse of columnIdentifier(); an unknown name gives -1, which columnIdentifier() in turn
// answers with an empty string.
int GXChannelListModel::columnOfIdentifier(const QString& identifier)
{
    for (int column = 0; column < ColumnCount; ++column)
        if (identifier == QLatin1String(kColumnIdentifiers[column]))
            return column;
    return -1;
}

GXChannelListModel::GXChannelListModel(const GXHostServices& services, QObject* parent)
    : QAbstractItemModel(parent), m_services(services)
{
    reload();
}

// Defined here because destroying the unique_ptrs needs Node as a complete type.
GXChannelListModel::~GXChannelListModel() = default;

// Without a channel manager or a current playlist the list ends up empty. The nodes are freed
// between the begin and end calls, so views drop their indexes in time; an index kept elsewhere
// would point to a freed node.
void GXChannelListModel::reload()
{
    beginResetModel();
    m_channels.clear();
    const GXPlaylist::Ptr playlist = m_services.channels ? m_services.channels->currentPlaylist() : nullptr;
    if (playlist)
        for (const GXChannel::Ptr& channel : playlist->channels()) {
            auto node = std::make_unique<Node>();
            node->channel = channel;
            // The size before the node is added is its row: the third channel finds two nodes and
            // gets row 2. The vector's order must not change afterwards, or parent() and
            // indexForItem() would give wrong rows.
            node->row = int(m_channels.size());
            for (const GXAlbum::Ptr& album : channel->albums()) {
                auto child = std::make_unique<Node>();
                child->channel = channel;
                child->album = album;
                // Stays valid when the node is moved into m_channels below, since the move hands
                // over ownership and not the object itself.
                child->parent = node.get();
                child->row = int(node->albums.size());
                node->albums.push_back(std::move(child));
            }
            m_channels.push_back(std::move(node));
        }
    endResetModel();
}

GXChannelListModel::Node* GXChannelListModel::nodeForIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

GXChannelListItem GXChannelListModel::itemForIndex(const QModelIndex& index) const
{
    const Node* node = nodeForIndex(index);
    return node ? GXChannelListItem{node->channel, node->album} : GXChannelListItem{};
}

// Compares pointers, not IDs, so an album object replaced since the last reload is not found even
// when its ID is the same. Gives an invalid index then, which callers have to expect.
QModelIndex GXChannelListModel::indexForItem(const GXChannelListItem& item, int column) const
{
    for (const auto& channel : m_channels) {
        if (channel->channel != item.channel)
            continue;
        if (!item.album)
            return createIndex(channel->row, column, channel.get());
        for (const auto& album : channel->albums)
            if (album->album == item.album)
                return createIndex(album->row, column, album.get());
    }
    return {};
}

QModelIndex GXChannelListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return size_t(row) < m_channels.size() ? createIndex(row, column, m_channels[size_t(row)].get()) : QModelIndex();
    const Node* node = nodeForIndex(parent);
    // Albums are leaves, so any row asked for below one is refused.
    if (node->album || size_t(row) >= node->albums.size())
        return {};
    return createIndex(row, column, node->albums[size_t(row)].get());
}

QModelIndex GXChannelListModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeForIndex(child);
    if (!node || !node->parent)
        return {};
    // Column 0, because children hang under the first column only; rowCount() and hasChildren()
    // keep the same rule.
    return createIndex(node->parent->row, 0, node->parent);
}

int GXChannelListModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_channels.size());
    if (parent.column() > 0)
        return 0;
    const Node* node = nodeForIndex(parent);
    return node->album ? 0 : int(node->albums.size());
}

int GXChannelListModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

// Answers true for a channel even while rowCount() is 0. Were it to follow the row count, a
// channel without known albums would show no arrow, could not be opened, and so would not start
// the fetch that fills it.
bool GXChannelListModel::hasChildren(const QModelIndex& parent) const
{
    // A channel can always be opened, also before its albums are known.
    if (!parent.isValid())
        return !m_channels.empty();
    const Node* node = nodeForIndex(parent);
    return parent.column() == 0 && !node->album;
}

// Finds the source by the UUID stored in the channel. Some sources name themselves by the
// channel's own information, so two channels of one source can show different names. An unknown
// source or no plug-in manager leaves the cell empty.
QString GXChannelListModel::pictroveNameOfChannel(const GXChannel& channel) const
{
    const std::shared_ptr<GXPictrove> source =
        m_services.plugins ? m_services.plugins->findPictroveByUUID(channel.pictroveUUID()) : nullptr;
    if (!source)
        return QString();
    if (source->supportsPictroveNameByChannelInfo())
        return source->pictroveNameByChannelInfo(channel.channelInfo());
    return source->pictroveName();
}

// Builds an image name from playback state and selection: a selected row that is playing gets
// "playingnow_wht", an unselected one in any other state "pause_gray". An empty name means no
// mark. A closed channel carries the mark for its albums; once open, only the matching album row
// does.
QString GXChannelListModel::indicatorOfItem(const GXChannelListItem& item, bool selected, bool expanded) const
{
    const GXPlaybackManager* playback = m_services.playback;
    if (!playback || !item.channel || playback->currentChannel() != item.channel)
        return QString();
    if (item.album) {
        const GXAlbum::Ptr current = playback->currentAlbum();
        // The same object always matches. Equal IDs match too, so the mark survives a fetch that
        // makes new album objects, except for the untitled ID, which does not tell one album from
        // another.
        const bool same = current
                          && (current == item.album
                              || (item.album->albumID() == current->albumID()
                                  && current->albumID() != QLatin1String(GXChannel::kUntitledAlbumID)));
        if (!same)
            return QString();
    } else if (expanded) {
        return QString(); // the mark moves to the playing album's row
    }
    const QString name = playback->state() == GXPlaybackManager::Playing ? QStringLiteral("playingnow")
                                                                         : QStringLiteral("pause");
    return name + (selected ? QStringLiteral("_wht") : QStringLiteral("_gray"));
}

QVariant GXChannelListModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeForIndex(index);
    if (!node)
        return {};
    const bool isChannel = !node->album;
    switch (index.column()) {
    case CheckedColumn:
        if (isChannel && role == Qt::CheckStateRole)
            return node->channel->checked() ? Qt::Checked : Qt::Unchecked;
        return {};
    case TitleColumn:
        // The edit role gives the same text, so the editor starts with the present title.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return isChannel ? node->channel->title() : node->album->title();
        return {};
    case PictroveColumn:
        if (isChannel && role == Qt::DisplayRole)
            return pictroveNameOfChannel(*node->channel);
        return {};
    case DescriptionColumn:
        if (!isChannel && role == Qt::DisplayRole)
            return node->album->description();
        return {};
    case IndicatorColumn:
        if (role == Qt::DecorationRole) {
            // Both queries are asked about column 0, which stands for the whole row. They are
            // tested first because calling an empty std::function throws, and the model can be
            // asked before setViewQueries().
            const QModelIndex first = index.siblingAtColumn(0);
            const QString name = indicatorOfItem({node->channel, node->album}, m_isSelected && m_isSelected(first),
                                                 m_isExpanded && m_isExpanded(first));
            return name.isEmpty() ? QVariant() : QVariant(GXImages::imageNamed(name));
        }
        return {};
    case ActionColumn:
        // Only the selected row shows its buttons; the others are blank.
        if (role == Qt::DisplayRole && m_isSelected && m_isSelected(index.siblingAtColumn(0))) {
            GXActionButtonsInfo info;
            const QUrl url = isChannel ? node->channel->url() : node->album->url();
            info.gotoEnabled = !url.isEmpty();
            // Channel and album travel with the cell, so that a button can pass them straight to
            // the controller's gotoItemURL() or downloadItem().
            info.item = QVariant::fromValue(GXChannelListItem{node->channel, node->album});
            info.controller = m_actionController;
            return QVariant::fromValue(info);
        }
        return {};
    default:
        return {};
    }
}

QVariant GXChannelListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"", "ColumnTitle", "ColumnSource", "ColumnDescription", "", ""};
    // An empty entry marks a column without a heading; the others are keys for the localized text.
    return section >= 0 && section < ColumnCount && *titles[section] ? GXLocalized::text(titles[section]) : QString();
}

// Refuses album rows, and every edit while there is no channel manager to store it. Views repaint
// on dataChanged, so it is sent after the value is in place.
bool GXChannelListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const Node* node = nodeForIndex(index);
    if (!node || node->album || !m_services.channels)
        return false;
    if (index.column() == CheckedColumn && role == Qt::CheckStateRole) {
        // Only Qt::Checked sets the flag; any other value, the partial state included, clears it.
        m_services.channels->setChannelCheckFlag(node->channel, value.toInt() == Qt::Checked);
        emit dataChanged(index, index);
        return true;
    }
    if (index.column() == TitleColumn && role == Qt::EditRole) {
        // Album titles are the source's; only a channel's is stored.
        node->channel->setTitle(value.toString());
        m_services.channels->saveChannelDataToDisk();
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

Qt::ItemFlags GXChannelListModel::flags(const QModelIndex& index) const
{
    const Node* node = nodeForIndex(index);
    if (!node)
        return Qt::NoItemFlags;
    if (node->album && node->album->albumID() == QLatin1String(GXChannel::kLoadingAlbumID))
        return Qt::ItemIsEnabled; // the placeholder cannot be selected
    // Editable here only permits editing. The list's triggers are off, so it begins when the
    // controller asks for it.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (!node->album && index.column() == TitleColumn)
        flags |= Qt::ItemIsEditable;
    if (!node->album && index.column() == CheckedColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Groups the items by channel UUID; an empty list stands for the whole channel. The map is ordered
// by UUID, so the channels' order in the list is lost, while album IDs keep the order in which the
// items came.
std::map<QString, QStringList> GXChannelListModel::dragContents(const std::vector<GXChannelListItem>& items) const
{
    std::map<QString, QStringList> contents;
    for (const GXChannelListItem& item : items) {
        if (!item.channel)
            continue;
        if (!item.album)
            contents[item.channel->uuid()] = QStringList(); // the whole channel, whatever came before
        else
            contents[item.channel->uuid()] << item.album->albumID();
    }
    return contents;
}

QStringList GXChannelListModel::mimeTypes() const
{
    return {QString::fromLatin1(GXPlaylistPboard::kType)};
}

QMimeData* GXChannelListModel::mimeData(const QModelIndexList& indexes) const
{
    // The rows in the list's order, each once.
    std::vector<std::pair<std::pair<int, int>, GXChannelListItem>> rows;
    for (const QModelIndex& index : indexes) {
        // Qt passes one index per cell: two selected rows of six columns come as twelve indexes,
        // and the two in column 0 are kept.
        if (index.column() != 0)
            continue;
        const Node* node = nodeForIndex(index);
        if (!node)
            continue;
        // The album's row plus one leaves 0 for the channel itself: channel row 1 sorts as (1, 0)
        // and its first album as (1, 1).
        const std::pair<int, int> order = node->parent ? std::make_pair(node->parent->row, node->row + 1)
                                                       : std::make_pair(node->row, 0);
        rows.push_back({order, {node->channel, node->album}});
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<GXChannelListItem> items;
    for (const auto& row : rows)
        items.push_back(row.second);
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(GXPlaylistPboard::kType), GXPlaylistPboard::encode(dragContents(items)));
    return data;
}

// Move is left out on purpose of the list staying whole: after a drag that ends as a move,
// QAbstractItemView removes the dragged rows from the model.
Qt::DropActions GXChannelListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::LinkAction;
}
