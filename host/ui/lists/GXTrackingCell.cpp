/*
 * Follows a press through one shared record: trackMouse() stores the frame and the point,
 * stopTracking() ends the press, and both redraw the whole viewport.
 */
#include "ui/lists/GXTrackingCell.h"

#include <QAbstractItemView>

GXTrackingCell::GXTrackingCell(QObject* parent)
    : GXCell(parent), m_press(std::make_shared<Press>())
{
}

bool GXTrackingCell::trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                                const QModelIndex&)
{
    m_press->frame = cellFrame;
    return startTracking(point, view);
}

bool GXTrackingCell::startTracking(const QPointF& point, QAbstractItemView* view)
{
    m_press->clickedPoint = point;
    if (view)
        view->viewport()->update();
    return true;
}

bool GXTrackingCell::continueTracking(const QPointF&, const QPointF&, QAbstractItemView*)
{
    return true;
}

void GXTrackingCell::stopTracking(const QPointF&, const QPointF& stopPoint, QAbstractItemView* view, bool)
{
    // The hook runs before the point is cleared, because a subclass compares the release with
    // clickedPoint().
    doClickButton(stopPoint);
    // A null point makes isPressed() false; the frame keeps its old value until the next press.
    m_press->clickedPoint = QPointF();
    if (view)
        view->viewport()->update();
}

bool GXTrackingCell::doClickButton(const QPointF&)
{
    return false;
}
