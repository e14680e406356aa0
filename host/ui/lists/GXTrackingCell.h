#pragma once
// GXTrackingCell: a cell that follows a press of the mouse like a small control:
// it remembers where the press began and in which cell frame, so that it can
// draw its pressed button, and when the press ends it asks doClickButton()
// whether the release hit the same button. GXSpanableCell and
// GXActionButtonsCell build on it.
//
// Threading: main thread only. One cell object serves every row of its column;
// the press under way is one shared record, drawn by whichever row holds it.

#include "ui/lists/GXCell.h"

#include <QPointF>
#include <QRectF>

#include <memory>

class QAbstractItemView;

class GXTrackingCell : public GXCell {
    Q_OBJECT
public:
    explicit GXTrackingCell(QObject* parent = nullptr);

    // Starts following a press at `point` (the view's viewport coordinates) in
    // the cell frame `cellFrame` of `index`.
    virtual bool trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                            const QModelIndex& index);
    // Stores the point and redraws, so the pressed button shows. Always true.
    virtual bool startTracking(const QPointF& point, QAbstractItemView* view);
    // Tracking goes on wherever the mouse moves. Always true.
    virtual bool continueTracking(const QPointF& lastPoint, const QPointF& point, QAbstractItemView* view);
    // Asks doClickButton() with the stop point, then forgets the press and
    // redraws, whether or not the mouse went up inside the cell.
    virtual void stopTracking(const QPointF& lastPoint, const QPointF& stopPoint, QAbstractItemView* view,
                              bool mouseIsUp);
    // The hook for subclasses: act when the release and the press lie in the
    // same button; true when it acted.
    virtual bool doClickButton(const QPointF& point);

    // Where the press began, (0, 0) while none is under way.
    QPointF clickedPoint() const { return m_press->clickedPoint; }
    // The cell frame of the press under way.
    QRectF frame() const { return m_press->frame; }
    bool isPressed() const { return m_press->clickedPoint != QPointF(); }

private:
    struct Press {
        QPointF clickedPoint;
        QRectF frame;
    };
    std::shared_ptr<Press> m_press;
};
