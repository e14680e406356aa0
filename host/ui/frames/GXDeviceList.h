#pragma once
// GXDeviceList: the table of paired frames on the frame-list page. Its columns
// carry identifiers ("indicator", "name", "status", "action") by which the
// row cell places its parts; a right click on a row outside the selection
// selects that row alone before the list's menu opens, and selected rows are
// filled green (dimmer while the list does not have the focus).
//
// Threading: main thread only.

#include "ui/lists/GXCellSpanableTableView.h"

#include <QStringList>

class QMenu;

class GXDeviceList : public GXCellSpanableTableView {
    Q_OBJECT
public:
    explicit GXDeviceList(QWidget* parent = nullptr);

    // One identifier per column of the model, in the model's column order.
    void setColumnIdentifiers(const QStringList& identifiers) { m_identifiers = identifiers; }
    QString columnIdentifier(int column) const { return m_identifiers.value(column); }
    // The columns in their shown order as (identifier, width).
    std::vector<std::pair<QString, int>> shownColumns() const;

    void setMenu(QMenu* menu) { m_menu = menu; }
    QMenu* menu() const { return m_menu; }
    // The menu for a right click at a viewport point: none below the last row.
    QMenu* menuForEvent(const QPoint& viewportPoint);

    void highlightSelectionInClipRect(QPainter& painter, const QRect& clip) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QStringList m_identifiers;
    QMenu* m_menu = nullptr;
};
