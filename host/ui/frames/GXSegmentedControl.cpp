/*
 * Draws a row of segments and turns clicks into a selection. segmentRect() is the one source of
 * geometry for both painting and hit testing, so what is drawn and what is clicked agree. m_labels
 * and m_widths run in parallel, one entry for each segment. A selection set by code stays silent;
 * a click emits selectionChanged().
 */
#include "ui/frames/GXSegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

GXSegmentedControl::GXSegmentedControl(QWidget* parent)
    : QWidget(parent)
{
}

void GXSegmentedControl::setLabels(const QStringList& labels)
{
    m_labels = labels;
    // Drops widths set earlier, so setWidth() has to be called after setLabels().
    m_widths.assign(labels.size(), 0);
    if (m_selected >= segmentCount())
        m_selected = -1;
    updateGeometry();
    update();
}

QString GXSegmentedControl::labelForSegment(int segment) const
{
    return segment >= 0 && segment < segmentCount() ? m_labels.at(segment) : QString();
}

void GXSegmentedControl::setWidth(double width, int segment)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    m_widths[segment] = width;
    update();
}

double GXSegmentedControl::widthForSegment(int segment) const
{
    if (segment < 0 || segment >= segmentCount())
        return 0;
    if (m_widths[segment] > 0)
        return m_widths[segment];
    // Segments without a fixed width split what is left: in a control 300 wide with one of three
    // segments fixed at 100, the others get (300 - 100) / 2 = 100 each.
    double fixed = 0;
    int shared = 0;
    for (double w : m_widths) {
        if (w > 0)
            fixed += w;
        else
            ++shared;
    }
    return shared ? std::max(0.0, (width() - fixed) / shared) : 0;
}

void GXSegmentedControl::setSelectedSegment(int segment)
{
    // -1 is accepted and clears the selection.
    if (segment < -1 || segment >= segmentCount() || segment == m_selected)
        return;
    m_selected = segment;
    update();
}

QRectF GXSegmentedControl::segmentRect(int segment) const
{
    double x = 0;
    for (int i = 0; i < segment; ++i)
        x += widthForSegment(i);
    return QRectF(x, 0, widthForSegment(segment), height());
}

int GXSegmentedControl::segmentAt(const QPointF& point) const
{
    // QRectF::contains() counts the edges as inside, so a point on a shared border goes to the
    // left segment.
    for (int i = 0; i < segmentCount(); ++i)
        if (segmentRect(i).contains(point))
            return i;
    return -1;
}

QSize GXSegmentedControl::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 0;
    // 24 pixels of room for each label; fixed widths are not considered.
    for (const QString& label : m_labels)
        width += metrics.horizontalAdvance(label) + 24;
    return QSize(width, metrics.height() + 8);
}

void GXSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < segmentCount(); ++i)
        drawSegment(painter, i, segmentRect(i));
}

void GXSegmentedControl::drawSegment(QPainter& painter, int segment, const QRectF& frame) const
{
    QPainterPath outline;
    // The half-pixel inset puts the one-pixel stroke on whole pixels inside the frame.
    outline.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    if (segment == m_selected)
        painter.fillPath(outline, QColor(236, 236, 236));
    painter.setPen(Qt::black);
    painter.drawPath(outline);
    painter.setPen(isEnabled() ? QColor(Qt::black) : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(frame, Qt::AlignCenter, m_labels.at(segment));
}

void GXSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    const int segment = segmentAt(event->position());
    if (segment < 0 || segment == m_selected)
        return;
    // Stored before the signal, so a slot that asks selectedSegment() gets the new value.
    m_selected = segment;
    update();
    emit selectionChanged(segment);
}
