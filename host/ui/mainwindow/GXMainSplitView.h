#pragma once
// GXMainSplitView: the main window's split view: the left column and the page,
// side by side, with a divider of no thickness that can still be dragged (a few
// pixels around it take the mouse). Its delegate (GexlanMain) constrains where
// the divider may go and lays the two subviews out when the split view is
// resized. A drag is a live resize for the slide views inside.
//
// Threading: main thread only.

#include <QPointer>
#include <QWidget>

class GXMainSplitView;

class GXSplitViewDelegate {
public:
    virtual ~GXSplitViewDelegate() = default;
    virtual double constrainMaxCoordinate(GXMainSplitView* splitView, double proposedMaximum, int dividerIndex) = 0;
    virtual double constrainMinCoordinate(GXMainSplitView* splitView, double proposedMinimum, int dividerIndex) = 0;
    // Lays the subviews out after a resize from `oldSize`.
    virtual void resizeSubviewsWithOldSize(GXMainSplitView* splitView, const QSize& oldSize) = 0;
    virtual void splitViewDidResizeSubviews(GXMainSplitView* splitView) = 0;
};

class GXMainSplitView : public QWidget {
    Q_OBJECT
public:
    // How far from the divider a press still grabs it.
    static constexpr int kGrabMargin = 3;

    explicit GXMainSplitView(QWidget* parent = nullptr);

    double dividerThickness() const { return 0.0; }

    void setDelegate(GXSplitViewDelegate* delegate) { m_delegate = delegate; }
    GXSplitViewDelegate* delegate() const { return m_delegate; }

    // The two subviews, left and right.
    QWidget* subview(int index) const;
    // Puts `view` in place of subview `index` with the old one's frame; the old
    // one is hidden and taken out of the split view (the caller keeps it).
    QWidget* replaceSubview(int index, QWidget* view);

    // Moves the divider to `position` (the left column's width) after asking
    // the delegate's constraints, as a drag does; returns where it went.
    double setPosition(double position);
    double position() const;

signals:
    void subviewsResized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Divider;
    void adoptSubviews();
    void layoutDivider();
    void layoutSubviews(double leftWidth);
    double constrained(double position);
    void setLiveResize(bool live);

    GXSplitViewDelegate* m_delegate = nullptr;
    QPointer<QWidget> m_subviews[2];
    Divider* m_divider = nullptr;
};
