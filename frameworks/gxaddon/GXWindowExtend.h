#pragma once
// GXWindowExtend: swapping a window's content view. Wizards switch pages with it
// and a rebuilt main window takes over the old window's content.
//
// Threading: main thread only.

class QMainWindow;
class QWidget;

namespace GXWindowExtend {

// Makes `view` the window's content view (its central widget), first sizing the
// window so that its content area takes the view's current size; the view keeps
// its size and the window its top-left corner, on screen or not. The previous
// content view is taken out of the window, hidden and handed back without a
// parent: the caller keeps it (a wizard's other page) or deletes it. Returns
// nullptr when there was none.
QWidget* replaceContentViewWithView(QMainWindow& window, QWidget* view);

} // namespace GXWindowExtend
