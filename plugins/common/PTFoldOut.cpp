/*
 * Changes a window's height to make room for a box, either at once or as an animation. Opening and
 * folding both end in one resize helper, which shows the box once the new size is reached. The
 * switch variant keeps the height it added as a property on the box, so folding takes off that
 * amount even if the box's size hint has changed since.
 */
#include "PTFoldOut.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPropertyAnimation>
#include <QRect>
#include <QWidget>

#include <atomic>

namespace {

std::atomic<bool> g_animated{true};

constexpr int kAnimationMilliseconds = 200;
// What opening a switch's box took, kept on the box for its folding.
constexpr const char* kOpenedHeight = "ptFoldOutHeight";

// The window's height changes with its top edge kept.
void resizeWindow(QWidget* window, int delta, QWidget* boxToShowAfter)
{
    QRect target = window->geometry();
    target.setHeight(qMax(0, target.height() + delta));
    // A minimum above the target would stop the window from shrinking, so it is lowered first:
    // height 500, minimum 450 and delta -100 give a minimum of 400.
    if (delta < 0)
        window->setMinimumHeight(qMin(window->minimumHeight(), target.height()));
    if (!g_animated.load() || !window->isVisible()) {
        window->setGeometry(target);
        if (boxToShowAfter)
            boxToShowAfter->show();
        return;
    }
    auto* animation = new QPropertyAnimation(window, "geometry", window);
    animation->setDuration(kAnimationMilliseconds);
    animation->setEndValue(target);
    if (boxToShowAfter) {
        // The box is the context object, so if it is destroyed during the animation the connection
        // goes with it and the lambda never runs on a dead pointer.
        QObject::connect(animation, &QPropertyAnimation::finished, boxToShowAfter, [boxToShowAfter] { boxToShowAfter->show(); });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void PTFoldOut::setAnimated(bool animated)
{
    g_animated.store(animated);
}

bool PTFoldOut::isAnimated()
{
    return g_animated.load();
}

void PTFoldOut::open(QWidget* window, QWidget* box, int height)
{
    if (!window || !box)
        return;
    resizeWindow(window, height, box);
}

void PTFoldOut::fold(QWidget* window, QWidget* box, int height)
{
    if (!window || !box)
        return;
    box->hide();
    resizeWindow(window, -height, nullptr);
}

bool PTFoldOut::toggle(QWidget* window, QWidget* box, int height)
{
    if (!box || !window)
        return false;
    if (box->isHidden()) {
        open(window, box, height);
        return true;
    }
    fold(window, box, height);
    return false;
}

void PTFoldOut::followSwitch(QWidget* window, QAbstractButton* advancedSwitch, QWidget* box, const QString& hideText,
                             const QString& showText)
{
    if (!window || !advancedSwitch || !box)
        return;
    const bool open = advancedSwitch->isChecked();
    // A grid layout reports -1 when its horizontal and vertical spacings differ; that counts as no
    // spacing.
    const int spacing = window->layout() ? qMax(0, window->layout()->spacing()) : 0;
    if (open && box->isHidden()) {
        const int height = box->sizeHint().height() + spacing;
        box->setProperty(kOpenedHeight, height);
        PTFoldOut::open(window, box, height);
    } else if (!open && !box->isHidden()) {
        // A box that was already shown without this switch has no stored height, so its present
        // size hint stands in.
        const QVariant opened = box->property(kOpenedHeight);
        PTFoldOut::fold(window, box, opened.isValid() ? opened.toInt() : box->sizeHint().height() + spacing);
        box->setProperty(kOpenedHeight, QVariant());
    }
    advancedSwitch->setText(open ? hideText : showText);
}
