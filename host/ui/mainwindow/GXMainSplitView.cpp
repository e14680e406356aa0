/*
 * Lays two child widgets side by side and lets the mouse move the border between them. No position
 * is stored: the left subview's width is the position, and the divider strip is placed from it
 * again whenever the subviews are laid out. A drag runs from the strip to setPosition, which
 * applies the delegate's limits, sets the geometries and then notifies the delegate and the
 * signal's receivers. A resize of the whole view takes another path, where the delegate, if set,
 * does the layout itself.
 */
#include "ui/mainwindow/GXMainSplitView.h"

#include "ui/slideview/GXContentView.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

// The strip around the divider that takes the mouse.
class GXMainSplitView::Divider : public QWidget {
public:
    explicit Divider(GXMainSplitView* splitView) : m_splitView(splitView)
    {
        setCursor(Qt::SplitHCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Remembers how far from the border the press landed, so the border does not jump to the
        // pointer. With the border at 200 the strip starts at 197; a press at 5 gives offset 2,
        // and a move without motion yields 197 + 5 - 2 = 200.
        m_offset = event->position().x() - kGrabMargin;
        m_splitView->setLiveResize(true);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const double x = mapToParent(event->position()).x() - m_offset;
        m_splitView->setPosition(x);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_splitView->setLiveResize(false); }

private:
    GXMainSplitView* m_splitView;
    double m_offset = 0;
};

GXMainSplitView::GXMainSplitView(QWidget* parent)
    : QWidget(parent)
{
    // Parented only once it is known, so it is never taken for a subview.
    m_divider = new Divider(this);
    m_divider->setParent(this);
}

QWidget* GXMainSplitView::subview(int index) const
{
    return index == 0 || index == 1 ? m_subviews[index].data() : nullptr;
}

void GXMainSplitView::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // At ChildAdded the child may still be under construction, so the children are looked at again
    // once it is polished.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        adoptSubviews();
}

// The first two child widgets (other than the divider) are the subviews, as
// the interface file lists them.
void GXMainSplitView::adoptSubviews()
{
    int slot = 0;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == m_divider || widget->isWindow())
            continue;
        if (slot < 2 && !m_subviews[slot])
            m_subviews[slot] = widget;
        // Counts filled slots too, so a third widget is not adopted.
        ++slot;
    }
    if (m_divider)
        m_divider->raise();
}

QWidget* GXMainSplitView::replaceSubview(int index, QWidget* view)
{
    if ((index != 0 && index != 1) || !view)
        return nullptr;
    QWidget* old = m_subviews[index];
    if (old == view)
        return nullptr;
    const QRect frame = old ? old->geometry() : QRect();
    if (old) {
        old->hide();
        old->setParent(nullptr);
    }
    // Filled before setParent, whose ChildAdded event runs adoptSubviews; that leaves filled slots
    // alone.
    m_subviews[index] = view;
    view->setParent(this);
    if (frame.isValid())
        view->setGeometry(frame);
    // setParent leaves a widget hidden, so it has to be shown again.
    view->show();
    m_divider->raise();
    return old;
}

double GXMainSplitView::position() const
{
    return m_subviews[0] ? m_subviews[0]->width() : 0.0;
}

double GXMainSplitView::constrained(double position)
{
    double minimum = 0.0, maximum = width() - dividerThickness();
    if (m_delegate) {
        minimum = m_delegate->constrainMinCoordinate(this, minimum, 0);
        maximum = m_delegate->constrainMaxCoordinate(this, maximum, 0);
    }
    // The minimum is applied last and wins if the limits cross: with minimum 200 and maximum 150
    // the result is 200.
    return std::max(minimum, std::min(position, maximum));
}

double GXMainSplitView::setPosition(double position)
{
    const double at = constrained(position);
    layoutSubviews(at);
    if (m_delegate)
        m_delegate->splitViewDidResizeSubviews(this);
    emit subviewsResized();
    // The value before rounding: 200.6 is returned while the left subview becomes 201 wide.
    return at;
}

void GXMainSplitView::layoutSubviews(double leftWidth)
{
    const int left = int(std::round(leftWidth));
    if (m_subviews[0])
        m_subviews[0]->setGeometry(0, 0, left, height());
    if (m_subviews[1])
        m_subviews[1]->setGeometry(left + int(dividerThickness()), 0, width() - left - int(dividerThickness()),
                                   height());
    layoutDivider();
}

void GXMainSplitView::layoutDivider()
{
    m_divider->setGeometry(int(position()) - kGrabMargin, 0, 2 * kGrabMargin, height());
    m_divider->raise();
}

void GXMainSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_delegate)
        m_delegate->resizeSubviewsWithOldSize(this, event->oldSize());
    else
        layoutSubviews(position());
    layoutDivider();
    if (m_delegate)
        m_delegate->splitViewDidResizeSubviews(this);
    emit subviewsResized();
}

void GXMainSplitView::setLiveResize(bool live)
{
    for (GXContentView* view : findChildren<GXContentView*>()) {
        if (live)
            view->viewWillStartLiveResize();
        else
            view->viewDidEndLiveResize();
    }
}
