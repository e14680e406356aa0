#pragma once
// GXPhotoLibraryTableView: the gallery channel and album tables: a spanning
// table whose selected rows are filled in the gallery's pink (lighter while
// another view has the keyboard focus), with a grid of its own, a context menu
// whose items follow the selection, and key presses handed to its controller
// after the table's own selection keys.
//
// Threading: main thread only.

#include "ui/lists/GXCellSpanableTableView.h"

#include <QColor>
#include <QMenu>
#include <QPointer>

#include <functional>


class GXPhotoLibraryTableView : public GXCellSpanableTableView {
    Q_OBJECT
public:
    static const QColor kFocusedSelection;
    static const QColor kUnfocusedSelection;
    // The context-menu items, told apart by their tag (an int in QAction::data()).
    static constexpr int kSingleRowItemTag = 0;
    static constexpr int kHiddenItemTag = 2;

    explicit GXPhotoLibraryTableView(QWidget* parent = nullptr);

    // Asked after the table's own key handling; its answer is not used.
    void setDidKeyDown(std::function<bool(GXPhotoLibraryTableView*, QKeyEvent*)> handler)
    {
        m_didKeyDown = std::move(handler);
    }
    void setMenu(QMenu* menu) { m_menu = menu; }
    QMenu* menu() const { return m_menu; }
    QColor gridColor() const { return m_gridColor; }

    // The rows under the clip filled in the selection colour, over the stripes.
    void highlightSelectionInClipRect(QPainter& painter, const QRect& clip) override;
    // Readies the menu for a right click at `point` (viewport coordinates) as
    // the table would show it; nullptr when no menu shows (below the rows).
    QMenu* menuForEvent(const QPoint& point);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The selection's colour and the selected rows' text follow the focus.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void drawGridInClipRect(QPainter& painter, const QRect& clip);

    std::function<bool(GXPhotoLibraryTableView*, QKeyEvent*)> m_didKeyDown;
    QPointer<QMenu> m_menu;
    QColor m_gridColor = QColor(202, 202, 202);
};
