#pragma once
// GXPLTableModel: the rows of a gallery table: one per gallery channel in the
// store's order (the channel table), or one per album of the gallery channel
// selected in the sidebar (the album table; none while anything else is
// selected). Column 0 carries the spanning row cell with a GXPLRowValue; the
// other columns ("thumbnail", "title", "misc", "pictrove" or "content") only
// lay the cell out and have no value. Every call reads a fresh copy of the
// store's lists. The gallery controller owns it.
//
// Threading: main thread only.

#include "ui/lists/GXCellSpanableTableView.h"

#include "gallery/GXPLAlbum.h"
#include "gallery/GXPLChannel.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include <memory>

class GXPhotoLibraryManager;
class GXPLObject;

class GXPLTableModel : public QAbstractTableModel, public GXSpanDataSource {
    Q_OBJECT
public:
    enum class Kind { Channels, Albums };
    // The column identifier of a section (Qt::UserRole of the header).
    static constexpr int kIdentifierRole = Qt::UserRole + 1;

    GXPLTableModel(Kind kind, GXPhotoLibraryManager* library, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }
    // The table whose selection the row values report.
    void setTableView(QAbstractItemView* table) { m_table = table; }
    // Album table: the gallery channel whose albums are the rows (nullptr: none).
    void setChannel(GXPLChannel::Ptr channel);
    GXPLChannel::Ptr channel() const { return m_channel; }

    // Follows the store: rows added or dropped at the end, every row redrawn;
    // the selection of rows still there stays.
    void reload();
    // The gallery object of a row now, or nullptr.
    std::shared_ptr<GXPLObject> objectAtRow(int row) const;
    GXPLChannel::Ptr channelAtRow(int row) const;
    GXPLAlbum::Ptr albumAtRow(int row) const;

    QStringList columnIdentifiers() const { return m_identifiers; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column 0 covers the whole row.
    int spanForTableColumn(const GXCellSpanableTableView* table, int column, int row) const override;

private:
    int currentRowCount() const;

    const Kind m_kind;
    GXPhotoLibraryManager* const m_library;
    QPointer<QAbstractItemView> m_table;
    GXPLChannel::Ptr m_channel;
    QStringList m_identifiers;
    int m_rows = 0;
};
