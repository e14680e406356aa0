#pragma once
// GXPLImageBrowserView: the photo browser of the gallery's photo page: the
// album's photos as thumbnails in a grid on the gallery's grey, selected ones
// framed in green, zoomable. It tells its controller about double clicks and
// right clicks on items (a right click on an unselected item selects it
// alone first) and on the background; it takes no drops.
//
// Threading: main thread only.

#include <QColor>
#include <QListView>
#include <QStyledItemDelegate>

class GXPLImageBrowserView : public QListView {
    Q_OBJECT
public:
    static const QColor kBackgroundColor;
    static const QColor kSelectionColor;
    // The thumbnail side at zoom 1.
    static constexpr int kBaseSide = 120;

    explicit GXPLImageBrowserView(QWidget* parent = nullptr);

    double zoomValue() const { return m_zoom; }
    // 0.25 to 2 times the base size.
    void setZoomValue(double zoom);
    // Selected item indexes in ascending order.
    std::vector<int> selectionIndexes() const;

signals:
    void cellWasDoubleClicked(int index);
    void cellWasRightClicked(int index, const QPoint& globalPosition);
    void backgroundWasRightClicked(const QPoint& globalPosition);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    double m_zoom = 1.0;
};

// The browser's item: the thumbnail fitted into the icon box, the title
// below, a green frame when selected.
class GXPLPhotoCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
