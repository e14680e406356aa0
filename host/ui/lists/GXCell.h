#pragma once
// GXCell: the base of the cells (item delegates) of the main window's lists.
// Its rows are as high as the list says (row height plus intercell spacing),
// whatever the cell draws, so that the lists' stripes line up with their rows.
//
// Threading: main thread only.

#include <QStyledItemDelegate>

// What a list tells its cells about row heights.
class GXRowHeightSource {
public:
    virtual ~GXRowHeightSource() = default;
    // The height of one row with the vertical intercell spacing.
    virtual int rowHeightWithSpacing() const = 0;
};

class GXCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GXCell(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
