#pragma once
// GXActionButtonsCell: the action column of the channel list: a go-to button
// (the item's web page, only when it has an address) and a download button (My
// Gallery). The list's data source gives each row an info value naming the
// row's item and the controller that handles the clicks; a click is sent to
// that controller with the item when press and release lie in the same button.
//
// Threading: main thread only.

#include "ui/lists/GXTrackingCell.h"

#include <QMetaType>
#include <QPointer>
#include <QVariant>

// Who acts on the buttons (GexlanMain).
class GXActionButtonsController {
public:
    virtual ~GXActionButtonsController() = default;
    virtual void gotoItemURL(const QVariant& item) = 0;
    virtual void downloadItem(const QVariant& item) = 0;
};

// The cell's value: the "goto", "item" and "controller" of the row.
struct GXActionButtonsInfo {
    bool gotoEnabled = false;
    QVariant item;
    GXActionButtonsController* controller = nullptr;
};
Q_DECLARE_METATYPE(GXActionButtonsInfo)

class GXActionButtonsCell : public GXTrackingCell {
    Q_OBJECT
public:
    static constexpr qreal kButtonWidth = 30;
    static constexpr qreal kDownloadOffset = 24;
    static constexpr qreal kButtonInset = 6;

    explicit GXActionButtonsCell(QObject* parent = nullptr);

    // Takes a GXActionButtonsInfo; any other value is ignored and the old info stays.
    void setObjectValue(const QVariant& value);
    const GXActionButtonsInfo& info() const { return m_info; }

    static QRectF gotoButtonRect(const QRectF& cellFrame);
    static QRectF downloadButtonRect(const QRectF& cellFrame);

    bool trackMouse(const QPointF& point, const QRectF& cellFrame, QAbstractItemView* view,
                    const QModelIndex& index) override;
    bool doClickButton(const QPointF& point) override;

    // Draws both buttons for a row with that info; the pressed one highlighted.
    void drawWithFrame(QPainter& painter, const QRectF& cellFrame, const GXActionButtonsInfo& info) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    GXActionButtonsInfo m_info;
};
