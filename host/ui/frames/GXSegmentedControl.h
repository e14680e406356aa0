#pragma once
// GXSegmentedControl: the frame page's switch between its views (information,
// synchronisation, ...): segments side by side, each a rounded rectangle
// stroked black, the selected one filled light grey, labels centred. A click
// selects the segment under it and emits selectionChanged().
//
// Threading: main thread only.

#include <QStringList>
#include <QWidget>

#include <vector>

class GXSegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit GXSegmentedControl(QWidget* parent = nullptr);

    // Segments of equal width by default (the whole width shared out).
    void setLabels(const QStringList& labels);
    int segmentCount() const { return int(m_labels.size()); }
    QString labelForSegment(int segment) const;
    // A fixed width for one segment; 0 (the default) takes an equal share.
    void setWidth(double width, int segment);
    double widthForSegment(int segment) const;
    int selectedSegment() const { return m_selected; }
    void setSelectedSegment(int segment);
    // The segment rectangles from left to right, in the control's frame.
    QRectF segmentRect(int segment) const;
    int segmentAt(const QPointF& point) const;

    QSize sizeHint() const override;

signals:
    void selectionChanged(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawSegment(QPainter& painter, int segment, const QRectF& frame) const;

    QStringList m_labels;
    std::vector<double> m_widths;
    int m_selected = -1;
};
