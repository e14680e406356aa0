#pragma once
// The plain backgrounds of the frame pages: the status strip above the frame
// list, the information panel under it, the frame page itself, and the tab
// view whose pages draw themselves (no tabs, no border).
//
// Threading: main thread only.

#include <QStackedWidget>
#include <QWidget>

class GXDeviceStatusView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class GXDeviceInfoView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class GXDeviceView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A stack of pages switched by the page's segmented control.
class GXDeviceInfoTabView : public QStackedWidget {
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
};
