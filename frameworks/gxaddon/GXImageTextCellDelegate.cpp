/*
 * Turns each model row into a temporary text cell and lets that cell paint, measure and place the
 * editor. All three paths build it through cellFor, so layout changes made by the display callback
 * reach the size hint and the editor as well as the drawing. The callback must therefore give the
 * same result for the same row whichever path runs it.
 */
#include "gxaddon/GXImageTextCellDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <cmath>

GXImageTextCellDelegate::GXImageTextCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

GXImageTextCell GXImageTextCellDelegate::cellFor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    GXImageTextCell cell = m_prototype;
    cell.setStringValue(index.data(Qt::DisplayRole).toString());
    const QVariant decoration = index.data(Qt::DecorationRole);
    switch (decoration.typeId()) {
    case QMetaType::QImage:
        cell.setImage(decoration.value<QImage>());
        break;
    case QMetaType::QPixmap:
        cell.setImage(decoration.value<QPixmap>().toImage());
        break;
    case QMetaType::QIcon: {
        const QIcon icon = decoration.value<QIcon>();
        QSize size = option.decorationSize;
        // An icon has no single size: the view's decoration size wins, then the icon's first
        // available size, then 16 x 16.
        if (size.isEmpty())
            size = icon.availableSizes().value(0, QSize(16, 16));
        cell.setImage(icon.pixmap(size).toImage());
        break;
    }
    // A row without a usable decoration keeps the prototype's image, if it has one.
    default:
        break;
    }
    cell.setHighlighted(option.state & QStyle::State_Selected);
    cell.setEnabled(option.state & QStyle::State_Enabled);
    // Runs last, so the callback can override the text, image and state set above.
    if (m_willDisplayCell)
        m_willDisplayCell(cell, index);
    return cell;
}

void GXImageTextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // Fills in the row's model data, such as its background brush, which the panel drawn below
    // needs.
    initStyleOption(&opt, index);
    // The row's selection band belongs to the view; the cell draws only icon and text.
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    painter->save();
    cellFor(option, index).drawWithFrame(*painter, QRectF(option.rect));
    painter->restore();
}

QSize GXImageTextCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSizeF s = cellFor(option, index).cellSize();
    // A high-resolution icon can have a fractional width, such as 33 pixels at ratio 2 giving
    // 16.5, so the sum is rounded up.
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void GXImageTextCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    if (!editor)
        return;
    editor->setGeometry(cellFor(option, index).editingRectForBounds(QRectF(option.rect)).toAlignedRect());
}
