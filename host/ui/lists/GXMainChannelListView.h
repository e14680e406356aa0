#pragma once
// GXMainChannelListView: the channel list of the channel page. On top of the
// outline view's stripes it fills selected rows blue (pale blue while the list
// does not have the focus), offers every key press to its key delegate first,
// and asks its menu provider for the context menu.
//
// Threading: main thread only.

#include "ui/lists/GXOutlineView.h"

#include <functional>

class QMenu;

// The channel list's delegate for keys (GexlanMain's channel-list controller).
class GXOutlineKeyDelegate {
public:
    virtual ~GXOutlineKeyDelegate() = default;
    // True when the key was used; otherwise the list handles it.
    virtual bool outlineViewDidKeyDown(QTreeView* outlineView, QKeyEvent* event) = 0;
};

class GXMainChannelListView : public GXOutlineView {
    Q_OBJECT
public:
    static inline const QColor kFocusedSelection = QColor(5, 164, 239);
    static inline const QColor kUnfocusedSelection = QColor(204, 222, 241);

    explicit GXMainChannelListView(QWidget* parent = nullptr);

    void setKeyDelegate(GXOutlineKeyDelegate* delegate) { m_keyDelegate = delegate; }
    // The context menu for a press (none: no menu). The menu is shown and then
    // left to its owner.
    using MenuProvider = std::function<QMenu*(QContextMenuEvent* event)>;
    void setMenuProvider(MenuProvider provider) { m_menuProvider = std::move(provider); }
    QMenu* menuForEvent(QContextMenuEvent* event);

    void highlightSelectionInClipRect(QPainter& painter, const QRect& clip) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    GXOutlineKeyDelegate* m_keyDelegate = nullptr;
    MenuProvider m_menuProvider;
};
