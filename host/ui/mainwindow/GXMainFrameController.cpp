/*
 * Lays out the left column from two directions. A resize of the column reaches layoutLeftColumn()
 * through an event filter and keeps the pane's height, while the split view's callback refits an
 * open pane to the new size. openPreview() computes the end frames of pane and sidebar and hands
 * them to animate(). Heights are worked out with y upwards and converted just before they are set.
 */
#include "ui/mainwindow/GXMainFrameController.h"

#include "ui/mainwindow/GXMainPreview.h"

#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

// The left column's resizing rules, applied before the split view's delegate
// refits an open pane: the strip keeps its place at the top, the pane its
// height at the foot, and the sidebar takes what is between.
class GXMainFrameController::ColumnWatcher : public QObject {
public:
    ColumnWatcher(GXMainFrameController& controller, QWidget* column) : QObject(column), m_controller(controller)
    {
        column->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_controller.layoutLeftColumn();
        // False lets the column handle the event as usual.
        return false;
    }

private:
    GXMainFrameController& m_controller;
};

GXMainFrameController::GXMainFrameController(Outlets outlets)
    : m_outlets(outlets)
{
    if (m_outlets.mainSplitView)
        m_outlets.mainSplitView->setDelegate(this);
    if (QWidget* column = m_outlets.previewBox ? m_outlets.previewBox->parentWidget() : nullptr)
        m_watcher = new ColumnWatcher(*this, column);
    // The first layout is made here, as the filter acts only on later resizes.
    layoutLeftColumn();
}

GXMainFrameController::~GXMainFrameController()
{
    if (m_animation)
        m_animation->stop();
    // Another delegate may have been set since, and that one must stay.
    if (m_outlets.mainSplitView && m_outlets.mainSplitView->delegate() == this)
        m_outlets.mainSplitView->setDelegate(nullptr);
    delete m_watcher;
}

// Flips y: in a column 600 high, a pane at y 562 with height 38 gets 600 - 562 - 38 = 0. In the
// result top() is therefore the lower edge on screen, and moveTop() in the methods below moves
// that edge.
QRectF GXMainFrameController::frameInColumn(const QWidget* view)
{
    const QRect g = view->geometry();
    const int parentHeight = view->parentWidget() ? view->parentWidget()->height() : g.bottom() + 1;
    return QRectF(g.x(), parentHeight - g.y() - g.height(), g.width(), g.height());
}

// The inverse of frameInColumn(): a frame at y 38 with height 500 in a column of 600 gets the
// widget y 600 - 38 - 500 = 62.
QRect GXMainFrameController::geometryForColumnFrame(const QWidget* view, const QRectF& frame)
{
    const int parentHeight = view->parentWidget() ? view->parentWidget()->height() : int(frame.bottom());
    return QRect(int(std::lround(frame.x())), int(std::lround(parentHeight - frame.y() - frame.height())),
                 int(std::lround(frame.width())), int(std::lround(frame.height())));
}

// ---------------------------------------------------------------------------
// Split view

double GXMainFrameController::constrainMaxCoordinate(GXMainSplitView* splitView, double proposedMaximum, int)
{
    return splitView == m_outlets.mainSplitView ? proposedMaximum / 2 : proposedMaximum;
}

double GXMainFrameController::constrainMinCoordinate(GXMainSplitView* splitView, double proposedMinimum, int)
{
    return splitView == m_outlets.mainSplitView ? proposedMinimum + kLeftColumnExtraMinimum : proposedMinimum;
}

void GXMainFrameController::resizeSubviewsWithOldSize(GXMainSplitView* splitView, const QSize&)
{
    if (splitView != m_outlets.mainSplitView)
        return;
    QWidget* left = splitView->subview(0);
    QWidget* right = splitView->subview(1);
    const int d = int(splitView->dividerThickness());
    // The left width is kept and the page takes the rest: at width 1000 with 250 on the left and a
    // divider of 1, the page starts at 251 and is 749 wide.
    const int leftWidth = left ? left->width() : 0;
    if (left)
        left->setGeometry(0, 0, leftWidth, splitView->height());
    if (right)
        right->setGeometry(leftWidth + d, right->y(), splitView->width() - leftWidth - d, splitView->height());
}

