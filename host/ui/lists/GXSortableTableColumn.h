#pragma once
// GXSortableTableColumn: a list column that remembers the direction of the last
// sort by it, so that a second click on its header sorts the other way. The
// channel list keeps one per sortable column, by the column's identifier.
//
// Threading: main thread only.

#include <QString>

class GXSortableTableColumn {
public:
    explicit GXSortableTableColumn(QString identifier = {}) : m_identifier(std::move(identifier)) {}

    const QString& identifier() const { return m_identifier; }
    bool ascending() const { return m_ascending; }
    void setAscending(bool ascending) { m_ascending = ascending; }

private:
    QString m_identifier;
    bool m_ascending = false;
};
