/*
 * Draws two image buttons in one cell and turns a press and release inside the same button into a
 * call on the row's controller. Painting reads the info from the index, while tracking first
 * stores it in m_info, because the click is resolved later in doClickButton, which gets only a
 * point. Both paths take their rectangles from the same two static functions, so picture and hit
 * area agree.
 */
#include "ui/lists/GXActionButtonsCell.h"

#include "ui/common/GXImages.h"

#include "gxaddon/GXImageExtend.h"

#include <QPainter>

GXActionButtonsCell::GXActionButtonsCell(QObject* parent)
    : GXTrackingCell(parent)
{
}

void GXActionButtonsCell::setObjectValue(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<GXActionButtonsInfo>())
        m_info = value.value<GXActionButtonsInfo>();
}

QRectF GXActionButtonsCell::gotoButtonRect(const QRectF& cellFrame)
{
    // For a cell at (0, 0), 20 high, the button spans x 6 to 24 and y 6 to 14.
    return QRectF(cellFrame.x(), cellFrame.y(), kButtonWidth, cellFrame.height())
        .adjusted(kButtonInset, kButtonInset, -kButtonInset, -kButtonInset);
}

QRectF GXActionButtonsCell::downloadButtonRect(const QRectF& cellFrame)
{
    // The 30 wide boxes overlap, as the offset is 24, but the insets part the buttons: this one
    // spans x 30 to 48, the go-to button 6 to 24.
    return QRectF(cellFrame.x() + kDownloadOffset, cellFrame.y(), kButtonWidth, cellFrame.height())
        .adjusted(kButtonInset, kButtonInset, -kButtonInset, -kButtonInset);
}

bool GXActionButtonsCell::trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                                     const QModelIndex& index)
{
    // Stored before tracking starts, so that doClickButton acts on the item of the pressed row.
    setObjectValue(index.data(Qt::DisplayRole));
    return GXTrackingCell::trackMouse(point, cellFrame, view, index);
}

bool GXActionButtonsCell::doClickButton(const QPointF& point)
{
    const QPointF pressed = clickedPoint();
    if (!m_info.controller)
        return false;
    const QRectF gotoRect = gotoButtonRect(frame());
    // Both points are tested, so dragging from one button to the other does nothing. A disabled
    // go-to button falls through and ends in false, since the download rectangle does not overlap
    // it.
    if (m_info.gotoEnabled && gotoRect.contains(point) && gotoRect.contains(pressed)) {
        m_info.controller->gotoItemURL(m_info.item);
        return true;
    }
    const QRectF downloadRect = downloadButtonRect(frame());
    if (downloadRect.contains(point) && downloadRect.contains(pressed)) {
        m_info.controller->downloadItem(m_info.item);
        return true;
    }
    return false;
}

void GXActionButtonsCell::drawWithFrame(QPainter& painter, const QRectF& cellFrame,
                                        const GXActionButtonsInfo& info) const
{
    const QPointF pressed = clickedPoint();
    const QRectF gotoRect = gotoButtonRect(cellFrame);
    // The rectangle belongs to the row being drawn, so the pressed image appears only where the
    // press lies.
    const bool gotoDown = info.gotoEnabled && isPressed() && gotoRect.contains(pressed);
    const QImage gotoImage = GXImages::imageNamed(gotoDown ? QStringLiteral("goto_click") : QStringLiteral("goto"));
    // A missing image leaves the button undrawn but still clickable, as doClickButton looks only
    // at the rectangles.
    if (!gotoImage.isNull())
        GXImageExtend::drawInRect(painter, gotoImage, gotoRect, {}, QPainter::CompositionMode_SourceOver,
                                  info.gotoEnabled ? 1.0 : 0.35);
    const QRectF downloadRect = downloadButtonRect(cellFrame);
    const bool downloadDown = isPressed() && downloadRect.contains(pressed);
    const QImage downloadImage =
        GXImages::imageNamed(downloadDown ? QStringLiteral("download_click") : QStringLiteral("download"));
    if (!downloadImage.isNull())
        GXImageExtend::drawInRect(painter, downloadImage, downloadRect);
}

void GXActionButtonsCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::DisplayRole);
    if (value.userType() != qMetaTypeId<GXActionButtonsInfo>())
        return; // an empty cell: this row shows no buttons
    painter->save();
    drawWithFrame(*painter, QRectF(option.rect), value.value<GXActionButtonsInfo>());
    painter->restore();
}
