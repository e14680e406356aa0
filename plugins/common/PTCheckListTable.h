#pragma once
// The album and friend check lists of the wizards: a table whose clicked rows
// show no selection band. The text column ("title", see setTitleColumn) draws
// its text in the same colour whether selected or not; the wizard's model gives
// the check column ("checkbox") 1 for a chosen row and 0 otherwise, and the
// wizard decides how a click chooses rows.
//
// Main thread only.

#include <QStyledItemDelegate>
#include <QTableView>

class GXImageTextCellDelegate;

class PTCheckListTable : public QTableView {
    Q_OBJECT
public:
    explicit PTCheckListTable(QWidget* parent = nullptr);

    // Draws `column` with an icon text cell whose highlighted text keeps the
    // cell's own text colour; returns the delegate for per-row icons.
    GXImageTextCellDelegate* setTitleColumn(int column);
};

// Paints an item as if it were not selected.
class PTNoHighlightDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
