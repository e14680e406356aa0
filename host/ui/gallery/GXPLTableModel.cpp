/*
 * Turns the library's channels, or one channel's albums, into rows of five columns whose first
 * spans the others. m_rows is the row count the views have been told of, while currentRowCount()
 * asks the store; reload() closes the gap between them with insert or remove signals. Objects are
 * not kept: data() looks up the channel or album at the moment of the call, so a row can show a
 * different object after the store changes.
 */
#include "ui/gallery/GXPLTableModel.h"

#include "ui/gallery/GXPLRowValue.h"
#include "ui/common/GXLocalized.h"

#include "gallery/GXPhotoLibraryManager.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

GXPLTableModel::GXPLTableModel(Kind kind, GXPhotoLibraryManager* library, QObject* parent)
    : QAbstractTableModel(parent), m_kind(kind), m_library(library)
{
    // The position in this list is the section number: headerData() and columnCount() rely on it,
    // and the titles there must stay in the same order and number.
    m_identifiers = {QStringLiteral("indicator"), QStringLiteral("thumbnail"), QStringLiteral("title"),
                     QStringLiteral("misc"),
                     kind == Kind::Channels ? QStringLiteral("pictrove") : QStringLiteral("content")};
    m_rows = currentRowCount();
}

void GXPLTableModel::setChannel(GXPLChannel::Ptr channel)
{
    // The same channel goes through reload() because a model reset would make the views drop their
    // selection.
    if (channel == m_channel)
        return reload();
    beginResetModel();
    m_channel = std::move(channel);
    m_rows = currentRowCount();
    endResetModel();
}

int GXPLTableModel::currentRowCount() const
{
    if (!m_library)
        return 0;
    if (m_kind == Kind::Channels)
        return int(m_library->channels().size());
    return m_channel ? int(m_channel->albums().size()) : 0;
}

void GXPLTableModel::reload()
{
    const int rows = currentRowCount();
    // From 3 rows to 5, rows 3 to 4 are inserted; from 5 to 3, rows 3 to 4 are removed. m_rows has
    // to change between the begin and end calls, since rowCount() answers from it.
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    // Objects may have moved between rows without the count changing, so the whole table is
    // announced as changed. An empty table has no valid corner indexes to announce.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
}

std::shared_ptr<GXPLObject> GXPLTableModel::objectAtRow(int row) const
{
    if (m_kind == Kind::Channels)
        return channelAtRow(row);
    return albumAtRow(row);
}

GXPLChannel::Ptr GXPLTableModel::channelAtRow(int row) const
{
    if (m_kind != Kind::Channels || !m_library || row < 0)
        return nullptr;
    const auto channels = m_library->channels();
    // The store's list can be shorter than m_rows until the next reload(), so the row is checked
    // against the list just read.
    return row < int(channels.size()) ? channels[size_t(row)] : nullptr;
}

GXPLAlbum::Ptr GXPLTableModel::albumAtRow(int row) const
{
    if (m_kind != Kind::Albums || !m_channel || row < 0)
        return nullptr;
    const auto albums = m_channel->albums();
    return row < int(albums.size()) ? albums[size_t(row)] : nullptr;
}

int GXPLTableModel::rowCount(const QModelIndex& parent) const
{
    // Answers with the announced count, not the store's: Qt views expect it to change within an
    // insert, remove or reset.
    return parent.isValid() ? 0 : m_rows;
}

int GXPLTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_identifiers.size());
}

QVariant GXPLTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() != 0 || role != Qt::DisplayRole)
        return {};
    GXPLRowValue value;
    if (m_kind == Kind::Channels)
        value.channel = channelAtRow(index.row());
    else
        value.album = albumAtRow(index.row());
    // A row whose object has left the store since the last reload() has no value.
    if (!value.channel && !value.album)
        return {};
    value.tableView = m_table;
    // m_table turns null when the table is destroyed; the row then counts as not selected, as it
    // does before a table is set.
    value.isSelected = m_table && m_table->selectionModel() && m_table->selectionModel()->isRowSelected(index.row());
    return QVariant::fromValue(value);
}

QVariant GXPLTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_identifiers.size())
        return {};
    if (role == kIdentifierRole)
        return m_identifiers[section];
    if (role == Qt::DisplayRole) {
        static const char* const titles[] = {"", "", "Name", "", ""};
        return GXLocalized::text(titles[section]);
    }
    return {};
}

Qt::ItemFlags GXPLTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int GXPLTableModel::spanForTableColumn(const GXCellSpanableTableView*, int column, int) const
{
    // Column 0 spans all five columns, and the 0 for the others marks them as covered by it.
    return column == 0 ? columnCount() : 0;
}
