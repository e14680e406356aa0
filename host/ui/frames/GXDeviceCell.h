#pragma once
// GXDeviceCell: the row cell of the frame list. It spans the whole row and
// places its parts by the list's own columns: the frame's icon and name in
// "name", its status in "status", and, on selected rows only, a Connect or
// Disconnect button in "action". The button acts when press and release both
// lie inside it. The list's model gives each row its frame (a GXDevice::Ptr)
// as display value.
//
// Threading: main thread only. One cell serves every row of the list.

#include "frame-link/GXDevice.h"
#include "ui/lists/GXSpanableCell.h"

#include <QMetaType>
#include <QPointer>

#include <functional>

Q_DECLARE_METATYPE(GXDevice::Ptr)

class GXDeviceList;

class GXDeviceCell : public GXSpanableCell {
    Q_OBJECT
public:
    using Action = std::function<void(const GXDevice::Ptr& device)>;

    explicit GXDeviceCell(QObject* parent = nullptr);

    // Keeps the value as the cell's frame when it is one, else none.
    void setObjectValue(const QVariant& value);
    GXDevice::Ptr device() const { return m_device; }

    void setConnectButtonTarget(Action action) { m_connect = std::move(action); }
    void setDisconnectButtonTarget(Action action) { m_disconnect = std::move(action); }

    GXDeviceList* controlView() const { return m_controlView; }
    void setControlView(GXDeviceList* view) { m_controlView = view; }

    // The parts' rectangles in a cell frame, by the control view's columns.
    QRectF thumbnailRect(const QRectF& cellFrame) const;
    QRectF nameRect(const QRectF& cellFrame) const;
    QRectF statusRect(const QRectF& cellFrame) const;
    QRectF connectButtonRect(const QRectF& cellFrame) const;

    // "Unconnected" for a frame away or connecting, "Connected", "Syncing".
    static QString statusText(int status);
    // Whether the frame's row shows the button: it is among the selected rows.
    bool showsButton(const GXDevice::Ptr& device) const;

    void drawWithFrame(QPainter& painter, const QRectF& cellFrame, const GXDevice::Ptr& device,
                       bool highlighted) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    bool trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                    const QModelIndex& index) override;
    // True when the release and the press both lie in the button shown.
    bool doClickButton(const QPointF& point) override;

private:
    QRectF columnRect(const QRectF& cellFrame, const QString& identifier) const;
    void drawButton(QPainter& painter, const QRectF& rect, bool connected, bool pressed) const;

    GXDevice::Ptr m_device;
    QPointer<GXDeviceList> m_controlView;
    Action m_connect;
    Action m_disconnect;
};
