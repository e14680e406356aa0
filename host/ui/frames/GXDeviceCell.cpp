/*
 * Draws a device row and handles the mouse on its button, with the same rectangle functions for
 * painting and for hit testing, so the area that reacts is the area drawn. The parts are found by
 * walking the list's shown columns, so moving, resizing or hiding a column moves or removes its
 * part. Painting passes the row's device along as an argument. Mouse handling instead stores it in
 * the cell: trackMouse() sets the view and the device before the base class takes over, and
 * doClickButton() reads them.
 */
#include "ui/frames/GXDeviceCell.h"

#include "ui/common/GXImages.h"
#include "ui/common/GXLocalized.h"
#include "ui/frames/GXDeviceList.h"

#include "gxaddon/GXAttributedStringExtend.h"
#include "gxaddon/GXImageExtend.h"

#include <QItemSelectionModel>
#include <QPainter>

GXDeviceCell::GXDeviceCell(QObject* parent)
    : GXSpanableCell(parent)
{
}

void GXDeviceCell::setObjectValue(const QVariant& value)
{
    // A value of another type clears the device, so a click cannot act on the device of a row
    // handled earlier.
    m_device = value.userType() == qMetaTypeId<GXDevice::Ptr>() ? value.value<GXDevice::Ptr>() : nullptr;
}

QRectF GXDeviceCell::columnRect(const QRectF& cellFrame, const QString& identifier) const
{
    if (!m_controlView)
        return {};
    // Adds up the widths in shown order: with columns of 20, 200 and 100 and a cell at x = 0, the
    // third starts at 220. A hidden or unknown column gives an empty rectangle, which the callers
    // test for.
    double x = cellFrame.x();
    for (const auto& [name, width] : m_controlView->shownColumns()) {
        if (name == identifier)
            return QRectF(x, cellFrame.y(), width, cellFrame.height());
        x += width;
    }
    return {};
}

QRectF GXDeviceCell::thumbnailRect(const QRectF& cellFrame) const
{
    const QRectF column = columnRect(cellFrame, QStringLiteral("name"));
    if (column.isEmpty())
        return {};
    // Centres the 20 by 20 square vertically: a row at y = 60 with a height of 30 puts it at y =
    // 65.
    return QRectF(column.x() + 5, cellFrame.y() + (cellFrame.height() - 20) / 2, 20, 20);
}

QRectF GXDeviceCell::nameRect(const QRectF& cellFrame) const
{
    const QRectF column = columnRect(cellFrame, QStringLiteral("name"));
    // The left inset of 30 clears the thumbnail, which ends 25 into the same column.
    return column.isEmpty() ? QRectF() : column.adjusted(30, 0, -30, 0);
}

QRectF GXDeviceCell::statusRect(const QRectF& cellFrame) const
{
    const QRectF column = columnRect(cellFrame, QStringLiteral("status"));
    return column.isEmpty() ? QRectF() : column.adjusted(5, 0, -5, 0);
}

QRectF GXDeviceCell::connectButtonRect(const QRectF& cellFrame) const
{
    const QRectF column = columnRect(cellFrame, QStringLiteral("action"));
    if (column.isEmpty())
        return {};
    return QRectF(column.x() + 10, cellFrame.y() + (cellFrame.height() - 24) / 2, column.width() - 10, 24);
}

QString GXDeviceCell::statusText(int status)
{
    switch (status) {
    case GXDevice::Connected:
        return GXLocalized::text("Connected");
    case GXDevice::Syncing:
        return GXLocalized::text("Syncing");
    default: // away or still connecting
        return GXLocalized::text("Unconnected");
    }
}

bool GXDeviceCell::showsButton(const GXDevice::Ptr& device) const
{
    if (!device || !m_controlView || !m_controlView->model() || !m_controlView->selectionModel())
        return false;
    // The device is compared by pointer with those of the selected rows, so callers need no row
    // number. selectedRows() reports only rows selected across all their columns.
    for (const QModelIndex& row : m_controlView->selectionModel()->selectedRows()) {
        const QVariant value = m_controlView->model()->index(row.row(), 0).data(Qt::DisplayRole);
        if (value.userType() == qMetaTypeId<GXDevice::Ptr>() && value.value<GXDevice::Ptr>() == device)
            return true;
    }
    return false;
}

