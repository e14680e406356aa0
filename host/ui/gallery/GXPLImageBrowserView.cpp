/*
 * Shows photos as a grid of thumbnails with titles and reports clicks as signals carrying row
 * numbers. The view sets the icon and grid sizes from the zoom, and the delegate GXPLPhotoCell
 * draws each item from the icon size it receives in the style option. Double clicks and context
 * menus are handled here and passed on as signals.
 */
#include "ui/gallery/GXPLImageBrowserView.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

const QColor GXPLImageBrowserView::kBackgroundColor = QColor(221, 221, 224);
const QColor GXPLImageBrowserView::kSelectionColor = QColor(119, 184, 0);

namespace {
// Shared by the grid size, sizeHint() and paint(). Below the image, paint() needs room for the
// title inside the cell; with these values 6 pixels remain under it.
constexpr int kTitleHeight = 18;
constexpr int kPadding = 8;
} // namespace

GXPLImageBrowserView::GXPLImageBrowserView(QWidget* parent)
    : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    // Lays items out 200 at a time and lets events through in between, so a large gallery doesn't
    // block the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSpacing(4);
    setWordWrap(false);
    setItemDelegate(new GXPLPhotoCell(this));
    QPalette colours = palette();
    colours.setColor(QPalette::Base, kBackgroundColor);
    colours.setColor(QPalette::Highlight, kSelectionColor);
    setPalette(colours);
    setAutoFillBackground(true);
    setZoomValue(1.0);
}

void GXPLImageBrowserView::setZoomValue(double zoom)
{
    // Zoom outside 0.25 to 2.0 is pulled to the nearer limit, so 3.0 becomes 2.0.
    m_zoom = std::clamp(zoom, 0.25, 2.0);
    const int side = int(kBaseSide * m_zoom);
    setIconSize(QSize(side, side));
    // Must agree with GXPLPhotoCell::sizeHint(). An icon side of 120 gives a grid of 136 x 154.
    setGridSize(QSize(side + 2 * kPadding, side + kTitleHeight + 2 * kPadding));
}

std::vector<int> GXPLImageBrowserView::selectionIndexes() const
{
    std::vector<int> rows;
    if (selectionModel())
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    // unique() removes only neighbouring duplicates, hence the sort before it. The result is
    // ascending: 7, 2, 5 becomes 2, 5, 7.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void GXPLImageBrowserView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The base handler isn't called, so the view's own double-click reaction doesn't run; empty
    // space emits nothing.
    if (index.isValid())
        emit cellWasDoubleClicked(index.row());
    event->accept();
}

void GXPLImageBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    event->accept();
    if (!index.isValid()) {
        emit backgroundWasRightClicked(event->globalPos());
        return;
    }
    // A right click inside the selection keeps it, one outside replaces it: with 2, 5 and 7
    // selected, clicking 5 keeps all three and clicking 4 leaves only 4. This happens before the
    // signal, so a directly connected slot already sees the new selection.
    if (selectionModel() && !selectionModel()->isSelected(index))
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    emit cellWasRightClicked(index.row(), event->globalPos());
}

void GXPLPhotoCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect cell = option.rect.adjusted(2, 2, -2, -2);
    // For a 136 x 154 item the cell is 132 wide, leaving up to 124, so a side of 120 fits
    // unchanged.
    const int side = std::min(option.decorationSize.width(), cell.width() - 2 * 4);
    const QRect box(cell.x() + (cell.width() - side) / 2, cell.y() + 4, side, side);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QColor fill = GXPLImageBrowserView::kSelectionColor;
        fill.setAlpha(70);
        painter->setPen(QPen(GXPLImageBrowserView::kSelectionColor, 3));
        painter->setBrush(fill);
        // The pen is 3 wide and centred on the outline; moving it in by 1.5 keeps it within the
        // cell.
        painter->drawRoundedRect(QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
        // Small images are enlarged too: 300 x 200 and 60 x 40 both become 120 x 80 in a box of
        // 120, centred 20 from its top.
        const QSize fitted = image.size().scaled(box.size(), Qt::KeepAspectRatio);
        const QRect target(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2,
                           fitted.width(), fitted.height());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, image);
        painter->setPen(QPen(QColor(160, 160, 165), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(target).adjusted(-0.5, -0.5, 0.5, 0.5));
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(205, 205, 210));
        // Without an image a grey square stands in, inset by an eighth: 90 wide for a side of 120.
        painter->drawRect(box.adjusted(side / 8, side / 8, -side / 8, -side / 8));
    }
    const QRect title(cell.x() + 2, box.bottom() + 3, cell.width() - 4, kTitleHeight);
    // Sets the pen anew, as the placeholder branch leaves none and the text would not appear.
    painter->setPen(selected ? QColor(40, 70, 0) : QColor(40, 40, 45));
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                       title.width());
    painter->drawText(title, Qt::AlignHCenter | Qt::AlignTop, text);
    painter->restore();
}

QSize GXPLPhotoCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.decorationSize.width() + 2 * kPadding,
                 option.decorationSize.height() + kTitleHeight + 2 * kPadding);
}
