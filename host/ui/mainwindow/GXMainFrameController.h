#pragma once
// GXMainFrameController: the frame of the main window: how the split view
// constrains and lays out the left column and the page, and how the preview
// pane at the foot of the left column opens and closes. The geometry follows
// the design's rules, stated with y growing upwards from the column's lower
// edge; frameInColumn()/setFrameInColumn() turn them into widget geometry.
// GexlanMain owns it and is, through it, the split view's delegate.
//
// Threading: main thread only.

#include "ui/mainwindow/GXMainSplitView.h"

#include <QPointer>
#include <QRectF>

class GXMainPreview;
class QParallelAnimationGroup;

class GXMainFrameController : public GXSplitViewDelegate {
public:
    static constexpr int kClosedPaneHeight = 38;
    static constexpr double kLeftColumnExtraMinimum = 200;
    static constexpr int kDefaultAnimationMilliseconds = 250;

    struct Outlets {
        GXMainSplitView* mainSplitView = nullptr;
        GXMainPreview* previewBox = nullptr;
        QWidget* sidebarScrollView = nullptr; // the sidebar (a scroll area)
        QWidget* buttonArea = nullptr;
    };

    explicit GXMainFrameController(Outlets outlets);
    ~GXMainFrameController() override;

    // Split view delegate: the divider between proposed minimum + 200 and half
    // of the proposed maximum; a resize goes wholly to the page.
    double constrainMaxCoordinate(GXMainSplitView* splitView, double proposedMaximum, int dividerIndex) override;
    double constrainMinCoordinate(GXMainSplitView* splitView, double proposedMinimum, int dividerIndex) override;
    void resizeSubviewsWithOldSize(GXMainSplitView* splitView, const QSize& oldSize) override;
    void splitViewDidResizeSubviews(GXMainSplitView* splitView) override;

    // Toggles the preview pane, animated.
    void openPreview();
    bool previewIsOpened() const { return m_previewIsOpened; }

    // The pane's animation; 0 sets the frames at once.
    void setAnimationDuration(int milliseconds) { m_animationDuration = milliseconds; }
    // Jumps a running animation to its end.
    void finishAnimations();

    // A child's frame in its parent with y upwards from the parent's lower edge.
    static QRectF frameInColumn(const QWidget* view);
    static QRect geometryForColumnFrame(const QWidget* view, const QRectF& frame);

    // The left column's pieces: the button strip at the top, the pane with
    // its height at the foot, the sidebar between them.
    void layoutLeftColumn();

private:
    class ColumnWatcher;
    void animate(const std::vector<std::pair<QWidget*, QRect>>& frames);

    Outlets m_outlets;
    bool m_previewIsOpened = false;
    int m_animationDuration = kDefaultAnimationMilliseconds;
    QPointer<QParallelAnimationGroup> m_animation;
    ColumnWatcher* m_watcher = nullptr;
};
