/*
 * Keeps the standard size hint's width and replaces its height when the widget is a
 * GXRowHeightSource.
 */
#include "ui/lists/GXCell.h"

QSize GXCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const auto* list = dynamic_cast<const GXRowHeightSource*>(option.widget))
        size.setHeight(list->rowHeightWithSpacing());
    return size;
}
