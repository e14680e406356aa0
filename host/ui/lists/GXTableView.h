#pragma once
// GXTableView: the striped table of the main window: white and grey rows by
// absolute index over the whole visible height. It draws no selection bar of
// its own; its subclasses draw their selected rows themselves.
//
// Threading: main thread only.

#include "ui/lists/GXCell.h"

#include <QSize>
#include <QTableView>

class GXTableView : public QTableView, public GXRowHeightSource {
    Q_OBJECT
public:
    explicit GXTableView(QWidget* parent = nullptr);

    int defaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int height);
    QSize intercellSpacing() const { return m_intercellSpacing; }
    void setIntercellSpacing(const QSize& spacing);
    int rowHeightWithSpacing() const override { return m_rowHeight + m_intercellSpacing.height(); }

    // Stripes for a viewport rectangle, in place of the platform's selection bar.
    virtual void highlightSelectionInClipRect(QPainter& painter, const QRect& clip);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyRowHeight();

    int m_rowHeight = 17;
    QSize m_intercellSpacing = QSize(3, 2);
};
