#include "gxaddon/GXWindowExtend.h"

#include <QLayout>
#include <QMainWindow>
#include <QWidget>

namespace GXWindowExtend {

QWidget* replaceContentViewWithView(QMainWindow& window, QWidget* view)
{
    QWidget* old = window.takeCentralWidget();
    if (old) {
        old->hide();
        old->setParent(nullptr);
    }
    if (!view)
        return old;
    const QSize wanted = view->size();

    // Measure the window's frame around an empty placeholder (menu bar, tool bars,
    // status bar), then make the content area exactly the view's size.
    auto* placeholder = new QWidget;
    window.setCentralWidget(placeholder);
    // A hidden child is left out of the layout and keeps whatever size it had; on a
    // window already on screen the placeholder must be shown to be measured.
    placeholder->show();
    if (QLayout* layout = window.layout())
        layout->activate();
    const QSize around = window.size() - placeholder->size();
    window.resize(wanted + around);

    window.takeCentralWidget();
    delete placeholder;
    window.setCentralWidget(view);
    view->resize(wanted);
    view->show();
    if (QLayout* layout = window.layout())
        layout->activate();
    return old;
}

} // namespace GXWindowExtend
