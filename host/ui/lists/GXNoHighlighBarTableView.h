#pragma once
// GXNoHighlighBarTableView: a plain table whose selected rows get no bar (its
// cells show the selection themselves, if at all). GXDeviceCheckListTableView,
// the frame page's check lists, is the same table under its own name.
//
// Threading: main thread only.

#include <QTableView>

class GXNoHighlighBarTableView : public QTableView {
    Q_OBJECT
public:
    explicit GXNoHighlighBarTableView(QWidget* parent = nullptr);
};

class GXDeviceCheckListTableView : public GXNoHighlighBarTableView {
    Q_OBJECT
public:
    explicit GXDeviceCheckListTableView(QWidget* parent = nullptr) : GXNoHighlighBarTableView(parent) {}
};