void GXMainFrameController::splitViewDidResizeSubviews(GXMainSplitView* splitView)
{
    // A closed pane has a fixed height, which layoutLeftColumn() already keeps.
    if (splitView != m_outlets.mainSplitView || !m_previewIsOpened || !m_outlets.previewBox ||
        !m_outlets.sidebarScrollView)
        return;
    QWidget* column = m_outlets.previewBox->parentWidget();
    const QRectF L(0, 0, column->width(), column->height());
    QRectF P = frameInColumn(m_outlets.previewBox);
    QRectF S = frameInColumn(m_outlets.sidebarScrollView);
    const QRectF B = m_outlets.buttonArea ? frameInColumn(m_outlets.buttonArea) : QRectF();
    P.setWidth(L.width());
    // Half the column's height, but no more than its width: 240 by 600 gives min(300, 240) = 240.
    P.setHeight(std::min(L.height() * 0.5, L.width()));
    m_outlets.previewBox->setGeometry(geometryForColumnFrame(m_outlets.previewBox, P));
    // The sidebar gets what pane and strip leave, 600 - 240 - 60 = 300 with a strip of 60, and its
    // lower edge sits on the pane's upper edge.
    S.setHeight(L.height() - P.height() - B.height());
    S.moveTop(P.y() + P.height());
    S.setWidth(L.width());
    m_outlets.sidebarScrollView->setGeometry(geometryForColumnFrame(m_outlets.sidebarScrollView, S));
    if (m_outlets.buttonArea)
        m_outlets.buttonArea->resize(int(L.width()), m_outlets.buttonArea->height());
}

// ---------------------------------------------------------------------------
// Preview pane

void GXMainFrameController::layoutLeftColumn()
{
    if (!m_outlets.previewBox)
        return;
    QWidget* column = m_outlets.previewBox->parentWidget();
    const int w = column->width(), h = column->height();
    const int strip = m_outlets.buttonArea ? m_outlets.buttonArea->height() : 0;
    // The pane's present height is the input here, so this works for an open and a closed pane
    // alike.
    const int pane = m_outlets.previewBox->height();
    if (m_outlets.buttonArea)
        m_outlets.buttonArea->setGeometry(0, 0, w, strip);
    // A column lower than strip and pane together gives the sidebar height 0, not a negative one.
    if (m_outlets.sidebarScrollView)
        m_outlets.sidebarScrollView->setGeometry(0, strip, w, std::max(0, h - strip - pane));
    m_outlets.previewBox->setGeometry(0, h - pane, w, pane);
}

void GXMainFrameController::openPreview()
{
    GXMainPreview* pane = m_outlets.previewBox;
    QWidget* scroll = m_outlets.sidebarScrollView;
    if (!pane || !scroll)
        return;
    // A running animation is brought to its end first; otherwise the frames read below would be
    // positions on the way, and the new heights would be built on them.
    finishAnimations();
    QRectF P = frameInColumn(pane);
    QRectF S = frameInColumn(scroll);
    const QRectF G(0, 0, scroll->parentWidget()->width(), scroll->parentWidget()->height());
    if (!m_previewIsOpened) {
        pane->setOpened(true);
        P.setHeight(std::min(G.height() * 0.5, P.width())); // never taller than wide
        // The sidebar loses what the pane gains and its lower edge rises by as much, so its upper
        // edge stays put: a pane of 240 gives g = 240 - 38 = 202.
        const double g = P.height() - kClosedPaneHeight;
        S.setHeight(S.height() - g);
        S.moveTop(S.y() + g);
    } else {
        pane->setOpened(false);
        // Uses the pane's open height, so it must come before the pane is set to the closed
        // height.
        S.setHeight(S.height() + (P.height() - kClosedPaneHeight));
        S.moveTop(kClosedPaneHeight);
        P.setHeight(kClosedPaneHeight);
    }
    // Flipped before the animation starts, so previewIsOpened() tells the state being moved to.
    m_previewIsOpened = !m_previewIsOpened;
    animate({{scroll, geometryForColumnFrame(scroll, S)}, {pane, geometryForColumnFrame(pane, P)}});
}

void GXMainFrameController::animate(const std::vector<std::pair<QWidget*, QRect>>& frames)
{
    if (m_animationDuration <= 0) {
        for (const auto& [view, frame] : frames)
            view->setGeometry(frame);
        return;
    }
    auto* group = new QParallelAnimationGroup(m_outlets.previewBox);
    for (const auto& [view, frame] : frames) {
        auto* move = new QPropertyAnimation(view, "geometry", group);
        move->setDuration(m_animationDuration);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setStartValue(view->geometry());
        move->setEndValue(frame);
        group->addAnimation(move);
    }
    // The group deletes itself when it stops, and the QPointer then becomes null, which the checks
    // in finishAnimations() and the destructor rely on.
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void GXMainFrameController::finishAnimations()
{
    // Reaching the total duration sets the end frames and stops the group, where a plain stop()
    // would leave the views midway.
    if (m_animation)
        m_animation->setCurrentTime(m_animation->totalDuration());
}