void GXDeviceCell::drawButton(QPainter& painter, const QRectF& rect, bool connected, bool pressed) const
{
    const QImage face = GXImages::imageNamed(pressed ? QStringLiteral("button_updateall02_click")
                                                     : QStringLiteral("button_updateall02"));
    if (!face.isNull())
        GXImageExtend::drawInRect(painter, face, rect);
    GXTextAttributes attributes;
    attributes.paragraphStyle = GXParagraphStyle{Qt::AlignHCenter, GXLineBreakMode::TruncateTail};
    attributes.shadow = GXShadow{QPointF(2, 2), 1, Qt::white};
    const GXAttributedString title(GXLocalized::text(connected ? "Disconnect" : "Connect"), attributes);
    GXAttributedStringExtend::drawInRect(title, painter, rect, GXVerticalAlignMiddle);
}

void GXDeviceCell::drawWithFrame(QPainter& painter, const QRectF& cellFrame, const GXDevice::Ptr& device,
                                 bool highlighted) const
{
    if (!device)
        return;
    const QImage icon = GXImages::imageNamed(QStringLiteral("icon_device"));
    const QRectF iconRect = thumbnailRect(cellFrame);
    if (!icon.isNull() && !iconRect.isEmpty()) {
        const QSizeF size = icon.size();
        // The icon keeps its own size and is centred on the square; it is not scaled to fit.
        painter.drawImage(QPointF(iconRect.center().x() - size.width() / 2, iconRect.center().y() - size.height() / 2),
                          icon);
    }
    GXTextAttributes text;
    text.paragraphStyle = GXParagraphStyle{Qt::AlignLeft, GXLineBreakMode::TruncateTail};
    if (highlighted)
        text.foregroundColor = QColor(Qt::white);
    GXAttributedStringExtend::drawInRect(GXAttributedString(device->name(), text), painter, nameRect(cellFrame),
                                         GXVerticalAlignMiddle);
    GXAttributedStringExtend::drawInRect(GXAttributedString(statusText(device->status()), text), painter,
                                         statusRect(cellFrame), GXVerticalAlignMiddle);
    if (!showsButton(device))
        return;
    const QRectF button = connectButtonRect(cellFrame);
    // The pressed state and the press point belong to the one cell that draws all rows. Testing
    // the point against this row's own button keeps the pressed face off the other selected rows.
    drawButton(painter, button, device->isConnected(), isPressed() && button.contains(clickedPoint()));
}

void GXDeviceCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // paint() is const in Qt's delegate interface, yet the column lookup needs the view being
    // painted, so the view is stored through a cast.
    auto* cell = const_cast<GXDeviceCell*>(this);
    if (auto* list = qobject_cast<GXDeviceList*>(const_cast<QWidget*>(option.widget)))
        cell->setControlView(list);
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.userType() != qMetaTypeId<GXDevice::Ptr>())
        return;
    // White text fits the strong green that the list fills with while it has the focus; on the
    // pale fill without focus the text keeps its default colour.
    const bool highlighted =
        (option.state & QStyle::State_Selected) && m_controlView && m_controlView->hasFocus();
    painter->save();
    drawWithFrame(*painter, QRectF(option.rect), value.value<GXDevice::Ptr>(), highlighted);
    painter->restore();
}

bool GXDeviceCell::trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                              const QModelIndex& index)
{
    if (auto* list = qobject_cast<GXDeviceList*>(view))
        setControlView(list);
    // Must come before the base class call, since doClickButton() works on the stored device.
    setObjectValue(index.data(Qt::DisplayRole));
    return GXSpanableCell::trackMouse(point, cellFrame, view, index);
}

bool GXDeviceCell::doClickButton(const QPointF& point)
{
    if (!m_device || !showsButton(m_device))
        return false;
    const QRectF button = connectButtonRect(frame());
    if (!button.contains(clickedPoint()) || !button.contains(point))
        return false;
    const GXDevice::Ptr device = m_device; // the action may reload the list
    if (device->isConnected()) {
        if (m_disconnect)
            m_disconnect(device);
    } else if (m_connect) {
        m_connect(device);
    }
    // True tells that the button was hit, even when no action is set for it.
    return true;
}
