#pragma once
// GXImageTextCellDelegate: draws the rows of an item view with a GXImageTextCell.
// Each row gets a copy of the prototype cell, filled from the model (display text,
// decoration icon, selection and enabled state) and then handed to the
// willDisplayCell hook, where the owner sets per-row icons and colours. Editing
// runs in the cell's text area, right of the icon.
//
// Threading: main thread only.

#include "gxaddon/GXImageTextCell.h"

#include <QStyledItemDelegate>

#include <functional>

class GXImageTextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using WillDisplayCell = std::function<void(GXImageTextCell& cell, const QModelIndex& index)>;

    explicit GXImageTextCellDelegate(QObject* parent = nullptr);

    GXImageTextCell& prototype() { return m_prototype; }
    const GXImageTextCell& prototype() const { return m_prototype; }
    void setWillDisplayCell(WillDisplayCell hook) { m_willDisplayCell = std::move(hook); }

    // The cell for one row, as it will be drawn.
    GXImageTextCell cellFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    GXImageTextCell m_prototype;
    WillDisplayCell m_willDisplayCell;
};
