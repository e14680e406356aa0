/*
 * Hides selection in two layers: the palette clears the band the view paints, and the delegates
 * keep cells from showing the selected state.
 */
#include "PTCheckListTable.h"

#include "gxaddon/GXImageTextCellDelegate.h"

#include <QHeaderView>

PTCheckListTable::PTCheckListTable(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new PTNoHighlightDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setShowGrid(false);
    verticalHeader()->hide();
    // The view paints a row's selection band before the delegate; with a clear
    // highlight it paints nothing.
    QPalette clear = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        clear.setColor(group, QPalette::Highlight, Qt::transparent);
        clear.setColor(group, QPalette::HighlightedText, clear.color(group, QPalette::Text));
    }
    setPalette(clear);
}

void PTNoHighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    // The flags go from a copy for painting only; the row stays selected in the selection model.
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, plain, index);
}

GXImageTextCellDelegate* PTCheckListTable::setTitleColumn(int column)
{
    auto* delegate = new GXImageTextCellDelegate(this);
    delegate->prototype().setHighlightColor(delegate->prototype().textColor());
    // For this column the delegate takes precedence over the constructor's, so it still gets the
    // selected state; the equal colours set above hide it.
    setItemDelegateForColumn(column, delegate);
    return delegate;
}
