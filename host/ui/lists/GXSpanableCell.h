#pragma once
// GXSpanableCell: the base of the row cells of spanning tables (the gallery
// rows, the frame list): a cell that may cover a whole row and acts as a small
// control with buttons of its own. The table hands it every press on its row
// (GXCellSpanableTableView); subclasses draw their buttons and decide in
// doClickButton() which one was clicked.
//
// Threading: main thread only.

#include "ui/lists/GXTrackingCell.h"

class GXSpanableCell : public GXTrackingCell {
    Q_OBJECT
public:
    explicit GXSpanableCell(QObject* parent = nullptr) : GXTrackingCell(parent) {}
};
